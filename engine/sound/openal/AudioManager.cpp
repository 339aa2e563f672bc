#include "engine/sound/openal/AudioManager.h"

#include <memory>

namespace zj::sound {

namespace {

std::unique_ptr<CAudioManager>& Singleton()
{
    static std::unique_ptr<CAudioManager> manager;
    return manager;
}

} // namespace

void CAudioManager::PauseAll(bool pause)
{
    m_paused = pause;
}

int32_t CAudioManager::Play(const zj::core::CKeyString& /*soundId*/, float /*pan*/, float /*volume*/,
    int32_t /*priority*/, int32_t /*repeatCount*/, int32_t /*unused*/)
{
    return 0; // no sound type is loadable
}

void CreateAudioManager()
{
    if (!Singleton())
        Singleton() = std::make_unique<CAudioManager>();
    SetAudioManager(Singleton().get());
}

void DestroyAudioManager()
{
    SetAudioManager(nullptr);
    Singleton().reset();
}

} // namespace zj::sound
