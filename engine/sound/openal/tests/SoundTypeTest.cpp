/*
 * Runs sound types through an installed manager against recording sources, covering play limits,
 * replay delay, repeat passes, length, played time and type volume. A test adds a type from asset
 * attributes, starts plays by id, steps game time in frames and then reads back the manager, the
 * type and the sources kept by the pool. A play that is refused returns handle 0. Ended passes and
 * stops are checked after a frame, because the frame is what updates the manager.
 */
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zj::sound;
using namespace zj::sound::test;

using SoundTypeTest = CAudioTest;

TEST_F(SoundTypeTest, TheLimitOnPlaysCountsSoundsThatAreNotPaused)
{
    table.Add("a", "max_concurrent_sound_play='2'");
    const int32_t first = Play("a");
    const int32_t second = Play("a");
    ASSERT_NE(second, 0);
    EXPECT_EQ(Play("a"), 0);
    // Pausing takes the first sound out of the count of two, which makes room for the third.
    manager.Pause(first, true);
    const int32_t third = Play("a");
    EXPECT_NE(third, 0);
    // Resuming would make three: the paused one is stopped instead.
    manager.Pause(first, false);
    // The refused resume leaves the sound paused; that it is gone is checked after the next
    // update.
    EXPECT_TRUE(manager.IsPaused(first));
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(first));
    EXPECT_TRUE(manager.IsPlaying(second));
    EXPECT_TRUE(manager.IsPlaying(third));
    EXPECT_EQ(table.Get("a").GetActivePlays(), 2);
}

TEST_F(SoundTypeTest, ThePlayDelayRefusesStartsThatComeTooSoon)
{
    table.Add("a", "concurrent_sound_play_delay='500'");
    EXPECT_NE(Play("a"), 0);
    // At 499 ms the start is refused and at exactly 500 ms it is accepted. The refused try does
    // not restart the delay, or the play at 500 ms would fail as well.
    Frame(499);
    EXPECT_EQ(Play("a"), 0);
    Frame(1);
    EXPECT_NE(Play("a"), 0);
    EXPECT_EQ(Play("a"), 0);
    // The forwarder other parts use sets the same delay.
    EXPECT_TRUE(manager.SetMinReplayInterval(Key("a"), -1));
    EXPECT_NE(Play("a"), 0);
}

// A looping level sound whose delay is its length survives a pause shorter than that.
TEST_F(SoundTypeTest, ResumingIgnoresThePlayDelay)
{
    // The delay is still running at the resume, 2000 ms after the start, so a resume treated as a
    // new play would be refused.
    table.Add("a", "concurrent_sound_play_delay='3000' repeat_count='-1'");
    const int32_t handle = Play("a");
    CRecordingSource& source = pool.Last();
    Frame(1000);
    manager.Pause(handle, true);
    Frame(1000);
    manager.Pause(handle, false);
    Frame(1);
    EXPECT_TRUE(manager.IsPlaying(handle));
    EXPECT_FALSE(manager.IsPaused(handle));
    EXPECT_EQ(source.resumes, 1);
    // The resume at 2000 ms counts as a start: new plays wait until 5000 ms.
    Frame(1499);
    // At 3500 ms the delay counted from the first play is over, so this refusal can come only from
    // the resume.
    EXPECT_EQ(Play("a"), 0);
    Frame(1500);
    EXPECT_NE(Play("a"), 0);
}

struct RepeatCase {
    const char* name;
    const char* repeatCount;
    // Sources acquired over the life of the sound, one for each pass; a repeat count of 0 still
    // plays once.
    size_t passes;
};

class RepeatCount : public CAudioTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatCount, PlaysEachPassOnAFreshSourceThenStops)
{
    table.Add("a", std::string("repeat_count='") + GetParam().repeatCount + "'");
    const int32_t handle = Play("a");
    // The bound of ten frames makes a sound that never stops fail the check below instead of
    // hanging the test.
    for (int frame = 0; frame < 10 && manager.IsPlaying(handle); ++frame) {
        EXPECT_FALSE(pool.Last().looping);
        // Play clears this flag on a recording source, so each new pass has to be ended again.
        pool.Last().finished = true;
        Frame(10);
    }
    EXPECT_FALSE(manager.IsPlaying(handle));
    ASSERT_EQ(pool.sources.size(), GetParam().passes);
    for (const auto& source : pool.sources) {
        EXPECT_EQ(source->plays, 1);
        EXPECT_TRUE(source->released);
    }
    EXPECT_EQ(table.Get("a").GetActivePlays(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, RepeatCount,
                         ::testing::Values(RepeatCase{"Three", "3", 3}, RepeatCase{"One", "1", 1},
                                           RepeatCase{"Zero", "0", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTypeTest, AnEndlessSoundLoopsOnItsSource)
{
    table.Add("a", "repeat_count='-1'");
    const int32_t handle = Play("a");
    CRecordingSource& source = pool.Last();
    EXPECT_TRUE(source.looping);
    // A looping sound must ignore this report: no second source is taken and the sound goes on.
    source.finished = true;
    Frames({10, 10});
    EXPECT_TRUE(manager.IsPlaying(handle));
    EXPECT_EQ(pool.sources.size(), 1u);
    EXPECT_EQ(manager.GetRepeatCount(handle), -1);
}

TEST_F(SoundTypeTest, LosingTheSourceStopsTheSound)
{
    table.Add("a", "repeat_count='2'");
    const int32_t handle = Play("a");
    // With a limit of 0 the pool returns null even after the first source is released.
    pool.freeSources = 0; // the second pass finds no source
    pool.Last().finished = true;
    Frame(10);
    Frame(10);
    EXPECT_FALSE(manager.IsPlaying(handle));
    EXPECT_EQ(table.Get("a").GetActivePlays(), 0);
}

TEST_F(SoundTypeTest, TheLengthIsKnownFromTheFirstPlay)
{
    table.Add("a");
    pool.length = 2.5;
    EXPECT_FLOAT_EQ(manager.GetLength(Key("a")), -1.0f);
    EXPECT_FLOAT_EQ(manager.GetSoundLength(Key("a")), -1.0f);
    const int32_t handle = Play("a");
    // Sources measure in seconds and the manager answers in milliseconds, so 2.5 becomes 2500.
    // Before a source has measured the data the answer is -1.
    EXPECT_FLOAT_EQ(manager.GetLength(Key("a")), 2500.0f);
    EXPECT_FLOAT_EQ(manager.GetLength(handle), 2500.0f);
    pool.length = 9.0; // measured once only
    Play("a");
    EXPECT_FLOAT_EQ(manager.GetSoundLength(Key("a")), 2500.0f);
    // The second play hands the kept length to the pool, which then scans nothing.
    EXPECT_EQ(pool.givenLengths, (std::vector<double>{ISoundSourcePool::kUnknownLength, 2.5}));
}

struct PlayedTimeCase {
    double sourceTime;
    double expected;
};

class PlayedTime : public CAudioTest, public ::testing::WithParamInterface<PlayedTimeCase> {};

TEST_P(PlayedTime, IsTheTimeIntoTheCurrentPass)
{
    table.Add("a", "repeat_count='-1'");
    const int32_t handle = Play("a"); // 2 s long
    pool.Last().playedTime = GetParam().sourceTime;
    EXPECT_NEAR(manager.GetPlayedTime(handle), GetParam().expected, 1e-9);
}

// For the 2 s loop, 5.5 s is two whole passes plus 1.5 s. A time of exactly 2.0 stays 2.0 and does
// not wrap to 0.
INSTANTIATE_TEST_SUITE_P(Times, PlayedTime,
                         ::testing::Values(PlayedTimeCase{0.5, 0.5}, PlayedTimeCase{2.0, 2.0},
                                           PlayedTimeCase{5.5, 1.5}, PlayedTimeCase{6.25, 0.25}));

TEST_F(SoundTypeTest, TypeVolumeIsAFactorOfFullVolume)
{
    table.Add("a");
    const zj::res::CAssetKey id = Key("a");
    EXPECT_TRUE(manager.SetTypeVolume(id, 0.5f));
    EXPECT_FLOAT_EQ(manager.GetVolume(id), 50.0f);
    const int32_t handle = Play("a");
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 50.0f);
    EXPECT_FLOAT_EQ(pool.Last().gain, 0.5f);
    // Factors outside 0 to 1 are held at the ends, so 3.0 reads back as 100 percent and -1.0 as 0.
    manager.SetTypeVolume(id, 3.0f);
    EXPECT_FLOAT_EQ(manager.GetVolume(id), 100.0f);
    manager.SetTypeVolume(id, -1.0f);
    EXPECT_FLOAT_EQ(manager.GetVolume(id), 0.0f);
    EXPECT_FALSE(manager.SetTypeVolume(Key("unknown"), 0.5f));
}

TEST(SoundType, StartsWithTheDefaultsOfAnAssetlessType)
{
    zj::test::CScopedTimeManager time;
    CSoundType type;
    EXPECT_DOUBLE_EQ(type.GetLength(), -1.0);
    EXPECT_EQ(type.GetMaxPlays(), -1);
    EXPECT_FLOAT_EQ(type.GetPlayDelay(), -1.0f);
    EXPECT_EQ(type.GetStreamBytes(), nullptr);
    EXPECT_FLOAT_EQ(type.GetVolume(), 100.0f);
    EXPECT_EQ(type.GetRepeatCount(), 1);
    EXPECT_TRUE(type.CanPlay());
    // Without a manager its timer runs on the root clock.
    EXPECT_EQ(type.GetTimer().Get()->GetClock(), &time.Get().GetRootClock());
}

TEST_F(SoundTypeTest, ATypeWithoutDataDoesNotPlay)
{
    table.Add("a").SetData(zj::res::CAssetData());
    EXPECT_EQ(Play("a"), 0);
    // The pool has free sources and would have recorded one, so the play was refused before a
    // source was acquired.
    EXPECT_TRUE(pool.sources.empty());
    EXPECT_EQ(manager.GetPlayingCount(), 0);
    EXPECT_EQ(table.Get("a").GetTimer().Get()->GetClock(), manager.GetPauseObject());
}

} // namespace
