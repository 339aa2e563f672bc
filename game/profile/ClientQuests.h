#pragma once

// The profile's quests: the quest templates, dialogs and goal types of the server
// dictionaries and the player's quest states from the profile answer. The quests manager
// reads templates and states as Value arrays through four providers handed to it at
// construction, and calls the quest commands. Main thread only.
#include "engine/core/KeyString.h"
#include "game/app/ClientDataManager.h"
#include "game/profile/ClientBase.h"
#include "game/profile/ClientDataProviders.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace game::profile {

class CClientQuests : public CClientBase {
public:
    static constexpr int kProfileCommand = 2;
    static constexpr int kCompleteCommand = 106;
    static constexpr int kStartCommand = 107;
    static constexpr int kFinishShownCommand = 120;
    static constexpr int kStartShownCommand = 121;
    static constexpr int kProgressCommand = 146;

    // A quest template of the dictionary "quests".
    struct QuestInfo {
        int32_t id = 0;
        int32_t questType = 0;
        std::vector<int32_t> tasks; // the kind of each task
        std::vector<Value> taskValues;
        std::vector<int32_t> goalTypes;
        int32_t dialog = 0;
        // The section the template belongs to, for the state it reads; may be null.
        const CClientQuests* owner = nullptr;

        // A value that is not an object leaves the record zero.
        void Read(const Value& value);
        Value ToValue() const;
        // 0 outside the list.
        int32_t GetTask(int index) const;
        int GetTaskCount() const { return static_cast<int>(tasks.size()); }
        // 0 outside the list: callers pass task indices from server data.
        int32_t GetGoalType(int index) const;
        int GetGoalTypeCount() const { return static_cast<int>(goalTypes.size()); }
        // Where a task keeps its progress and its target: 2 for kind 1, 1 for kind 2.
        int GetProgressValueIndex(int taskIndex) const;
        int32_t GetKindOneValue(int taskIndex) const;
        int64_t GetKindTwoValue(int taskIndex) const;
        // Type 1: the mission of the last unmet kind-1 task; 0 otherwise.
        int32_t GetRequiredMission() const;
        // Type 3: the time of the last unmet kind-2 task; 0 otherwise.
        int64_t GetStartTime() const;
        int64_t GetEndTime() const { return 0; }

    private:
        const Value& TaskValue(int taskIndex, int valueIndex) const;
        int64_t LastUnmetValue(int32_t kind) const;
    };

    // The player's state of one quest.
    struct QuestState {
        int32_t questId = 0;
        int64_t created = 0;
        std::vector<std::vector<int32_t>> completedTasks;
        std::vector<bool> showedStartingTasks;
        std::vector<bool> showedFinishedTasks;
        bool completed = false;
        // The section whose template the checks read; may be null.
        const CClientQuests* owner = nullptr;

        void Read(const Value& value);
        Value ToValue() const;
        bool CheckTask(int32_t questType, int32_t taskKind, int taskIndex) const;
        bool CheckTaskValue(int taskIndex, int32_t taskKind, const std::vector<int32_t>& progress) const;
        // The first unmet task; 0 when every task is met.
        int GetCurrentTaskIndex() const;
        bool IsCurrentTaskStartShown() const;
        bool IsFinishedTaskShown(int index) const;
        bool AreAllFinishedTasksShown() const;
        bool IsCompleted() const { return completed; }
        int64_t GetCreatedTime() const { return created; }
    };

    struct QuestDialog {
        int32_t id = 0;
        int32_t templateId = 0; // 1 and 2 choose the dialog layout
        int32_t giver = 0;
        std::vector<int32_t> strings;
        std::vector<zj::core::CKeyStringStorage<88>> images;

        void Read(const Value& value);
        Value ToValue() const;
    };

    struct GoalType {
        int32_t id = 0;
        int32_t goalType = 0;
        int32_t type = 0;
        int32_t value = 0;

        void Read(const Value& value);
        Value ToValue() const;
    };

    // Hands the providers to the application's quests manager, when there is one.
    explicit CClientQuests(CProtocol* protocol);
    // Hands them to manager instead (may be null).
    CClientQuests(CProtocol* protocol, IClientDataManager* manager);
    ~CClientQuests() override;

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // The records as objects, or a null value for an unknown id.
    Value GetQuest(int32_t questId) const;
    Value GetQuestState(int32_t questId) const;
    Value GetQuestDialog(int32_t dialogId) const;
    Value GetGoalType(int32_t id) const;
    const QuestInfo* FindQuest(int32_t questId) const;
    const QuestState* FindQuestState(int32_t questId) const;

    void StartQuest(int32_t questId);
    void CompleteQuest(int32_t questId);
    void AddTaskProgress(int32_t questId, int taskIndex, int32_t delta);
    // True when the command was queued.
    bool MarkTaskStartShown(int32_t questId, int taskIndex);
    bool MarkTaskFinishShown(int32_t questId, int taskIndex);

    // The providers' operations.
    bool HasChanges() const { return m_changed; }
    void ClearChanges() { m_changed = false; }
    // Every template, in id order.
    Value GetQuestsValue() const;
    // Every state, in quest id order.
    Value GetQuestStatesValue() const;
    bool AreDictionariesLoaded() const { return m_dictionariesLoaded; }
    // "quests", "quest_dialogs" and "goal_types" of the server dictionaries.
    void LoadDictionaries(const Value& dictionaries);

private:
    // The template of a quest command, when the user id is known.
    const QuestInfo* CommandQuest(int32_t questId) const;
    bool MarkTaskShown(int command, int32_t questId, int taskIndex, bool finished);

    std::map<int32_t, QuestInfo> m_quests;
    std::map<int32_t, QuestState> m_states;
    std::map<int32_t, QuestDialog> m_dialogs;
    std::map<int32_t, GoalType> m_goalTypes;
    bool m_dictionariesLoaded = false;
    bool m_changed = true;
    ClientDataProviders m_providers;
};

// A goal type record's "goal_type" and "value".
int32_t GetGoalTypeId(const Value& goalType);
int32_t GetGoalValue(const Value& goalType);

// Readers of a dialog record: "strings"[index] when there are exactly four, else 0.
int32_t GetQuestDialogString(const Value& dialog, int index);
// Entries 0 and 1 for the templates 1 and 2; 0 for other templates.
int32_t GetQuestDialogFirstString(const Value& dialog);
int32_t GetQuestDialogSecondString(const Value& dialog);
// "images"[0] for the templates 1 and 2 when there are exactly two images, else empty.
zj::core::CKeyStringStorage<88> GetQuestDialogImage(const Value& dialog);

} // namespace game::profile
