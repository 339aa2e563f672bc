/*
 * Checks how the audio manager sorts sounds into groups and how it writes its periodic statistics
 * of playing sounds. Both depend on files in the current folder, so each test gets a folder of its
 * own and writes its group or settings file before it plays anything. The group tests then pause,
 * stop or set the volume by group key and look at the handles or at the recorded sources. The
 * statistics tests move ticks by hand and call Update, then read the numbered report files.
 */
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/SoundGroups.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using namespace zj::sound;
using namespace zj::sound::test;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

// An audio test in a folder of its own, which is the current folder while it runs; the
// custom groups and the application settings are read from there and forgotten after.
class CAudioFolderTest : public CAudioTest {
protected:
    // The folder changes first, then whatever groups and settings an earlier test left loaded are
    // dropped, so that the next use reads this test's files.
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_folder.Path().c_str()), 0);
        zj::res::DestroyCustomSoundGroups();
        zj::core::DestroyAppSettings();
    }
    void TearDown() override
    {
        manager.StopAllAndClear();
        zj::res::DestroyCustomSoundGroups();
        zj::core::DestroyAppSettings();
    }

    void WriteCustomGroups(const std::string& groups)
    {
        // Works once per test, because mkdir fails on a folder that exists. A failed assertion
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(::mkdir((m_folder / "properties").c_str(), 0700), 0);
        WriteText(m_folder / "properties/custom_sound_groups.xml",
                  zj::res::test::Xml("<CustomSoundGroups>" + groups + "</CustomSoundGroups>"));
    }
    void WriteDebugLevel(int level)
    {
        WriteText(m_folder / "game.xml", zj::res::test::Xml("<settings debug='" + std::to_string(level) + "'/>"));
    }
    bool Exists(const std::string& name) const { return ::access((m_folder / name).c_str(), F_OK) == 0; }

    // Declared before m_folder, so it is destroyed after it.
    platform::os::test::CScopedCurrentFolder m_currentFolder;
    platform::os::test::CTestFolder m_folder;
};

using SoundGroupsTest = CAudioFolderTest;

TEST_F(SoundGroupsTest, ACustomGroupActsOnItsOwnSoundsOnly)
{
    WriteCustomGroups("<sound_group id='game' numeric_id='4'/><sound_group id='ui' numeric_id='5'/>");
    table.Add("a");
    // All three sounds share one asset, so only the group can tell them apart when Key("game") is
    // matched.
    const int32_t game = manager.PlayInGroup(Key("a"), Key("game"), -2, -2, -2, -1, -2);
    const int32_t ui = manager.PlayInGroup(Key("a"), Key("ui"), -2, -2, -2, -1, -2);
    const int32_t other = Play("a");
    manager.PauseMatching(Key("game"), true);
    EXPECT_TRUE(manager.IsPaused(game));
    EXPECT_FALSE(manager.IsPaused(ui));
    EXPECT_FALSE(manager.IsPaused(other));
    manager.PauseMatching(Key("game"), false);
    EXPECT_FALSE(manager.IsPaused(game));
    manager.StopMatching(Key("game"), 0);
    Frame(1);
    EXPECT_FALSE(manager.IsPlaying(game));
    EXPECT_TRUE(manager.IsPlaying(ui));
    EXPECT_TRUE(manager.IsPlaying(other));
}

TEST_F(SoundGroupsTest, TheAssetTypeNamesTheGroupInAnyCase)
{
    table.Add("m", "type='MUSIC'");
    table.Add("s");
    const int32_t music = Play("m");
    // Taken straight after its Play, because the next Play makes another source the last one.
    CRecordingSource& musicSource = pool.Last();
    const int32_t other = Play("s");
    CRecordingSource& otherSource = pool.Last();
    manager.SetGroupVolume(Key("music"), 40);
    EXPECT_FLOAT_EQ(musicSource.gain, 0.4f);
    EXPECT_FLOAT_EQ(otherSource.gain, 1.0f);
    manager.PauseMatching(Key("music"), true);
    EXPECT_TRUE(manager.IsPaused(music));
    EXPECT_FALSE(manager.IsPaused(other));
}

TEST_F(SoundGroupsTest, AnUnknownGroupPlaysInOther)
{
    zj::fs::test::CLogWatch log;
    table.Add("a");
    const int32_t handle = manager.PlayInGroup(Key("a"), Key("nosuch"), -2, -2, -2, -2, -2);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(log.Count(zj::fs::test::LogLine("sound", 3, "Can not find specified sound group 'nosuch'")), 1);
    manager.PauseMatching(Key("other"), true);
    EXPECT_TRUE(manager.IsPaused(handle));
}

TEST_F(SoundGroupsTest, GroupVolumesAreMadeOnFirstUse)
{
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("never")), 100.0f);
    manager.SetGroupVolume(Key("new"), 30);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("new")), 30.0f);
    manager.AddGroup(Key("new")); // known: keeps its volume
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("new")), 30.0f);
    manager.AddGroup(Key("added"));
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("added")), 100.0f);
    // A volume above the range is cut to 100; it is neither stored as 130 nor ignored, which would
    // leave 30.
    manager.SetGroupVolume(Key("new"), 130);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(Key("new")), 100.0f);
}

using AudioStatisticsTest = CAudioFolderTest;

TEST_F(AudioStatisticsTest, CountsThePlayingSoundsOfEachTypeEveryFiveSeconds)
{
    WriteDebugLevel(3);
    table.Add("click");
    table.Add("idle");
    table.Add("music");
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // escape before it.
    table.Add("\xC3\xA9" "clair"); // six characters in seven bytes
    Play("music");
    Play("\xC3\xA9" "clair");
    Play("click");
    Play("click");
    ticks = 1000;
    manager.Update(); // only takes the time
    // 4999 ms after the first Update is still too early; the report is due at 5000 ms, which is
    // tick 6000.
    ticks = 5999;
    manager.Update();
    EXPECT_FALSE(Exists("sound_stat_0"));
    ticks = 6000;
    manager.Update();
    // Names are right-aligned to 20 characters, not bytes: five letters get 15 spaces and the
    // six-character name gets 14, where counting its seven bytes would give 13. The idle sound has
    // no line, and the lines do not follow the order of the Play calls.
    EXPECT_EQ(ReadText(m_folder / "sound_stat_0"), "               click 2\n               music 1\n"
                                                       "              \xC3\xA9" "clair 1\n");
    EXPECT_FALSE(Exists("sound_stat_1"));
}

TEST_F(AudioStatisticsTest, TheCounterGrowsWithEveryAttemptAndWraps)
{
    WriteDebugLevel(3);
    table.Add("click");
    Play("click");
    // A folder under the report's name blocks that file. The later check for sound_stat_2 shows
    // that the failed attempt still used up its number.
    ASSERT_EQ(::mkdir((m_folder / "sound_stat_1").c_str(), 0700), 0); // that attempt cannot open its file
    manager.Update();
    // The Update before the loop only took the time, so these 256 steps are attempts 0 to 255.
    for (int attempt = 0; attempt < 256; ++attempt) {
        ticks += 5000;
        manager.Update();
    }
    EXPECT_TRUE(Exists("sound_stat_2"));
    EXPECT_TRUE(Exists("sound_stat_255"));
    EXPECT_FALSE(Exists("sound_stat_256"));
    manager.StopAllAndClear();
    ticks += 5000;
    manager.Update(); // the 257th attempt is number 0 again
    // Nothing plays any more, so the new report is empty and replaces the text of the first
    // attempt instead of adding to it.
    EXPECT_EQ(ReadText(m_folder / "sound_stat_0"), "");
}

TEST_F(AudioStatisticsTest, BelowDebugLevelThreeNothingIsWritten)
{
    WriteDebugLevel(2);
    table.Add("click");
    Play("click");
    // The three updates lie 5000 ms apart, so at level 3 the second and third would have written
    // reports 0 and 1.
    for (int frame = 0; frame < 3; ++frame) {
        manager.Update();
        ticks += 5000;
    }
    EXPECT_FALSE(Exists("sound_stat_0"));
    EXPECT_FALSE(Exists("sound_stat_1"));
}

} // namespace
