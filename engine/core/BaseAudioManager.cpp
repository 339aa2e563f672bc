#include "engine/core/BaseAudioManager.h"

namespace zj::sound {

namespace {

CBaseAudioManager* g_audioManager = nullptr;

} // namespace

void SetAudioManager(CBaseAudioManager* manager)
{
    g_audioManager = manager;
}

CBaseAudioManager* GetAudioManager()
{
    return g_audioManager;
}

} // namespace zj::sound
