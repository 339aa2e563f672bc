#pragma once

#include "engine/mt/Mutex.h"
#include "engine/sound/openal/OggStream.h"
#include "engine/sound/openal/SoundSource.h"

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace zj::sound {

// One OpenAL source streaming an Ogg Vorbis block through a ring of four buffers that
// the pool's streaming thread refills. Its lock guards the ring and the decoder against
// that thread; state and the looping flag are read without it.
class CAlSource final : public ISoundSource {
public:
    static constexpr int kBufferCount = 4;
    static constexpr uint32_t kRefillBytes = 8192;
    enum State : int32_t { kPlaying = 0, kPaused = 1, kStopped = 2 };

    CAlSource();
    ~CAlSource() override;
    CAlSource(const CAlSource&) = delete;
    CAlSource& operator=(const CAlSource&) = delete;

    void Play() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void Update() override;
    void SetGain(float gain) override;
    // A source waiting to resume on a new device is not finished, though it is stopped.
    bool IsFinished() override { return m_state.load() == kStopped && !m_resumeAfterDeviceChange.load(); }
    void SetLooping(bool looping) override { m_looping.store(looping); }
    double GetPlayedTime() override;
    void SetPosition(double seconds) override;
    // Given when the stream opens: the streaming thread may be rewinding the decoder.
    double GetLength() override { return m_length.load(); }

    zj::mt::CMutex& GetLock() { return m_lock; }
    // The pool's side, under the source's lock.
    bool HasStream() const { return m_decoder.HasStream(); }
    // Opens the decoder on data whose length the caller measured.
    bool Open(const uint8_t* bytes, uint32_t size, double lengthSeconds);
    void Release();
    // Moves the processed buffers of the ring on: one pass of the streaming thread.
    void Service();
    // The OpenAL source and buffers, made on the current context with the saved gain and
    // direct channels; deleted again when the device goes.
    void CreateAl();
    void DeleteAl();
    bool HasAl() const { return m_hasAl; }
    // Before the device goes: where the source was at game time nowMs, then stopped.
    void SaveForDeviceChange(uint32_t nowMs);
    // After new OpenAL objects were made: on again where it would be at nowMs.
    void ResumeAfterDeviceChange(uint32_t nowMs);

    State GetState() const { return static_cast<State>(m_state.load()); }
    ALuint GetAlSource() const { return m_source.load(); }
    const ALuint* GetAlBuffers() const { return m_buffers; }

private:
    uint32_t ReadPcm(uint32_t bytes);
    bool QueueNext(ALuint buffer, uint32_t bytes);

    COggStream m_decoder;
    ALuint m_buffers[kBufferCount] = {};
    int32_t m_nextBuffer = -1;
    std::atomic<ALuint> m_source{0};
    std::atomic<int32_t> m_state{kStopped};
    std::atomic<bool> m_looping{false};
    double m_baseOffset = 0.0;
    std::atomic<bool> m_resumeAfterDeviceChange{false};
    bool m_pausedAtDeviceChange = false;
    double m_savedPosition = 0.0;
    uint32_t m_savedTime = 0;
    std::atomic<float> m_gain{1.0f};
    std::atomic<double> m_length{0.0};
    bool m_hasAl = false;
    zj::mt::CMutex m_lock;
    int16_t m_pcm[kRefillBytes / 2] = {};
};

} // namespace zj::sound
