#pragma once

#include "integration/sdk/SproutWrapperRPC.h"

#include <string>

namespace orvane {

// The wrapper's ZeroMQ request socket on "tcp://localhost:<port>". Sending and receiving
// are bounded, so that a missing or silent wrapper never holds a caller for ever; after a
// failed exchange the socket is replaced by a fresh one with the same options and
// address, since a request socket whose receive failed stays stuck in its
// send-then-receive order.
class SproutWrapperRPCZeroMQ : public SproutWrapperRPC {
public:
    static constexpr int kDefaultTimeoutMs = 1000;
    // The wrapper's replies are small JSON texts.
    static constexpr int64_t kMaxReplyBytes = 16 << 20;

    explicit SproutWrapperRPCZeroMQ(int port, int timeoutMs = kDefaultTimeoutMs);
    ~SproutWrapperRPCZeroMQ() override;

    bool Exchange(const char* request, uint32_t requestLength, std::unique_ptr<char[]>* reply,
                  uint32_t* replyLength) override;

    const std::string& Address() const { return m_address; }
    int TimeoutMs() const { return m_timeoutMs; }

private:
    void OpenSocket();
    void CloseSocket();

    void* m_context = nullptr;
    void* m_socket = nullptr;
    std::string m_address;
    int m_timeoutMs;
};

} // namespace orvane
