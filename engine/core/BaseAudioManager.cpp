#include "engine/core/BaseAudioManager.h"

namespace zj::sound {

namespace {

CBaseAudioManager* g_audioManager = nullptr;

} // namespace

bool CBaseAudioManager::SetTypeVolume(const zj::core::CKeyString& soundId, float factor)
{
    // Callers pass a factor of full volume; the sound's volume runs 0..100.
    const float clamped = factor >= 0.0f ? (factor <= 1.0f ? factor : 1.0f) : 0.0f;
    return SetVolume(soundId, clamped * 100.0f, 0, 0);
}

void SetAudioManager(CBaseAudioManager* manager)
{
    g_audioManager = manager;
}

CBaseAudioManager* GetAudioManager()
{
    return g_audioManager;
}

} // namespace zj::sound
