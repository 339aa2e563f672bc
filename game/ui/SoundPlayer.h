#pragma once

// One named sound played through the application's audio manager, with the instance it
// started remembered, so that a window can start, resume and stop its music and its show
// sound without tracking handles. Without an audio manager every call does nothing.
#include "engine/core/KeyString.h"

#include <cstdint>

namespace game {

class SoundPlayer {
public:
    explicit SoundPlayer(const zj::core::CKeyString& soundId);
    // The id only: two players never stop each other's sound.
    SoundPlayer(const SoundPlayer& other);
    // Stops the own instance at once, then takes the other's id (not its instance).
    SoundPlayer& operator=(const SoundPlayer& other);
    // Stops a playing or paused instance at once.
    ~SoundPlayer();

    bool HasSound() const { return m_soundId.GetLength() != 0; }
    bool IsPlaying() const;
    // Resumes a paused instance, leaves a playing one, else starts the sound; a negative
    // repeat count loops until stopped.
    void Play(int32_t repeatCount);
    void PlayLooped() { Play(-1); }
    // Stops a playing or paused instance over the fade (a negative one counts as 0); the
    // instance is forgotten in every case.
    void Stop(float fadeMs);

    const zj::core::CKeyString& GetSoundId() const { return m_soundId; }

private:
    bool IsPaused() const;

    zj::core::CKeyStringStorage<88> m_soundId;
    int32_t m_instance = 0;
};

} // namespace game
