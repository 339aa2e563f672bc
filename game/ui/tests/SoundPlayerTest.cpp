/*
 * Checks how a sound player turns play, stop, copy and destruction into calls on the audio
 * manager. A recorder stands in as the manager: it writes each call down as text, hands out
 * handles counting up from 1 and keeps sets of playing and paused handles that tests edit to
 * imitate what happens to a sound. Take returns the calls made since the last Take and clears
 * them, so tests use it both to compare and to drop calls they do not care about. The recorder is
 * the global manager while it exists, so it must be in place before a player is used.
 */
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/SoundPlayer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace game {
namespace {

using Calls = std::vector<std::string>;

class SoundPlayerTest : public testing::Test {
protected:
    // Indexing the map creates the entry, which makes "music" a sound the recorder will play. Ids
    // without an entry, such as "missing", are refused.
    SoundPlayerTest() { audio->types["music"]; }

    static SoundPlayer Player(const char* id) { return SoundPlayer(zj::res::MakeKey(id)); }

    // An optional lets a test destroy the recorder, to run with no manager, or replace it by a new
    // one whose handles start at 1 again.
    std::optional<zj::misc::anim::test::CRecordingAudioManager> audio{std::in_place};
};

// The second Play finds instance 1 playing and makes no call. Stop forgets the handle at once,
// even with a fade of 250, so the next Play starts instance 2.
TEST_F(SoundPlayerTest, PlayStartsOneInstanceUntilStopped)
{
    SoundPlayer player = Player("music");
    player.Play(1);
    player.Play(1);
    EXPECT_EQ(audio->Take(), (Calls{"Play(music, -2, -2, -2, 1, -2)"}));
    EXPECT_TRUE(player.IsPlaying());
    player.Stop(250);
    EXPECT_FALSE(player.IsPlaying());
    player.Play(1);
    EXPECT_EQ(audio->Take(), (Calls{"Stop(1, 250)", "Play(music, -2, -2, -2, 1, -2)"}));
    EXPECT_TRUE(audio->playing.count(2));
}

TEST_F(SoundPlayerTest, PlayResumesAPausedInstance)
{
    SoundPlayer player = Player("music");
    player.Play(1);
    // The handle stays in the playing set too, so a paused instance must be noticed even if it
    // also counts as playing. Resuming is the call Pause(1, 0), with no new Play.
    audio->paused.insert(1);
    audio->Take();
    player.Play(1);
    EXPECT_EQ(audio->Take(), (Calls{"Pause(1, 0)"}));
}

TEST_F(SoundPlayerTest, RepeatCounts)
{
    struct Case {
        const char* what;
        std::optional<int> repeat;
        const char* call;
    };
    // The repeat count is the fifth argument of the recorded call. A negative count is sent as -1,
    // the same as a looped play, while 0 is passed on unchanged.
    const Case cases[] = {
        {"looped", std::nullopt, "Play(music, -2, -2, -2, -1, -2)"},
        {"negative", -5, "Play(music, -2, -2, -2, -1, -2)"},
        {"zero", 0, "Play(music, -2, -2, -2, 0, -2)"},
        {"three", 3, "Play(music, -2, -2, -2, 3, -2)"},
    };
    for (const Case& c : cases) {
        SoundPlayer player = Player("music");
        if (c.repeat)
            player.Play(*c.repeat);
        else
            player.PlayLooped();
        EXPECT_EQ(audio->Take(), (Calls{c.call})) << c.what;
        // The stop and the Take after it remove the Stop call from the record, so the next case
        // compares its own Play alone.
        player.Stop(0);
        audio->Take();
    }
}

// A refused play leaves no handle behind: the second Play asks the manager again, and Stop has
// nothing to stop and makes no call.
TEST_F(SoundPlayerTest, ARefusedPlayKeepsNoInstance)
{
    SoundPlayer player = Player("missing");
    player.Play(1);
    EXPECT_FALSE(player.IsPlaying());
    player.Play(1);
    player.Stop(10);
    EXPECT_EQ(audio->Take(), (Calls{"Play(missing, -2, -2, -2, 1, -2)", "Play(missing, -2, -2, -2, 1, -2)"}));
}

TEST_F(SoundPlayerTest, AnEmptyIdHasNoSound)
{
    SoundPlayer player = Player("");
    EXPECT_FALSE(player.HasSound());
    // Having a sound depends on the id alone; nothing has been started here.
    EXPECT_TRUE(Player("music").HasSound());
    player.Play(1);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(audio->playing.empty());
}

TEST_F(SoundPlayerTest, StopFadesAndForgets)
{
    SoundPlayer player = Player("music");
    player.Play(1);
    // A negative fade is held at 0, so the record shows Stop(1, 0).
    player.Stop(-20);
    player.Play(1);
    // Instance 2 ends by itself, so the Stop after it makes no call and its fade of 100 is not in
    // the record.
    audio->End(2);
    player.Stop(100);
    // The ended instance is forgotten: the next play starts anew.
    player.Play(1);
    EXPECT_EQ(audio->Take(), (Calls{"Play(music, -2, -2, -2, 1, -2)", "Stop(1, 0)", "Play(music, -2, -2, -2, 1, -2)",
                                  "Play(music, -2, -2, -2, 1, -2)"}));
}

TEST_F(SoundPlayerTest, AssignmentStopsAtOnceAndTakesTheIdOnly)
{
    for (bool paused : {false, true}) {
        SoundPlayer player = Player("music");
        SoundPlayer other = Player("music");
        other.Play(1);
        player.Play(1);
        // The player started last, so its handle is the newest one given out and the other
        // player's is one less. The recorder lives through both rounds of the loop, so the numbers
        // cannot be fixed.
        const int32_t own = audio->nextHandle - 1;
        if (paused) {
            audio->playing.erase(own);
            audio->paused.insert(own);
        }
        audio->Take();
        SoundPlayer second = Player("other");
        // The old instance is stopped with no fade, whether it is playing or paused, and the new
        // id does not start by itself.
        player = second;
        EXPECT_EQ(audio->Take(), (Calls{"Stop(" + std::to_string(own) + ", 0)"})) << paused;
        EXPECT_STREQ(player.GetSoundId().GetText(), "other");
        EXPECT_FALSE(player.IsPlaying());
        // Self-assignment stops too, and keeps the id.
        const SoundPlayer& same = other;
        other = same;
        EXPECT_EQ(audio->Take(), (Calls{"Stop(" + std::to_string(own - 1) + ", 0)"}));
        EXPECT_STREQ(other.GetSoundId().GetText(), "music");
    }
}

TEST_F(SoundPlayerTest, DestructionStopsAPlayingOrPausedInstanceOnly)
{
    struct Case {
        const char* what;
        int state; // 0 playing, 1 paused, 2 ended
        Calls calls;
    };
    const Case cases[] = {
        {"playing", 0, {"Stop(1, 0)"}}, {"paused", 1, {"Stop(1, 0)"}}, {"ended", 2, {}}};
    for (const Case& c : cases) {
        // A new recorder per case starts the handles at 1 again, as the expected calls need. It
        // has lost its known sounds, so "music" is entered once more.
        audio.emplace();
        audio->types["music"];
        {
            SoundPlayer player = Player("music");
            player.Play(1);
            if (c.state == 1) {
                audio->playing.erase(1);
                audio->paused.insert(1);
            }
            if (c.state == 2)
                audio->End(1);
            // Drops the Play call, so that what is left after the block comes from the player's
            // destructor alone.
            audio->Take();
        }
        EXPECT_EQ(audio->Take(), c.calls) << c.what;
    }
}

TEST_F(SoundPlayerTest, CopyTakesTheIdAndNoInstance)
{
    SoundPlayer player = Player("music");
    player.Play(1);
    {
        // The copy ends with this block. Had it taken the handle, its destructor would have
        // stopped the original's sound.
        SoundPlayer copy(player);
        EXPECT_STREQ(copy.GetSoundId().GetText(), "music");
        EXPECT_FALSE(copy.IsPlaying());
    }
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(audio->Take(), (Calls{"Play(music, -2, -2, -2, 1, -2)"}));
}

TEST_F(SoundPlayerTest, WithoutAnAudioManagerNothingIsCalled)
{
    audio.reset();
    ASSERT_EQ(zj::sound::GetAudioManager(), nullptr);
    SoundPlayer player = Player("music");
    player.Play(1);
    player.PlayLooped();
    EXPECT_FALSE(player.IsPlaying());
    // Nothing was kept: with a manager again there is no instance to stop.
    audio.emplace();
    // Handle 0 is made to look alive, so a player that had wrongly kept 0 as its instance would
    // show up with a Stop call.
    audio->playing.insert(0);
    player.Stop(0);
    EXPECT_EQ(audio->Take(), Calls{});
}

} // namespace
} // namespace game
