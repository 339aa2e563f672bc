/*
 * Moves the active quests forward by one pass per Update: new templates and states first rebuild
 * the list of active ids, then start announcements, progress reports and finished tasks are tried
 * in that order. A stage that did something ends the pass, so the later ones wait for another
 * update. Handlers and providers are outside code that may register others or change the quests;
 * the walks therefore run over copies of the lists, and quest pointers are fetched again after
 * such calls.
 */
#include "game/app/QuestsManager.h"

#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Server.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientQuests.h"
#include "game/profile/LevelInfo.h"

#include <map>

namespace game {

namespace {

using profile::CClientQuests;

// Traces the type of one of the arrays; answers whether it is an array.
bool TraceArrayType(const Value& value, const char* label)
{
    const bool isArray = value.GetType() == Value::ValueTypeArray;
    DebugPrint("%s %s %s", "CQuestsManager::ProcessNewData", label, isArray ? "Value::ValueTypeArray" : "Error");
    return isArray;
}

// Asks the handlers in order until one shows the task and confirm accepts that; answers
// whether one did.
template <typename Confirm>
bool AskHandlers(
    const std::vector<std::weak_ptr<IQuestsManager::TaskHandler>>& handlers, const Value& quest, Confirm confirm)
{
    for (const std::weak_ptr<IQuestsManager::TaskHandler>& entry : handlers) {
        const std::shared_ptr<IQuestsManager::TaskHandler> handler = LockCallable(entry);
        // The order of the tests matters: confirm runs only after a handler said it showed the
        // task, and if confirm refuses, the next handler is asked. The locked pointer keeps the
        // function alive during its call even if its owner lets go of it meanwhile.
        if (handler && (*handler)(quest) && confirm())
            return true;
    }
    return false;
}

Value MakeTaskValue(int32_t questId, int taskIndex)
{
    Value quest = CQuestsManager::MakeQuestIdValue(questId);
    quest["task_index"] = taskIndex;
    return quest;
}

} // namespace

CQuestsManager::CQuestsManager() = default;

CQuestsManager::~CQuestsManager() = default;

void CQuestsManager::AddProgressProvider(const std::shared_ptr<ProgressProvider>& provider)
{
    // Nothing filters out duplicates: a provider added twice is asked twice for each quest, and
    // its progress counts twice.
    m_progressProviders.push_back(provider);
}

void CQuestsManager::AddTaskStartHandler(const std::shared_ptr<TaskHandler>& handler)
{
    m_startHandlers.push_back(handler);
}

void CQuestsManager::AddTaskFinishHandler(const std::shared_ptr<TaskHandler>& handler)
{
    m_finishHandlers.push_back(handler);
}

void CQuestsManager::GetActiveQuests(Value& out) const
{
    out = Value(Value::ValueTypeArray);
    for (int32_t questId : m_activeQuests)
        out[out.Size()] = MakeQuestIdValue(questId);
}

Value CQuestsManager::MakeQuestIdValue(int32_t questId)
{
    Value quest(Value::ValueTypeObject);
    quest["id"] = questId;
    return quest;
}

bool CQuestsManager::ParseProgress(const Value& answer, SProgress* progress)
{
    // On this path *progress keeps what it held, so callers must look at the result first.
    if (answer.GetType() != Value::ValueTypeObject)
        return false;
    progress->questId = answer["quest_id"].AsInt();
    progress->index = answer["index"].AsInt();
    progress->delta = answer["delta"].AsInt();
    return true;
}

void CQuestsManager::Update()
{
    CClientQuests* quests = GetQuestsClient();
    if (!quests)
        return;
    const bool newData = TakeNewData(&m_questInfo, &m_questStatus);
    DropExpired(m_progressProviders);
    DropExpiredUpdateListeners();
    DropExpired(m_startHandlers);
    DropExpired(m_finishHandlers);
    // Runs after the released registrations are dropped and before the update listeners hear of
    // the data, so they find the active list already rebuilt.
    RunChecks(*quests, newData);
    if (newData)
        NotifyUpdate();
}

void CQuestsManager::RunChecks(CClientQuests& quests, bool newData)
{
    if (newData)
        ProcessNewData();
    if (m_interval.Tick())
        m_interval.Reset();
    // Returning here holds progress and completion back while a task is being announced, so a
    // quest is not announced and finished in the same pass.
    if (AnnounceTaskStarts(quests))
        return;
    if (ApplyProgress(quests))
        return;
    CheckTasksFinished(quests);
}

void CQuestsManager::ProcessNewData()
{
    if (!GetServer())
        return;
    std::vector<int32_t> templateIds;
    if (TraceArrayType(m_questInfo, "Type of the \"m_questInfo\": ")) {
        for (const Value& quest : m_questInfo.AsList()) {
            const int32_t id = quest["id"].AsInt();
            // Id 0 is kept out because {"id": 0} tells the progress providers that a pass has
            // ended.
            if (id != 0)
                templateIds.push_back(id);
        }
    }
    // The state of each quest id, the first of equal ids kept.
    std::map<int32_t, CClientQuests::QuestState> states;
    if (TraceArrayType(m_questStatus, "Type of the \"m_questStatus\": ")) {
        for (const Value& element : m_questStatus.AsList()) {
            CClientQuests::QuestState state;
            state.Read(element);
            if (state.questId != 0)
                states.emplace(state.questId, std::move(state));
        }
    }
    m_activeQuests.clear();
    for (int32_t id : templateIds) {
        const auto state = states.find(id);
        // A template without a state counts as active, since the start checks are what create its
        // state. A completed quest also stays active until its last finished task was shown.
        const bool finished =
            state != states.end() && state->second.IsCompleted() && state->second.AreAllFinishedTasksShown();
        if (!finished)
            m_activeQuests.push_back(id);
    }
}

bool CQuestsManager::AnnounceTaskStarts(CClientQuests& quests)
{
    const HandlerList handlers = m_startHandlers;
    const std::vector<int32_t> active = m_activeQuests;
    bool announced = false;
    for (int32_t questId : active) {
        if (!quests.FindQuest(questId))
            continue;
        if (CanStartByLevel(quests, questId) && AskStartHandlers(quests, questId, handlers))
            announced = true;
        if (CanStartByTime(quests, questId) && AskStartHandlers(quests, questId, handlers))
            announced = true;
    }
    return announced;
}

bool CQuestsManager::CanStartByLevel(CClientQuests& quests, int32_t questId)
{
    const CClientQuests::QuestInfo* quest = quests.FindQuest(questId);
    const profile::CClientLevels* levels = GetLevelsClient();
    if (!quest || !levels)
        return false;
    const int32_t required = quest->GetRequiredMission();
    const profile::LevelInfo* last = levels->GetLastUnlockedLevel();
    // The comparison is strict: a quest that requires mission 10 is not due while 10 is the last
    // unlocked one, but is due from 11 on. A requirement of 0 means the quest does not start by
    // level.
    if (required == 0 || !last || required >= last->missionId)
        return false;
    return IsStartDue(quests, questId);
}

bool CQuestsManager::CanStartByTime(CClientQuests& quests, int32_t questId)
{
    const CClientQuests::QuestInfo* quest = quests.FindQuest(questId);
    const api::IServer* server = GetServer();
    if (!quest || !server)
        return false;
    const int64_t now = server->GetServerTime();
    const int64_t end = quest->GetEndTime();
    // The start belongs to the window and the end does not: with 100 and 200 the quest is due from
    // 100 to 199. An end of 0 leaves the window open.
    if (now < quest->GetStartTime() || (end != 0 && now >= end))
        return false;
    return IsStartDue(quests, questId);
}

bool CQuestsManager::IsStartDue(CClientQuests& quests, int32_t questId)
{
    const CClientQuests::QuestState* state = quests.FindQuestState(questId);
    if (state && state->GetCreatedTime() != 0)
        return !state->IsCurrentTaskStartShown();
    // This check has a side effect: it starts a quest that has no creation time yet. The answer is
    // false for this call, and the announcement waits for a later check that finds the quest
    // created.
    quests.StartQuest(questId);
    return false;
}

bool CQuestsManager::AskStartHandlers(CClientQuests& quests, int32_t questId, const HandlerList& handlers)
{
    return AskHandlers(handlers, MakeQuestIdValue(questId), [&] {
        // Looked up after the call: the handler may have changed the quests.
        const CClientQuests::QuestState* state = quests.FindQuestState(questId);
        quests.MarkTaskStartShown(questId, state ? state->GetCurrentTaskIndex() : 0);
        return true;
    });
}

bool CQuestsManager::ApplyProgress(CClientQuests& quests)
{
    const ProviderList providers = m_progressProviders;
    const std::vector<int32_t> active = m_activeQuests;
    bool reported = false;
    for (int32_t questId : active) {
        const Value quest = MakeQuestIdValue(questId);
        for (const std::weak_ptr<ProgressProvider>& entry : providers) {
            const std::shared_ptr<ProgressProvider> provider = LockCallable(entry);
            SProgress progress;
            if (!provider || !ParseProgress((*provider)(quest), &progress))
                continue;
            // The progress goes to the quest named in the answer, which need not be the one asked
            // about. An answer that is an object counts as a report even with a delta of 0.
            quests.AddTaskProgress(progress.questId, progress.index, progress.delta);
            reported = true;
        }
    }
    // The end of the pass is told to the providers even when no quest is active, and their answers
    // to it are ignored.
    const Value endOfPass = MakeQuestIdValue(0);
    for (const std::weak_ptr<ProgressProvider>& entry : providers) {
        if (const std::shared_ptr<ProgressProvider> provider = LockCallable(entry))
            (*provider)(endOfPass);
    }
    return reported;
}

bool CQuestsManager::CheckTasksFinished(CClientQuests& quests)
{
    const HandlerList handlers = m_finishHandlers;
    const std::vector<int32_t> active = m_activeQuests;
    bool succeeded = false;
    for (int32_t questId : active) {
        if (!quests.FindQuest(questId) || !quests.FindQuestState(questId))
            continue;
        bool allReached = false;
        if (ShowFinishedTasks(quests, questId, handlers, &allReached))
            succeeded = true;
        const CClientQuests::QuestState* state = quests.FindQuestState(questId);
        // Reaching the goals is not enough: a task that no handler has shown yet keeps the quest
        // open, and the handlers are asked again in a later pass. The test for completion keeps
        // the rewards from being paid twice.
        if (!allReached || !state || !state->AreAllFinishedTasksShown() || state->IsCompleted())
            continue;
        quests.CompleteQuest(questId);
        // The rewards follow only a completion that was queued: one that was not would
        // otherwise be paid again on every update.
        state = quests.FindQuestState(questId);
        if (!state || !state->IsCompleted())
            continue;
        GiveQuestRewards(quests, questId);
        // At most one quest is completed per pass; the remaining ones get their turn in later
        // updates.
        return true;
    }
    return succeeded;
}

bool CQuestsManager::ShowFinishedTasks(CClientQuests& quests, int32_t questId, const HandlerList& handlers,
    bool* allReached)
{
    bool shown = false;
    *allReached = false;
    for (int task = 0;; ++task) {
        // Looked up afresh for every task: the handlers may have changed the quests.
        const CClientQuests::QuestInfo* quest = quests.FindQuest(questId);
        const CClientQuests::QuestState* state = quests.FindQuestState(questId);
        if (!quest || !state)
            return shown;
        if (task >= quest->GetTaskCount())
            break;
        // Tasks count in order, and the first one short of its goal ends the walk. If task 1 of
        // three is unfinished, task 0 may be shown, task 2 is not looked at, and *allReached stays
        // false.
        if (!state->CheckTask(quest->questType, quest->GetTask(task), task))
            return shown;
        if (state->IsFinishedTaskShown(task))
            continue;
        // The task counts as shown only if the quests section accepts the mark.
        const auto confirm = [&] { return quests.MarkTaskFinishShown(questId, task); };
        if (AskHandlers(handlers, MakeTaskValue(questId, task), confirm))
            shown = true;
    }
    *allReached = true;
    return shown;
}

void CQuestsManager::GiveQuestRewards(CClientQuests& quests, int32_t questId)
{
    const CClientQuests::QuestInfo* quest = quests.FindQuest(questId);
    if (!quest)
        return;
    // Copied first: paying raises events, on which anything may run.
    const std::vector<int32_t> goalTypes = quest->goalTypes;
    for (int32_t goalTypeId : goalTypes) {
        const Value goal = quests.GetGoalType(goalTypeId);
        // Only goals of the reward type pay: goal_type 3 with type 2 and value 50 gives 50
        // diamonds, while a goal with another goal_type is passed over.
        if (goal["goal_type"].AsInt() == kRewardGoalType)
            GiveReward(goal["type"].AsInt(), goal["value"].AsInt());
    }
}

void CQuestsManager::GiveReward(int32_t type, int32_t value)
{
    profile::CClientInfo* info = GetInfoClient();
    if (!info)
        return;
    switch (type) {
    case kRewardLives: info->AddLives(value); break;
    case kRewardDiamonds: info->AddCurrency(profile::CClientInfo::kDiamonds, value, true); break;
    case kRewardStars: info->AddCurrency(profile::CClientInfo::kStars, value, true); break;
    default: break;
    }
}

} // namespace game
