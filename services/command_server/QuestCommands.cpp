#include "services/command_server/QuestCommands.h"

#include "services/command_server/CommandHelpers.h"

namespace services {
namespace {

// The stored state of a quest in "quests", or null.
Json::Value* FindState(Json::Value& profile, int64_t questId)
{
    if (!Member(profile, "quests").isArray())
        return nullptr;
    for (Json::Value& state : profile["quests"]) {
        if (state.isObject() && Int(Member(state, "quest_id")) == questId)
            return &state;
    }
    return nullptr;
}

// The task index of a command when it names a task of the template.
bool TaskIndex(const Json::Value& quest, const Json::Value& data, Json::ArrayIndex* index)
{
    const Json::Value& value = Member(data, "task_index");
    if (!value.isInt())
        return false;
    const int task = value.asInt();
    const Json::Value& tasks = Member(quest, "tasks");
    if (task < 0 || !tasks.isArray() || static_cast<Json::ArrayIndex>(task) >= tasks.size())
        return false;
    *index = static_cast<Json::ArrayIndex>(task);
    return true;
}

// The template's task values of one task: how many progress values the task keeps.
Json::ArrayIndex TaskValueCount(const Json::Value& quest, Json::ArrayIndex task)
{
    const Json::Value& values = Member(quest, "task_values");
    if (!values.isArray() || task >= values.size() || !values[task].isArray())
        return 0;
    return values[task].size();
}

Json::Value Zeros(Json::ArrayIndex count)
{
    Json::Value zeros(Json::arrayValue);
    for (Json::ArrayIndex index = 0; index < count; ++index)
        zeros.append(0);
    return zeros;
}

// 107: a new state with nothing done; a state already there takes the new start time.
bool ApplyStart(const Json::Value& quest, int64_t questId, int64_t created, Json::Value& profile)
{
    if (Json::Value* state = FindState(profile, questId)) {
        (*state)["created"] = Stored(created);
        return true;
    }
    const Json::Value& tasks = Member(quest, "tasks");
    const Json::ArrayIndex taskCount = tasks.isArray() ? tasks.size() : 0;
    Json::Value state(Json::objectValue);
    state["quest_id"] = Stored(questId);
    state["created"] = Stored(created);
    Json::Value completed(Json::arrayValue);
    for (Json::ArrayIndex task = 0; task < taskCount; ++task)
        completed.append(Zeros(TaskValueCount(quest, task)));
    state["completed_tasks"] = completed;
    state["showed_starting_tasks"] = Zeros(taskCount);
    state["showed_finished_tasks"] = Zeros(taskCount);
    state["completed"] = false;
    ArrayMember(profile, "quests").append(state);
    return true;
}

// 146: the task's progress values, when every one is an int and there are no more than
// the template keeps.
bool ApplyProgress(const Json::Value& quest, Json::Value& state, const Json::Value& data)
{
    Json::ArrayIndex task = 0;
    const Json::Value& values = Member(data, "values");
    if (!TaskIndex(quest, data, &task) || !values.isArray() || values.size() > TaskValueCount(quest, task))
        return false;
    Json::Value stored(Json::arrayValue);
    for (const Json::Value& value : values) {
        if (!value.isInt())
            return false;
        stored.append(Stored(value.asInt()));
    }
    Json::Value& completed = ArrayMember(state, "completed_tasks");
    while (completed.size() <= task)
        completed.append(Json::Value(Json::arrayValue));
    completed[task] = stored;
    return true;
}

// 120 and 121: the task's bit of the list set.
bool ApplyShown(const Json::Value& quest, Json::Value& state, const Json::Value& data, const char* list)
{
    Json::ArrayIndex task = 0;
    if (!TaskIndex(quest, data, &task))
        return false;
    Json::Value& bits = ArrayMember(state, list);
    while (bits.size() <= task)
        bits.append(0);
    bits[task] = 1;
    return true;
}

} // namespace

bool ApplyQuestCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const int64_t kind = Int(Member(command, "cmd"));
    if (kind != kCompleteQuest && kind != kStartQuest && kind != kQuestFinishShown && kind != kQuestStartShown &&
        kind != kQuestProgress)
        return false;
    const Json::Value& data = Member(command, "data");
    const Json::Value& id = Member(data, "quest_id");
    const Json::Value* quest = id.isInt() ? FirstWith(Member(dictionaries, "quests"), "id", id.asInt()) : nullptr;
    if (!quest)
        return false;
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    if (kind == kStartQuest) {
        applied = ApplyStart(*quest, id.asInt(), Int(Member(command, "created")), changed);
    } else if (Json::Value* state = FindState(changed, id.asInt())) {
        switch (kind) {
        case kCompleteQuest:
            (*state)["completed"] = true;
            applied = true;
            break;
        case kQuestProgress: applied = ApplyProgress(*quest, *state, data); break;
        case kQuestStartShown: applied = ApplyShown(*quest, *state, data, "showed_starting_tasks"); break;
        case kQuestFinishShown: applied = ApplyShown(*quest, *state, data, "showed_finished_tasks"); break;
        default: break;
        }
    }
    if (applied)
        profile = std::move(changed);
    return applied;
}

} // namespace services
