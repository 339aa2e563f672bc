#pragma once

// The audio manager behind the engine's interface. Until sound types and output exist
// it knows no sound: every id and handle is unknown, and it answers as the interface
// says for those.
#include "engine/core/BaseAudioManager.h"

namespace zj::sound {

class CAudioManager : public CBaseAudioManager {
public:
    void PauseAll(bool pause) override;
    void Update() override {}
    void StopAllAndClear() override {}
    void StopAllOfType(const CSoundType& /*type*/) override {}
    int32_t Play(const zj::core::CKeyString& soundId, float pan, float volume, int32_t priority, int32_t repeatCount,
        int32_t unused) override;
    bool IsPlaying(int32_t /*handle*/) override { return false; }
    bool Pause(int32_t /*handle*/, bool /*pause*/) override { return false; }
    bool Stop(int32_t /*handle*/, int32_t /*fadeMs*/) override { return false; }
    bool SetVolume(int32_t /*handle*/, float /*volume*/, int32_t /*changeMs*/, int32_t /*unused*/) override { return false; }
    float GetVolume(int32_t /*handle*/) override { return 0; }
    float GetTypeVolume(int32_t /*handle*/) override { return 0; }
    int32_t GetRepeatCount(const zj::core::CKeyString& /*soundId*/) override { return 0; }
    float GetLength(const zj::core::CKeyString& /*soundId*/) override { return 0; }
    float GetLength(int32_t /*handle*/) override { return 0; }
    bool SetPlayPosition(int32_t /*handle*/, float /*seconds*/) override { return false; }

    bool IsPaused() const { return m_paused; }

private:
    bool m_paused = false;
};

// Creates the manager and makes it the process's audio manager (once).
void CreateAudioManager();
// Deletes it and clears the process's pointer.
void DestroyAudioManager();

} // namespace zj::sound
