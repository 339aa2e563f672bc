#pragma once

#include "engine/sound/openal/FadeRecord.h"

#include <cstdint>
#include <vector>

namespace zj::sound {

// What a sound type and a playing sound share: the values a play starts with, and the
// fades and ramps that move them over time on timers of the audio clock.
class CBaseSound {
public:
    CBaseSound() = default;
    CBaseSound(const CBaseSound&) = default; // clones every timer
    CBaseSound(CBaseSound&&) = default;
    CBaseSound& operator=(const CBaseSound&) = default;
    CBaseSound& operator=(CBaseSound&&) = default;
    virtual ~CBaseSound() = default;

    // At once (clamped 0..100) when both times are 0; else a fade of its own, starting
    // delayMs from now.
    virtual void ChangeVolume(float delta, float durationMs, float delayMs);
    // Drops every volume fade, then changes the volume to volume (clamped) in the same way.
    virtual void SetVolume(float volume, float durationMs, float delayMs);
    // -2 keeps; a negative priority becomes 0.
    virtual void SetPriority(int32_t priority);
    // -2 keeps; a negative count becomes -1, endless.
    virtual void SetRepeatCount(int32_t count);
    // -2 keeps; at once (clamped -1..1) when both times are 0, else the pan ramp is replaced.
    virtual void SetPan(float pan, float durationMs, float delayMs);
    // Sends the effective volume to the output.
    virtual void Refresh() {}

    // The integer 0..100 sent as gain: the volume, raised or ducked by the sounding levels
    // above the priority, scaled by the group's and the master volume.
    int32_t EffectiveVolume() const;

    bool IsStopped() const { return m_stopped; }
    uint8_t GetGroupCode() const { return m_group; }
    void SetGroupCode(uint8_t code) { m_group = code; }
    float GetVolume() const { return m_volume; }
    int32_t GetRepeatCount() const { return m_repeatCount; }
    int32_t GetPriority() const { return m_priority; }
    float GetPan() const { return m_pan; }
    size_t GetVolumeFadeCount() const { return m_volumeFades.size(); }

protected:
    bool m_stopped = false;
    uint8_t m_group = 0;
    float m_volume = 100.0f;
    int16_t m_repeatCount = 1;
    int32_t m_priority = 0;
    float m_pan = 0.0f; // kept and ramped, never sent to the output
    std::vector<CFadeRecord> m_volumeFades;
    CFadeRecord m_panRamp;
    CFadeRecord m_stopRamp;
};

// Clamps value into [low, high]; NaN gives low.
float ClampSoundValue(float value, float low, float high);

} // namespace zj::sound
