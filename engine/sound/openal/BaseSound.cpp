/*
 * Holds the setters that change a sound's values at once or queue fades for them, and the sum that
 * turns them into output gain. Volume fades add up as separate deltas, while pan has a single ramp
 * that a new one replaces. EffectiveVolume reads the stored volume, priority and group, and asks
 * the audio manager for the rest at each call.
 */
#include "engine/sound/openal/BaseSound.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/res/SoundGroups.h"

namespace zj::sound {

namespace {

constexpr float kKeep = static_cast<float>(CBaseAudioManager::kKeepTypeValue);

} // namespace

float ClampSoundValue(float value, float low, float high)
{
    // Written as a negation because comparisons with NaN are false.
    if (!(value >= low))
        return low;
    return value <= high ? value : high;
}

void CBaseSound::ChangeVolume(float delta, float durationMs, float delayMs)
{
    if (durationMs == 0.0f && delayMs == 0.0f)
        m_volume = ClampSoundValue(m_volume + delta, 0.0f, 100.0f);
    else
        m_volumeFades.emplace_back(delayMs, durationMs, delta);
}

void CBaseSound::SetVolume(float volume, float durationMs, float delayMs)
{
    // Old fades would add their deltas on top of the new one. Going from 80 to 30 becomes a delta
    // of -50.
    m_volumeFades.clear();
    ChangeVolume(ClampSoundValue(volume, 0.0f, 100.0f) - m_volume, durationMs, delayMs);
}

void CBaseSound::SetPriority(int32_t priority)
{
    if (priority != CBaseAudioManager::kKeepTypeValue)
        m_priority = priority < 0 ? 0 : priority;
}

void CBaseSound::SetRepeatCount(int32_t count)
{
    if (count != CBaseAudioManager::kKeepTypeValue)
        m_repeatCount = static_cast<int16_t>(count < 0 ? -1 : count);
}

void CBaseSound::SetPan(float pan, float durationMs, float delayMs)
{
    if (pan == kKeep)
        return;
    const float target = ClampSoundValue(pan, -1.0f, 1.0f);
    if (durationMs == 0.0f && delayMs == 0.0f)
        m_pan = target;
    else
        m_panRamp = CFadeRecord(delayMs, durationMs, target - m_pan);
}

int32_t CBaseSound::EffectiveVolume() const
{
    CBaseAudioManager* manager = GetAudioManager();
    const float ducking = manager != nullptr ? manager->GetDuckingAbove(m_priority) : 0.0f;
    // Volume 80 with ducking -50 gives 40; a group at 50 and a master at 50 bring that to 10.
    const float raised = ducking * m_volume / 100.0f + m_volume;
    const float group = manager != nullptr ? manager->GetGroupVolume(zj::res::GroupNameOf(m_group)) : 100.0f;
    const float master = manager != nullptr ? manager->GetMasterVolume() : 100.0f;
    const float volume = master / 100.0f * (group / 100.0f * raised);
    // NaN ends here too, before the integer conversion.
    if (!(volume >= 0.0f))
        return 0;
    return volume > 100.0f ? 100 : static_cast<int32_t>(volume);
}

} // namespace zj::sound
