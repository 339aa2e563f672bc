#pragma once

// The game-side driver of the quests. The profile's quests section hands it the quest
// templates and the player's quest states; from them it works out which quests are
// active, asks the screens' start handlers to announce the current task of a quest, asks
// the progress providers (the level scene) how far each quest has moved, asks the finish
// handlers to show finished tasks, and completes a quest whose tasks are all finished and
// shown, paying its rewards. The commands go through the quests section.
//
// Every registration is weak: the registrant owns its function through std::shared_ptr,
// and one it released is skipped and then forgotten. Each walk over registered functions
// calls those registered when it starts; one added meanwhile is first asked by the next.
// Main thread only.
#include "game/app/ClientDataManager.h"
#include "game/app/DtTimer.h"
#include "game/app/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace game {

namespace profile {
class CClientQuests;
}

class IQuestsManager : public IClientDataManager {
public:
    // Given {"id": quest id}; answers {"quest_id", "index", "delta"}, or a value that is not
    // an object for no progress. {"id": 0} ends a pass.
    using ProgressProvider = std::function<Value(const Value& quest)>;
    // Given {"id"} (start handlers) or {"id", "task_index"} (finish handlers); true when it
    // showed the quest's task.
    using TaskHandler = std::function<bool(const Value& quest)>;

    void Update() override = 0;
    ~IQuestsManager() override = default;

    // Each keeps a weak copy of the owner's pointer.
    virtual void AddProgressProvider(const std::shared_ptr<ProgressProvider>& provider) = 0;
    virtual void AddTaskStartHandler(const std::shared_ptr<TaskHandler>& handler) = 0;
    virtual void AddTaskFinishHandler(const std::shared_ptr<TaskHandler>& handler) = 0;
    // out becomes an array of {"id"}, one per active quest, in template order.
    virtual void GetActiveQuests(Value& out) const = 0;
};

class CQuestsManager : public IQuestsManager {
public:
    // How often, in frame time, the interval comes round.
    static constexpr int kCheckIntervalMs = 3000;
    // The reward goal types and the kinds of reward they pay.
    static constexpr int32_t kRewardGoalType = 3;
    static constexpr int32_t kRewardLives = 1;
    static constexpr int32_t kRewardDiamonds = 2;
    static constexpr int32_t kRewardStars = 3;

    // One progress report of a provider.
    struct SProgress {
        int32_t questId = 0;
        int32_t index = 0;
        int32_t delta = 0;
    };

    CQuestsManager();

    // Takes new data, drops released registrations, runs the checks, and tells the update
    // listeners of new data. Nothing without an application, a profile or a quests section.
    void Update() override;
    ~CQuestsManager() override;

    void AddProgressProvider(const std::shared_ptr<ProgressProvider>& provider) override;
    void AddTaskStartHandler(const std::shared_ptr<TaskHandler>& handler) override;
    void AddTaskFinishHandler(const std::shared_ptr<TaskHandler>& handler) override;
    void GetActiveQuests(Value& out) const override;

    // {"id": questId}.
    static Value MakeQuestIdValue(int32_t questId);
    // A provider's answer read as ints; false for an answer that is not an object.
    static bool ParseProgress(const Value& answer, SProgress* progress);

    // The registrations kept, released ones included until the next update drops them.
    size_t GetProgressProviderCount() const { return m_progressProviders.size(); }
    size_t GetTaskStartHandlerCount() const { return m_startHandlers.size(); }
    size_t GetTaskFinishHandlerCount() const { return m_finishHandlers.size(); }

private:
    using ProviderList = std::vector<std::weak_ptr<ProgressProvider>>;
    using HandlerList = std::vector<std::weak_ptr<TaskHandler>>;

    void RunChecks(profile::CClientQuests& quests, bool newData);
    // Works out the active quests from the last templates and states.
    void ProcessNewData();
    // True when a start handler announced a quest's task in this pass.
    bool AnnounceTaskStarts(profile::CClientQuests& quests);
    // A type-1 quest whose required mission lies below the last unlocked one.
    bool CanStartByLevel(profile::CClientQuests& quests, int32_t questId);
    // A quest whose time window holds the server time (always, but for type 3).
    bool CanStartByTime(profile::CClientQuests& quests, int32_t questId);
    // For a quest whose start condition holds: whether its current task waits to be
    // announced; a quest not yet created is started instead.
    bool IsStartDue(profile::CClientQuests& quests, int32_t questId);
    // Asks the start handlers; the first that shows the task has it marked announced.
    bool AskStartHandlers(profile::CClientQuests& quests, int32_t questId, const HandlerList& handlers);
    // True when a provider reported progress.
    bool ApplyProgress(profile::CClientQuests& quests);
    // True when a finished task was shown or a quest completed.
    bool CheckTasksFinished(profile::CClientQuests& quests);
    // The finished tasks of one quest shown; true for any shown. *allReached tells
    // whether every task reached its goal.
    bool ShowFinishedTasks(profile::CClientQuests& quests, int32_t questId, const HandlerList& handlers,
        bool* allReached);
    void GiveQuestRewards(profile::CClientQuests& quests, int32_t questId);
    void GiveReward(int32_t type, int32_t value);

    Value m_questInfo;
    Value m_questStatus;
    std::vector<int32_t> m_activeQuests;
    ProviderList m_progressProviders;
    HandlerList m_startHandlers;
    HandlerList m_finishHandlers;
    helpers::CIntervalTimer m_interval{kCheckIntervalMs};
};

} // namespace game
