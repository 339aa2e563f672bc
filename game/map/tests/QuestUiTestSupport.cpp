/*
 * Prepares the data, layouts and strings that quest tests start from. The constructor fills the
 * layouts, the dictionaries and the quest states; SetUp adds the texts and the picture that the
 * dialogs refer to. A test may then change dictionaries and states, and LogIn passes them to the
 * command server and runs a frame for the quests manager. So changes to quest data belong before
 * LogIn, and windows are opened after it.
 */
#include "QuestUiTestSupport.h"

#include "engine/gui/WidgetManager.h"
#include "game/app/GameApplication.h"
#include "game/app/QuestsManager.h"

namespace game::test {

// Quests 1 and 2 have the same type, task and dialog, so the completed flag in their states is
// what sets them apart for the panel. Quest 1 also names goal type 11.
const char* const kQuestTemplates = R"([
  {"id": 1, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]], "goal_types": [11], "dialog": 7},
  {"id": 2, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]], "dialog": 7},
  {"id": 3, "quest_type": 1, "tasks": [2], "task_values": [[0, 5]], "dialog": 7},
  {"id": 4, "quest_type": 3, "tasks": [1], "task_values": [[1, 0, 1]], "dialog": 7}])";

// Progress [0, 0] against the task values [0, 5] leaves the rate task open; [0, 5] would finish
// it. The 1 in "showed_starting_tasks" keeps the manager from reporting a start, so the send queue
// stays empty until a test acts.
const char* const kQuestStates = R"([
  {"quest_id": 1, "created": 1000, "completed_tasks": [[0, 0]], "showed_starting_tasks": [1],
   "showed_finished_tasks": [0], "completed": false},
  {"quest_id": 2, "created": 1000, "completed_tasks": [[0, 0]], "showed_starting_tasks": [1],
   "showed_finished_tasks": [0], "completed": true},
  {"quest_id": 3, "created": 1000, "completed_tasks": [[0, 0]], "showed_starting_tasks": [1],
   "showed_finished_tasks": [0], "completed": false},
  {"quest_id": 4, "created": 1000, "completed_tasks": [[0, 0]], "showed_starting_tasks": [1],
   "showed_finished_tasks": [0], "completed": false}])";

namespace {

// The starting look differs from what a filled item shows: placeholder texts, another picture,
// timer and progress visible, button hidden. A test can thus tell a value set by the item from one
// left by the layout.
const char* const kItem = "<widget id='quest_skroll_item' width='200' height='50' orient='horizontal'>"
    "<image id='goal_image' image='kit_red' width='20' height='20'/>"
    "<widget id='texts' orient='vertical' width='100' height='50'>"
    "<label id='title' text='layout title' width='100' height='20'/>"
    "<label id='description' text='layout description' width='100' height='20'/></widget>"
    "<widget id='timer' width='10' height='10'/><widget id='progress' width='10' height='10'/>"
    "<button id='quest_action' width='20' height='20' hidden='true'/></widget>";

// The valid, invalid and wait widgets all start without a hidden flag, so hiding them is left to
// the window's code.
const char* const kPromocode = "<window id='promocode_popup' width='300' height='200'>"
    "<edit id='code' x='30' y='40' width='100' height='20' abs_pos='true' align='start'/>"
    "<button id='ok' width='20' height='20'/><button id='close_button' width='20' height='20'/>"
    "<image id='background_valid' image='kit_green' width='10' height='10'/>"
    "<image id='background_invalid' image='kit_red' width='10' height='10'/>"
    "<label id='valid' text='valid' width='20' height='10'/><label id='invalid' text='invalid' width='20' height='10'/>"
    "<widget id='wait' width='10' height='10'/></window>";

// The root widget takes the given id, which lets one body serve both quest completion layouts.
std::string RewardContent(const std::string& id)
{
    return "<widget id='" + id + "' width='120' height='40'><image id='icon' image='kit_red' width='10' height='10'/>"
        "<label id='count' text='dialog count' width='40' height='20'/></widget>";
}

} // namespace

// The layouts are set here and not in SetUp, so a derived fixture's constructor can replace one
// before the set-up runs.
CQuestUiTest::CQuestUiTest()
{
    // The table starts with one row; a larger row count seen in a test was set by the panel.
    popupLayouts["quests_panel"] = "<window id='quests_panel' width='300' height='400'>"
        "<widget id='frame' width='300' height='400'><table_extwidget id='quest_items' width='200' height='300' "
        "rows='1' columns='1'/></widget></window>";
    popupLayouts["quest_skroll_item"] = kItem;
    popupLayouts["quest_task"] = "<widget id='quest_task' width='40' height='20'>"
        "<image id='back' image='kit_red' width='40' height='20'><image id='task_back' image='kit_red' width='20' "
        "height='10'><image id='task' width='10' height='10'/></image></image></widget>";
    // One row sets both sub-task backgrounds and the other sets neither, which covers the widget
    // with and without these properties.
    popupLayouts["task_rows"] = "<widget id='task_rows' width='100' height='50'>"
        "<quest_task_widget id='row'><properties sub_task_normal_back='kit_green' sub_task_current_back='kit_blue'/>"
        "</quest_task_widget><quest_task_widget id='bare'/></widget>";
    popupLayouts["quest_complete_event"] = RewardContent("quest_complete_event");
    popupLayouts["quest_complete_event_rate_app"] = RewardContent("quest_complete_event_rate_app");
    popupLayouts["promocode_popup"] = kPromocode;
    // Dialogs 7 and 8 share strings and images and differ in their template, 1 against 3, so a
    // difference between their items comes from the template.
    dictionaries = Value::FromJson(R"({
        "missions": [{"mission_id": 1, "parent_mission_id": 0}, {"mission_id": 2, "parent_mission_id": 1}],
        "quest_dialogs": [{"id": 7, "template": 1, "strings": [1501, 1502, 0, 0],
                           "images": ["quest_rate", "quest_rate_b"]},
                          {"id": 8, "template": 3, "strings": [1501, 1502, 0, 0],
                           "images": ["quest_rate", "quest_rate_b"]}],
        "goal_types": [{"id": 11, "goal_type": 3, "type": 2, "value": 50}]})");
    dictionaries["quests"] = Value::FromJson(kQuestTemplates);
    states = Value::FromJson(kQuestStates);
}

void CQuestUiTest::SetUp()
{
    // These are the string ids that dialogs 7 and 8 list; without them the title and description
    // would have no known text to compare.
    AddStrings({{1501, "Rate us"}, {1502, "Give five stars"}});
    AddImage("quest_rate", 8, 8, [](int, int) { return 0xFF102030u; });
    CStartRoadTest::SetUp();
    SetDialog("quest_complete_event", "{}");
    SetDialog("quest_complete_event_rate_app", "{}");
}

void CQuestUiTest::LogIn()
{
    server.SetDictionaries(dictionaries);
    // The login answer carries the quest states along with the cash, so the quests are known from
    // the first answer to command 2.
    Value answer = Value::FromJson(R"({"cash": {"life": 3, "max_life": 5, "real_game": 10}})");
    answer["quests"] = states;
    // Answered as sent, before the road's own answer, which then finds it answered.
    server.SetStandingAnswer(2, answer);
    LoadProfile("");
    // The manager takes the new data on its update.
    RunFrame();
}

void CQuestUiTest::SetDictionary(const std::string& key, const std::string& json)
{
    // Replaces the whole member and merges nothing: entries that a test still needs must be in the
    // new JSON.
    dictionaries[key] = Value::FromJson(json);
}

void CQuestUiTest::SetQuests(const std::string& templates, const std::string& questStates)
{
    // Both are replaced together because a state finds its template by "quest_id".
    dictionaries["quests"] = Value::FromJson(templates);
    states = Value::FromJson(questStates);
}

CQuestsManager& CQuestUiTest::Manager()
{
    // The pointer is not checked, so the application must already have its quests manager.
    return *app->GetQuestsManager();
}

void CQuestUiTest::Type(const std::string& characters)
{
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 arrives as 233, not -23.
    // Characters go one byte at a time.
    for (const char character : characters)
        app->GetWidgetManager().OnChar(static_cast<unsigned char>(character), 0, 0);
}

} // namespace game::test
