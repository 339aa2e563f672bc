/*
 * Drives the quests manager one frame at a time and checks the commands it queues, the callbacks
 * it asks and their order, and the profile's state afterwards. A typical test loads templates and
 * states as JSON, registers callbacks, then compares the strings returned by Step with the
 * expected commands and the shared call log with the expected calls. Within one update the manager
 * takes new data, announces task starts, asks for progress, checks finished tasks and completion,
 * and last runs the update listeners; an announcement or an accepted progress answer holds back
 * later stages. Callbacks must stay in a local shared_ptr for as long as they are needed, because
 * registration does not keep them alive.
 */
#include "game/app/QuestsManager.h"

#include "game/profile/ClientQuests.h"
#include "game/profile/tests/SectionTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// Reward goal types: 20 lives, 21 diamonds, 22 stars, 23 an unknown kind, 24 not a reward.
const char kGoalTypes[] = R"([
  {"id": 20, "goal_type": 3, "type": 1, "value": 2}, {"id": 21, "goal_type": 3, "type": 2, "value": 5},
  {"id": 22, "goal_type": 3, "type": 3, "value": 4}, {"id": 23, "goal_type": 3, "type": 9, "value": 7},
  {"id": 24, "goal_type": 1, "type": 2, "value": 100}])";

// Lives are full, so the info section's restore timer adds none while the tests run.
const char kFullLives[] = R"({"life": 5, "max_life": 5})";

// The quests manager of the game test host, over the real profile and its quests, levels
// and info sections, fed by the recording server. Each step is one frame: game time moves
// on, the server's due answers arrive, the profile updates, then the quests manager; the
// deferred commands it queued are flushed and collected.
class QuestsManagerTest : public test::SectionTest {
protected:
    CQuestsManager& Manager() { return *app->GetQuestsManager(); }
    profile::CClientQuests& Quests() { return *Profile().GetQuestsClient(); }

    // The dictionaries get the quest templates, the profile answer the quest states.
    void Load(const std::string& templates, const std::string& states, const std::string& cash = kFullLives)
    {
        const std::string quests = R"({"quests": )" + templates + R"(, "goal_types": )" + kGoalTypes + "}";
        server.SetDictionaries(DictionariesPlus(quests));
        Value answer = Value::FromJson(AnswerWithCash(cash));
        answer["quests"] = Value::FromJson(states);
        LoadProfile(answer.ToString());
        // Drops whatever was queued while loading, so the first Step returns the commands of its
        // own frame alone.
        Queued();
    }

    // One frame; the commands it queued.
    Strings Step()
    {
        time.Step(16);
        Frame();
        Manager().Update();
        return Queued();
    }

    // The active list as JSON text, so that a test can compare content and order in one string. It
    // reads the manager's current list without updating it.
    std::string Active()
    {
        Value active;
        Manager().GetActiveQuests(active);
        return active.ToString();
    }

    // Makes a start or finish handler that logs its name and the quest value it was given. An
    // answer of true means the task was shown, false lets the next handler be asked. The caller
    // must hold the returned pointer, since dropping it ends the registration.
    std::shared_ptr<IQuestsManager::TaskHandler> Handler(const std::string& name, bool answer)
    {
        return std::make_shared<IQuestsManager::TaskHandler>([this, name, answer](const Value& quest) {
            calls.push_back(name + " " + quest.ToString());
            return answer;
        });
    }

    // Answers answer to {"id": 1}, null to every other quest.
    std::shared_ptr<IQuestsManager::ProgressProvider> Provider(const std::string& name, const Value& answer = Value())
    {
        // The call is logged before the id is looked at, so the closing call with id 0 shows up in
        // the log too. Answering for quest 1 alone keeps a single progress answer per pass.
        return std::make_shared<IQuestsManager::ProgressProvider>([this, name, answer](const Value& quest) {
            calls.push_back(name + " " + quest.ToString());
            return quest["id"].AsInt() == 1 ? answer : Value();
        });
    }

    // One log for handlers, providers and listeners alike, so it also proves the order between
    // them. Tests clear it between steps when they look at a single frame.
    Strings calls;
};

// ---- active quests ----

// 1 has no state; 2 is completed with a finished task not shown yet; 3 is completed and
// shown; 4 is shown but not completed; 5 is completed and has no finished-task bits.
TEST_F(QuestsManagerTest, ActiveQuestsFollowTheTemplatesAndStatesInTemplateOrder)
{
    // The JSON lists the quests as 5, 3, 1, 4, 2, yet the active list comes out by ascending id.
    // Only a quest that is both completed and fully shown drops out: 3 has all its bits set, and
    // 5, with no bits, counts as shown. Quest 2 stays because of its one zero bit.
    Load(R"([{"id": 5}, {"id": 3}, {"id": 1}, {"id": 4}, {"id": 2}])",
        R"([{"quest_id": 2, "created": 1, "completed": true, "showed_finished_tasks": [1, 0]},
            {"quest_id": 3, "created": 1, "completed": true, "showed_finished_tasks": [1, 1]},
            {"quest_id": 4, "created": 1, "completed": false, "showed_finished_tasks": [1, 1]},
            {"quest_id": 5, "created": 1, "completed": true}])");
    // Loading alone leaves the list empty; the manager takes templates and states in its own
    // Update.
    EXPECT_EQ(Active(), "[]");
    Step();
    EXPECT_EQ(Active(), R"([{"id":1},{"id":2},{"id":4}])");
    EXPECT_TRUE(HasDebugLine(R"(CQuestsManager::ProcessNewData Type of the "m_questInfo":  Value::ValueTypeArray)"));
    EXPECT_TRUE(HasDebugLine(R"(CQuestsManager::ProcessNewData Type of the "m_questStatus":  Value::ValueTypeArray)"));
}

// One pair of JSON inputs with the active list and the two logged type names expected from it.
struct DataCase {
    const char* name;
    const char* templates;
    const char* states;
    const char* active;
    // The logged name is "Error" for anything that is not an array. The same holds for the states
    // below.
    const char* templatesType;
    const char* statesType;
};

// Load is not used here: the getters supply both inputs, so a bare manager update is enough.
class QuestsDataTest : public QuestsManagerTest, public testing::WithParamInterface<DataCase> {};

// Templates and states that the manager's own getters hand over, in place of the section's.
TEST_P(QuestsDataTest, ActiveQuestsOfWhatTheGettersGive)
{
    const Value templates = Value::FromJson(GetParam().templates);
    const Value states = Value::FromJson(GetParam().states);
    // Answering true makes the very next update call both getters. They capture the local values
    // by reference, which is fine because the update runs before the test returns.
    auto query = std::make_shared<IClientDataManager::HasNewDataQuery>([] { return true; });
    auto first = std::make_shared<IClientDataManager::DataGetter>([&] { return templates; });
    auto second = std::make_shared<IClientDataManager::DataGetter>([&] { return states; });
    Manager().SetHasNewDataQuery(query);
    Manager().SetFirstDataGetter(first);
    Manager().SetSecondDataGetter(second);
    Manager().Update();
    EXPECT_EQ(Active(), GetParam().active);
    const std::string prefix = "CQuestsManager::ProcessNewData Type of the ";
    EXPECT_TRUE(HasDebugLine(prefix + R"("m_questInfo":  )" + GetParam().templatesType));
    EXPECT_TRUE(HasDebugLine(prefix + R"("m_questStatus":  )" + GetParam().statesType));
}

// Without a readable states array every template counts as active, while unreadable templates give
// an empty list. In the last case the first state of quest 2 is completed and has no bits, so the
// quest is inactive; the second state would have kept it active. The names become test name
// suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, QuestsDataTest,
    testing::Values(
        DataCase{"TemplatesNotAnArray", R"({"id": 1})", "[]", "[]", "Error", "Value::ValueTypeArray"},
        DataCase{"StatesNotAnArray", R"([{"id": 1}, {"id": 2}])", R"("x")", R"([{"id":1},{"id":2}])",
            "Value::ValueTypeArray", "Error"},
        DataCase{"NeitherAnArray", "7", "null", "[]", "Error", "Error"},
        DataCase{"IdZeroIsNoQuest", R"([{"id": 0}, {"id": 3}])", R"([{"quest_id": 0, "completed": true}])",
            R"([{"id":3}])", "Value::ValueTypeArray", "Value::ValueTypeArray"},
        DataCase{"FirstOfEqualStates", R"([{"id": 2}])",
            R"([{"quest_id": 2, "completed": true}, {"quest_id": 2, "completed": false}])", "[]",
            "Value::ValueTypeArray", "Value::ValueTypeArray"}),
    [](const testing::TestParamInfo<DataCase>& info) { return info.param.name; });

// New data is acknowledged even when the missing server keeps it from being processed, and the
// previous active list survives.
TEST_F(QuestsManagerTest, WithoutTheServerPluginNewDataChangesNothing)
{
    Load(R"([{"id": 1}])", "[]");
    Step();
    ASSERT_EQ(Active(), R"([{"id":1}])");
    // The step above already logged its own processing of new data; without clearing, the last
    // check would find that line.
    app->debugLines.clear();
    app->server = nullptr;
    int acknowledged = 0;
    auto query = std::make_shared<IClientDataManager::HasNewDataQuery>([] { return true; });
    auto ack = std::make_shared<IClientDataManager::AcknowledgeCall>([&] { ++acknowledged; });
    // An empty template array would turn the active list into [] if it were taken, so the
    // unchanged list proves that it was not.
    auto first = std::make_shared<IClientDataManager::DataGetter>([] { return Value(Value::ValueTypeArray); });
    Manager().SetHasNewDataQuery(query);
    Manager().SetAcknowledgeCall(ack);
    Manager().SetFirstDataGetter(first);
    Manager().Update();
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(Active(), R"([{"id":1}])");
    EXPECT_FALSE(HasDebugLine("CQuestsManager::ProcessNewData"));
}

// Both helpers are static and need no application, so this test runs without the fixture.
TEST(QuestsManagerValues, QuestIdAndProgress)
{
    EXPECT_EQ(CQuestsManager::MakeQuestIdValue(7).ToString(), R"({"id":7})");
    CQuestsManager::SProgress progress;
    const Value answer = Value::FromJson(R"({"quest_id": 3, "index": 1, "delta": -2})");
    ASSERT_TRUE(CQuestsManager::ParseProgress(answer, &progress));
    EXPECT_EQ(progress.questId, 3);
    EXPECT_EQ(progress.index, 1);
    EXPECT_EQ(progress.delta, -2);
    // The same progress object is reused on purpose: its quest id goes from 3 back to 0, so a
    // missing field is written as zero and does not keep its old value. An object is accepted even
    // when empty, an array is refused whatever it holds.
    EXPECT_TRUE(CQuestsManager::ParseProgress(Value(Value::ValueTypeObject), &progress));
    EXPECT_EQ(progress.questId, 0);
    EXPECT_FALSE(CQuestsManager::ParseProgress(Value::FromJson("[1, 2, 3]"), &progress));
}

// ---- announcing task starts ----

// Quest 1 (type 2) has its single task open and not yet announced.
const char kOpenQuest[] = R"([{"id": 1, "quest_type": 2, "tasks": [2], "task_values": [[0, 3]]}])";
// The second number of a task entry is its count: 1 here against the 3 required by the template,
// so the task is open. The nonzero created time means that no start command is needed first.
const char kOpenState[] = R"([{"quest_id": 1, "created": 100, "completed_tasks": [[0, 1]],
    "showed_starting_tasks": [0], "showed_finished_tasks": [0]}])";

// Handlers are asked in the order of registration. A refuses, B shows the task and C is never
// reached. The queued command 121 goes with the start being recorded as shown, so the second step
// asks nobody.
TEST_F(QuestsManagerTest, TheFirstStartHandlerThatShowsTheTaskEndsTheAsking)
{
    Load(kOpenQuest, kOpenState);
    auto refuses = Handler("A", false);
    auto shows = Handler("B", true);
    auto later = Handler("C", true);
    Manager().AddTaskStartHandler(refuses);
    Manager().AddTaskStartHandler(shows);
    Manager().AddTaskStartHandler(later);
    EXPECT_EQ(Step(), Strings{R"(121 {"quest_id":1,"task_index":0})"});
    EXPECT_EQ(calls, (Strings{R"(A {"id":1})", R"(B {"id":1})"}));
    calls.clear();
    EXPECT_EQ(Step(), Strings{});
    EXPECT_EQ(calls, Strings{});
}

// The first step ends with the announcement and leaves the provider unasked. In the second, a
// delta of 1 on a count of 1 gives the values [0,2], and the provider still gets its closing call
// with id 0.
TEST_F(QuestsManagerTest, AnAnnouncementHoldsBackProgressInTheSameUpdate)
{
    Load(kOpenQuest, kOpenState);
    auto shows = Handler("start", true);
    auto provider = Provider("P", Value::FromJson(R"({"quest_id": 1, "index": 0, "delta": 1})"));
    Manager().AddTaskStartHandler(shows);
    Manager().AddProgressProvider(provider);
    EXPECT_EQ(Step(), Strings{R"(121 {"quest_id":1,"task_index":0})"});
    EXPECT_EQ(calls, Strings{R"(start {"id":1})"});
    calls.clear();
    EXPECT_EQ(Step(), Strings{R"(146 {"quest_id":1,"task_index":0,"values":[0,2]})"});
    EXPECT_EQ(calls, (Strings{R"(P {"id":1})", R"(P {"id":0})"}));
}

TEST_F(QuestsManagerTest, AHandlerRegisteredDuringAWalkIsFirstAskedByTheNext)
{
    Load(kOpenQuest, kOpenState);
    std::shared_ptr<IQuestsManager::TaskHandler> added = Handler("added", false);
    auto registering = std::make_shared<IQuestsManager::TaskHandler>([&](const Value&) {
        calls.push_back("registering");
        // The count is 1 only on the first call, so the second handler is added just once even
        // though this one runs in both steps.
        if (Manager().GetTaskStartHandlerCount() == 1)
            Manager().AddTaskStartHandler(added);
        // Refusing lets the walk go on; had it ended here, the log could not tell whether the new
        // handler was left out of the current walk.
        return false;
    });
    Manager().AddTaskStartHandler(registering);
    Step();
    EXPECT_EQ(calls, Strings{"registering"});
    calls.clear();
    Step();
    EXPECT_EQ(calls, (Strings{"registering", R"(added {"id":1})"}));
}

// Quest 30 (type 3) starts at 5000, the time value of its open kind-2 task; its state was
// never created.
TEST_F(QuestsManagerTest, ATimeWindowQuestWaitsForItsStartThenStartsOnTheNextPass)
{
    Load(R"([{"id": 30, "quest_type": 3, "tasks": [2], "task_values": [[5000, 1]]}])",
        R"([{"quest_id": 30, "created": 0, "completed_tasks": [[0, 0]], "showed_starting_tasks": [0]}])");
    auto shows = Handler("start", true);
    Manager().AddTaskStartHandler(shows);
    EXPECT_EQ(Step(), Strings{});
    EXPECT_EQ(Step(), Strings{});
    EXPECT_EQ(calls, Strings{});
    // The start time itself is enough: at exactly 5000 the quest starts, with 5000 as its created
    // time. That pass only queues the start command, and the handler is asked about the task one
    // step later.
    server.SetServerTime(5000);
    EXPECT_EQ(Step(), Strings{R"(107 {"quest_id":30})"});
    EXPECT_EQ(calls, Strings{});
    EXPECT_EQ(Quests().FindQuestState(30)->GetCreatedTime(), 5000);
    EXPECT_EQ(Step(), Strings{R"(121 {"quest_id":30,"task_index":0})"});
    EXPECT_EQ(calls, Strings{R"(start {"id":30})"});
}

// A missing state is treated like one that was never created: the first pass queues the start
// command 107, and the task is announced in the second, once the state exists.
TEST_F(QuestsManagerTest, AQuestWithoutAStateIsStartedAndAnnouncedOnceCreated)
{
    Load(R"([{"id": 1, "quest_type": 2, "tasks": [2], "task_values": [[0, 3]]}])", "[]");
    auto shows = Handler("start", true);
    Manager().AddTaskStartHandler(shows);
    EXPECT_EQ(Step(), Strings{R"(107 {"quest_id":1})"});
    EXPECT_EQ(calls, Strings{});
    EXPECT_EQ(Step(), Strings{R"(121 {"quest_id":1,"task_index":0})"});
}

// The required mission is the first number of the quest's task values.
struct LevelCase {
    int32_t requiredMission;
    size_t asked; // per pass, by a handler that never shows the task
};

class CanStartByLevelTest : public QuestsManagerTest, public testing::WithParamInterface<LevelCase> {};

// The fixture's last unlocked mission is 3. A type-1 quest passes the time condition as
// well, so a handler is asked once for time and once more when the level condition holds.
TEST_P(CanStartByLevelTest, ComparesTheRequiredMissionWithTheLastUnlocked)
{
    const std::string mission = std::to_string(GetParam().requiredMission);
    Load(R"([{"id": 1, "quest_type": 1, "tasks": [1], "task_values": [[)" + mission + R"(, 0, 1]]}])",
        R"([{"quest_id": 1, "created": 100, "completed_tasks": [[0, 0, 0]], "showed_starting_tasks": [0]}])");
    // The expected call counts rest on both of these values, so the test stops here if the fixture
    // or the parsing differs.
    ASSERT_EQ(Levels().GetLastUnlockedLevel()->missionId, 3);
    ASSERT_EQ(Quests().FindQuest(1)->GetRequiredMission(), GetParam().requiredMission);
    // Refusing leaves the task unannounced, so the handler can be asked again under the second
    // condition.
    auto refuses = Handler("start", false);
    Manager().AddTaskStartHandler(refuses);
    Step();
    EXPECT_EQ(calls.size(), GetParam().asked);
}

// The required mission must lie strictly below the last unlocked one, 3: missions 1 and 2 give two
// calls, 3 and 5 only the one for time. Mission 0 is also below 3 but does not meet the level
// condition.
INSTANTIATE_TEST_SUITE_P(Missions, CanStartByLevelTest,
    testing::Values(LevelCase{2, 2}, LevelCase{1, 2}, LevelCase{3, 1}, LevelCase{5, 1}, LevelCase{0, 1}));

// ---- progress ----

TEST_F(QuestsManagerTest, EveryProviderIsAskedForEveryActiveQuestThenEndsThePass)
{
    // Quests form the outer loop and providers the inner one, so both providers see quest 1 before
    // either sees quest 2. The call with id 0 comes once per provider after the last quest. Null
    // answers let the walk run to its end.
    Load(R"([{"id": 1}, {"id": 2}])",
        R"([{"quest_id": 1, "created": 100}, {"quest_id": 2, "created": 100}])");
    auto first = Provider("A");
    auto second = Provider("B");
    Manager().AddProgressProvider(first);
    Manager().AddProgressProvider(second);
    Step();
    EXPECT_EQ(calls, (Strings{R"(A {"id":1})", R"(B {"id":1})", R"(A {"id":2})", R"(B {"id":2})", R"(A {"id":0})",
                         R"(B {"id":0})"}));
}

// A provider's answer, the commands it should queue and whether the update still gets to the
// finished tasks afterwards.
struct ProgressCase {
    const char* name;
    const char* answer;
    Strings commands;
    bool finishChecked; // the finished-task check ran in the same update
};

class ProgressAnswerTest : public QuestsManagerTest, public testing::WithParamInterface<ProgressCase> {};

// Quest 1 has an open task; quest 2's task is reached but not yet shown.
TEST_P(ProgressAnswerTest, OnlyAnObjectIsProgress)
{
    Load(R"([{"id": 1, "quest_type": 2, "tasks": [2], "task_values": [[0, 3]]},
             {"id": 2, "quest_type": 2, "tasks": [2], "task_values": [[0, 1]]}])",
        R"([{"quest_id": 1, "created": 100, "completed_tasks": [[0, 1]], "showed_starting_tasks": [1]},
            {"quest_id": 2, "created": 100, "completed_tasks": [[0, 1]], "showed_starting_tasks": [1],
             "showed_finished_tasks": [0]}])");
    auto provider = Provider("P", Value::FromJson(GetParam().answer));
    // Refusing keeps the finish command out of the queue, so the expected commands are those of
    // the progress answer alone.
    auto finish = Handler("finish", false);
    Manager().AddProgressProvider(provider);
    Manager().AddTaskFinishHandler(finish);
    EXPECT_EQ(Step(), GetParam().commands);
    const std::string finishCall = R"(finish {"id":2,"task_index":0})";
    // The provider logs into the same list, so the finish call is searched for and the whole log
    // is not compared.
    const bool finishChecked = std::find(calls.begin(), calls.end(), finishCall) != calls.end();
    EXPECT_EQ(finishChecked, GetParam().finishChecked);
}

// An answer that is not an object queues nothing and lets the finished-task check run. For quest 1
// the count goes from 1 by 2 to 3. In the last case the provider is asked about quest 1 but names
// quest 2, and the named quest gets the progress: 1 plus 1 makes 2, although its task requires
// only 1.
INSTANTIATE_TEST_SUITE_P(Answers, ProgressAnswerTest,
    testing::Values(ProgressCase{"Array", "[1, 0, 2]", {}, true}, ProgressCase{"Null", "null", {}, true},
        ProgressCase{"Number", "2", {}, true},
        ProgressCase{"Object", R"({"quest_id": 1, "index": 0, "delta": 2})",
            {R"(146 {"quest_id":1,"task_index":0,"values":[0,3]})"}, false},
        ProgressCase{"OtherQuest", R"({"quest_id": 2, "index": 0, "delta": 1})",
            {R"(146 {"quest_id":2,"task_index":0,"values":[0,2]})"}, false}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// ---- finished tasks, completion and rewards ----

TEST_F(QuestsManagerTest, AFinishHandlerConfirmedByTheCommandLeadsToCompletionAndRewards)
{
    // Both tasks have reached their counts, 1 of 1 and 2 of 2, and only task 1 still has to be
    // shown. The quest carries all five goal types, so one completion covers each reward kind and
    // the two that pay nothing.
    Load(R"([{"id": 3, "quest_type": 2, "tasks": [2, 2], "task_values": [[0, 1], [0, 2]],
              "goal_types": [20, 21, 22, 23, 24]}])",
        R"([{"quest_id": 3, "created": 100, "completed_tasks": [[0, 1], [0, 2]], "showed_starting_tasks": [1, 1],
             "showed_finished_tasks": [1, 0]}])");
    const int32_t lives = Block().lives;
    const int32_t stars = Block().stars;
    const int32_t game = Info().GetBalance().game;
    const int32_t purchased = Info().GetBalance().purchased;
    auto refuses = Handler("F1", false);
    auto shows = Handler("F2", true);
    Manager().AddTaskFinishHandler(refuses);
    Manager().AddTaskFinishHandler(shows);
    // Showing the last task and completing the quest happen in one update, and in this order:
    // completion needs the finish to be recorded as shown first.
    EXPECT_EQ(Step(), (Strings{R"(120 {"quest_id":3,"task_index":1})", R"(106 {"quest_id":3})"}));
    // Task 0 was shown already: only task 1 is offered.
    EXPECT_EQ(calls, (Strings{R"(F1 {"id":3,"task_index":1})", R"(F2 {"id":3,"task_index":1})"}));
    EXPECT_EQ(Block().lives, lives + 2);
    EXPECT_EQ(Info().GetBalance().game, game + 5);
    // Diamonds won from quests go to the game part of the balance; the purchased part must not
    // move. The non-reward goal of 100 would show up in the check above if it were paid.
    EXPECT_EQ(Info().GetBalance().purchased, purchased);
    EXPECT_EQ(Block().stars, stars + 4);
    // Completed and shown: no longer active, and paid once.
    calls.clear();
    EXPECT_EQ(Step(), Strings{});
    EXPECT_EQ(Active(), "[]");
    EXPECT_EQ(calls, Strings{});
    EXPECT_EQ(Block().lives, lives + 2);
}

// The counts are 1 of 1, 0 of 2 and 1 of 1. Task 0 is offered and shown, then the open task 1
// stops the walk, so task 2 is not offered although it is reached.
TEST_F(QuestsManagerTest, AnOpenTaskEndsTheWalkAndNothingCompletes)
{
    Load(R"([{"id": 3, "quest_type": 2, "tasks": [2, 2, 2], "task_values": [[0, 1], [0, 2], [0, 1]],
              "goal_types": [21]}])",
        R"([{"quest_id": 3, "created": 100, "completed_tasks": [[0, 1], [0, 0], [0, 1]],
             "showed_starting_tasks": [1, 1, 1], "showed_finished_tasks": [0, 0, 0]}])");
    auto shows = Handler("finish", true);
    Manager().AddTaskFinishHandler(shows);
    EXPECT_EQ(Step(), Strings{R"(120 {"quest_id":3,"task_index":0})"});
    EXPECT_EQ(calls, Strings{R"(finish {"id":3,"task_index":0})"});
    EXPECT_FALSE(Quests().FindQuestState(3)->IsCompleted());
}

// With no tasks there is nothing left to show, so the quest completes at once. One pass completes
// a single quest: quest 7 pays 5 diamonds in the first step, quest 8 the next 5 in the second.
TEST_F(QuestsManagerTest, AQuestWithoutTasksCompletesOnTheFirstPassAndLaterQuestsWait)
{
    Load(R"([{"id": 7, "goal_types": [21]}, {"id": 8, "goal_types": [21]}])",
        R"([{"quest_id": 7, "created": 100}, {"quest_id": 8, "created": 100}])");
    const int32_t game = Info().GetBalance().game;
    EXPECT_EQ(Step(), Strings{R"(106 {"quest_id":7})"});
    EXPECT_EQ(Info().GetBalance().game, game + 5);
    EXPECT_EQ(Step(), Strings{R"(106 {"quest_id":8})"});
    EXPECT_EQ(Info().GetBalance().game, game + 10);
    EXPECT_EQ(Step(), Strings{});
    EXPECT_EQ(Active(), "[]");
}

// The last three fields are the expected changes against the amounts read before the step, not
// totals.
struct RewardCase {
    const char* name;
    int32_t goalType;
    int32_t lives;
    int32_t gameDiamonds;
    int32_t stars;
};

class QuestRewardTest : public QuestsManagerTest, public testing::WithParamInterface<RewardCase> {};

TEST_P(QuestRewardTest, PaysByTheRewardKind)
{
    const std::string goalType = std::to_string(GetParam().goalType);
    Load(R"([{"id": 7, "goal_types": [)" + goalType + "]}]", R"([{"quest_id": 7, "created": 1}])");
    const int32_t lives = Block().lives;
    const int32_t stars = Block().stars;
    const int32_t game = Info().GetBalance().game;
    const int32_t purchased = Info().GetBalance().purchased;
    // The completion command is expected in every case, so a goal that pays nothing does not hold
    // back the quest.
    EXPECT_EQ(Step(), Strings{R"(106 {"quest_id":7})"});
    EXPECT_EQ(Block().lives - lives, GetParam().lives);
    EXPECT_EQ(Info().GetBalance().game - game, GetParam().gameDiamonds);
    EXPECT_EQ(Info().GetBalance().purchased, purchased);
    EXPECT_EQ(Block().stars - stars, GetParam().stars);
}

// Goal type 24 has a diamond kind and the value 100 but is not a reward, and 99 has no entry among
// the goal types at all; both complete the quest and pay nothing.
INSTANTIATE_TEST_SUITE_P(Kinds, QuestRewardTest,
    testing::Values(RewardCase{"Lives", 20, 2, 0, 0}, RewardCase{"GameDiamonds", 21, 0, 5, 0},
        RewardCase{"Stars", 22, 0, 0, 4}, RewardCase{"UnknownKind", 23, 0, 0, 0}, RewardCase{"NotAReward", 24, 0, 0, 0},
        RewardCase{"UnknownGoalType", 99, 0, 0, 0}),
    [](const testing::TestParamInfo<RewardCase>& info) { return info.param.name; });

// Without the user id nothing is queued, so nothing is completed and nothing is paid.
TEST_F(QuestsManagerTest, ACompletionThatWasNotQueuedPaysNothing)
{
    server.SetDictionaries(DictionariesPlus(R"({"quests": [{"id": 7, "goal_types": [21]}], "goal_types": )" +
        std::string(kGoalTypes) + "}"));
    Frame();
    // Hands the states straight to the quests section in place of a loaded profile, which leaves
    // the profile without a user id. The frame before it lets the dictionaries arrive.
    Quests().ProcessResponse(profile::CClientQuests::kProfileCommand, Value(),
        Value::FromJson(R"({"quests": [{"quest_id": 7, "created": 1}]})"));
    ASSERT_FALSE(Profile().HasUserId());
    const int32_t game = Info().GetBalance().game;
    // Two steps, so that a second attempt at the same completion is covered as well.
    Step();
    Step();
    EXPECT_EQ(Info().GetBalance().game, game);
    EXPECT_FALSE(Quests().FindQuestState(7)->IsCompleted());
}

// ---- registrations ----

TEST_F(QuestsManagerTest, ReleasedRegistrationsAreSkippedAndDropped)
{
    // Task reached but neither announced nor shown, so every kind of function is asked.
    Load(R"([{"id": 1, "quest_type": 2, "tasks": [2], "task_values": [[0, 1]]}])",
        R"([{"quest_id": 1, "created": 100, "completed_tasks": [[0, 1]], "showed_starting_tasks": [0],
             "showed_finished_tasks": [0]}])");
    auto keptProvider = Provider("provider");
    auto keptStart = Handler("start", false);
    auto keptFinish = Handler("finish", false);
    auto keptListener = std::make_shared<IClientDataManager::UpdateListener>([this] { calls.push_back("listener"); });
    auto goneProvider = Provider("gone provider");
    // The handlers to be released would answer true, so a call to either would queue a command and
    // end the asking as well as appear in the log.
    auto goneStart = Handler("gone start", true);
    auto goneFinish = Handler("gone finish", true);
    auto goneListener = std::make_shared<IClientDataManager::UpdateListener>([this] { calls.push_back("gone"); });
    Manager().AddProgressProvider(goneProvider);
    Manager().AddProgressProvider(keptProvider);
    Manager().AddTaskStartHandler(goneStart);
    Manager().AddTaskStartHandler(keptStart);
    Manager().AddTaskFinishHandler(goneFinish);
    Manager().AddTaskFinishHandler(keptFinish);
    Manager().AddUpdateListener(goneListener);
    Manager().AddUpdateListener(keptListener);
    // Other listeners may be registered already, so the later check compares against this count
    // and not against a fixed number.
    const size_t listeners = Manager().GetUpdateListenerCount();
    // The test holds the only owning reference even after registration, so each reset below
    // destroys the function.
    EXPECT_EQ(goneProvider.use_count(), 1);
    goneProvider.reset();
    goneStart.reset();
    goneFinish.reset();
    goneListener.reset();
    EXPECT_EQ(Step(), Strings{});
    // The kept handlers refuse and the provider answers null, so no stage cuts the update short
    // and the log shows the full order: start, progress, finish, listeners.
    EXPECT_EQ(calls, (Strings{R"(start {"id":1})", R"(provider {"id":1})", R"(provider {"id":0})",
                         R"(finish {"id":1,"task_index":0})", "listener"}));
    // The released entries are not only skipped: one update also removes them from the lists.
    EXPECT_EQ(Manager().GetProgressProviderCount(), 1u);
    EXPECT_EQ(Manager().GetTaskStartHandlerCount(), 1u);
    EXPECT_EQ(Manager().GetTaskFinishHandlerCount(), 1u);
    EXPECT_EQ(Manager().GetUpdateListenerCount(), listeners - 1);
}

// Quest 1's task is open and announced: nothing changes the quests from update to update.
TEST_F(QuestsManagerTest, UpdateListenersRunOnlyOnNewDataAfterTheChecks)
{
    Load(kOpenQuest, R"([{"quest_id": 1, "created": 100, "completed_tasks": [[0, 1]], "showed_starting_tasks": [1]}])");
    std::vector<std::string> seen;
    // The listener reads the active list from inside the update, so the recorded text shows that
    // the new data was already in place when it ran.
    auto listener = std::make_shared<IClientDataManager::UpdateListener>([&] { seen.push_back(Active()); });
    Manager().AddUpdateListener(listener);
    Step();
    EXPECT_EQ(seen, Strings{R"([{"id":1}])"});
    Step();
    Step();
    EXPECT_EQ(seen.size(), 1u);
    // A changed flag in the section is enough to count as new data, so the next update runs the
    // listener a second time.
    ASSERT_TRUE(Quests().MarkTaskFinishShown(1, 0));
    Step();
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
} // namespace game
