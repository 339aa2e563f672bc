// Script commands run frame by frame on real scenes: trees are converted from script XML
// (the trees of auto action blocks) and created by the command registry; time is the
// stepped root clock.
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "qe/scripts/CommandRegistry.h"
#include "qe/scripts/GroupCommands.h"
#include "qe/scripts/NamedCommandRecord.h"
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qe::test {
namespace {

using qe::scripts::CCommandBase;
using qe::scripts::CCommandRegistry;

// Builds command trees from script XML and drives them by hand. A test loads a level with one auto
// action block per tree, takes the command record out of the block, has the registry create the
// command on scene s1 and then alternates clock steps with updates. Creation already runs a tree
// as far as it can go, so many cases finish without a frame. Results are read from the alpha and
// flags of the probes, the log, a journal or the calls a recording audio manager kept. Creators
// and the audio manager are global, so tests that replace them put the earlier ones back.
std::string Num(double value)
{
    char text[32];
    // Six significant digits hide the rounding of a fade, so a float alpha near 0.6 prints as
    // "0.6".
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Scene "s1": probes "p" and "q", a group "grp" with the child "child.with.dots", and an
// area "a"; scene "s2": probe "far".
const char* const kCommandObjects =
    "<group id=\"p\" ctype=\"probe\"/><group id=\"q\" ctype=\"probe\"/>"
    "<group id=\"grp\"><group id=\"child.with.dots\" ctype=\"probe\"/><group id=\"child\" ctype=\"probe\"/></group>"
    "<area id=\"a\"/>";

class ScriptCommandTest : public CScriptTest {
protected:
    // Writes the level with one auto action block per tree ("t0", "t1", ...) and makes it.
    void Load(const std::vector<std::string>& trees)
    {
        std::string scripts;
        for (size_t i = 0; i < trees.size(); ++i)
            scripts += AutoBlock("t" + std::to_string(i), "g" + std::to_string(i), trees[i]);
        WriteLevel({{"s1", "g1", kCommandObjects, scripts.c_str()}, {"s2", "g2", "<group id=\"far\" ctype=\"probe\"/>", ""}});
        ASSERT_NE(CreateLevel(), nullptr);
    }

    CScene& Scene() const { return *m_level->GetScene(0); }
    CSceneObject& Object(const char* id) const { return *Scene().FindObject(zj::res::MakeKey(id)); }

    // The tree of block "t<index>", created on scene s1.
    std::unique_ptr<CCommandBase> Make(size_t index = 0)
    {
        // The tree's record lies inside the block's record, at this offset, and is read in place.
        const uint8_t* record = FindBlock("t" + std::to_string(index))->GetRecord() + 116;
        // The result is null for an unregistered name. The 7 is the user value, which the test of
        // replaced creators reads back from the command.
        return CCommandRegistry::GetInstance().Create(record, &Scene(), 7);
    }

    // One frame: the root clock moves on by ms, then the tree advances.
    void Frame(CCommandBase& command, uint32_t ms)
    {
        // The clock has to move first, so that the update sees the new time. Only this command
        // advances; the level is not updated.
        m_time.Step(ms);
        command.Update();
    }

    // "<alpha> <H hidden | V visible> <F finished | R running>" of p after the tree's step.
    std::string Observe(const CCommandBase& command) const
    {
        // In these cases alpha reads -1 when no fade is running and lies between 0 and 1 during
        // one, so "-1 H F" is a hide that has ended.
        const CSceneObject& p = Object("p");
        return Num(p.GetAlpha()) + (p.HasFlag(CSceneObject::kFlagHidden) ? " H " : " V ") +
               (command.IsFinished() ? "F" : "R");
    }

    CScopedBlockKind m_autos{sd::kAutoActionBlock, &m_journal};
};

struct CFrameCase {
    const char* name;
    const char* tree;
    bool startHidden;
    // Milliseconds per frame. The list of observations needs one entry more than this: the three
    // frames of HideFades go with four observations.
    std::vector<uint32_t> frames;
    std::vector<const char*> observed; // after creation, then after each frame
};

class CommandFrameTest : public ScriptCommandTest, public ::testing::WithParamInterface<CFrameCase> {};

TEST_P(CommandFrameTest, RunsFrameByFrame)
{
    Load({GetParam().tree});
    // Must come before Make, because hide and show look at the flag when they are created: hiding
    // a hidden object finishes at once.
    if (GetParam().startHidden)
        Object("p").AddFlags(CSceneObject::kFlagHidden);
    std::unique_ptr<CCommandBase> command = Make();
    ASSERT_NE(command, nullptr);
    std::vector<std::string> observed = {Observe(*command)};
    for (const uint32_t ms : GetParam().frames) {
        Frame(*command, ms);
        observed.push_back(Observe(*command));
    }
    EXPECT_EQ(observed, std::vector<std::string>(GetParam().observed.begin(), GetParam().observed.end()));
}

// HideFades loses 0.4 of its alpha per 400 ms of its 1000, giving 0.6 and 0.2; the third frame
// passes the end, sets the hidden flag and puts alpha back to -1. A sleep below 0.1 takes no
// update, while 0.1 takes one even if no time passes. The fade time " +500.9ms" is read as 500, so
// 250 ms make exactly half. A sequence goes on to its next child within the same update, so the
// row that fades p and then shows it ends visible after one frame.
const CFrameCase kFrames[] = {
    {"SleepThenHideHideAtOnce", "<sequence><sleep t=\"0.05\"/><hide o=\"p\"/></sequence>", false, {}, {"-1 H F"}},
    {"ParallelFinishedAtCreation", "<parallel><hide o=\"p\"/><sleep t=\"0\"/><show o=\"q\"/></parallel>", false, {},
     {"-1 H F"}},
    {"EmptyGroupsFinishAtOnce", "<sequence><parallel/><sequence/></sequence>", false, {}, {"-1 V F"}},
    {"HideOfAHiddenObject", "<hide o=\"p\" t=\"1000\"/>", true, {}, {"-1 H F"}},
    {"HideFades", "<hide o=\"p\" t=\"1000\"/>", false, {400, 400, 400}, {"1 V R", "0.6 V R", "0.2 V R", "-1 H F"}},
    {"HideWithoutFade", "<hide o=\"p\" t=\"0\"/>", false, {}, {"-1 H F"}},
    {"ShowWithOneArgument", "<show o=\"p\"/>", true, {}, {"-1 V F"}},
    {"ShowOfAVisibleObject", "<show o=\"p\" t=\"500\"/>", false, {}, {"-1 V F"}},
    {"ShowFades", "<show o=\"p\" t=\"1000\"/>", true, {250, 750}, {"0 V R", "0.25 V R", "-1 V F"}},
    {"SleepOfOneTenthWaitsOneUpdate", "<sleep t=\"0.1\"/>", false, {0}, {"-1 V R", "-1 V F"}},
    {"SleepBelowOneTenthDoesNotWait", "<sleep t=\"0.09\"/>", false, {}, {"-1 V F"}},
    {"SleepCountsDown", "<sequence><sleep t=\"100\"/><hide o=\"p\"/></sequence>", false, {60, 60},
     {"-1 V R", "-1 V R", "-1 H F"}},
    {"HugeDurationsSaturate", "<sleep t=\"1e20\"/>", false, {1000000}, {"-1 V R", "-1 V R"}},
    {"DurationThatIsNoNumberReadsZero", "<sequence><sleep t=\"abc\"/><hide o=\"p\" t=\"x1\"/></sequence>", false, {},
     {"-1 H F"}},
    {"BlanksAndSignBeforeADuration", "<hide o=\"p\" t=\" +500.9ms\"/>", false, {250, 250},
     {"1 V R", "0.5 V R", "-1 H F"}},
    {"WrongArgumentCountsFinishAtOnce",
     "<sequence><hide/><hide a=\"p\" b=\"1\" c=\"2\"/><show a=\"p\" b=\"1\" c=\"2\"/><sleep/><sleep a=\"1\" b=\"2\"/>"
     "<play_sound/><play_sound a=\"1\" b=\"2\" c=\"3\"/><play_animation/><stop_video/><stop_video a=\"p\" b=\"2\"/>"
     "</sequence>",
     false, {}, {"-1 V F"}},
    {"MissingTargetsFinishAtOnce",
     "<sequence><hide o=\"nobody\" t=\"100\"/><hide o=\"s9/p\" t=\"100\"/><play_animation o=\"a.b\"/></sequence>",
     false, {}, {"-1 V F"}},
    {"SequenceLeavesTheFirstRunningChildForTheNextFrame",
     "<sequence><sleep t=\"0\"/><hide o=\"p\" t=\"100\"/><show o=\"p\"/></sequence>", false, {100},
     {"1 V R", "-1 V F"}},
    {"ParallelRunsUntilItsLastChild", "<parallel><hide o=\"p\" t=\"100\"/><sleep t=\"300\"/></parallel>", false,
     {100, 100, 100}, {"1 V R", "-1 H R", "-1 H R", "-1 H F"}},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandFrameTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCommandTest, TimeStopsWhileTheRootClockIsPaused)
{
    Load({"<hide o=\"p\" t=\"1000\"/>"});
    std::unique_ptr<CCommandBase> command = Make();
    Frame(*command, 500);
    EXPECT_EQ(Observe(*command), "0.5 V R");
    m_time.Get().Pause(true);
    // If this step counted, alpha would fall to 0.1.
    Frame(*command, 400);
    EXPECT_EQ(Observe(*command), "0.5 V R");
    m_time.Get().Pause(false);
    // The level's own clock does not count for commands.
    m_level->PauseActions(true);
    Frame(*command, 500);
    EXPECT_EQ(Observe(*command), "-1 H F");
}

TEST_F(ScriptCommandTest, ObjectPaths)
{
    Load({"<sleep t=\"1000\"/>"});
    // Any command would do: paths are resolved from its scene, s1, and a long sleep touches no
    // object.
    std::unique_ptr<CCommandBase> command = Make();
    CScene& other = *m_level->GetScene(1);
    EXPECT_EQ(command->FindObject("p"), &Object("p"));
    EXPECT_EQ(command->FindObject("s2/far"), other.FindObject(zj::res::MakeKey("far")));
    // The comparison above would also pass with two nulls, so this rules that out.
    EXPECT_NE(command->FindObject("s2/far"), nullptr);
    EXPECT_EQ(command->FindObject("s1/p"), &Object("p"));
    const auto* group = static_cast<const CGroupObject*>(&Object("grp"));
    // The group's path splits at its first dot; the later ones belong to the child's id.
    EXPECT_EQ(command->FindObject("grp.child.with.dots"), group->FindChild(zj::res::MakeKey("child.with.dots")));
    EXPECT_NE(command->FindObject("grp.child.with.dots"), nullptr);
    EXPECT_EQ(command->FindObject("s1/grp.child"), group->FindChild(zj::res::MakeKey("child")));
    // The probe far is in s2 and p in s1, so "far" and "s2/p" show that a lookup does not fall
    // back to another scene.
    for (const char* none : {"far", "s3/p", "/p", "s2/p", "a.b", "p.x", "nobody.child", "grp.nobody", ""}) {
        EXPECT_EQ(command->FindObject(none), nullptr) << none;
    }
    EXPECT_EQ(command->FindObject(std::string(100, 'p')), nullptr);
    // An object found from another scene is acted on there.
    Load({"<hide o=\"s2/far\"/>"});
    // A hide without a time finishes at creation, so the command can be dropped at once. Load has
    // made a new level, so the next line fetches the scene anew instead of using the earlier
    // reference.
    Make();
    EXPECT_TRUE(m_level->GetScene(1)->FindObject(zj::res::MakeKey("far"))->HasFlag(CSceneObject::kFlagHidden));
}

TEST_F(ScriptCommandTest, StopVideoOfAnObjectThatIsNoVideoDoesNothing)
{
    Load({"<stop_video o=\"p\"/>", "<stop_video o=\"s2/far\"/>"});
    const uint32_t flags = Object("p").GetFlags();
    std::unique_ptr<CCommandBase> command = Make(0);
    EXPECT_TRUE(command->IsFinished());
    EXPECT_EQ(Object("p").GetFlags(), flags);
    EXPECT_TRUE(Make(1)->IsFinished());
}

TEST_F(ScriptCommandTest, UnregisteredNamesAreReportedAndSkippedByGroups)
{
    Load({"<sequence><dance o=\"p\"/><hide o=\"p\"/></sequence>", "<dance/>", "<parallel><dance/></parallel>"});
    // Opened after Load, so the count of 3 is one report for each Make below.
    const CLogWatch log;
    std::unique_ptr<CCommandBase> sequence = Make(0);
    EXPECT_EQ(Observe(*sequence), "-1 H F");
    // With no group around it, the failure reaches the caller as null.
    EXPECT_EQ(Make(1), nullptr);
    EXPECT_TRUE(Make(2)->IsFinished());
    EXPECT_EQ(log.Count(LogLine("message", 1, "caption: Error\nmessage: Command is not registered: 'dance'")), 3)
        << log.Text();
}

// Records its creation and finishes after as many updates as its first argument says.
class CCountingCommand : public CCommandBase {
public:
    CCountingCommand(const uint8_t* record, CScene* scene, uint32_t user, CJournal* journal)
        : CCommandBase(scene, user), m_left(std::stoi(std::string(sd::CCommandRecordView(record).ArgumentText(0))))
    {
        journal->push_back("made " + std::to_string(user));
        // A count of 0 has to finish here, as the first update would take it to -1 and miss the
        // test for 0.
        if (m_left == 0)
            Finish();
    }
    void Update() override
    {
        if (--m_left == 0)
            Finish();
    }

private:
    int m_left;
};

TEST_F(ScriptCommandTest, LaterRegistrationsReplaceCreatorsAndScopesRestoreThem)
{
    Load({"<hide o=\"p\"/>", "<count n=\"2\"/>", "<hide n=\"1\"/>"});
    {
        // The scope objects put the earlier creators back at the closing brace: none for "count",
        // the real one for "hide".
        const CScopedCommand counting("count", [this](const uint8_t* record, CScene* scene, uint32_t user) {
            return std::make_unique<CCountingCommand>(record, scene, user, &m_journal);
        });
        const CScopedCommand hide("hide", [this](const uint8_t* record, CScene* scene, uint32_t user) {
            return std::make_unique<CCountingCommand>(record, scene, user, &m_journal);
        });
        // Drops entries from before this point, so that the comparison sees only the next
        // creation.
        m_journal.clear();
        std::unique_ptr<CCommandBase> replaced = Make(2);
        EXPECT_EQ(m_journal, CJournal{"made 7"});
        replaced->Update();
        EXPECT_TRUE(replaced->IsFinished());
        std::unique_ptr<CCommandBase> command = Make(1);
        command->Update();
        EXPECT_FALSE(command->IsFinished());
        command->Update();
        EXPECT_TRUE(command->IsFinished());
        EXPECT_EQ(command->GetUserValue(), 7u);
        EXPECT_EQ(command->GetScene(), &Scene());
    }
    EXPECT_EQ(Make(1), nullptr);
    EXPECT_EQ(Observe(*Make(0)), "-1 H F");
}

TEST_F(ScriptCommandTest, HideOfAnObjectTheGameRemovesMidFadeEndsUntouched)
{
    Load({"<hide o=\"q\" t=\"1000\"/>"});
    std::unique_ptr<CCommandBase> command = Make();
    Frame(*command, 100);
    EXPECT_FLOAT_EQ(Object("q").GetAlpha(), 0.9f);
    Scene().RemoveObject(&Object("q"));
    Scene().Update(); // destroys it
    ASSERT_EQ(Scene().FindObject(zj::res::MakeKey("q")), nullptr);
    Frame(*command, 100); // the address checks catch a write to the freed object
    // Only 200 of the 1000 ms have passed, so it is the loss of the object that ends the command.
    EXPECT_TRUE(command->IsFinished());
}

TEST_F(ScriptCommandTest, BuiltNamedCommandRecordsRunLikeConvertedOnes)
{
    Load({});
    uint8_t record[qe::scripts::kNamedCommandRecordSize];
    ASSERT_TRUE(qe::scripts::BuildNamedCommandRecord(record, "hide", "object", "p"));
    EXPECT_EQ(sd::CCommandRecordView(record).Size(), 300u);
    EXPECT_EQ(sd::CCommandRecordView(record).ArgumentCount(), 1u);
    EXPECT_EQ(sd::CCommandRecordView(record).ArgumentName(0).GetHash(),
              zj::res::MakeKey("object").ComputeHash(zj::res::kNarrow));
    std::unique_ptr<CCommandBase> command = CCommandRegistry::GetInstance().Create(record, &Scene(), 0);
    EXPECT_EQ(Observe(*command), "-1 H F");
    // An 88-character value is refused and the record is left with size 0, so the hide built
    // before does not linger in the buffer.
    EXPECT_FALSE(qe::scripts::BuildNamedCommandRecord(record, "open_scene", "scene", std::string(88, 's')));
    EXPECT_EQ(sd::CCommandRecordView(record).Size(), 0u);
}

class PlaySoundTest : public ScriptCommandTest {
protected:
    // Indexing adds an entry for "boom", which makes it playable; "nothing" in SpecialTimes has
    // none.
    PlaySoundTest() { m_audio.types["boom"]; }

    std::vector<std::string> Calls(const char* name) const
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_audio.calls) {
            if (call.rfind(name, 0) == 0)
                calls.push_back(call);
        }
        return calls;
    }

    zj::misc::anim::test::CRecordingAudioManager m_audio;
};

const char* const kPlayBoom = "Play(boom, -2, -2, -2, -2, -2)";

TEST_F(PlaySoundTest, OneArgumentPlaysAndFinishesAtOnce)
{
    Load({"<play_sound s=\"boom\"/>"});
    std::unique_ptr<CCommandBase> command = Make();
    EXPECT_TRUE(command->IsFinished());
    EXPECT_EQ(Calls("Play"), std::vector<std::string>{kPlayBoom});
    EXPECT_TRUE(Calls("Stop").empty());
}

TEST_F(PlaySoundTest, ATimeStopsTheSoundWithAFadeOnceItPassed)
{
    Load({"<play_sound a=\"500\" b=\"boom\"/>"});
    std::unique_ptr<CCommandBase> command = Make();
    EXPECT_EQ(Calls("Play"), std::vector<std::string>{kPlayBoom});
    Frame(*command, 300);
    EXPECT_FALSE(command->IsFinished());
    EXPECT_TRUE(Calls("Stop").empty());
    Frame(*command, 300);
    EXPECT_TRUE(command->IsFinished());
    // The clock has moved 600 ms, past the 500. The sound's handle is 1, and 300 is the fade and
    // not the frame: SpecialTimes gets it after a frame of 0 too.
    EXPECT_EQ(Calls("Stop"), std::vector<std::string>{"Stop(1, 300)"});
}

TEST_F(PlaySoundTest, SpecialTimes)
{
    Load({"<play_sound a=\"0\" b=\"boom\"/>", "<play_sound a=\"-1\" b=\"boom\"/>", "<play_sound a=\"10\" b=\"nothing\"/>",
          "<play_sound a=\"99999999999\" b=\"boom\"/>"});
    std::unique_ptr<CCommandBase> zero = Make(0);
    // A time of 0 still waits for one update before it stops the sound, whereas -1 below finishes
    // at creation.
    EXPECT_FALSE(zero->IsFinished());
    Frame(*zero, 0);
    EXPECT_TRUE(zero->IsFinished());
    EXPECT_EQ(Calls("Stop"), std::vector<std::string>{"Stop(1, 300)"});
    EXPECT_TRUE(Make(1)->IsFinished());
    // A sound that cannot play holds handle 0, which is stopped harmlessly.
    std::unique_ptr<CCommandBase> missing = Make(2);
    Frame(*missing, 10);
    EXPECT_TRUE(missing->IsFinished());
    EXPECT_EQ(Calls("Stop").back(), "Stop(0, 300)");
    // A count past the 32-bit range saturates.
    std::unique_ptr<CCommandBase> long_ = Make(3);
    // 1000000000 ms is below the largest signed 32-bit count, 2147483647, so the command must
    // still wait.
    Frame(*long_, 1000000000);
    EXPECT_FALSE(long_->IsFinished());
}

TEST_F(ScriptCommandTest, PlaySoundWithoutAnAudioManagerPlaysNothing)
{
    // The manager is global, so it is kept and put back at the end for the tests that follow.
    zj::sound::CBaseAudioManager* previous = zj::sound::GetAudioManager();
    zj::sound::SetAudioManager(nullptr);
    Load({"<play_sound a=\"10\" b=\"boom\"/>", "<play_sound b=\"boom\"/>"});
    std::unique_ptr<CCommandBase> command = Make(0);
    // Reaching the time is enough: one frame of 10 ends a time of 10.
    Frame(*command, 10);
    EXPECT_TRUE(command->IsFinished());
    EXPECT_TRUE(Make(1)->IsFinished());
    zj::sound::SetAudioManager(previous);
}

} // namespace
} // namespace qe::test
