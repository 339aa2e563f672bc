#pragma once

#include <cstdint>

namespace zj::sound {

// One output voice a playing sound streams its data through; the pool owns it.
class ISoundSource {
public:
    virtual ~ISoundSource() = default;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    // Once per frame on the main thread: notices that a pass has played out.
    virtual void Update() = 0;
    // 0..1.
    virtual void SetGain(float gain) = 0;
    // True once a pass has played out, or before the first play.
    virtual bool IsFinished() = 0;
    // A looping source starts its data again at the end and never finishes.
    virtual void SetLooping(bool looping) = 0;
    // Seconds since the start of the data, counting every loop.
    virtual double GetPlayedTime() = 0;
    virtual void SetPosition(double seconds) = 0;
    // Seconds of one pass through the data.
    virtual double GetLength() = 0;
};

// The fixed set of sources sounds play on. The manager reaches it through the
// process-wide pointer below, which the output side fills when it is set up.
class ISoundSourcePool {
public:
    virtual ~ISoundSourcePool() = default;

    static constexpr double kUnknownLength = -1.0;

    // A free source streaming the encoded data (which must outlive it), or null when
    // every source is busy or the data does not open. lengthSeconds is the data's
    // length when its sound type has measured it, else kUnknownLength: then the pool
    // measures it, holding no lock the streaming side takes.
    virtual ISoundSource* AcquireSource(const uint8_t* bytes, uint32_t size, double lengthSeconds) = 0;
    // Stops source and makes it free again.
    virtual void ReleaseSource(ISoundSource* source) = 0;
    virtual int32_t GetActiveSourceCount() = 0;
};

// Null while there is no sound output: then no sound can start.
void SetSoundSourcePool(ISoundSourcePool* pool);
ISoundSourcePool* GetSoundSourcePool();

} // namespace zj::sound
