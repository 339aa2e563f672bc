// Taps routed through real scenes to their scene scripts' blocks, the busy count across
// the scenes of a level, and the cycles whose resets would recurse without end.
#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/SceneEventBlock.h"
#include "qe/tests/ScriptBlockTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using ScriptRoutingTest = CBlockTest;

// Drives taps and scene events through loaded levels and checks which script block answers, what
// its commands change and how long the level stays busy. Load builds the scripts from XML,
// StartScripts readies the blocks, Tap reports whether a block took the tap, and Frame lets time
// pass. Observe lists hidden objects, a bar, then completed blocks, so "r|B" means that r is
// hidden and B has completed. A CLogWatch sees what is logged after its construction, so its place
// in a test decides which steps are measured.
TEST_F(ScriptRoutingTest, CorrectTapOnALaterBlockWinsOverAnEarlierIncorrectOne)
{
    Load(ActionXml("A", "p", "p",
                   GuidList("condition_inputs", {"never"}) + "<incorrect_commands><hide o=\"q\"/></incorrect_commands>") +
         ActionXml("B", "p", "r"));
    m_level->StartScripts();
    const CLogWatch log;
    EXPECT_TRUE(Tap('p'));
    EXPECT_EQ(Observe(log), "r|B");
    // With B complete the earlier block's incorrect tree answers.
    const CLogWatch second;
    EXPECT_TRUE(Tap('p'));
    // Hidden objects are read as they stand now, completions from the watch on: r is still hidden
    // from the first tap, while B's completion belongs to the earlier watch.
    EXPECT_EQ(Observe(second), "q r|");
}

TEST_F(ScriptRoutingTest, IncorrectTapWinsOverAnAlternativeOneAndEnvironmentsComeBeforeSceneBlocks)
{
    // A waits for a guid that no block here carries and B wants item "x", so a plain tap on p is
    // correct for neither. A then offers an incorrect tree and B an alternative one.
    Load(ActionXml("A", "p", "", GuidList("condition_inputs", {"never"}) +
                                     "<incorrect_commands><hide o=\"q\"/></incorrect_commands>") +
         ActionXml("B", "p", "", "<commands active_object=\"\"><hide o=\"r\"/></commands>", "active_object=\"x\"") +
         EnvironmentXml("E", "s", "s") +
         BlockXml("scene_block", "D", "object=\"s\" scene=\"s2\"", "<preopen_commands><hide o=\"p\"/></preopen_commands>"));
    RegisterOpenScene();
    m_level->StartScripts();
    const CLogWatch log;
    EXPECT_TRUE(Tap('p'));
    EXPECT_EQ(Observe(log), "q|");
    EXPECT_TRUE(Tap('s'));
    // E and D both sit on s. D would have hidden p, so its absence from the list shows that E took
    // the tap.
    EXPECT_EQ(Observe(log), "q s|E");
    EXPECT_FALSE(Tap('r'));
}

TEST_F(ScriptRoutingTest, TapOnAnotherSceneIsRefusedWhileATreeRunsAndTheOwnerHearsTheEnd)
{
    CRecordingOwner owner;
    const std::string slow = AutoBlock("U", "U", "<sleep t=\"100\"/>");
    const std::string tap = ActionXml("A", "p", "p");
    Load(slow, tap.c_str(), &owner);
    m_level->StartScripts();
    EXPECT_TRUE(Set()->IsBusy());
    EXPECT_FALSE(Tap('p', "", 1));
    EXPECT_FALSE(Object("p", 1)->HasFlag(CSceneObject::kFlagHidden));
    // 60 of the sleep's 100 have passed, so the level is still busy. The second Frame(60) brings
    // 120, which ends the tree and queries the owner.
    Frame(60);
    EXPECT_FALSE(Tap('p', "", 1));
    EXPECT_EQ(owner.queries, 0);
    Frame(60);
    EXPECT_FALSE(Set()->IsBusy());
    EXPECT_EQ(owner.queries, 1);
    EXPECT_TRUE(Tap('p', "", 1));
    EXPECT_TRUE(Object("p", 1)->HasFlag(CSceneObject::kFlagHidden));
    EXPECT_EQ(owner.queries, 2) << "a tree that ends at once counts up and down again";
}

TEST_F(ScriptRoutingTest, TapOnTheBlocksOwnSceneIsRefusedWhileItsTreeRuns)
{
    Load(ActionXml("A", "p", "", "<correct_commands><sleep t=\"100\"/></correct_commands>") + EnvironmentXml("E", "p", "q"));
    m_level->StartScripts();
    EXPECT_TRUE(Tap('p'));
    EXPECT_TRUE(Set()->IsBusy());
    EXPECT_FALSE(Tap('p')) << "the environment block would take it otherwise";
    // This ends the sleep and completes A, so the next tap on p falls through to E.
    Frame(100);
    const CLogWatch log;
    EXPECT_TRUE(Tap('p'));
    EXPECT_EQ(Observe(log), "q|E");
}

TEST_F(ScriptRoutingTest, CommandsRecordWithoutATreeTakesTheTapAndRunsNothing)
{
    Load(ActionXml("A", "p", "p", "<commands active_object=\"x\"/>") +
         BlockXml("environment_block", "E", "object=\"q\"", "<commands active_object=\"\"/>"));
    m_level->StartScripts();
    const CLogWatch log;
    EXPECT_TRUE(Tap('p', "x"));
    EXPECT_TRUE(Tap('q'));
    EXPECT_FALSE(Set()->IsBusy());
    EXPECT_EQ(Observe(log), "|") << "nothing ran, nothing completed";
    EXPECT_FALSE(Tap('q', "y")) << "no record of that item";
    // The tap with item "x" did not complete A, so a plain tap still finds it ready and runs its
    // correct tree.
    EXPECT_TRUE(Tap('p'));
    EXPECT_EQ(Observe(log), "p|A");
}

TEST_F(ScriptRoutingTest, UnregisteredCommandTakesTheTapAndCountsNothing)
{
    Load(ActionXml("A", "p", "", "<correct_commands><dance/></correct_commands>"));
    m_level->StartScripts();
    const CLogWatch log;
    EXPECT_TRUE(Tap('p'));
    EXPECT_FALSE(Set()->IsBusy());
    // A count raised for a tree that could not be created would have nothing to lower it, and the
    // level would go on refusing taps.
    EXPECT_EQ(Set()->GetBusyCount(), 0);
    EXPECT_EQ(log.Count("message: Command is not registered: 'dance'"), 1);
    EXPECT_EQ(Flags("A"), "A=0");
}

TEST_F(ScriptRoutingTest, SceneEventsReachEverySceneEventBlockInOrder)
{
    Load(BlockXml("scene_event_block", "O1", "event=\"open\"") + BlockXml("scene_event_block", "C1", "event=\"close\"") +
         BlockXml("scene_event_block", "O2", "event=\"open\""));
    m_level->StartScripts();
    const CLogWatch log;
    Scene().Open();
    EXPECT_EQ(Events(log), "O1 O2");
    Scene().Close(true);
    EXPECT_EQ(Events(log), "O1 O2 C1");
}

TEST_F(ScriptRoutingTest, ActionBlockAnswersTheScenesQuestions)
{
    Load(ActionXml("A", "p", "p", "", "active_object=\"seed\"") + ActionXml("M", "missing", "p"));
    m_level->StartScripts();
    auto* a = dynamic_cast<qe::scripts::CActionBlock*>(FindAnyBlock("A"));
    auto* missing = dynamic_cast<qe::scripts::CActionBlock*>(FindAnyBlock("M"));
    ASSERT_TRUE(a != nullptr && missing != nullptr);
    EXPECT_TRUE(a->IsReady());
    EXPECT_EQ(a->FindObject(), Object("p"));
    EXPECT_EQ(zj::res::KeyText(a->GetActiveObject()), "seed");
    EXPECT_EQ(missing->FindObject(), nullptr);
    // A wants "seed" and has no incorrect tree, so a tap without the item finds no taker.
    EXPECT_FALSE(Tap('p'));
    EXPECT_TRUE(Tap('p', "seed"));
    EXPECT_FALSE(a->IsReady());
}

struct CLoopCase {
    const char* name;
    std::string scripts;
    const char* line;   // the loop line, logged once
    const char* events; // what the tap on p completes
};

void PrintTo(const CLoopCase& loopCase, std::ostream* out)
{
    *out << loopCase.name;
}

class CycleLoopTest : public CBlockTest, public ::testing::WithParamInterface<CLoopCase> {};

TEST_P(CycleLoopTest, EndsWithItsLoopLineOnce)
{
    Load(GetParam().scripts + ActionXml("X", "p", "p"));
    // Opened before StartScripts, so the loop line is counted whether it comes at the start or on
    // the tap. The inner watch covers the tap's completions alone.
    const CLogWatch log;
    m_level->StartScripts();
    const CLogWatch tap;
    EXPECT_TRUE(Tap('p'));
    EXPECT_EQ(Events(tap), GetParam().events);
    EXPECT_EQ(log.Count(LogLine("script", 2, GetParam().line)), 1) << log.Text();
}

// A block's completion is logged after its dependents have been told. X sets off the cycle in the
// last two cases, so X comes last in their events.
const CLoopCase kLoops[] = {
    {"CycleIsItsOwnLoopInput", BlockXml("cycle", "C", "", GuidList("loop_blocks", {"C"})),
     "block 'C' completion loop ignored", "X"},
    {"CycleIsItsOwnMember",
     BlockXml("cycle", "C", "", GuidList("loop_blocks", {"X"}) + "<column><member guid=\"C\"/></column>"),
     "block 'C' reset loop ignored", "C X"},
    {"TwoCyclesAreEachOthersMembers",
     BlockXml("cycle", "A", "", GuidList("loop_blocks", {"X"}) + "<column><member guid=\"B\"/></column>") +
         BlockXml("cycle", "B", "", "<column><member guid=\"A\"/></column>"),
     "block 'A' reset loop ignored", "B A X"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Recursion, CycleLoopTest, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<CLoopCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qe::test
