#pragma once

#include "engine/mt/Mutex.h"
#include "engine/mt/Thread.h"
#include "engine/sound/openal/AlSource.h"
#include "engine/sound/openal/SoundSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace zj::sound {

// The 64 sources every sound plays on and the thread that keeps their buffers full.
// Lock order everywhere: the pool's lock, then source locks in index order.
class COpenAlPool final : public ISoundSourcePool {
public:
    static constexpr int32_t kSourceCount = 64;
    static constexpr uint32_t kStreamingPeriodMs = 20;

    // With startThread false nothing streams until the owner calls ServicePass.
    explicit COpenAlPool(bool startThread);
    // Stops and joins the streaming thread before any source goes.
    ~COpenAlPool() override;
    COpenAlPool(const COpenAlPool&) = delete;
    COpenAlPool& operator=(const COpenAlPool&) = delete;

    ISoundSource* AcquireSource(const uint8_t* bytes, uint32_t size, double lengthSeconds) override;
    void ReleaseSource(ISoundSource* source) override;
    int32_t GetActiveSourceCount() override;

    // One pass of the streaming thread over every source in use.
    void ServicePass();
    // The device is about to go: saves and stops what sounds and deletes every OpenAL
    // object, leaving the pool lock and every source lock held.
    void SaveAndReleaseSources(uint32_t nowMs);
    // On the new device: makes the OpenAL objects again, restarts what sounded, and
    // releases every lock SaveAndReleaseSources took.
    void RecreateSources(uint32_t nowMs);

    CAlSource& GetSource(int32_t index) { return *m_sources[static_cast<size_t>(index)]; }
    bool HasStreamingThread() const { return m_thread != nullptr; }

private:
    static void StreamingThread(void* pool);

    std::array<std::unique_ptr<CAlSource>, kSourceCount> m_sources;
    zj::mt::CMutex m_lock;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<zj::mt::CThread> m_thread;
};

} // namespace zj::sound
