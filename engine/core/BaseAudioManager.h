#pragma once

#include "engine/core/KeyString.h"

#include <cstdint>

namespace zj::core {
class CClock;
}

namespace zj::sound {

class CSoundType;

// The audio manager as the engine below the audio library sees it: every operation is
// virtual, and the audio library implements them. Sounds are named by a sound id (a
// width-1 key string naming a "Sound" asset) or by the non-zero handle Play returned.
// Id forms act on the sound type, that is on the defaults of later plays. Each body here
// is the answer for a handle or id that is not known; a group not known has volume 100.
// Volumes run 0..100, pans -1..1; durations, delays and fades are milliseconds of the
// manager's clock.
class CBaseAudioManager {
public:
    // Passed for a play value that keeps the sound type's own value.
    static constexpr int kKeepTypeValue = -2;

    virtual ~CBaseAudioManager() = default;

    // Whether sound output could be set up.
    virtual bool IsAvailable() { return false; }
    virtual int32_t GetPlayingCount() { return 0; }
    virtual void SetMasterVolume(float /*volume*/) {}
    virtual float GetMasterVolume() { return 0; }
    // Adds the group at volume 100 unless it is known.
    virtual void AddGroup(const zj::core::CKeyString& /*group*/) {}
    // True while the handle still belongs to a sound in the playing table.
    virtual bool IsPlaying(int32_t /*handle*/) { return false; }
    virtual bool HasSound(const zj::core::CKeyString& /*soundId*/) { return false; }
    // Starts the sound anew with these values (kKeepTypeValue keeps one).
    virtual bool SetPlayParams(int32_t /*handle*/, float /*pan*/, float /*volume*/, int32_t /*priority*/,
                               int32_t /*repeatCount*/, float /*unused*/)
    {
        return false;
    }
    // As Play, counted in group.
    virtual int32_t PlayInGroup(const zj::core::CKeyString& /*soundId*/, const zj::core::CKeyString& /*group*/,
                                float /*pan*/, float /*volume*/, int32_t /*priority*/, int32_t /*repeatCount*/,
                                float /*unused*/)
    {
        return 0;
    }
    // A new playing instance of soundId, or 0 when nothing plays. A repeat count of -1
    // loops until stopped.
    virtual int32_t Play(const zj::core::CKeyString& /*soundId*/, float /*pan*/, float /*volume*/,
                         int32_t /*priority*/, int32_t /*repeatCount*/, int32_t /*unused*/)
    {
        return 0;
    }
    // Nested: each true needs its false.
    virtual bool Pause(int32_t /*handle*/, bool /*pause*/) { return false; }
    // Pauses the group's sounds that are not paused, or resumes those that are, one level.
    virtual void PauseMatching(const zj::core::CKeyString& /*group*/, bool /*pause*/) {}
    // Pauses (true) or resumes (false) every playing sound, one nested level.
    virtual void PauseAll(bool /*pause*/) {}
    virtual bool IsPaused(int32_t /*handle*/) { return false; }
    // Stops every playing instance of the sound.
    virtual bool StopSound(const zj::core::CKeyString& /*soundId*/, float /*fadeMs*/) { return false; }
    // Fades the sound to silence over fadeMs and marks it stopped then; false when it is
    // not known or already stopped.
    virtual bool Stop(int32_t /*handle*/, int32_t /*fadeMs*/) { return false; }
    virtual void StopAll(float /*fadeMs*/) {}
    // Stops the group's sounds after fadeMs, keeping their volume.
    virtual void StopMatching(const zj::core::CKeyString& /*group*/, float /*fadeMs*/) {}
    virtual bool ChangeVolume(int32_t /*handle*/, float /*delta*/, float /*durationMs*/, float /*delayMs*/)
    {
        return false;
    }
    virtual bool ChangeVolume(const zj::core::CKeyString& /*soundId*/, float /*delta*/, float /*durationMs*/,
                              float /*delayMs*/)
    {
        return false;
    }
    virtual bool SetVolume(int32_t /*handle*/, float /*volume*/, int32_t /*durationMs*/, int32_t /*delayMs*/)
    {
        return false;
    }
    virtual bool SetVolume(const zj::core::CKeyString& /*soundId*/, float /*volume*/, int32_t /*durationMs*/,
                           int32_t /*delayMs*/)
    {
        return false;
    }
    virtual float GetVolume(int32_t /*handle*/) { return 0; }
    virtual float GetVolume(const zj::core::CKeyString& /*soundId*/) { return 0; }
    // The volume the sound's type gives it.
    virtual float GetTypeVolume(int32_t /*handle*/) { return 0; }
    // Adds a group not known yet.
    virtual void SetGroupVolume(const zj::core::CKeyString& /*group*/, float /*volume*/) {}
    virtual float GetGroupVolume(const zj::core::CKeyString& /*group*/) { return 100; }
    virtual bool SetPriority(int32_t /*handle*/, int32_t /*priority*/) { return false; }
    virtual bool SetPriority(const zj::core::CKeyString& /*soundId*/, int32_t /*priority*/) { return false; }
    virtual int32_t GetPriority(int32_t /*handle*/) { return 0; }
    virtual int32_t GetPriority(const zj::core::CKeyString& /*soundId*/) { return 0; }
    virtual bool SetRepeatCount(int32_t /*handle*/, int32_t /*count*/) { return false; }
    virtual bool SetRepeatCount(const zj::core::CKeyString& /*soundId*/, int32_t /*count*/) { return false; }
    // -1 loops forever.
    virtual int32_t GetRepeatCount(int32_t /*handle*/) { return 0; }
    virtual int32_t GetRepeatCount(const zj::core::CKeyString& /*soundId*/) { return 0; }
    virtual bool SetPan(int32_t /*handle*/, float /*pan*/, float /*durationMs*/, float /*delayMs*/) { return false; }
    virtual bool SetPan(const zj::core::CKeyString& /*soundId*/, float /*pan*/, float /*durationMs*/,
                        float /*delayMs*/)
    {
        return false;
    }
    virtual float GetPan(int32_t /*handle*/) { return 0; }
    virtual float GetPan(const zj::core::CKeyString& /*soundId*/) { return 0; }
    // Sends the sound's effective volume to its output again.
    virtual bool Refresh(int32_t /*handle*/) { return false; }
    virtual bool Refresh(const zj::core::CKeyString& /*soundId*/) { return false; }
    virtual float GetRate(int32_t /*handle*/) { return 0; }
    virtual float GetRate(const zj::core::CKeyString& /*soundId*/) { return 0; }
    // A level's volume ducks (negative) or raises every sound of a lower priority while
    // a sound of that level plays.
    virtual void SetLevelVolume(int32_t /*level*/, float /*volume*/) {}
    // The least time between two starts of the sound; negative for none.
    virtual bool SetPlayDelay(const zj::core::CKeyString& /*soundId*/, float /*delayMs*/) { return false; }
    // Milliseconds; -1 while not yet known (the type learns it when it first plays).
    virtual float GetLength(int32_t /*handle*/) { return 0; }
    virtual float GetLength(const zj::core::CKeyString& /*soundId*/) { return 0; }
    // Seconds into the current pass.
    virtual double GetPlayedTime(int32_t /*handle*/) { return 0; }
    virtual bool SetPlayPosition(int32_t /*handle*/, float /*seconds*/) { return false; }
    // The sum of the volumes of the sounding levels above level.
    virtual float GetDuckingAbove(int32_t /*level*/) { return 0; }
    // Once per frame: drops the sounds that have stopped and runs the others.
    virtual void Update() {}
    // The clock every fade and ramp runs on; pausing it freezes them.
    virtual zj::core::CClock* GetPauseObject() { return nullptr; }
    // The id type is stored under, or null.
    virtual const zj::core::CKeyString* FindSoundType(const CSoundType& /*type*/) { return nullptr; }
    // Stops every playing sound at once, without fading, and forgets them all.
    virtual void StopAllAndClear() {}
    // Stops and forgets every playing sound of type.
    virtual void StopAllOfType(const CSoundType& /*type*/) {}
    virtual void EnterLevel(int32_t /*level*/) {}
    virtual void LeaveLevel(int32_t /*level*/) {}
    // Refreshes every sound of a priority below level.
    virtual void RefreshBelow(int32_t /*level*/) {}
    virtual int32_t NewHandle() { return 0; }

    // Names other parts of the game use for the operations above.
    float GetSoundLength(const zj::core::CKeyString& soundId) { return GetLength(soundId); }
    bool SetMinReplayInterval(const zj::core::CKeyString& soundId, float ms) { return SetPlayDelay(soundId, ms); }
    // factor 0..1 of full volume (clamped) becomes the type's volume.
    bool SetTypeVolume(const zj::core::CKeyString& soundId, float factor);
};

// The process-wide audio manager: the audio library's CreateAudioManager sets it and its
// DestroyAudioManager clears it. Null before creation and after destruction; callers
// skip their calls while it is null.
void SetAudioManager(CBaseAudioManager* manager);
CBaseAudioManager* GetAudioManager();

} // namespace zj::sound
