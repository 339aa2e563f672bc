/*
 * Holds quests, dialogs and goal types from the dictionaries and the player's quest states from
 * the profile answer. Quest and state refer to each other by id through their owner, looked up at
 * each use, so either may arrive first. Task checks compare a state's progress numbers with the
 * quest's task values at a position that depends on the task kind. The commands follow one order:
 * check the quest, send, and only after acceptance change the local state and set m_changed. The
 * quests manager reads quests and states as arrays through m_providers.
 */
#include "game/profile/ClientQuests.h"

#include "game/app/GameApplication.h"
#include "game/app/QuestsManager.h"
#include "game/app/api/Server.h"
#include "game/profile/ClientInfo.h"

#include <string>

namespace game::profile {
namespace {

// The two task kinds differ in the layout of their values. The number to reach sits at position 2
// for kKindOne and at position 1 for kKindTwo; position 0 holds what GetKindOneValue and
// GetKindTwoValue return.
constexpr int kKindOne = 1;
constexpr int kKindTwo = 2;

bool IsObject(const Value& value)
{
    return value.GetType() == Value::ValueTypeObject;
}

// For a quest of another type CheckTask is false for each task, so none of its tasks counts as
// met.
bool HasTaskChecks(int32_t questType)
{
    return questType >= 1 && questType <= 3;
}

// The integers of an array member; empty when it is missing or not an array.
std::vector<int32_t> ReadInts(const Value& array)
{
    std::vector<int32_t> ints;
    for (const Value& element : array.AsList())
        ints.push_back(element.AsInt());
    return ints;
}

Value IntsToValue(const std::vector<int32_t>& ints)
{
    Value array(Value::ValueTypeArray);
    for (int32_t element : ints)
        array[array.Size()] = element;
    return array;
}

// One bit per element, set for any value but 0 (or false).
std::vector<bool> ReadBits(const Value& array)
{
    std::vector<bool> bits;
    for (const Value& element : array.AsList())
        bits.push_back(element.AsBool());
    return bits;
}

// Writes numbers instead of booleans; ReadBits turns 1 and 0 back into the same bits.
Value BitsToValue(const std::vector<bool>& bits)
{
    Value array(Value::ValueTypeArray);
    for (bool bit : bits)
        array[array.Size()] = bit ? 1 : 0;
    return array;
}

// An unknown id gives a null Value, which a caller can tell from a record because ToValue builds
// an object.
template <typename Record>
Value RecordValue(const std::map<int32_t, Record>& records, int32_t id)
{
    const auto found = records.find(id);
    return found == records.end() ? Value() : found->second.ToValue();
}

// Each element of an array member read into a record under its id; the first of equal
// ids is kept.
template <typename Record, typename IdOf>
void ReadRecords(const Value& array, std::map<int32_t, Record>& records, IdOf idOf)
{
    for (const Value& element : array.AsList()) {
        Record record;
        record.Read(element);
        // The id is read before the record moves, because the move happens inside emplace. Records
        // already in the map win over new ones of the same id, so a caller that wants fresh data
        // must clear the map first.
        records.emplace(idOf(record), std::move(record));
    }
}

} // namespace

// ---- QuestInfo ----

void CClientQuests::QuestInfo::Read(const Value& value)
{
    // The owner is not part of the data. It is carried over the clearing, since without it the
    // record could no longer find its state.
    const CClientQuests* keptOwner = owner;
    *this = QuestInfo();
    owner = keptOwner;
    if (!IsObject(value))
        return;
    id = value["id"].AsInt();
    questType = value["quest_type"].AsInt();
    tasks = ReadInts(value["tasks"]);
    // Kept as raw values, because their number and meaning depend on the kind of the task.
    for (const Value& element : value["task_values"].AsList())
        taskValues.push_back(element);
    goalTypes = ReadInts(value["goal_types"]);
    dialog = value["dialog"].AsInt();
}

Value CClientQuests::QuestInfo::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["id"] = id;
    value["quest_type"] = questType;
    value["tasks"] = IntsToValue(tasks);
    Value values(Value::ValueTypeArray);
    for (const Value& element : taskValues)
        values[values.Size()] = element;
    value["task_values"] = values;
    value["goal_types"] = IntsToValue(goalTypes);
    value["dialog"] = dialog;
    return value;
}

// Returns 0 outside the list, which is neither of the two kinds, so the callers treat such a task
// as having no values.
int32_t CClientQuests::QuestInfo::GetTask(int index) const
{
    return index >= 0 && index < GetTaskCount() ? tasks[static_cast<size_t>(index)] : 0;
}

int32_t CClientQuests::QuestInfo::GetGoalType(int index) const
{
    return index >= 0 && index < GetGoalTypeCount() ? goalTypes[static_cast<size_t>(index)] : 0;
}

// Has to agree with the positions in CheckTaskValue: AddTaskProgress raises the number at this
// position, and the check reads it there. A task of kind 1 in a quest of type 2 gives 2; the same
// task in a quest of type 4 gives 0.
int CClientQuests::QuestInfo::GetProgressValueIndex(int taskIndex) const
{
    if (!HasTaskChecks(questType))
        return 0;
    switch (GetTask(taskIndex)) {
    case kKindOne: return 2;
    case kKindTwo: return 1;
    default: return 0;
    }
}

// Checks against taskValues itself, because its length may differ from that of tasks. The
// reference points into the quest and lasts only as long as the quest does.
const Value& CClientQuests::QuestInfo::TaskValue(int taskIndex, int valueIndex) const
{
    if (taskIndex < 0 || static_cast<size_t>(taskIndex) >= taskValues.size())
        return Value::SharedNull();
    return taskValues[static_cast<size_t>(taskIndex)][valueIndex];
}

int32_t CClientQuests::QuestInfo::GetKindOneValue(int taskIndex) const
{
    return GetTask(taskIndex) == kKindOne ? TaskValue(taskIndex, 0).AsInt() : 0;
}

int64_t CClientQuests::QuestInfo::GetKindTwoValue(int taskIndex) const
{
    return GetTask(taskIndex) == kKindTwo ? TaskValue(taskIndex, 0).AsInt64() : 0;
}

// Searches from the end, so the last unmet task of the kind wins. With kinds 1, 2, 1 and nothing
// met, kind 1 gives the value of task 2; once that is met, the value of task 0. Without a state,
// or with the kind fully met, the result is 0.
int64_t CClientQuests::QuestInfo::LastUnmetValue(int32_t kind) const
{
    const QuestState* state = owner ? owner->FindQuestState(id) : nullptr;
    if (!state)
        return 0;
    for (int index = GetTaskCount() - 1; index >= 0; --index) {
        if (GetTask(index) == kind && !state->CheckTask(questType, kind, index))
            return kind == kKindOne ? GetKindOneValue(index) : GetKindTwoValue(index);
    }
    return 0;
}

int32_t CClientQuests::QuestInfo::GetRequiredMission() const
{
    // The cast back to 32 bits loses nothing, since values of kKindOne were read as 32-bit
    // numbers.
    return questType == 1 ? static_cast<int32_t>(LastUnmetValue(kKindOne)) : 0;
}

// Only quests of type 3 have a start time here; 0 means that there is none or that it has been
// met.
int64_t CClientQuests::QuestInfo::GetStartTime() const
{
    return questType == 3 ? LastUnmetValue(kKindTwo) : 0;
}

// ---- QuestState ----

void CClientQuests::QuestState::Read(const Value& value)
{
    // As with the quest, the owner survives the clearing; CheckTaskValue needs it to find the
    // targets.
    const CClientQuests* keptOwner = owner;
    *this = QuestState();
    owner = keptOwner;
    if (!IsObject(value))
        return;
    questId = value["quest_id"].AsInt();
    created = value["created"].AsInt();
    // One list of progress numbers per task, with positions that match the quest's task values.
    for (const Value& task : value["completed_tasks"].AsList())
        completedTasks.push_back(ReadInts(task));
    showedStartingTasks = ReadBits(value["showed_starting_tasks"]);
    showedFinishedTasks = ReadBits(value["showed_finished_tasks"]);
    completed = value["completed"].AsBool();
}

Value CClientQuests::QuestState::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["quest_id"] = questId;
    value["created"] = static_cast<int32_t>(created); // read as 32-bit
    Value tasks(Value::ValueTypeArray);
    for (const std::vector<int32_t>& task : completedTasks)
        tasks[tasks.Size()] = IntsToValue(task);
    value["completed_tasks"] = tasks;
    value["showed_starting_tasks"] = BitsToValue(showedStartingTasks);
    value["showed_finished_tasks"] = BitsToValue(showedFinishedTasks);
    value["completed"] = completed;
    return value;
}

// Guards the state's own list; CheckTaskValue guards the quest's. Both are needed because the
// lists come from different sources and may differ in length.
bool CClientQuests::QuestState::CheckTask(int32_t questType, int32_t taskKind, int taskIndex) const
{
    if (!HasTaskChecks(questType) || taskIndex < 0 || static_cast<size_t>(taskIndex) >= completedTasks.size())
        return false;
    return CheckTaskValue(taskIndex, taskKind, completedTasks[static_cast<size_t>(taskIndex)]);
}

// A task is met when the number equals its target: progress 0, 0, 5 meets the values 12, 0, 5 for
// kKindOne, and 0, 0, 4 does not. A progress list that is too short counts as 0, so it meets a
// target of 0. An unknown quest or kind is not met.
bool CClientQuests::QuestState::CheckTaskValue(int taskIndex, int32_t taskKind,
                                               const std::vector<int32_t>& progress) const
{
    const QuestInfo* quest = owner ? owner->FindQuest(questId) : nullptr;
    if (!quest || taskIndex < 0 || static_cast<size_t>(taskIndex) >= quest->taskValues.size())
        return false;
    const Value& target = quest->taskValues[static_cast<size_t>(taskIndex)];
    size_t valueIndex = 0;
    if (taskKind == kKindOne)
        valueIndex = 2;
    else if (taskKind == kKindTwo)
        valueIndex = 1;
    else
        return false;
    const int32_t value = progress.size() > valueIndex ? progress[valueIndex] : 0;
    return value == target[static_cast<int>(valueIndex)].AsInt();
}

// Returns the first unmet task. The result 0 is ambiguous: it also stands for all tasks met, for
// no tasks at all and for a quest that is not known, so a caller cannot read completion from it.
int CClientQuests::QuestState::GetCurrentTaskIndex() const
{
    const QuestInfo* quest = owner ? owner->FindQuest(questId) : nullptr;
    const int32_t questType = quest ? quest->questType : 0;
    for (size_t index = 0; index < completedTasks.size(); ++index) {
        const int task = static_cast<int>(index);
        if (!CheckTask(questType, quest ? quest->GetTask(task) : 0, task))
            return task;
    }
    return 0;
}

// Once all tasks are met this answers for task 0, because GetCurrentTaskIndex then returns 0.
bool CClientQuests::QuestState::IsCurrentTaskStartShown() const
{
    const size_t index = static_cast<size_t>(GetCurrentTaskIndex());
    return index < showedStartingTasks.size() && showedStartingTasks[index];
}

bool CClientQuests::QuestState::IsFinishedTaskShown(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < showedFinishedTasks.size()
           && showedFinishedTasks[static_cast<size_t>(index)];
}

// True for an empty list, so a state without finish marks counts as shown.
bool CClientQuests::QuestState::AreAllFinishedTasksShown() const
{
    for (bool shown : showedFinishedTasks) {
        if (!shown)
            return false;
    }
    return true;
}

// ---- QuestDialog and GoalType ----

void CClientQuests::QuestDialog::Read(const Value& value)
{
    *this = QuestDialog();
    if (!IsObject(value))
        return;
    id = value["id"].AsInt();
    templateId = value["template"].AsInt();
    giver = value["giver"].AsInt();
    strings = ReadInts(value["strings"]);
    for (const Value& image : value["images"].AsList()) {
        zj::core::CKeyStringStorage<88> key;
        const std::string& text = image.AsString();
        key.AssignN(zj::core::CKeyString::kNarrow, text.data(), text.size());
        images.push_back(key);
    }
}

Value CClientQuests::QuestDialog::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["id"] = id;
    value["template"] = templateId;
    value["giver"] = giver;
    value["strings"] = IntsToValue(strings);
    Value imageTexts(Value::ValueTypeArray);
    for (const zj::core::CKeyStringStorage<88>& image : images)
        imageTexts[imageTexts.Size()] = std::string(image.GetText(), image.GetLength());
    value["images"] = imageTexts;
    return value;
}

void CClientQuests::GoalType::Read(const Value& value)
{
    *this = GoalType();
    if (!IsObject(value))
        return;
    id = value["id"].AsInt();
    goalType = value["goal_type"].AsInt();
    type = value["type"].AsInt();
    // The parameter hides the member of the same name, so the member needs this-> here.
    this->value = value["value"].AsInt();
}

Value CClientQuests::GoalType::ToValue() const
{
    Value result(Value::ValueTypeObject);
    result["id"] = id;
    result["goal_type"] = goalType;
    result["type"] = type;
    result["value"] = value;
    return result;
}

int32_t GetGoalTypeId(const Value& goalType)
{
    return goalType["goal_type"].AsInt();
}

int32_t GetGoalValue(const Value& goalType)
{
    return goalType["value"].AsInt();
}

// The four strings are a condition for each index: a dialog with three gives 0 even for index 0.
// With four, the index must be from 0 to 3.
int32_t GetQuestDialogString(const Value& dialog, int index)
{
    const Value& strings = dialog["strings"];
    return strings.GetType() == Value::ValueTypeArray && strings.Size() == 4 ? strings[index].AsInt() : 0;
}

namespace {

// Decides for both strings and the image, so a dialog with another template shows none of them
// through the readers below.
bool HasTextLayout(const Value& dialog)
{
    const int32_t layout = dialog["template"].AsInt();
    return layout == 1 || layout == 2;
}

} // namespace

int32_t GetQuestDialogFirstString(const Value& dialog)
{
    return HasTextLayout(dialog) ? GetQuestDialogString(dialog, 0) : 0;
}

int32_t GetQuestDialogSecondString(const Value& dialog)
{
    return HasTextLayout(dialog) ? GetQuestDialogString(dialog, 1) : 0;
}

// Takes the first of exactly two images; with one or three images the key stays empty.
zj::core::CKeyStringStorage<88> GetQuestDialogImage(const Value& dialog)
{
    zj::core::CKeyStringStorage<88> image;
    const Value& images = dialog["images"];
    if (HasTextLayout(dialog) && images.GetType() == Value::ValueTypeArray && images.Size() == 2) {
        const std::string& text = images[0].AsString();
        image.AssignN(zj::core::CKeyString::kNarrow, text.data(), text.size());
    }
    return image;
}

// ---- the section ----

namespace {

IClientDataManager* ApplicationQuestsManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetQuestsManager() : nullptr;
}

} // namespace

// Looks the manager up through the application and passes on null when there is no application.
// The constructor below does the work for a manager given by the caller.
CClientQuests::CClientQuests(CProtocol* protocol) : CClientQuests(protocol, ApplicationQuestsManager()) {}

// The functions capture this, and the records keep it as their owner, so the section must stay at
// its address while either is in use.
CClientQuests::CClientQuests(CProtocol* protocol, IClientDataManager* manager)
    : CClientBase(protocol)
    , m_providers([this] { return HasChanges(); }, [this] { ClearChanges(); }, [this] { return GetQuestsValue(); },
                  [this] { return GetQuestStatesValue(); })
{
    m_providers.RegisterWith(manager);
}

CClientQuests::~CClientQuests() = default;

void CClientQuests::Update()
{
    if (m_dictionariesLoaded)
        return;
    const Value* dictionaries = GetDictionaryObject();
    if (!dictionaries)
        return;
    m_dictionariesLoaded = true;
    LoadDictionaries(*dictionaries);
}

// ReadRecords builds records without an owner, so the quests get theirs in a second pass. Dialogs
// and goal types look nothing up and need none.
void CClientQuests::LoadDictionaries(const Value& dictionaries)
{
    ReadRecords(dictionaries["quests"], m_quests, [](const QuestInfo& quest) { return quest.id; });
    for (auto& [id, quest] : m_quests)
        quest.owner = this;
    ReadRecords(dictionaries["quest_dialogs"], m_dialogs, [](const QuestDialog& dialog) { return dialog.id; });
    ReadRecords(dictionaries["goal_types"], m_goalTypes, [](const GoalType& goal) { return goal.id; });
}

void CClientQuests::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    if (command != kProfileCommand)
        return;
    m_changed = true;
    // Cleared first, because ReadRecords would keep an old state over a new one of the same id.
    // Progress changed locally gives way to what the server sends.
    m_states.clear();
    ReadRecords(answer["quests"], m_states, [](const QuestState& state) { return state.questId; });
    for (auto& [id, state] : m_states)
        state.owner = this;
}

// The quests come back with the next Update, the states with the next profile answer. Pointers
// handed out by FindQuest and FindQuestState are invalid after this.
void CClientQuests::Reset()
{
    m_dictionariesLoaded = false;
    m_changed = true;
    m_states.clear();
    m_quests.clear();
    m_dialogs.clear();
    m_goalTypes.clear();
}

Value CClientQuests::GetQuest(int32_t questId) const
{
    return RecordValue(m_quests, questId);
}

Value CClientQuests::GetQuestState(int32_t questId) const
{
    return RecordValue(m_states, questId);
}

Value CClientQuests::GetQuestDialog(int32_t dialogId) const
{
    return RecordValue(m_dialogs, dialogId);
}

Value CClientQuests::GetGoalType(int32_t id) const
{
    return RecordValue(m_goalTypes, id);
}

// The pointer stays good while other quests are added, as map entries do not move, and ends when
// the map is cleared.
const CClientQuests::QuestInfo* CClientQuests::FindQuest(int32_t questId) const
{
    const auto found = m_quests.find(questId);
    return found == m_quests.end() ? nullptr : &found->second;
}

const CClientQuests::QuestState* CClientQuests::FindQuestState(int32_t questId) const
{
    const auto found = m_states.find(questId);
    return found == m_states.end() ? nullptr : &found->second;
}

Value CClientQuests::GetQuestsValue() const
{
    Value quests(Value::ValueTypeArray);
    for (const auto& [id, quest] : m_quests)
        quests[quests.Size()] = quest.ToValue();
    return quests;
}

Value CClientQuests::GetQuestStatesValue() const
{
    Value states(Value::ValueTypeArray);
    for (const auto& [id, state] : m_states)
        states[states.Size()] = state.ToValue();
    return states;
}

// The common condition of the commands: a user id must be there and the quest must be in the
// dictionaries.
const CClientQuests::QuestInfo* CClientQuests::CommandQuest(int32_t questId) const
{
    return HasUserId() ? FindQuest(questId) : nullptr;
}

void CClientQuests::StartQuest(int32_t questId)
{
    const QuestInfo* quest = CommandQuest(questId);
    api::IServer* server = GetServer();
    if (!quest || !server)
        return;
    Value data(Value::ValueTypeObject);
    data["quest_id"] = questId;
    // Leaves before any local change when the command was not accepted, so the state does not run
    // ahead of what is sent.
    if (!SendDeferred(kStartCommand, data, 0))
        return;
    const int64_t now = server->GetServerTime();
    const auto found = m_states.find(questId);
    if (found != m_states.end()) {
        // A state that exists already gets a new start time; its progress, shown marks and
        // completed flag stay.
        found->second.created = now;
    } else {
        QuestState state;
        state.questId = questId;
        state.created = now;
        state.owner = this;
        // Gives each task as many zeros as the quest has values for it, so the positions used by
        // the check exist. Task values of three and two numbers give the lists 0, 0, 0 and 0, 0; a
        // task without values gets an empty list.
        for (int task = 0; task < quest->GetTaskCount(); ++task) {
            const size_t values = static_cast<size_t>(task) < quest->taskValues.size()
                                      ? static_cast<size_t>(quest->taskValues[static_cast<size_t>(task)].Size())
                                      : 0;
            state.completedTasks.emplace_back(values, 0);
        }
        state.showedStartingTasks.assign(quest->tasks.size(), false);
        state.showedFinishedTasks.assign(quest->tasks.size(), false);
        m_states.emplace(questId, std::move(state));
    }
    m_changed = true;
}

// Does not look at the tasks itself, so the caller decides when a quest is complete.
void CClientQuests::CompleteQuest(int32_t questId)
{
    if (!CommandQuest(questId))
        return;
    Value data(Value::ValueTypeObject);
    data["quest_id"] = questId;
    if (!SendDeferred(kCompleteCommand, data, 0))
        return;
    const auto found = m_states.find(questId);
    if (found != m_states.end())
        found->second.completed = true;
    m_changed = true;
}

void CClientQuests::AddTaskProgress(int32_t questId, int taskIndex, int32_t delta)
{
    const QuestInfo* quest = CommandQuest(questId);
    const auto found = m_states.find(questId);
    if (!quest || found == m_states.end())
        return;
    std::vector<int32_t>* progress = nullptr;
    // Points into m_states and is used again after the sending, so the states must not be replaced
    // in between.
    if (taskIndex >= 0 && static_cast<size_t>(taskIndex) < found->second.completedTasks.size())
        progress = &found->second.completedTasks[static_cast<size_t>(taskIndex)];
    const size_t valueIndex = static_cast<size_t>(quest->GetProgressValueIndex(taskIndex));
    const bool inRange = progress && valueIndex < progress->size();
    // The sum is made on a copy, which is sent whole; the state takes it over only after
    // acceptance. For a task of kind 1 with progress 0, 0, 4, a delta of 3 sends 0, 0, 7.
    std::vector<int32_t> values = progress ? *progress : std::vector<int32_t>();
    if (inRange)
        values[valueIndex] = SaturatedSum(values[valueIndex], delta);
    Value data(Value::ValueTypeObject);
    data["quest_id"] = questId;
    data["task_index"] = taskIndex;
    data["values"] = IntsToValue(values);
    if (!SendDeferred(kProgressCommand, data, 0))
        return;
    if (inRange)
        (*progress)[valueIndex] = values[valueIndex];
    m_changed = true;
}

bool CClientQuests::MarkTaskStartShown(int32_t questId, int taskIndex)
{
    return MarkTaskShown(kStartShownCommand, questId, taskIndex, false);
}

bool CClientQuests::MarkTaskFinishShown(int32_t questId, int taskIndex)
{
    return MarkTaskShown(kFinishShownCommand, questId, taskIndex, true);
}

// True means that the command was accepted, not that a mark was set: without a state, or with an
// index outside the list, no local mark changes and the result is still true.
bool CClientQuests::MarkTaskShown(int command, int32_t questId, int taskIndex, bool finished)
{
    if (!CommandQuest(questId))
        return false;
    Value data(Value::ValueTypeObject);
    data["quest_id"] = questId;
    data["task_index"] = taskIndex;
    if (!SendDeferred(command, data, 0))
        return false;
    const auto found = m_states.find(questId);
    if (found != m_states.end()) {
        std::vector<bool>& bits = finished ? found->second.showedFinishedTasks : found->second.showedStartingTasks;
        if (taskIndex >= 0 && static_cast<size_t>(taskIndex) < bits.size())
            bits[static_cast<size_t>(taskIndex)] = true;
    }
    m_changed = true;
    return true;
}

} // namespace game::profile
