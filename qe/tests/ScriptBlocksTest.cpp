// The block kinds in scenarios on real scenes: scripts converted from level XML, taps
// through the scene, frames of the stepped time and the real commands; each step is
// checked by the probes it leaves hidden and the completions and openings it logs.
#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/SceneBlock.h"
#include "qe/tests/ScriptBlockTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

// Runs short stories against converted blocks: each row gives script XML, a list of steps and what
// must be seen after each one. The test loads the XML once, passes the steps to Do in order and
// compares Observe with the expected text, so the hidden probes show which command trees ran and
// the log shows which blocks completed. At the end it compares the flags words of the blocks the
// row names and, if the row asks for it, counts a logged message.
struct CStep {
    const char* action;
    // Hidden probes add up over the steps, while events belong to this step alone. Names stand in
    // log order, and a dependent that completes is logged before the block that set it off: when Y
    // completes the or block O, the step reads "q|O Y".
    const char* observed; // "<hidden probes>|<events>" after the step
};

struct CScenario {
    const char* name;
    std::string scripts;
    std::vector<CStep> steps;
    // Only the blocks named here are checked: "O=5" says nothing about X, Y and Z.
    const char* flags; // "<id>=<flags word> ..." at the end
    // When false the name stays unregistered, so a scene block with an opening logs the error at
    // each tap and does not complete; its row ends with D=16 and two messages.
    bool openScene = false; // the test "open_scene" is registered
    const char* message = nullptr; // a message that the steps log
    int messages = 0;              // how often
};

// Found by argument-dependent lookup, so it must stay in the namespace of CScenario; without it
// GoogleTest would print the raw bytes of the row.
void PrintTo(const CScenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class ScenarioTest : public CBlockTest, public ::testing::WithParamInterface<CScenario> {};

TEST_P(ScenarioTest, Runs)
{
    const CScenario& scenario = GetParam();
    // The registration is held by the fixture and ends with it, so no row sees the command of
    // another.
    if (scenario.openScene)
        RegisterOpenScene();
    Load(scenario.scripts);
    // Spans all the steps but not the loading, for the message count below.
    const CLogWatch all;
    for (const CStep& step : scenario.steps) {
        // A new watch for each step keeps the events of earlier steps out of the comparison.
        const CLogWatch log;
        Do(step.action);
        EXPECT_EQ(Observe(log), step.observed) << "after " << step.action;
    }
    std::string ids;
    // Cuts the ids out of the expected text: "A=1 X=1" becomes "A X ". Flags then writes them in
    // the same order, so the two strings can be compared whole; an id without a block gives "?"
    // and fails.
    for (std::istringstream words(scenario.flags); !words.eof();) {
        std::string pair;
        words >> pair;
        ids += pair.substr(0, pair.find('=')) + " ";
    }
    EXPECT_EQ(Flags(ids), scenario.flags);
    if (scenario.message != nullptr) {
        EXPECT_EQ(all.Count(scenario.message), scenario.messages) << all.Text();
    }
}

const auto Inputs = GuidList;

// In the cycle row the start completes C, which unblocks A1; tapping p completes A1, which
// unblocks A2; tapping q completes A2, the loop block, so C resets both members and announces
// itself again. The next tap on q does nothing since A2 waits once more, while p works again,
// leaving A1=1 and A2=0. Hiding a probe does not stop it from being tapped: the environment row
// gets E twice in a row from r. In the row with a sleep of 100, the first frame of 60 falls short
// and the second, at 120, runs the hide and completes U.
const CScenario kScenarios[] = {
    {"ActionWithoutInputsIsReadyAtOnce",
     ActionXml("A", "p", "p"),
     {{"start", "|"}, {"tap q", "|"}, {"tap p", "p|A"}, {"tap p", "p|"}},
     "A=1"},
    {"IncorrectTreeUntilTheConditionsComplete",
     ActionXml("A", "p", "p", Inputs("condition_inputs", {"X"}) + "<incorrect_commands><hide o=\"r\"/></incorrect_commands>") +
         ActionXml("X", "q", "q"),
     {{"start", "|"}, {"tap p", "r|"}, {"tap q", "q r|X"}, {"tap p", "p q r|A"}},
     "A=1 X=1"},
    {"AlternativeTreeOnlyForAnotherItem",
     ActionXml("A", "p", "p",
               "<commands active_object=\"x\"><hide o=\"q\"/></commands>"
               "<commands active_object=\"\"><hide o=\"r\"/></commands>"),
     {{"start", "|"}, {"tap p y", "|"}, {"tap p x", "q|"}, {"tap p", "p q|A"}, {"tap p x", "p q|"}},
     "A=1"},
    {"AutoActionRunsAtEvaluateAndAgainOnlyAfterReset",
     AutoBlock("U", "U", "<hide o=\"p\"/>"),
     {{"start", "p|U"}, {"frame 10", "p|"}, {"reset U", "p|U"}, {"frame 10", "p|"}},
     "U=1"},
    {"AutoActionWaitsForItsUnblockInputsAndItsTree",
     AutoBlock("U", "U", "<sequence><sleep t=\"100\"/><hide o=\"q\"/></sequence>", {"X"}) + ActionXml("X", "p", "p"),
     {{"start", "|"}, {"tap p", "p|X"}, {"frame 60", "p|"}, {"frame 60", "p q|U"}},
     "U=1 X=1"},
    {"CycleLoopResetsItsMembersAndReannouncesItself",
     BlockXml("cycle", "C", "",
              Inputs("loop_blocks", {"A2"}) + "<column>" + ActionXml("A1", "p", "s", Inputs("unblock_inputs", {"C"})) +
                  ActionXml("A2", "q", "s", Inputs("unblock_inputs", {"A1"})) + "</column>"),
     {{"start", "|C"}, {"tap q", "|"}, {"tap p", "s|A1"}, {"tap q", "s|C A2"}, {"tap q", "s|"}, {"tap p", "s|A1"}},
     "C=0 A1=1 A2=0"},
    {"OrBlockCompletesAtTheFirstInput",
     BlockXml("or_block", "O", "", Inputs("inputs", {"X", "Y", "Z"})) + ActionXml("X", "p", "p") +
         ActionXml("Y", "q", "q") + ActionXml("Z", "r", "r"),
     {{"start", "|"}, {"tap q", "q|O Y"}, {"tap p", "p q|X"}, {"tap r", "p q r|Z"}},
     "O=5"},
    {"GroupUnblocksAndBlocksItsMembers",
     BlockXml("group", "G", "",
              Inputs("unblock_inputs", {"X"}) + Inputs("block_inputs", {"Y"}) + "<column>" +
                  EnvironmentXml("E", "r", "r") + "</column>") +
         ActionXml("X", "p", "p") + ActionXml("Y", "q", "q"),
     {{"start", "|"}, {"tap r", "|"}, {"tap p", "p|X"}, {"tap r", "p r|E"}, {"tap q", "p q r|Y"}, {"tap r", "p q r|"}},
     "G=1 E=2"},
    {"SceneEventRunsOnlyWhenItsSceneOpensWithItsInputsComplete",
     BlockXml("scene_event_block", "S", "event=\"open\"", Inputs("unblock_inputs", {"X"}) + "<commands><hide o=\"q\"/></commands>") +
         ActionXml("X", "p", "p"),
     {{"start", "|"}, {"open", "|"}, {"tap p", "p|X"}, {"close", "p|"}, {"open", "p q|S"}, {"close", "p q|"},
      {"open", "p q|"}},
     "S=1"},
    {"SceneEventForClosingWithoutCommandsFiresEveryTime",
     BlockXml("scene_event_block", "S", "event=\"close\""),
     {{"start", "|"}, {"open", "|"}, {"close", "|S"}, {"open", "|"}, {"close", "|S"}},
     "S=0"},
    {"EnvironmentCompletesAtEveryReactionAndSwitchesRepeatedly",
     EnvironmentXml("E", "r", "r", Inputs("unblock_inputs", {"X"}) + Inputs("block_inputs", {"Y"})) +
         EnvironmentXml("X", "p", "p") + EnvironmentXml("Y", "q", "q"),
     {{"start", "|"},
      {"tap r", "|"},
      {"tap p", "p|X"},
      {"tap r", "p r|E"},
      {"tap r", "p r|E"},
      {"tap q", "p q r|Y"},
      {"tap r", "p q r|"},
      {"tap p", "p q r|X"},
      {"tap r", "p q r|E"}},
     "E=0 X=0 Y=0"},
    {"SceneBlockRunsPreopenOpeningAndPostopen",
     BlockXml("scene_block", "D", "object=\"p\" scene=\"s2\"",
              "<preopen_commands><hide o=\"q\"/></preopen_commands><postopen_commands><hide o=\"r\"/></postopen_commands>"),
     {{"start", "|"}, {"tap p", "q|open(scene=s2)"}, {"tap p", "q|"}, {"frame 10", "q r|D"}, {"tap p", "q r|open(scene=s2)"}},
     "D=16",
     true},
    {"SceneBlockWithoutOpenSceneWaitsInPhase16AndCanBeTappedAgain",
     BlockXml("scene_block", "D", "object=\"p\" scene=\"s2\"",
              "<preopen_commands><hide o=\"q\"/></preopen_commands><postopen_commands><hide o=\"r\"/></postopen_commands>"),
     {{"start", "|"}, {"tap p", "q|"}, {"frame 10", "q|"}, {"tap p", "q|"}},
     "D=16",
     false,
     "caption: Error\nmessage: Command is not registered: 'open_scene'",
     2},
    {"SceneBlockWithoutPostopenCompletesAfterTheOpening",
     BlockXml("scene_block", "D", "object=\"p\" scene=\"s2\"", "<preopen_commands><hide o=\"q\"/></preopen_commands>"),
     {{"start", "|"}, {"tap p", "q|open(scene=s2)"}, {"frame 10", "q|D"}},
     "D=4",
     true},
    {"SceneBlockWaitsForItsUnblockInputs",
     BlockXml("scene_block", "D", "object=\"p\" scene=\"far\"", Inputs("unblock_inputs", {"X"})) + ActionXml("X", "q", "q"),
     {{"start", "|"}, {"tap p", "|"}, {"tap q", "q|X"}, {"tap p", "q|open(scene=far)"}, {"frame 0", "q|D"}},
     "D=4",
     true},
    {"RestoredCompletionIsOnlyRecordedByDependents",
     ActionXml("A", "p", "p") + BlockXml("or_block", "O", "", Inputs("inputs", {"A"})) +
         AutoBlock("U", "U", "<hide o=\"r\"/>", {"A", "X"}) + ActionXml("B", "q", "q", Inputs("condition_inputs", {"A"})) +
         ActionXml("X", "s", "s"),
     {{"start", "|"}, {"restore A 1", "|A"}, {"tap p", "|"}, {"tap q", "q|B"}, {"tap s", "q r s|U X"}},
     "A=1 O=4 U=1 B=1"},
};

INSTANTIATE_TEST_SUITE_P(Blocks, ScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<CScenario>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qe::test
