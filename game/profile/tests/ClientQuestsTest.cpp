/*
 * Exercises CClientQuests from its small JSON records up to the data manager that polls it. Quest
 * templates come from the server dictionaries on a frame, while quest states come from the profile
 * answer, and most checks join the two by quest id. The fixture puts the dictionaries on the
 * server first and lets a test choose when the frame or profile load happens. Commands are then
 * checked twice: by the text they queue and by the change they leave in the local state. Several
 * tests clear the changed flag first, because a new object starts with it raised.
 */
#include "SectionTestHost.h"
#include "game/profile/ClientQuests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using profile::CClientQuests;

// Quest 1: type 1 with two kind-1 tasks and one kind-2 task; quest 2: type 3 (its second
// entry is dropped); quest 3 has no state in the profile answer.
const char kQuestDictionaries[] = R"({
  "quests": [
    {"id": 1, "quest_type": 1, "tasks": [1, 1, 2], "task_values": [[10, 0, 5], [12, 0, 3], [0, 7]],
     "goal_types": [4, 5, 6], "dialog": 1},
    {"id": 2, "quest_type": 3, "tasks": [2, 2], "task_values": [[5000, 2], [6000, 1]], "goal_types": [4],
     "dialog": 2},
    {"id": 2, "quest_type": 9},
    {"id": 3, "quest_type": 2, "tasks": [2, 1], "task_values": [[0, 4], [1, 2, 3]]}],
  "quest_dialogs": [{"id": 1, "template": 1, "giver": 3, "strings": [11, 12, 13, 14], "images": ["a", "b"]}],
  "goal_types": [{"id": 4, "goal_type": 9, "type": 1, "value": 30}, {"id": 4, "goal_type": 1}]
})";

// The third entry repeats quest 1 with another created time, so a test can tell which of two equal
// ids is kept. Quest 2 has no shown lists and therefore no bits. The single value for task 2 of
// quest 1 is shorter than the index its kind uses, which the short-list test of AddTaskProgress
// relies on.
const char kQuestsAnswer[] = R"({"quests": [
  {"quest_id": 1, "created": 100, "completed_tasks": [[0, 0, 5], [0, 0, 1], [0]],
   "showed_starting_tasks": [1, 0, 0], "showed_finished_tasks": [1, 0, 0], "completed": false},
  {"quest_id": 2, "created": 200, "completed_tasks": [[0, 1], [0, 1]]},
  {"quest_id": 1, "created": 999}]})";

// Installs the dictionaries but runs no frame itself, so each test must call Frame() or
// LoadQuests() before it can find a template. A test may still replace the dictionaries before
// that first frame.
class ClientQuestsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        server.SetDictionaries(DictionariesPlus(kQuestDictionaries));
    }

    CClientQuests& Quests() { return *Profile().GetQuestsClient(); }
    void LoadQuests() { LoadProfile(AnswerWith(kQuestsAnswer)); }
    // Lays the top-level keys of the given JSON over the standard profile answer. A key present in
    // both is replaced whole rather than merged, so the quests list here is exactly the one the
    // test passed.
    static std::string AnswerWith(const std::string& json)
    {
        Value answer = Value::FromJson(test::kProfileAnswer);
        const Value added = Value::FromJson(json);
        for (const auto& [key, value] : added.AsMap())
            answer[key] = value;
        return answer.ToString();
    }
    // Compares states as text. The writer puts object keys in alphabetical order, so expected
    // strings must list them that way whatever the input order was.
    std::string State(int32_t questId) { return Quests().GetQuestState(questId).ToString(); }
};

// ---- records ----

struct RoundTrip {
    const char* input;
    // Expected text of ToValue(), with keys in alphabetical order and a default for every field
    // the input lacks.
    const char* written;
};

class QuestInfoRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(QuestInfoRoundTrip, WritesWhatItRead)
{
    CClientQuests::QuestInfo quest;
    quest.Read(Value::FromJson(GetParam().input));
    EXPECT_EQ(quest.ToValue().ToString(), GetParam().written);
    // Reading the written form back must give the same text, so defaults filled in by the first
    // read are stable and nothing is lost on a second trip.
    CClientQuests::QuestInfo again;
    again.Read(quest.ToValue());
    EXPECT_EQ(again.ToValue().ToString(), GetParam().written);
}

// The cases cover a full record, missing fields, lists given as another type, and a root that is
// not an object. Wrong types do not fail the read: tasks given as 5 or goal_types given as "x"
// become an empty list, and the id beside them is still kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestInfoRoundTrip,
    testing::Values(
        RoundTrip{R"({"id":3,"quest_type":2,"tasks":[1,2],"task_values":[[1,2,3],[4]],"goal_types":[7],"dialog":5})",
                  R"({"dialog":5,"goal_types":[7],"id":3,"quest_type":2,"task_values":[[1,2,3],[4]],"tasks":[1,2]})"},
        RoundTrip{R"({"id":3})", R"({"dialog":0,"goal_types":[],"id":3,"quest_type":0,"task_values":[],"tasks":[]})"},
        RoundTrip{R"({"id":3,"tasks":5,"task_values":{"a":1},"goal_types":"x"})",
                  R"({"dialog":0,"goal_types":[],"id":3,"quest_type":0,"task_values":[],"tasks":[]})"},
        RoundTrip{R"([1,2])", R"({"dialog":0,"goal_types":[],"id":0,"quest_type":0,"task_values":[],"tasks":[]})"}));

class QuestStateRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(QuestStateRoundTrip, WritesWhatItRead)
{
    CClientQuests::QuestState state;
    state.Read(Value::FromJson(GetParam().input));
    EXPECT_EQ(state.ToValue().ToString(), GetParam().written);
    CClientQuests::QuestState again;
    again.Read(state.ToValue());
    EXPECT_EQ(again.ToValue().ToString(), GetParam().written);
}

// The inner lists keep their shape, so an empty progress list stays in place as [] and later tasks
// keep their index. Long texts are split into adjacent raw literals, which the compiler joins with
// nothing between them; the comma therefore has to stay inside the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestStateRoundTrip,
    testing::Values(
        RoundTrip{R"({"quest_id":4,"created":77,"completed_tasks":[[1,2],[]],"showed_starting_tasks":[1,0],)"
                  R"("showed_finished_tasks":[0,1],"completed":true})",
                  R"({"completed":true,"completed_tasks":[[1,2],[]],"created":77,"quest_id":4,)"
                  R"("showed_finished_tasks":[0,1],"showed_starting_tasks":[1,0]})"},
        RoundTrip{R"({"quest_id":4,"completed_tasks":{"a":1},"showed_starting_tasks":3})",
                  R"({"completed":false,"completed_tasks":[],"created":0,"quest_id":4,)"
                  R"("showed_finished_tasks":[],"showed_starting_tasks":[]})"},
        RoundTrip{R"("text")", R"({"completed":false,"completed_tasks":[],"created":0,"quest_id":0,)"
                               R"("showed_finished_tasks":[],"showed_starting_tasks":[]})"}));

class QuestDialogRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(QuestDialogRoundTrip, WritesWhatItRead)
{
    CClientQuests::QuestDialog dialog;
    dialog.Read(Value::FromJson(GetParam().input));
    EXPECT_EQ(dialog.ToValue().ToString(), GetParam().written);
}

// A damaged list is emptied on its own: with strings given as "x" and images as 7, the dialog
// still keeps id 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestDialogRoundTrip,
    testing::Values(RoundTrip{R"({"id":2,"template":1,"giver":6,"strings":[1,2],"images":["pic","p2"]})",
                              R"({"giver":6,"id":2,"images":["pic","p2"],"strings":[1,2],"template":1})"},
                    RoundTrip{R"({"id":2,"strings":"x","images":7})",
                              R"({"giver":0,"id":2,"images":[],"strings":[],"template":0})"},
                    RoundTrip{R"(5)", R"({"giver":0,"id":0,"images":[],"strings":[],"template":0})"}));

class GoalTypeRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The free functions read the same fields from a Value that the record holds as members, and the
// two must agree. In the first case GetGoalTypeId gives 2, from goal_type, and not 3, from the
// similarly named type.
TEST_P(GoalTypeRoundTrip, WritesWhatItRead)
{
    CClientQuests::GoalType goal;
    goal.Read(Value::FromJson(GetParam().input));
    EXPECT_EQ(goal.ToValue().ToString(), GetParam().written);
    EXPECT_EQ(profile::GetGoalTypeId(goal.ToValue()), goal.goalType);
    EXPECT_EQ(profile::GetGoalValue(goal.ToValue()), goal.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoalTypeRoundTrip,
                         testing::Values(RoundTrip{R"({"id":1,"goal_type":2,"type":3,"value":4})",
                                                   R"({"goal_type":2,"id":1,"type":3,"value":4})"},
                                         RoundTrip{R"({"id":1})", R"({"goal_type":0,"id":1,"type":0,"value":0})"},
                                         RoundTrip{R"([])", R"({"goal_type":0,"id":0,"type":0,"value":0})"}));

// Reading past either end yields 0 instead of failing. The quest has one task and one goal type,
// so goal index 1, goal index -1 and task index 3 all lie outside.
TEST(QuestInfo, GoalTypeOutsideTheListIsZero)
{
    CClientQuests::QuestInfo quest;
    quest.Read(Value::FromJson(R"({"tasks":[1],"goal_types":[7]})"));
    EXPECT_EQ(quest.GetGoalType(0), 7);
    EXPECT_EQ(quest.GetGoalType(1), 0);
    EXPECT_EQ(quest.GetGoalType(-1), 0);
    EXPECT_EQ(quest.GetTask(3), 0);
}

// ---- dictionaries ----

TEST_F(ClientQuestsTest, DictionariesKeepTheFirstOfEqualIds)
{
    Frame();
    ASSERT_TRUE(Quests().AreDictionariesLoaded());
    // Quest 2 appears twice in the dictionaries, with types 3 and 9. The first one stays, as does
    // the first goal type 4 with its value 30.
    EXPECT_EQ(Quests().GetQuest(2)["quest_type"].AsInt(), 3);
    EXPECT_EQ(Quests().GetGoalType(4).ToString(), R"({"goal_type":9,"id":4,"type":1,"value":30})");
    EXPECT_EQ(Quests().GetQuestDialog(1)["giver"].AsInt(), 3);
    // An unknown id gives a null Value, not an empty object, so callers can tell it from a record
    // full of defaults.
    EXPECT_EQ(Quests().GetQuest(8).GetType(), Value::ValueTypeNull);
    EXPECT_EQ(Quests().GetQuestDialog(8).GetType(), Value::ValueTypeNull);
    Value ids(Value::ValueTypeArray);
    const Value quests = Quests().GetQuestsValue();
    // Writing at index Size() appends, which builds the id list one quest at a time. The dropped
    // duplicate must not leave a second 2 in it.
    for (const Value& quest : quests.AsList())
        ids[ids.Size()] = quest["id"];
    EXPECT_EQ(ids.ToString(), "[1,2,3]");
}

TEST_F(ClientQuestsTest, DictionariesThatAreNotAnObjectAreTriedNextFrameWithoutSettingChanged)
{
    server.SetDictionaries(Value::FromJson("[1]"));
    Frame();
    EXPECT_FALSE(Quests().AreDictionariesLoaded());
    EXPECT_TRUE(Quests().HasChanges()); // from construction
    // The flag is still raised from construction. Clearing it here is what lets the last check
    // show that a dictionary load alone does not raise it.
    Quests().ClearChanges();
    server.SetDictionaries(DictionariesPlus(kQuestDictionaries));
    Frame();
    EXPECT_TRUE(Quests().AreDictionariesLoaded());
    EXPECT_EQ(Quests().GetQuestsValue().Size(), 3);
    EXPECT_FALSE(Quests().HasChanges());
}

TEST_F(ClientQuestsTest, ResetEmptiesEverythingAndLoadsAgain)
{
    LoadQuests();
    Quests().ClearChanges();
    // Reset raises the changed flag although both lists become empty, so a poller learns that its
    // copies are stale. The dictionaries are still on the server, and one more frame brings the
    // three templates back without a new SetDictionaries call.
    Quests().Reset();
    EXPECT_TRUE(Quests().HasChanges());
    EXPECT_EQ(Quests().GetQuestsValue().Size(), 0);
    EXPECT_EQ(Quests().GetQuestStatesValue().Size(), 0);
    Frame();
    EXPECT_EQ(Quests().GetQuestsValue().Size(), 3);
}

// ---- task checks ----

struct CheckCase {
    // Types 1, 2 and 3 can meet a check in the cases below; 0 and 7 fail even when target and
    // progress are equal.
    int questType;
    int kind;
    // JSON text of the target list of the single task. Only the entry at the index chosen by the
    // task kind counts for the check.
    const char* targets;
    const char* progress; // null: the state has no progress entry
    bool met;
    // Expected place of the compared value: 2 for kind 1, 1 for kind 2, and 0 for an unhandled
    // kind or quest type.
    int progressIndex;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class QuestCheckTest : public ClientQuestsTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(QuestCheckTest, MeetsOnlyTheExactTargetOfTheRightIndex)
{
    const CheckCase& check = GetParam();
    Value quests = Value::FromJson(R"([{"id": 1, "tasks": [], "task_values": []}])");
    quests[0]["quest_type"] = check.questType;
    quests[0]["tasks"][0] = check.kind;
    quests[0]["task_values"][0] = Value::FromJson(check.targets);
    Value dictionaries(Value::ValueTypeObject);
    dictionaries["quests"] = quests;
    // Replaces the dictionaries the fixture installed, which only works before the frame below
    // reads them.
    server.SetDictionaries(dictionaries);
    Frame();
    Value answer = Value::FromJson(R"({"quests": [{"quest_id": 1, "completed_tasks": []}]})");
    // With a null progress the completed_tasks list stays empty, which is different from a
    // progress entry holding zeros.
    if (check.progress)
        answer["quests"][0]["completed_tasks"][0] = Value::FromJson(check.progress);
    // Feeds the states straight in, without a profile load. The template is already there from the
    // frame, so the state can be checked against its targets.
    Quests().ProcessResponse(2, Value(), answer);

    const CClientQuests::QuestState* state = Quests().FindQuestState(1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->CheckTask(check.questType, check.kind, 0), check.met);
    EXPECT_EQ(Quests().FindQuest(1)->GetProgressValueIndex(0), check.progressIndex);
    // With a single task the index reads 0 whether that task is met or not, so 0 alone does not
    // say that work remains.
    EXPECT_EQ(state->GetCurrentTaskIndex(), 0);
}

// A check needs equality, not "at least": against a target of 5, both 4 and 6 fail. Kind 1 looks
// at index 2 only, so [9, 9, 5] meets [0, 0, 5]. Kind 2 looks at index 1 only, so [5, 5] fails [5,
// 0] despite the equal first values. A missing entry is not read as zero, so a target of 0 without
// progress stays unmet, and so does a list too short to reach the index.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QuestCheckTest,
    testing::Values(CheckCase{1, 1, "[0, 0, 5]", "[0, 0, 5]", true, 2}, CheckCase{1, 1, "[0, 0, 5]", "[0, 0, 6]", false, 2},
                    CheckCase{1, 1, "[0, 0, 5]", "[0, 0, 4]", false, 2}, CheckCase{2, 2, "[0, 5]", "[0, 5]", true, 1},
                    CheckCase{3, 2, "[0, 5]", "[0, 6]", false, 1}, CheckCase{3, 1, "[0, 0, 5]", "[9, 9, 5]", true, 2},
                    CheckCase{2, 2, "[5, 0]", "[5, 5]", false, 1}, CheckCase{2, 3, "[5, 5, 5]", "[5, 5, 5]", false, 0},
                    CheckCase{7, 1, "[0, 0, 5]", "[0, 0, 5]", false, 0}, CheckCase{0, 2, "[0, 5]", "[0, 5]", false, 0},
                    CheckCase{1, 1, "[0, 0, 0]", nullptr, false, 2}, CheckCase{1, 1, "[0, 0, 5]", "[0, 0]", false, 2}));

TEST_F(ClientQuestsTest, CurrentTaskIsTheFirstUnmetOne)
{
    LoadQuests();
    // Quest 1: task 0 met (5 of 5), task 1 not (1 of 3).
    const CClientQuests::QuestState* state = Quests().FindQuestState(1);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetCurrentTaskIndex(), 1);
    EXPECT_FALSE(state->IsCurrentTaskStartShown());
    EXPECT_TRUE(state->IsFinishedTaskShown(0));
    // Index 5 lies beyond the three bits and reads as not shown.
    EXPECT_FALSE(state->IsFinishedTaskShown(5));
    EXPECT_FALSE(state->AreAllFinishedTasksShown());
    EXPECT_EQ(state->GetCreatedTime(), 100);
    // Quest 2 (type 3): task 0 unmet (1 of 2), task 1 met (1 of 1).
    EXPECT_EQ(Quests().FindQuestState(2)->GetCurrentTaskIndex(), 0);
    EXPECT_TRUE(Quests().FindQuestState(2)->AreAllFinishedTasksShown()); // it has no bits
}

TEST_F(ClientQuestsTest, RequiredMissionAndStartTimeTakeTheLastUnmetTaskOfTheirKind)
{
    LoadQuests();
    // These template pointers are used again after two further answers. Processing an answer
    // replaces states only, so it must leave the template records where they are.
    const CClientQuests::QuestInfo* first = Quests().FindQuest(1);
    const CClientQuests::QuestInfo* second = Quests().FindQuest(2);
    // Task 0 is met with 5 of 5 and is skipped. Task 1 holds 1 of 3, so its first target value,
    // 12, is the mission.
    EXPECT_EQ(first->GetRequiredMission(), 12);
    EXPECT_EQ(first->GetStartTime(), 0);
    // Task 0 holds 1 of 2 and is unmet. Task 1 would come later with 6000, but it is met with 1 of
    // 1 and does not count.
    EXPECT_EQ(second->GetStartTime(), 5000);
    EXPECT_EQ(second->GetRequiredMission(), 0);
    EXPECT_EQ(first->GetEndTime(), 0);
    EXPECT_EQ(second->GetEndTime(), 0);
    EXPECT_EQ(first->GetKindOneValue(0), 10);
    EXPECT_EQ(first->GetKindOneValue(2), 0); // kind 2
    // The index is of the right kind here; the result is 0 because the target list is [0, 7] and
    // its first value is 0.
    EXPECT_EQ(first->GetKindTwoValue(2), 0);
    EXPECT_EQ(second->GetKindTwoValue(1), 6000);

    // Both kind-1 tasks unmet: the last one counts.
    Quests().ProcessResponse(2, Value(), Value::FromJson(R"({"quests": [
        {"quest_id": 1, "completed_tasks": [[0, 0, 4], [0, 0, 1]]}]})"));
    EXPECT_EQ(first->GetRequiredMission(), 12);
    // Now task 1 reaches its 3 while task 0 stays at 4 of 5, so the result falls back to the
    // earlier task and its 10.
    Quests().ProcessResponse(2, Value(), Value::FromJson(R"({"quests": [
        {"quest_id": 1, "completed_tasks": [[0, 0, 4], [0, 0, 3]]}]})"));
    EXPECT_EQ(first->GetRequiredMission(), 10);
    // Without a state there is no mission.
    EXPECT_EQ(Quests().FindQuest(3)->GetRequiredMission(), 0);
}

// ---- commands ----

TEST_F(ClientQuestsTest, StartQuestCreatesAZeroedState)
{
    LoadQuests();
    // The created time is taken from the server time at the moment of the call: kNow is 2000, so
    // the new state reads 2040.
    server.SetServerTime(kNow + 40);
    Quests().ClearChanges();
    Quests().StartQuest(3);
    EXPECT_EQ(Queued(), Strings{R"(107 {"quest_id":3})"});
    // The zeroed progress copies the shape of the template targets: [0, 4] gives two zeros and [1,
    // 2, 3] gives three. Both shown lists get one bit for each of the two tasks.
    EXPECT_EQ(State(3), R"({"completed":false,"completed_tasks":[[0,0],[0,0,0]],"created":2040,"quest_id":3,)"
                        R"("showed_finished_tasks":[0,0],"showed_starting_tasks":[0,0]})");
    EXPECT_TRUE(Quests().HasChanges());
}

// Starting again is not a restart. The command goes out as usual, but progress, shown bits and the
// completed flag stay, and only created moves, here to 2007.
TEST_F(ClientQuestsTest, StartQuestOfAnExistingStateOnlyMovesCreated)
{
    LoadQuests();
    const std::string before = State(1);
    server.SetServerTime(kNow + 7);
    Quests().StartQuest(1);
    EXPECT_EQ(Queued(), Strings{R"(107 {"quest_id":1})"});
    Value expected = Value::FromJson(before);
    expected["created"] = 2007;
    EXPECT_EQ(State(1), expected.ToString());
}

TEST_F(ClientQuestsTest, AddTaskProgressSendsTheValuesWithTheDelta)
{
    LoadQuests();
    Quests().ClearChanges();
    Quests().AddTaskProgress(1, 1, 2);
    // The command carries the whole progress list after the change, not the delta: [0, 0, 1] plus
    // 2 at index 2 is sent as [0, 0, 3]. The server and the local state must show the same values.
    EXPECT_EQ(Queued(), Strings{R"(146 {"quest_id":1,"task_index":1,"values":[0,0,3]})"});
    EXPECT_EQ(Quests().GetQuestState(1)["completed_tasks"][1].ToString(), "[0,0,3]");
    EXPECT_TRUE(Quests().HasChanges());
    // The new value equals the target 3, so task 1 is met and the current task moves on to the
    // next one.
    EXPECT_EQ(Quests().FindQuestState(1)->GetCurrentTaskIndex(), 2);
}

// A progress list is not grown to reach the index, and a missing task is not added. The command is
// still sent with whatever the state holds, [0] in one case and an empty list in the other, so a
// queued command does not prove a local change.
TEST_F(ClientQuestsTest, AddTaskProgressOnAShortListChangesNothingLocally)
{
    LoadQuests();
    // Task 2 is of kind 2 (index 1) and holds a single value.
    Quests().AddTaskProgress(1, 2, 4);
    EXPECT_EQ(Queued(), Strings{R"(146 {"quest_id":1,"task_index":2,"values":[0]})"});
    EXPECT_EQ(Quests().GetQuestState(1)["completed_tasks"][2].ToString(), "[0]");
    // A task the state does not have.
    Quests().AddTaskProgress(1, 9, 4);
    EXPECT_EQ(Queued(), Strings{R"(146 {"quest_id":1,"task_index":9,"values":[]})"});
    EXPECT_EQ(Quests().GetQuestState(1)["completed_tasks"].Size(), 3);
}

TEST_F(ClientQuestsTest, MarkShownSetsBitsOnlyWithinTheBitCount)
{
    LoadQuests();
    // Quest 1 has bits 0 to 2. Index 5 here, and 3 below, are out of range, yet the calls return
    // true and queue their commands; only the local bits stay as they were. The result tells that
    // the command was sent, not that a bit was set.
    EXPECT_TRUE(Quests().MarkTaskStartShown(1, 5));
    EXPECT_TRUE(Quests().MarkTaskFinishShown(1, 3));
    EXPECT_TRUE(Quests().MarkTaskStartShown(1, 1));
    EXPECT_TRUE(Quests().MarkTaskFinishShown(1, 2));
    // The extra parentheses keep the commas inside the braces from splitting the macro arguments.
    // Queued() also hands over only what was queued since its last call, which is why the final
    // check of this test can expect nothing.
    EXPECT_EQ(Queued(), (Strings{R"(121 {"quest_id":1,"task_index":5})", R"(120 {"quest_id":1,"task_index":3})",
                                 R"(121 {"quest_id":1,"task_index":1})", R"(120 {"quest_id":1,"task_index":2})"}));
    EXPECT_EQ(Quests().GetQuestState(1)["showed_starting_tasks"].ToString(), "[1,1,0]");
    EXPECT_EQ(Quests().GetQuestState(1)["showed_finished_tasks"].ToString(), "[1,0,1]");
    // Task 0 is met, so the current task is 1, and its start bit was set just above.
    EXPECT_TRUE(Quests().FindQuestState(1)->IsCurrentTaskStartShown());
    EXPECT_FALSE(Quests().MarkTaskStartShown(8, 0)); // no template
    EXPECT_FALSE(Quests().MarkTaskFinishShown(8, 0));
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientQuestsTest, CommandsNeedAUserId)
{
    // The frame loads the templates but no profile. Quest 1 is therefore known, and the refusals
    // below come from the missing user id alone.
    Frame();
    ASSERT_FALSE(Profile().HasUserId());
    EXPECT_FALSE(Quests().MarkTaskStartShown(1, 0));
    EXPECT_FALSE(Quests().MarkTaskFinishShown(1, 0));
    Quests().StartQuest(1);
    Quests().CompleteQuest(1);
    EXPECT_EQ(Quests().GetQuestStatesValue().Size(), 0);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientQuestsTest, CompleteQuestMarksTheState)
{
    LoadQuests();
    Quests().CompleteQuest(2);
    Quests().CompleteQuest(3); // no state: only the command
    EXPECT_EQ(Queued(), (Strings{R"(106 {"quest_id":2})", R"(106 {"quest_id":3})"}));
    EXPECT_TRUE(Quests().FindQuestState(2)->IsCompleted());
    // Completing a quest without a state sends the command but does not create a state, unlike
    // StartQuest.
    EXPECT_EQ(Quests().FindQuestState(3), nullptr);
}

TEST_F(ClientQuestsTest, ASecondProfileAnswerReplacesEveryState)
{
    LoadQuests();
    Quests().StartQuest(3);
    ASSERT_NE(Quests().FindQuestState(3), nullptr);
    EXPECT_EQ(State(1), R"({"completed":false,"completed_tasks":[[0,0,5],[0,0,1],[0]],"created":100,"quest_id":1,)"
                        R"("showed_finished_tasks":[1,0,0],"showed_starting_tasks":[1,0,0]})");
    Quests().ClearChanges();
    // The answer is the full set of states, not an update. Quest 1 and the locally started quest 3
    // both disappear because the answer does not name them.
    Quests().ProcessResponse(2, Value(), Value::FromJson(R"({"quests": [{"quest_id": 2, "created": 5}]})"));
    EXPECT_TRUE(Quests().HasChanges());
    EXPECT_EQ(Quests().FindQuestState(3), nullptr);
    EXPECT_EQ(Quests().FindQuestState(1), nullptr);
    EXPECT_EQ(Quests().GetQuestStatesValue().Size(), 1);
    // A quests entry that is not a list counts as an empty one and clears the states instead of
    // keeping the old ones.
    Quests().ProcessResponse(2, Value(), Value::FromJson(R"({"quests": 3})"));
    EXPECT_EQ(Quests().GetQuestStatesValue().Size(), 0);
}

// ---- providers ----

// Records the order of the setters and exposes the manager's polling.
class CRecordingDataManager : public IClientDataManager {
public:
    void Update() override {}
    void SetHasNewDataQuery(const std::shared_ptr<HasNewDataQuery>& query) override
    {
        // Each setter notes its label and then forwards to the base, so the polling functions
        // exposed below still work on the registered providers.
        calls.push_back("query");
        IClientDataManager::SetHasNewDataQuery(query);
    }
    void SetAcknowledgeCall(const std::shared_ptr<AcknowledgeCall>& call) override
    {
        calls.push_back("clear");
        IClientDataManager::SetAcknowledgeCall(call);
    }
    void SetFirstDataGetter(const std::shared_ptr<DataGetter>& getter) override
    {
        calls.push_back("templates");
        IClientDataManager::SetFirstDataGetter(getter);
    }
    void SetSecondDataGetter(const std::shared_ptr<DataGetter>& getter) override
    {
        calls.push_back("states");
        IClientDataManager::SetSecondDataGetter(getter);
    }
    using IClientDataManager::Acknowledge;
    using IClientDataManager::GetFirstData;
    using IClientDataManager::GetSecondData;
    using IClientDataManager::QueryHasNewData;

    // Labels in the order the setters ran. "clear" stands for the acknowledge call, "templates"
    // for the first getter and "states" for the second.
    Strings calls;
};

TEST_F(ClientQuestsTest, ProvidersReachTheManagerInOrderAndServeItsPoll)
{
    CRecordingDataManager manager;
    // A second quests object on the profile's protocol, with a manager of its own. It is held by
    // pointer so that it can be destroyed while the manager lives on.
    auto quests = std::make_unique<CClientQuests>(Profile().GetProtocol(), &manager);
    EXPECT_EQ(manager.calls, (Strings{"query", "clear", "templates", "states"}));
    // Loads the dictionaries, since Frame() is not used for this separate object.
    quests->Update();
    quests->ProcessResponse(2, Value(), Value::FromJson(kQuestsAnswer));

    bool hasNew = false;
    ASSERT_TRUE(manager.QueryHasNewData(&hasNew));
    EXPECT_TRUE(hasNew);
    Value templates;
    Value states;
    ASSERT_TRUE(manager.GetFirstData(&templates));
    ASSERT_TRUE(manager.GetSecondData(&states));
    EXPECT_EQ(templates.ToString(), quests->GetQuestsValue().ToString());
    EXPECT_EQ(templates[0]["id"].AsInt(), 1);
    EXPECT_EQ(templates[2]["id"].AsInt(), 3);
    EXPECT_EQ(states.Size(), 2);
    EXPECT_EQ(states[0]["quest_id"].AsInt(), 1);
    EXPECT_EQ(states[0]["created"].AsInt(), 100); // the first of equal ids
    EXPECT_EQ(states[1]["quest_id"].AsInt(), 2);
    // Acknowledging through the manager lowers the flag inside the quests object, so the next poll
    // succeeds but reports nothing new.
    manager.Acknowledge();
    EXPECT_FALSE(quests->HasChanges());
    ASSERT_TRUE(manager.QueryHasNewData(&hasNew));
    EXPECT_FALSE(hasNew);

    quests.reset();
    // After the object is gone the polls fail through their return value. Whoever calls them must
    // check that result before using the output argument.
    hasNew = true;
    EXPECT_FALSE(manager.QueryHasNewData(&hasNew));
    EXPECT_FALSE(manager.GetFirstData(&templates));
    EXPECT_FALSE(manager.GetSecondData(&states));
    manager.Acknowledge(); // skipped
}

// ---- dialogs ----

struct DialogCase {
    const char* dialog;
    // The three expected numbers are string ids; 0 means that the reader refused the dialog.
    int32_t first;
    int32_t second;
    int32_t third;
    const char* image;
};

class QuestDialogReaders : public testing::TestWithParam<DialogCase> {};

TEST_P(QuestDialogReaders, NeedTheExactCounts)
{
    const Value dialog = Value::FromJson(GetParam().dialog);
    EXPECT_EQ(profile::GetQuestDialogFirstString(dialog), GetParam().first);
    EXPECT_EQ(profile::GetQuestDialogSecondString(dialog), GetParam().second);
    // The index counts from zero, so 2 asks for the third string.
    EXPECT_EQ(profile::GetQuestDialogString(dialog, 2), GetParam().third);
    EXPECT_STREQ(profile::GetQuestDialogImage(dialog).GetText(), GetParam().image);
}

// The readers for the first and second string and the image depend on the template and on the list
// sizes: templates 0 and 3 give nothing even with four strings and two images. The indexed reader
// ignores the template and still returns 13 there, but it gives 0 for three or five strings.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestDialogReaders,
    testing::Values(DialogCase{R"({"template": 1, "strings": [11, 12, 13, 14], "images": ["a", "b"]})", 11, 12, 13, "a"},
                    DialogCase{R"({"template": 2, "strings": [11, 12, 13], "images": ["a", "b", "c"]})", 0, 0, 0, ""},
                    DialogCase{R"({"template": 2, "strings": [11, 12, 13, 14, 15], "images": ["a"]})", 0, 0, 0, ""},
                    DialogCase{R"({"template": 3, "strings": [11, 12, 13, 14], "images": ["a", "b"]})", 0, 0, 13, ""},
                    DialogCase{R"({"template": 0, "strings": [11, 12, 13, 14], "images": ["a", "b"]})", 0, 0, 13, ""},
                    DialogCase{R"({"template": 1, "strings": "x", "images": 2})", 0, 0, 0, ""}));

} // namespace
} // namespace game
