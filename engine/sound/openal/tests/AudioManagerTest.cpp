/*
 * Checks the audio manager's handles, stops and fades, pause depth, type defaults and levels
 * without real audio output. Sounds come from a fake table, and a fake pool hands out sources that
 * record their gain, pauses, position and release. Most tests start a sound, move time on by
 * milliseconds with Frame, which also updates the manager, and then compare the manager's answers
 * with what reached the source. Stopping and forgetting are often separate steps, so many tests
 * need one more frame before a handle is gone.
 */
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include "engine/core/TimeManager.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::sound;
using namespace zj::sound::test;

TEST(AudioManager, IsTheProcessesManagerBetweenCreationAndDestruction)
{
    EXPECT_EQ(GetAudioManager(), nullptr);
    CreateAudioManager();
    CBaseAudioManager* manager = GetAudioManager();
    ASSERT_NE(manager, nullptr);
    // A second creation keeps the manager that is already there, so pointers taken earlier stay
    // valid.
    CreateAudioManager();
    EXPECT_EQ(GetAudioManager(), manager);
    DestroyAudioManager();
    EXPECT_EQ(GetAudioManager(), nullptr);
}

TEST(AudioManager, OwnsANamedClockUnderTheRoot)
{
    // Declared before the manager, so that the root clock is there when the manager adds its own
    // clock and until the manager is destroyed.
    zj::test::CScopedTimeManager time;
    CAudioManager manager;
    zj::core::CClock* clock = manager.GetPauseObject();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(time.Get().FindClock(zj::core::CKeyStringStorage<24>("BaseAudioManager")), clock);
    EXPECT_EQ(clock->GetParent(), &time.Get().GetRootClock());
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 100.0f);
    EXPECT_EQ(manager.GetPlayingCount(), 0);
}

// What the interface answers for a missing handle or id when nothing overrides it.
TEST(AudioManager, InterfaceAnswersForTheUnknown)
{
    CBaseAudioManager base;
    const zj::core::CKeyStringStorage<88> id("click");
    EXPECT_FALSE(base.IsAvailable());
    EXPECT_EQ(base.Play(id, -2, -2, -2, -2, -2), 0);
    EXPECT_EQ(base.PlayInGroup(id, id, -2, -2, -2, -2, -2), 0);
    EXPECT_FALSE(base.Stop(1, 0));
    EXPECT_FALSE(base.IsPaused(1));
    EXPECT_EQ(base.GetVolume(id), 0.0f);
    // An unknown group answers 100, which leaves the volume as it is, whereas an unknown sound
    // answers 0.
    EXPECT_EQ(base.GetGroupVolume(id), 100.0f);
    EXPECT_EQ(base.GetRate(1), 0.0f);
    EXPECT_EQ(base.GetPlayedTime(1), 0.0);
    EXPECT_EQ(base.GetPauseObject(), nullptr);
    EXPECT_EQ(base.NewHandle(), 0);
}

TEST(AudioManager, AnswersForUnknownSoundsAndHandles)
{
    // The test sets up no sound table, source pool or time manager, so these calls also show that
    // the manager can be made and asked without them.
    CAudioManager manager;
    const zj::core::CKeyStringStorage<88> id("click");
    EXPECT_EQ(manager.Play(id, -2, -2, -2, -2, -2), 0);
    EXPECT_FALSE(manager.HasSound(id));
    EXPECT_FALSE(manager.IsPlaying(1));
    EXPECT_FALSE(manager.Pause(1, true));
    EXPECT_FALSE(manager.Stop(1, 100));
    EXPECT_FALSE(manager.StopSound(id, 100));
    EXPECT_FALSE(manager.SetVolume(1, 50, 0, 0));
    EXPECT_FALSE(manager.SetVolume(id, 50, 0, 0));
    EXPECT_FALSE(manager.SetPlayDelay(id, 5));
    EXPECT_EQ(manager.GetVolume(1), 0);
    EXPECT_EQ(manager.GetTypeVolume(1), 0);
    EXPECT_EQ(manager.GetRepeatCount(id), 0);
    EXPECT_EQ(manager.GetLength(id), 0);
    EXPECT_EQ(manager.GetLength(1), 0);
    EXPECT_EQ(manager.GetRate(id), 0);
    EXPECT_FALSE(manager.SetPlayPosition(1, 0.5f));
    EXPECT_FALSE(manager.IsPaused(1));
    EXPECT_FALSE(manager.Refresh(1));
}

using AudioManagerTest = CAudioTest;

TEST_F(AudioManagerTest, HandlesCountEveryPlayThatGotPastTheTypeChecks)
{
    table.Add("a");
    EXPECT_TRUE(manager.IsAvailable());
    EXPECT_EQ(Play("a"), 1);
    pool.freeSources = 1; // the one busy source: the start fails
    EXPECT_EQ(Play("a"), 0);
    EXPECT_EQ(Play("unknown"), 0);
    EXPECT_EQ(Play(""), 0);
    pool.freeSources = 64;
    // Handle 2 went to the start that failed for want of a source. The unknown and the empty id
    // were turned away before a handle was taken, so this play gets 3.
    EXPECT_EQ(Play("a"), 3);
    EXPECT_EQ(manager.GetPlayingCount(), 2);
    EXPECT_EQ(pool.Last().bytes, table.StreamBytes());
    // The failed start must not stay in the type's count: only handles 1 and 3 are active.
    EXPECT_EQ(table.Get("a").GetActivePlays(), 2);
}

TEST_F(AudioManagerTest, StopAtOnceSilencesAndTheNextUpdateForgets)
{
    table.Add("a");
    const int32_t handle = Play("a");
    CRecordingSource& source = pool.Last();
    EXPECT_FLOAT_EQ(source.gain, 1.0f);
    EXPECT_TRUE(manager.Stop(handle, 0));
    EXPECT_FLOAT_EQ(source.gain, 0.0f);
    // The entry stays in the table until the next update, so the handle still counts as playing
    // although it is silent and any further Stop is refused.
    EXPECT_TRUE(manager.IsPlaying(handle));
    EXPECT_FALSE(manager.Stop(handle, 0));
    EXPECT_FALSE(manager.Stop(handle, 500));
    // The type's count drops with the stop itself, not when the entry is erased.
    EXPECT_EQ(table.Get("a").GetActivePlays(), 0);
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(handle));
    EXPECT_TRUE(source.released);
}

TEST_F(AudioManagerTest, StopWithAFadeReachesSilenceThenEnds)
{
    table.Add("a");
    const int32_t handle = Play("a");
    CRecordingSource& source = pool.Last();
    EXPECT_TRUE(manager.Stop(handle, 500));
    // The fade is linear: 250 of 500 ms take the volume from 100 to 50, a gain of 0.5.
    Frame(250);
    EXPECT_FLOAT_EQ(source.gain, 0.5f);
    Frame(250);
    EXPECT_FLOAT_EQ(source.gain, 0.0f);
    // Silence is reached in this frame, but the entry is erased only by the one after it.
    EXPECT_TRUE(manager.IsPlaying(handle));
    EXPECT_FALSE(manager.Stop(handle, 0)); // marked stopped at 500 ms
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(handle));
}

TEST_F(AudioManagerTest, StopMatchingKeepsTheVolumeUntilItStops)
{
    table.Add("a", "type='sound'");
    table.Add("b");
    const int32_t inGroup = Play("a");
    const int32_t other = Play("b");
    // Here the 500 ms are a delay and not a fade: the group named by the type attribute plays on
    // at full volume until they are over.
    manager.StopMatching(Key("sound"), 500);
    Frame(499);
    EXPECT_FLOAT_EQ(manager.GetVolume(inGroup), 100.0f);
    EXPECT_FLOAT_EQ(pool.sources[0]->gain, 1.0f);
    // The first of these frames reaches 500 ms and stops the sound, the second erases it.
    Frame(1);
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(inGroup));
    EXPECT_TRUE(manager.IsPlaying(other));
}

TEST_F(AudioManagerTest, StopAllAndClearEmptiesTheTableAndLeavesEveryLevel)
{
    table.Add("a");
    // The 5 is the priority, which puts this sound on level 5 while the next one keeps its type's
    // priority.
    manager.Play(Key("a"), -2, -2, 5, -2, -2);
    Play("a");
    manager.SetLevelVolume(5, -50);
    // Level 5 lies above 0, so its -50 applies to sounds of priority 0.
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(0), -50.0f);
    // Unlike Stop, this empties the table and gives the sources back within the call. With nobody
    // left on level 5, its ducking ends too.
    manager.StopAllAndClear();
    EXPECT_EQ(manager.GetPlayingCount(), 0);
    EXPECT_EQ(pool.GetActiveSourceCount(), 0);
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(0), 0.0f);
    EXPECT_EQ(table.Get("a").GetActivePlays(), 0);
}

TEST_F(AudioManagerTest, StopAllOfTypeErasesOnlyThatTypesSounds)
{
    CSoundType& a = table.Add("a");
    table.Add("b");
    const int32_t first = Play("a");
    const int32_t second = Play("a");
    const int32_t other = Play("b");
    // The entries go within the call, without waiting for an update, so nothing in the table
    // refers to the type once it returns.
    manager.StopAllOfType(a);
    EXPECT_FALSE(manager.IsPlaying(first));
    EXPECT_FALSE(manager.IsPlaying(second));
    EXPECT_TRUE(manager.IsPlaying(other));
    EXPECT_EQ(pool.GetActiveSourceCount(), 1);
}

TEST_F(AudioManagerTest, StopSoundStopsEveryInstanceOfTheType)
{
    table.Add("a");
    table.Add("b");
    const int32_t first = Play("a");
    const int32_t second = Play("a");
    const int32_t other = Play("b");
    EXPECT_TRUE(manager.StopSound(Key("a"), 0));
    // StopSound only marks the instances as stopped; it takes this update to erase them.
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(first));
    EXPECT_FALSE(manager.IsPlaying(second));
    EXPECT_TRUE(manager.IsPlaying(other));
}

TEST_F(AudioManagerTest, PauseAllNests)
{
    table.Add("a");
    const int32_t handle = Play("a");
    CRecordingSource& source = pool.Last();
    manager.PauseAll(true);
    manager.PauseAll(true);
    // Two pauses and one release leave one level, so the sound stays paused. The source itself
    // hears only the first pause and the last release.
    manager.PauseAll(false);
    EXPECT_TRUE(manager.IsPaused(handle));
    EXPECT_EQ(source.pauses, 1);
    EXPECT_EQ(source.resumes, 0);
    manager.PauseAll(false);
    EXPECT_FALSE(manager.IsPaused(handle));
    EXPECT_EQ(source.resumes, 1);
}

TEST_F(AudioManagerTest, PauseMatchingMovesEachSoundOfTheGroupOneLevel)
{
    table.Add("a", "type='sound'");
    table.Add("m", "type='music'");
    const int32_t deep = Play("a");
    const int32_t playing = Play("a");
    const int32_t music = Play("m");
    manager.Pause(deep, true);
    manager.Pause(deep, true);
    manager.PauseMatching(Key("sound"), true);
    EXPECT_TRUE(manager.IsPaused(playing));
    EXPECT_FALSE(manager.IsPaused(music));
    manager.PauseMatching(Key("sound"), false);
    EXPECT_FALSE(manager.IsPaused(playing));
    EXPECT_TRUE(manager.IsPaused(deep)); // two levels down, one taken away
    // Pausing the group adds no level to a sound that is already paused, but releasing the group
    // takes one away. The depth of this sound goes 2, 2, 1, and this call brings it to 0.
    manager.Pause(deep, false);
    EXPECT_FALSE(manager.IsPaused(deep));
}

// How often each clock is paused before the sound starts. The root is the audio clock's parent, so
// the pauses of both count for the sound.
struct PauseDepthCase {
    const char* name;
    int audioClockPauses;
    int rootPauses;
};

class StartWhilePaused : public CAudioTest, public ::testing::WithParamInterface<PauseDepthCase> {};

TEST_P(StartWhilePaused, StartsPausedAsDeepAsTheClocks)
{
    const PauseDepthCase& param = GetParam();
    zj::core::CClock* clock = manager.GetPauseObject();
    zj::core::CClock& root = time.Get().GetRootClock();
    for (int i = 0; i < param.audioClockPauses; ++i)
        clock->Pause(true);
    for (int i = 0; i < param.rootPauses; ++i)
        root.Pause(true);
    table.Add("a");
    const int32_t handle = Play("a");
    ASSERT_NE(handle, 0);
    // The source is paused once however deep the pause is; the depth is kept by the manager.
    EXPECT_EQ(pool.Last().pauses, 1);
    // The sound took over two levels at its start, so the first release leaves it paused and the
    // second lets it play, even though the clocks are still paused.
    manager.Pause(handle, false);
    EXPECT_TRUE(manager.IsPaused(handle));
    manager.Pause(handle, false);
    EXPECT_FALSE(manager.IsPaused(handle));
    // Releasing the sound did not touch the clocks, so their pauses are undone here one by one.
    for (int i = 0; i < param.audioClockPauses; ++i)
        clock->Pause(false);
    for (int i = 0; i < param.rootPauses; ++i)
        root.Pause(false);
}

// Both cases add up to two levels, 2 + 0 and 1 + 1, and the test's two releases rely on that
// total.
INSTANTIATE_TEST_SUITE_P(Clocks, StartWhilePaused,
                         ::testing::Values(PauseDepthCase{"AudioClockTwice", 2, 0},
                                           PauseDepthCase{"AudioClockAndRoot", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioManagerTest, IdFormsSetTheDefaultsOfLaterPlays)
{
    CSoundType& type = table.Add("a");
    const zj::res::CAssetKey id = Key("a");
    EXPECT_TRUE(manager.HasSound(id));
    EXPECT_TRUE(manager.SetVolume(id, 30, 0, 0));
    // Values out of range are accepted and clamped: priority -4 becomes 0, repeat count -5 becomes
    // -1 and pan 2 becomes 1.
    EXPECT_TRUE(manager.SetPriority(id, -4));
    EXPECT_TRUE(manager.SetRepeatCount(id, -5));
    EXPECT_TRUE(manager.SetPan(id, 2.0f, 0, 0));
    EXPECT_TRUE(manager.Refresh(id));
    EXPECT_FLOAT_EQ(manager.GetRate(id), 1.0f);
    EXPECT_EQ(manager.GetPriority(id), 0);
    EXPECT_EQ(manager.GetRepeatCount(id), -1);
    const int32_t handle = Play("a");
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 30.0f);
    EXPECT_FLOAT_EQ(manager.GetTypeVolume(handle), 30.0f);
    EXPECT_FLOAT_EQ(manager.GetPan(handle), 1.0f);
    EXPECT_EQ(manager.GetRepeatCount(handle), -1);
    // A repeat count of -1 means without end, which is handed to the source as looping.
    EXPECT_TRUE(pool.Last().looping);
    EXPECT_FLOAT_EQ(pool.Last().gain, 0.30f);
    const zj::core::CKeyString* found = manager.FindSoundType(type);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(zj::res::test::Text(*found), "a");
    // A type that is not in the table has no id, so the search by object answers null.
    CSoundType stranger;
    EXPECT_EQ(manager.FindSoundType(stranger), nullptr);
}

TEST_F(AudioManagerTest, PlayValuesOverrideTheTypeAndAreClamped)
{
    table.Add("a");
    // Each value is clamped to its range: pan -3 to -1, volume 250 to 100, priority -7 to 0 and
    // repeat count -9 to -1.
    const int32_t handle = manager.Play(Key("a"), -3.0f, 250.0f, -7, -9, 0);
    EXPECT_FLOAT_EQ(manager.GetPan(handle), -1.0f);
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 100.0f);
    EXPECT_EQ(manager.GetPriority(handle), 0);
    EXPECT_EQ(manager.GetRepeatCount(handle), -1);
    EXPECT_FLOAT_EQ(manager.GetTypeVolume(handle), 100.0f);
    // Starting anew plays from the beginning on a fresh source.
    EXPECT_TRUE(manager.SetPlayParams(handle, 0.5f, 40.0f, -2, 2, 0));
    EXPECT_EQ(pool.sources.size(), 2u);
    EXPECT_TRUE(pool.sources[0]->released);
    EXPECT_FLOAT_EQ(pool.Last().gain, 0.40f);
    // A finite repeat count such as 2 does not set the source looping.
    EXPECT_FALSE(pool.Last().looping);
    // The restart replaces the earlier play in the type's count instead of adding to it.
    EXPECT_EQ(table.Get("a").GetActivePlays(), 1);
    EXPECT_TRUE(manager.SetPlayPosition(handle, 1.25f));
    EXPECT_DOUBLE_EQ(pool.Last().position, 1.25);
}

// Without a source pool the manager cannot start sounds, but its tables work.
class UnavailableAudioManager : public ::testing::Test {
protected:
    // The order of the members matters: the time manager has to be there before the audio manager
    // is built and until after it is destroyed.
    zj::test::CScopedTimeManager time;
    CInstalledManager installed{CAudioManager::TickSource()};
    CAudioManager& manager = installed.manager;
    CFakeSoundTable table;
};

TEST_F(UnavailableAudioManager, PlaysNothingButKeepsItsTables)
{
    table.Add("a");
    EXPECT_FALSE(manager.IsAvailable());
    EXPECT_EQ(manager.Play(Key("a"), -2, -2, -2, -2, -2), 0);
    EXPECT_EQ(manager.GetPlayingCount(), 0);
    manager.SetGroupVolume(Key("music"), 30);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("music")), 30.0f);
    // The master volume is kept within 0 to 100, so 150 becomes 100 and -5 becomes 0.
    manager.SetMasterVolume(150);
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 100.0f);
    manager.SetMasterVolume(-5);
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 0.0f);
    // No sound can enter the level here, so the test enters it directly. Ducking reaches only
    // priorities below the level: -50 seen from 4, nothing seen from 5 itself.
    manager.EnterLevel(5);
    manager.SetLevelVolume(5, -50);
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(4), -50.0f);
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(5), 0.0f);
    EXPECT_TRUE(manager.SetVolume(Key("a"), 20, 0, 0));
    EXPECT_FLOAT_EQ(manager.GetVolume(Key("a")), 20.0f);
    EXPECT_EQ(manager.NewHandle(), 2); // the failed play used up handle 1
}

} // namespace
