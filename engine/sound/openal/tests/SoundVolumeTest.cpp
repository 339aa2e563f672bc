/*
 * Checks how volume, pan and priority changes act on playing sounds, both at once and as fades
 * over game time. The gain of a source combines the volumes of the sound, its group and the
 * master, then applies the level volume of a higher priority at which a sound is playing. Volumes
 * are percentages, while gains are factors from 0 to 1. Tests keep a reference to the last source
 * right after a play, because the next play puts another one there; the pool keeps released
 * sources, so the reference stays valid.
 */
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace zj::sound;
using namespace zj::sound::test;

// The volumes are percentages and gain is the factor expected from them. The higher level's volume
// is a signed change, so -50 halves the result and 50 adds half of it.
struct EffectiveVolumeCase {
    const char* name;
    float volume;
    float groupVolume;
    float masterVolume;
    float higherLevelVolume; // 0: no sound of a higher priority
    float gain;
};

class EffectiveVolume : public CAudioTest, public ::testing::WithParamInterface<EffectiveVolumeCase> {};

// The values change while the sound plays, so every change must reach its source.
TEST_P(EffectiveVolume, ReachesTheSourceAsGain)
{
    const EffectiveVolumeCase& param = GetParam();
    table.Add("a", "type='sound' volume='" + std::to_string(param.volume) + "'");
    table.Add("loud", "type='music'");
    Play("a");
    CRecordingSource& source = pool.Last();
    // The 9 is the priority. A level volume acts only while a sound plays at its level, so this
    // play is what lets the change to level 9 below reach the other sound.
    manager.Play(Key("loud"), -2, -2, 9, -2, -2);
    manager.SetGroupVolume(Key("sound"), param.groupVolume);
    manager.SetMasterVolume(param.masterVolume);
    manager.SetLevelVolume(9, param.higherLevelVolume);
    EXPECT_FLOAT_EQ(source.gain, param.gain);
}

// 50 * 0.8 * 0.5 is 20 percent, a gain of 0.20, and a level volume of -50 halves it to 0.10. With
// +50, 50 percent becomes 75, while 100 would become 150 and is held at full. 37.9 gives 0.37 and
// not 0.38, since the fraction is dropped rather than rounded.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectiveVolume,
    ::testing::Values(EffectiveVolumeCase{"GroupAndMaster", 50, 80, 50, 0, 0.20f},
                      EffectiveVolumeCase{"DuckedByAHigherLevel", 50, 80, 50, -50, 0.10f},
                      EffectiveVolumeCase{"RaisedByAHigherLevel", 50, 100, 100, 50, 0.75f},
                      EffectiveVolumeCase{"RaisedNoFurtherThanFull", 100, 100, 100, 50, 1.0f},
                      EffectiveVolumeCase{"HalfGroup", 100, 50, 100, 0, 0.5f},
                      EffectiveVolumeCase{"TruncatedToWholePercent", 37.9f, 100, 100, 0, 0.37f},
                      EffectiveVolumeCase{"SilentMaster", 100, 100, 0, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

using SoundVolumeTest = CAudioTest;

TEST_F(SoundVolumeTest, ChangesAtOnceStayWithinTheRange)
{
    table.Add("a", "volume='95'");
    const int32_t handle = Play("a");
    // 95 + 10 is held at 100, and the change by -250 then ends at 0 instead of going negative.
    EXPECT_TRUE(manager.ChangeVolume(handle, 10, 0, 0));
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 100.0f);
    EXPECT_FLOAT_EQ(pool.Last().gain, 1.0f);
    EXPECT_TRUE(manager.ChangeVolume(handle, -250, 0, 0));
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 0.0f);
    EXPECT_TRUE(manager.SetVolume(handle, 120, 0, 0));
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 100.0f);
    // Just one sound was played, so the next handle belongs to none and the call reports failure.
    EXPECT_FALSE(manager.ChangeVolume(handle + 1, 10, 0, 0));
}

TEST_F(SoundVolumeTest, ALevelDucksLowerPrioritiesWhileItsSoundPlays)
{
    table.Add("a");
    const int32_t low = manager.Play(Key("a"), -2, -2, 0, -2, -2);
    CRecordingSource& lowSource = pool.Last();
    manager.Play(Key("a"), -2, -2, 4, -2, -2);
    CRecordingSource& justBelow = pool.Last();
    const int32_t loud = manager.Play(Key("a"), -2, -2, 5, -2, -2);
    CRecordingSource& loudSource = pool.Last();
    manager.Play(Key("a"), -2, -2, 6, -2, -2);
    CRecordingSource& above = pool.Last();

    // Priorities 0 and 4 lie below 5 and are halved; the sound at 5 itself and the one at 6 keep
    // their full gain.
    manager.SetLevelVolume(5, -50);
    EXPECT_FLOAT_EQ(lowSource.gain, 0.5f);
    EXPECT_FLOAT_EQ(justBelow.gain, 0.5f);
    EXPECT_FLOAT_EQ(loudSource.gain, 1.0f);
    EXPECT_FLOAT_EQ(above.gain, 1.0f);

    manager.Stop(loud, 0);
    EXPECT_FLOAT_EQ(lowSource.gain, 0.5f); // still in the table
    // The update removes the stopped sound. Level 5 is then empty, and its volume stops counting
    // although it is still set to -50.
    Frame(1);
    EXPECT_FLOAT_EQ(lowSource.gain, 1.0f);
    EXPECT_FLOAT_EQ(justBelow.gain, 1.0f);
    EXPECT_TRUE(manager.IsPlaying(low));
}

TEST_F(SoundVolumeTest, SetPriorityMovesTheSoundBetweenLevels)
{
    table.Add("a");
    const int32_t loud = manager.Play(Key("a"), -2, -2, 5, -2, -2);
    manager.Play(Key("a"), -2, -2, 0, -2, -2);
    CRecordingSource& low = pool.Last();
    manager.SetLevelVolume(5, -50);
    manager.SetLevelVolume(7, -50); // nobody plays at 7: no ducking
    EXPECT_FLOAT_EQ(low.gain, 0.5f);
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(0), -50.0f);

    // The move empties level 5, and level 3 has no volume of its own yet, so the low sound returns
    // to full gain.
    EXPECT_TRUE(manager.SetPriority(loud, 3));
    EXPECT_EQ(manager.GetPriority(loud), 3);
    EXPECT_FLOAT_EQ(low.gain, 1.0f);
    manager.SetLevelVolume(3, -20);
    EXPECT_FLOAT_EQ(low.gain, 0.8f);
    EXPECT_FLOAT_EQ(manager.GetDuckingAbove(0), -20.0f);
}

TEST_F(SoundVolumeTest, AFadeMovesByItsDeltaWhateverTheFrames)
{
    table.Add("a", "volume='80'");
    const int32_t handle = Play("a");
    EXPECT_TRUE(manager.SetVolume(handle, 0, 1000, 0));
    // The frames add up to 500 ms, half of the fade, so 80 has fallen to 40. The next four add the
    // other 500 ms. Uneven steps show that the result depends on elapsed time and not on the
    // number of updates.
    Frames({7, 16, 250, 227});
    EXPECT_NEAR(manager.GetVolume(handle), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pool.Last().gain, 0.40f);
    Frames({3, 333, 163, 1});
    EXPECT_NEAR(manager.GetVolume(handle), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pool.Last().gain, 0.0f);
    // The end value may differ from 0 by a rounding error, so the later check compares with this
    // value to show that the finished fade moves nothing more.
    const float end = manager.GetVolume(handle);
    Frame(100);
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), end);
    EXPECT_TRUE(manager.IsPlaying(handle)); // a fade alone stops nothing
}

struct FreezeCase {
    const char* name;
    std::function<void(CAudioManager&, int32_t, bool)> pause;
    // GoogleTest finds this function by argument-dependent lookup and prints the name; otherwise
    // it would dump the bytes of the struct.
    friend void PrintTo(const FreezeCase& c, std::ostream* out) { *out << c.name; }
};

class FadeFreeze : public CAudioTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FadeFreeze, HoldsTheValueWhilePaused)
{
    table.Add("a", "volume='80'");
    const int32_t handle = Play("a");
    manager.SetVolume(handle, 0, 1000, 0);
    manager.SetPan(handle, 1.0f, 1000, 0);
    Frame(500);
    GetParam().pause(manager, handle, true);
    // These 300 ms must not count. The fades stand at 500 of 1000 ms before and after, and 250 ms
    // more bring them to 750: volume 80 * 0.25 = 20 and pan 0.75.
    Frame(300);
    EXPECT_NEAR(manager.GetVolume(handle), 40.0f, 1e-3f);
    EXPECT_NEAR(manager.GetPan(handle), 0.5f, 1e-5f);
    GetParam().pause(manager, handle, false);
    Frame(250);
    EXPECT_NEAR(manager.GetVolume(handle), 20.0f, 1e-3f);
    EXPECT_NEAR(manager.GetPan(handle), 0.75f, 1e-5f);
}

// The first way pauses one sound by its handle; the second ignores the handle and pauses the
// manager's clock.
INSTANTIATE_TEST_SUITE_P(
    Pauses, FadeFreeze,
    ::testing::Values(FreezeCase{"SoundPaused", [](CAudioManager& m, int32_t h, bool p) { m.Pause(h, p); }},
                      FreezeCase{"AudioClockPaused",
                                 [](CAudioManager& m, int32_t, bool p) { m.GetPauseObject()->Pause(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundVolumeTest, ADelayedFadeWaitsForItsStart)
{
    table.Add("a", "volume='80'");
    const int32_t handle = Play("a");
    manager.SetVolume(handle, 0, 1000, 500);
    // 400 + 100 ms reach exactly the end of the delay, where the fade starts but has not moved
    // yet. It then runs from 500 to 1500 ms.
    Frames({400, 100});
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 80.0f);
    Frame(500);
    EXPECT_NEAR(manager.GetVolume(handle), 40.0f, 1e-3f);
    Frame(600);
    EXPECT_FLOAT_EQ(manager.GetVolume(handle), 0.0f);
}

TEST_F(SoundVolumeTest, APanRampMovesThePanByItsDelta)
{
    table.Add("a");
    const int32_t handle = Play("a");
    manager.SetPan(handle, 0.5f, 0, 0);
    // The ramp covers a delta of -1.0, so a quarter of its time takes the pan from 0.5 to 0.25.
    // The 800 ms frame then overshoots the end by 50 ms and must still land on the target.
    EXPECT_TRUE(manager.SetPan(handle, -0.5f, 1000, 0));
    Frame(250);
    EXPECT_NEAR(manager.GetPan(handle), 0.25f, 1e-5f);
    Frame(800);
    EXPECT_FLOAT_EQ(manager.GetPan(handle), -0.5f);
    manager.SetPan(handle, 0.0f, 0, 0);
    Frame(500); // the ramp is over: nothing moves the pan any more
    EXPECT_FLOAT_EQ(manager.GetPan(handle), 0.0f);
}

struct InstantFadeCase {
    const char* name;
    // Starts a change with no duration and a delay of 500 ms; read then fetches the value that it
    // affects.
    std::function<void(CAudioManager&, int32_t)> start;
    std::function<float(CAudioManager&, int32_t)> read;
    float before;
    float after;
    friend void PrintTo(const InstantFadeCase& c, std::ostream* out) { *out << c.name; }
};

class DelayedInstantFade : public CAudioTest, public ::testing::WithParamInterface<InstantFadeCase> {};

// Without a duration the whole change falls due at the end of the delay.
TEST_P(DelayedInstantFade, AppliesItsWholeDeltaAtItsStart)
{
    const InstantFadeCase& param = GetParam();
    table.Add("a", "volume='80'");
    const int32_t handle = Play("a");
    param.start(manager, handle);
    Frame(499);
    EXPECT_FLOAT_EQ(param.read(manager, handle), param.before);
    Frame(1);
    EXPECT_FLOAT_EQ(param.read(manager, handle), param.after);
    // The delta must be applied once: 80 - 30 = 50 stays 50, where a second application would give
    // 20.
    Frame(500);
    EXPECT_FLOAT_EQ(param.read(manager, handle), param.after);
    EXPECT_FLOAT_EQ(pool.Last().gain, manager.GetVolume(handle) / 100.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DelayedInstantFade,
    ::testing::Values(InstantFadeCase{"Volume", [](CAudioManager& m, int32_t h) { m.ChangeVolume(h, -30, 0, 500); },
                                      [](CAudioManager& m, int32_t h) { return m.GetVolume(h); }, 80.0f, 50.0f},
                      InstantFadeCase{"Pan", [](CAudioManager& m, int32_t h) { m.SetPan(h, 0.5f, 0, 500); },
                                      [](CAudioManager& m, int32_t h) { return m.GetPan(h); }, 0.0f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundVolumeTest, AnInstanceRunsTheFadesOfItsTypeOnItsOwnTimers)
{
    table.Add("a", "volume='80'");
    manager.SetVolume(Key("a"), 0, 1000, 0);
    const int32_t first = Play("a");
    Frame(500);
    // The type's fade is 500 ms old when this instance copies it. After 250 ms more both instances
    // stand at 750 of 1000 ms, which is 80 * 0.25 = 20.
    const int32_t second = Play("a");
    Frame(250);
    EXPECT_NEAR(manager.GetVolume(first), 20.0f, 1e-3f);
    EXPECT_NEAR(manager.GetVolume(second), 20.0f, 1e-3f); // its copy had run 500 ms already
    EXPECT_FLOAT_EQ(manager.GetVolume(Key("a")), 80.0f);  // a type is never updated
}

} // namespace
