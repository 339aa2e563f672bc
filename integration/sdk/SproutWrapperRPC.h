#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

// The link to the SDK wrapper: one request, one reply at a time. Callers hold the lock
// around each exchange, since the wrapper's request socket strictly alternates send and
// receive.
class SproutWrapperRPC {
public:
    SproutWrapperRPC();
    virtual ~SproutWrapperRPC();
    SproutWrapperRPC(const SproutWrapperRPC&) = delete;
    SproutWrapperRPC& operator=(const SproutWrapperRPC&) = delete;

    // Sends the request and waits for the reply. On true *reply holds exactly
    // *replyLength bytes, owned by the caller; on false nothing is allocated.
    virtual bool Exchange(const char* request, uint32_t requestLength, std::unique_ptr<char[]>* reply,
                          uint32_t* replyLength) = 0;

    // Takes the lock, waiting at most bound; sets busy on success.
    bool Lock(std::chrono::milliseconds bound);
    // Releases the lock taken by Lock and clears busy.
    void Unlock();
    bool IsBusy() const { return m_busy.load() != 0; }

private:
    std::unique_ptr<std::timed_mutex> m_lock;
    std::atomic<uint8_t> m_busy{0};
};

} // namespace orvane
