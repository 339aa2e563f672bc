#pragma once

#include "engine/core/KeyString.h"

#include <cstdint>

namespace zj::sound {

class CSoundType;

// The audio manager as the engine below the audio library sees it: every operation is
// virtual, and the audio library implements them. Sounds are named by a sound id (a
// width-1 key string naming a "Sound" asset) or by the non-zero handle Play returned.
class CBaseAudioManager {
public:
    // Passed for a Play parameter that keeps the sound type's own value.
    static constexpr int kKeepTypeValue = -2;

    virtual ~CBaseAudioManager() = default;

    // Pauses (true) or resumes (false) every playing sound.
    virtual void PauseAll(bool pause) = 0;
    // Once per frame: drops the sounds that have finished.
    virtual void Update() = 0;
    // Stops every playing sound at once, without fading, and forgets them all.
    virtual void StopAllAndClear() = 0;
    // Stops and forgets every playing sound of type.
    virtual void StopAllOfType(const CSoundType& type) = 0;

    // A new playing instance of soundId, or 0 when it names no loadable sound type.
    virtual int32_t Play(const zj::core::CKeyString& soundId, float pan, float volume, int32_t priority,
                         int32_t repeatCount, int32_t unused) = 0;
    virtual bool IsPlaying(int32_t handle) = 0;
    virtual bool Pause(int32_t handle, bool pause) = 0;
    // Fades the sound to silence over fadeMs and marks it stopping.
    virtual bool Stop(int32_t handle, int32_t fadeMs) = 0;
    virtual bool SetVolume(int32_t handle, float volume, int32_t changeMs, int32_t unused) = 0;
    virtual float GetVolume(int32_t handle) = 0;
    // The volume the sound's type gives it.
    virtual float GetTypeVolume(int32_t handle) = 0;
    // -1 loops forever; 0 for an unknown id.
    virtual int32_t GetRepeatCount(const zj::core::CKeyString& soundId) = 0;
    // Milliseconds; -1 while not yet known, 0 for an unknown id or handle.
    virtual float GetLength(const zj::core::CKeyString& soundId) = 0;
    virtual float GetLength(int32_t handle) = 0;
    virtual bool SetPlayPosition(int32_t handle, float seconds) = 0;
};

// The process-wide audio manager: the audio library's CreateAudioManager sets it and its
// DestroyAudioManager clears it. Null before creation and after destruction; callers
// skip their calls while it is null.
void SetAudioManager(CBaseAudioManager* manager);
CBaseAudioManager* GetAudioManager();

} // namespace zj::sound
