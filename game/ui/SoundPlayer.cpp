/*
 * Starts, resumes and stops one sound through the shared audio manager, with an instance handle as
 * its only playback state. Handle 0 means nothing is held; for any other handle the manager is
 * asked afresh on each call, and Play and Stop decide from those answers.
 */
#include "game/ui/SoundPlayer.h"

#include "engine/core/BaseAudioManager.h"

namespace game {

namespace {

// -2 keeps the sound type's own pan, volume, priority and last value.
constexpr int32_t kKeep = zj::sound::CBaseAudioManager::kKeepTypeValue;

// Whole milliseconds for the interface: negative (and NaN) counts as 0, and the longest
// fade is held to the 32-bit range.
int32_t FadeMilliseconds(float fadeMs)
{
    // Written as a negation because a comparison with NaN is false.
    if (!(fadeMs > 0))
        return 0;
    // 2147483520 is the largest float below 2^31, so the cast cannot overflow.
    return fadeMs >= 2147483520.0f ? 2147483520 : static_cast<int32_t>(fadeMs);
}

} // namespace

SoundPlayer::SoundPlayer(const zj::core::CKeyString& soundId)
{
    m_soundId.AssignN(zj::core::CKeyString::kNarrow, soundId.GetData(), soundId.GetLength());
}

SoundPlayer::SoundPlayer(const SoundPlayer& other) : m_soundId(other.m_soundId) {}

SoundPlayer& SoundPlayer::operator=(const SoundPlayer& other)
{
    // Must come before the id changes; assigning a player to itself therefore also stops its
    // sound.
    Stop(0);
    m_soundId = other.m_soundId;
    return *this;
}

SoundPlayer::~SoundPlayer()
{
    Stop(0);
}

bool SoundPlayer::IsPlaying() const
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    return audio && m_instance != 0 && audio->IsPlaying(m_instance);
}

bool SoundPlayer::IsPaused() const
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    return audio && m_instance != 0 && audio->IsPaused(m_instance);
}

void SoundPlayer::Play(int32_t repeatCount)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (!audio)
        return;
    // Checked before starting, so a paused sound continues under its handle instead of gaining a
    // second instance.
    if (IsPaused()) {
        audio->Pause(m_instance, false);
        return;
    }
    if (IsPlaying())
        return;
    m_instance = audio->Play(m_soundId, kKeep, kKeep, kKeep, repeatCount < 0 ? -1 : repeatCount, kKeep);
}

void SoundPlayer::Stop(float fadeMs)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio && (IsPlaying() || IsPaused()))
        audio->Stop(m_instance, FadeMilliseconds(fadeMs));
    m_instance = 0;
}

} // namespace game
