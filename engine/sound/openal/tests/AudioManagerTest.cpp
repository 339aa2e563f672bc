#include "engine/sound/openal/AudioManager.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::sound;

TEST(AudioManager, IsTheProcessesManagerBetweenCreationAndDestruction)
{
    EXPECT_EQ(GetAudioManager(), nullptr);
    CreateAudioManager();
    CBaseAudioManager* manager = GetAudioManager();
    ASSERT_NE(manager, nullptr);
    CreateAudioManager();
    EXPECT_EQ(GetAudioManager(), manager);
    DestroyAudioManager();
    EXPECT_EQ(GetAudioManager(), nullptr);
}

TEST(AudioManager, AnswersForUnknownSoundsAndHandles)
{
    CAudioManager manager;
    const zj::core::CKeyStringStorage<88> id("click");
    EXPECT_EQ(manager.Play(id, -2, -2, -2, -2, -2), 0);
    EXPECT_FALSE(manager.IsPlaying(1));
    EXPECT_FALSE(manager.Pause(1, true));
    EXPECT_FALSE(manager.Stop(1, 100));
    EXPECT_FALSE(manager.SetVolume(1, 50, 0, 0));
    EXPECT_EQ(manager.GetVolume(1), 0);
    EXPECT_EQ(manager.GetTypeVolume(1), 0);
    EXPECT_EQ(manager.GetRepeatCount(id), 0);
    EXPECT_EQ(manager.GetLength(id), 0);
    EXPECT_EQ(manager.GetLength(1), 0);
    EXPECT_FALSE(manager.SetPlayPosition(1, 0.5f));
    EXPECT_FALSE(manager.IsPaused(1));
}

} // namespace
