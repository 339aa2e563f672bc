/*
 * Drives the quest commands over stored quest states: 107 starts a quest, 146 stores a task's
 * progress, 121 and 120 mark a task's start and finish as shown, and 106 completes the quest. The
 * quest dictionary supplies the shape of a state, and the profile holds the states themselves.
 * Each case compares the whole profile with its expected copy, so a command that is refused
 * halfway must not leave a partial change behind.
 */
#include "services/command_server/QuestCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;

// Quest 1: a rate-the-app task of two values; quest 2: two tasks, of three and two values.
const char kQuestDictionaries[] = R"({"quests": [
  {"id": 1, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]], "dialog": 7},
  {"id": 2, "quest_type": 1, "tasks": [1, 2], "task_values": [[3, 0, 1], [0, 5]]},
  {"id": 3, "quest_type": 1, "tasks": [1], "task_values": [[4, 0, 1]]}]})";

// Quests 1 and 2 have states and quest 3 has none, so one profile serves both starting anew and
// starting again. Each list in completed_tasks is as long as the matching list in the dictionary's
// task_values, and both showed lists have one entry per task.
const char kQuestProfile[] = R"({
  "cash": {"real_game": 10},
  "quests": [{"quest_id": 1, "created": 500, "completed_tasks": [[0, 0]], "showed_starting_tasks": [0],
              "showed_finished_tasks": [0], "completed": false},
             {"quest_id": 2, "created": 600, "completed_tasks": [[0, 0, 0], [0, 0]],
              "showed_starting_tasks": [0, 0], "showed_finished_tasks": [0, 0], "completed": false}]
})";

class QuestCommandsTest : public ::testing::TestWithParam<CommandCase> {};

// Each case parses its own profile, so no case sees another's changes and their order does not
// matter.
TEST_P(QuestCommandsTest, ChangesTheStoredQuestsAsTheClientDid)
{
    ExpectCommandChanges(services::ApplyQuestCommand, kQuestDictionaries, kQuestProfile, GetParam());
}

// A new state takes its lengths from the dictionary: quest 3's task_values [[4, 0, 1]] give
// completed_tasks [[0, 0, 0]] and one 0 in each showed list. The path quests/2 is the index just
// past the two stored states, so the new one must be appended. Starting quest 1 again moves
// created from 500 to 1100 and keeps its progress. Progress replaces one task's list whole, and is
// refused if it has more values than the template or one that is no int. With a single task, quest
// 1 accepts task_index 0 alone.
INSTANTIATE_TEST_SUITE_P(Commands, QuestCommandsTest, ::testing::Values(
    CommandCase{"AStartMakesAStateWithNothingDone", "{}",
                R"({"cmd": 107, "data": {"quest_id": 3}, "created": 1100})", true,
                R"({"quests/2": {"quest_id": 3, "created": 1100, "completed_tasks": [[0, 0, 0]],
                    "showed_starting_tasks": [0], "showed_finished_tasks": [0], "completed": false}})"},
    CommandCase{"AStartOfAQuestWithAStateTakesTheTime", "{}",
                R"({"cmd": 107, "data": {"quest_id": 1}, "created": 1100})", true, R"({"quests/0/created": 1100})"},
    CommandCase{"AStartWithoutStoredQuests", R"({"quests": null})",
                R"({"cmd": 107, "data": {"quest_id": 1}, "created": 1100})", true,
                R"({"quests": [{"quest_id": 1, "created": 1100, "completed_tasks": [[0, 0]],
                    "showed_starting_tasks": [0], "showed_finished_tasks": [0], "completed": false}]})"},
    CommandCase{"ProgressReplacesTheTasksValues", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": 0, "values": [0, 5]}, "created": 1100})", true,
                R"({"quests/0/completed_tasks/0": [0, 5]})"},
    CommandCase{"ProgressOfTheSecondTask", "{}",
                R"({"cmd": 146, "data": {"quest_id": 2, "task_index": 1, "values": [0, 2]}, "created": 1100})", true,
                R"({"quests/1/completed_tasks/1": [0, 2]})"},
    CommandCase{"ProgressWithMoreValuesThanTheTemplate", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": 0, "values": [0, 5, 9]}, "created": 1100})",
                false, "{}"},
    CommandCase{"ProgressWithValuesThatAreNoInts", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": 0, "values": [0, "5"]}, "created": 1100})",
                false, "{}"},
    CommandCase{"ProgressWithoutValues", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": 0, "values": 5}, "created": 1100})", false,
                "{}"},
    CommandCase{"ProgressOfATaskOutside", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": 1, "values": [0, 5]}, "created": 1100})", false,
                "{}"},
    CommandCase{"ProgressOfANegativeTask", "{}",
                R"({"cmd": 146, "data": {"quest_id": 1, "task_index": -1, "values": [0, 5]}, "created": 1100})",
                false, "{}"},
    CommandCase{"AStartShown", "{}", R"({"cmd": 121, "data": {"quest_id": 2, "task_index": 1}, "created": 1100})",
                true, R"({"quests/1/showed_starting_tasks/1": 1})"},
    CommandCase{"AFinishShown", "{}", R"({"cmd": 120, "data": {"quest_id": 1, "task_index": 0}, "created": 1100})",
                true, R"({"quests/0/showed_finished_tasks/0": 1})"},
    CommandCase{"AShownTaskOutside", "{}", R"({"cmd": 121, "data": {"quest_id": 1, "task_index": 3}, "created": 1100})",
                false, "{}"},
    CommandCase{"AShownTaskThatIsNoInt", "{}",
                R"({"cmd": 120, "data": {"quest_id": 1, "task_index": "0"}, "created": 1100})", false, "{}"},
    CommandCase{"ACompletion", "{}", R"({"cmd": 106, "data": {"quest_id": 2}, "created": 1100})", true,
                R"({"quests/1/completed": true})"},
    CommandCase{"ACompletionOfAQuestWithoutAState", "{}", R"({"cmd": 106, "data": {"quest_id": 3}, "created": 1100})",
                false, "{}"},
    CommandCase{"AnUnknownQuest", "{}", R"({"cmd": 107, "data": {"quest_id": 9}, "created": 1100})", false, "{}"},
    CommandCase{"AnUnknownQuestsProgress", "{}",
                R"({"cmd": 146, "data": {"quest_id": 9, "task_index": 0, "values": [0]}, "created": 1100})", false,
                "{}"},
    CommandCase{"AQuestIdThatIsNoInt", "{}", R"({"cmd": 106, "data": {"quest_id": "1"}, "created": 1100})", false,
                "{}"},
    CommandCase{"AnotherCommand", "{}", R"({"cmd": 152, "data": {"id": 1}, "created": 1100})", false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The profile does hold a state for quest 1, yet with no quests list in the dictionaries even its
// completion must be refused. The lookup has to cope with the missing member instead of assuming
// an array.
TEST(QuestCommands, NoQuestDictionaryChangesNothing)
{
    Json::Value profile = services::testing::Parse(kQuestProfile);
    const Json::Value before = profile;
    EXPECT_FALSE(services::ApplyQuestCommand(services::testing::Parse("{}"),
        services::testing::Parse(R"({"cmd": 106, "data": {"quest_id": 1}})"), profile));
    // The returned false alone would not show a change made before the refusal.
    EXPECT_EQ(profile, before);
}

} // namespace
