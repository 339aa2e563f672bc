/*
 * Builds the setting in which tests open the tournament windows and look at them. The constructor
 * registers cut-down layouts, images, a clip and texts; SetUp then writes the two configs, empties
 * the leaderboard store and gives the tournament section its dictionaries. After that a test feeds
 * answers in through LoadRun and StoreLeaderboard, and reads results back through SentSince and
 * the free functions, which find a window's parts by name. The section and the store are reached
 * through global accessors, so the store is cleared both before and after each test.
 */
#include "TournamentWindowTestSupport.h"

#include "engine/core/TextConversion.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

namespace game::test {

namespace {

// Tournament 31: checkpoints listed out of order, two place rewards, one friends reward.
const char kTournamentDictionaries[] = R"({
  "constants": [{"key": "tournament_time", "value": 100000}, {"key": "tournament_scores_cache_lifetime", "value": 600}],
  "tournaments": [{"id": 31, "start_money": 100}],
  "tournaments_prizes": [
    {"tournament_id": 31, "type": 1, "score": 300, "prizes": [{"type": 1, "data": 0, "val": 30}]},
    {"tournament_id": 31, "type": 3, "position_from": 1, "position_to": 10,
     "prizes": [{"type": 1, "data": 0, "val": 1500}, {"type": 2, "data": 0, "val": 2}]},
    {"tournament_id": 31, "type": 1, "score": 100,
     "prizes": [{"type": 3, "data": 2, "val": 3}, {"type": 3, "data": 3, "val": 2}]},
    {"tournament_id": 31, "type": 2, "friends_left_behind": 3, "prizes": [{"type": 2, "data": 0, "val": 3}]},
    {"tournament_id": 31, "type": 1, "score": 500, "prizes": [{"type": 1, "data": 0, "val": 50}]},
    {"tournament_id": 31, "type": 3, "position_from": 11, "position_to": 50, "prizes": [{"type": 2, "data": 0, "val": 1}]}]
})";

// Only ids 1 and 2 have icons here. The prizes of type 3 carry 2 and 3 as their data, and SetUp
// puts icons for those ids into boosters.config.
const char kTournamentConfig[] =
    R"({"prizes": {"list": [{"id": 1, "icon": "crystal_icon"}, {"id": 2, "icon": "live_icon"}]}})";

// Fills the alpha byte, so kOpenBack, 0xC00000, becomes the opaque 0xFFC00000.
uint32_t Solid(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

// The parts sit at fixed x positions of 0, 30, 70 and 180 inside content, so a long name does not
// push the score aside.
const char kLeaderboardCell[] =
    "<widget id='tournament_leaderboard_cell_template' width='300' height='20'>"
    "<properties user_back='back_user' normal_back='back_normal'/>"
    "<widget id='content' abs_pos='true' width='300' height='20'>"
    "<image id='avatar' abs_pos='true' image='avatar_default' x='0' y='0' width='20' height='20'/>"
    "<label id='place' abs_pos='true' text='#%d' x='30' y='0' width='30' height='10'/>"
    "<label id='user_name' abs_pos='true' text='' x='70' y='0' width='100' height='10'/>"
    "<label id='user_score' abs_pos='true' text='' x='180' y='0' width='60' height='10'/>"
    "</widget></widget>";

// The table has no rows of its own. A leaderboard cell is 20 high, so ten of them fill the 200 of
// the table.
const char kScoreWindow[] =
    "<window id='tournament_score_board' width='400' height='300'>"
    "<table_infinite_widget id='table' abs_pos='true' width='300' height='200'/>"
    "<checkbox id='mode_switch' abs_pos='true' x='320' y='0' width='20' height='20'/>"
    "<widget id='loading' abs_pos='true' x='320' y='40' width='10' height='10'/>"
    "</window>";

// All four cells share one id, so a search by name finds them in order and LabelText reads only
// the first. The longest prize list in the dictionaries has two entries, which leaves at least two
// cells over in a row.
std::string RewardRow()
{
    std::string cells;
    for (int i = 0; i < 4; ++i) {
        cells += "<widget id='cell' width='30' height='40'>"
                 "<image id='icon' image='px' width='20' height='20'/>"
                 "<label id='count' text='x%d' width='30' height='10'/></widget>";
    }
    return "<widget id='tournament_reward_row' width='300' height='40'>"
           "<label id='condition' text='' width='100' height='10'/>"
           "<widget id='rewards' orient='horizontal' width='200' height='40'>" + cells + "</widget></widget>";
}

// Neither the selected markers nor the waiting animation is hidden in this layout, so a test that
// finds one hidden is seeing the window's own doing. The list is 200 high and a reward row 40, so
// five rows fit, one fewer than the six prize entries in the dictionaries.
const char kRulesWindow[] =
    "<window id='tournament_rules_window' width='400' height='300'>"
    "<table_infinite_widget id='rewards_list' abs_pos='true' width='300' height='200'/>"
    "<button id='friends_button' width='20' height='20'/><button id='total_button' width='20' height='20'/>"
    "<widget id='friends_button_selected' width='20' height='20'/>"
    "<widget id='total_button_selected' width='20' height='20'/>"
    "<label id='rank_column' text='' width='60' height='10'/>"
    "<label id='player_rank_text' text='' width='60' height='10'/>"
    "<label id='player_rank' text='' width='60' height='10'/>"
    "<widget id='waiting_data_rank_animation' width='10' height='10'/>"
    "<button id='show_faq' width='20' height='20'/></window>";

// Icon, mark, arrow and score keep to the edges and the lower part, so a pixel such as (32, 20)
// shows the back alone and tells an open slot from a completed one by its colour.
const char kCheckpointSlot[] =
    "<GUI><widget id='tournament_checkpoint_slot' width='64' height='64'>"
    "<properties open_back='slot_open' completed_back='slot_done'/>"
    "<image id='back' abs_pos='true' image='slot_open' width='64' height='64'/>"
    "<image id='icon' abs_pos='true' image='px' x='0' y='0' width='8' height='8'/>"
    "<widget id='completed_mark' abs_pos='true' x='56' y='0' width='8' height='8' hidden='true'/>"
    "<widget id='arrow' abs_pos='true' x='0' y='56' width='8' height='8'/>"
    "<label id='score' abs_pos='true' text='' x='0' y='40' width='60' height='10'/></widget></GUI>";

// There is one slot for each of the three checkpoints. They share an id and can be told apart only
// by their order; the last has no_arrow because no slot follows it.
std::string FinishGameWindow()
{
    return "<window id='tournament_finish_game' width='400' height='300'>"
           "<label id='best_score' text='' width='60' height='10'/>"
           "<dynamic_counter_widget id='score_value' text='0' width='60' height='10'/>"
           "<widget id='checkpoints' orient='horizontal' width='300' height='64'>"
           "<checkpoint_slot id='checkpoint'/><checkpoint_slot id='checkpoint'/>"
           "<checkpoint_slot id='checkpoint' no_arrow='true'/></widget>"
           "<clip_widget id='score_clip' clip='pulse' autoplay='false' width='10' height='10'/>"
           "<widget id='waiting_data_animation' width='10' height='10'/>"
           "<label id='friends_left_behind' text='' width='30' height='10'/>"
           "<button id='finish' width='20' height='20'/><button id='open_score_table' width='20' height='20'/>"
           "<button id='show_rules' width='20' height='20'/></window>";
}

const char kRewardWindow[] =
    "<window id='tournament_reward_window' width='200' height='200'>"
    "<clip_widget id='item_animation' clip='pulse' autoplay='false' width='40' height='40'/>"
    "<label id='count' text='x%d' width='30' height='10'/>"
    "<button id='get_button' width='20' height='20'/></window>";

// Each slot starts with disabled_content showing and content_block hidden, so a slot that shows
// its block has been filled by the window.
std::string FinishWindow()
{
    std::string slots;
    for (int i = 0; i < 2; ++i) {
        slots += "<widget id='slot' width='60' height='60'><widget id='disabled_content' width='60' height='60'/>"
                 "<widget id='content_block' width='60' height='60' hidden='true'>"
                 "<image id='icon' image='px' width='20' height='20'/>"
                 "<label id='count' text='%d' width='40' height='10'/></widget></widget>";
    }
    return "<window id='tournament_finish' width='300' height='200'>" + slots + "</window>";
}

} // namespace

// A fixture's constructor runs before SetUp, so these assets are registered by the time the base's
// SetUp starts.
CTournamentWindowTest::CTournamentWindowTest()
{
    popupLayouts["tournament_leaderboard_cell_template"] = kLeaderboardCell;
    popupLayouts["tournament_score_board"] = kScoreWindow;
    popupLayouts["tournament_reward_row"] = RewardRow();
    popupLayouts["tournament_rules_window"] = kRulesWindow;
    // This window and the next are empty: a test can tell that one was opened, but not what it
    // would show.
    popupLayouts["tournament_faq"] = "<window id='tournament_faq' width='100' height='100'/>";
    popupLayouts["tournament_info_window"] = "<window id='tournament_info_window' width='100' height='100'/>";
    popupLayouts["tournament_finish_game"] = FinishGameWindow();
    popupLayouts["tournament_reward_window"] = kRewardWindow;
    popupLayouts["tournament_finish"] = FinishWindow();
    AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    AddImage("slot_open", 64, 64, [](int, int) { return Solid(kOpenBack); });
    AddImage("slot_done", 64, 64, [](int, int) { return Solid(kCompletedBack); });
    // All five icons have the same colour, so a pixel cannot tell which of them is drawn; a test
    // has to compare ids.
    for (const char* id : {"crystal_icon", "live_icon", "gift_icon", "booster_two", "booster_three"})
        AddImage(id, 40, 40, [](int, int) { return Solid(0x8080FF); });
    // Both keyframes, at 0 and 100, hold the same values, so the clip has a length to play through
    // but its picture stays the same.
    AddClip("pulse", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"object\" i_id=\"px\" vis=\"true\" "
                     "p=\"20 20\" py=\"-20 -20 20 -20 20 20 -20 20\"><kp t=\"0\" p=\"20 20\" "
                     "py=\"-20 -20 20 -20 20 20 -20 20\"/><kp t=\"100\" p=\"20 20\" "
                     "py=\"-20 -20 20 -20 20 20 -20 20\"/></image></Clip>");
    AddLayouts("tournament", kCheckpointSlot);
    // One strings asset per test: the message lists' texts come along.
    AddStrings({{1034, "Refuses invitations"}, {1036, "Invited"}, {1420, "Someone"}, {1429, "Send a present"},
        {1466, "Crystals from %s"}, {1028, "Lives from %s"}, {1500, "Not playing"}, {1501, "Present sent"},
        {1585, "Player %d"}, {1532, "Place"}, {1531, "Your place"}, {1610, "Friends"}, {1536, "Friends behind"},
        {1337, "%d points"}});
}

void CTournamentWindowTest::SetUp()
{
    CMessageListTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function only. Without this check the
    // steps below would run on a half-built host.
    ASSERT_FALSE(HasFatalFailure());
    // Read once per process: written before the first prize icon is looked up.
    if (GetProjectConfig("tournament.config").GetType() != Value::ValueTypeObject)
        WriteProjectFile("tournament.config", kTournamentConfig);
    // Unlike tournament.config above, this one is written again for each test.
    WriteProjectFile("boosters.config",
        R"({"list": [{"id": 2, "icon_image": "booster_two"}, {"id": 3, "icon_image": "booster_three"}]})");
    // LoadRun and StoreLeaderboard use id 7 in each test, so a board left by an earlier one would
    // pass for this test's.
    GetTournamentLeaderboards().Clear();
    // The run that LoadRun feeds in names tournament 31 as its type, so the dictionaries have to
    // be read before it.
    Section().ReadDictionaries(Value::FromJson(kTournamentDictionaries));
    ASSERT_NE(Section().FindTournament(kTournamentId), nullptr);
    ASSERT_EQ(GetUserProfileInfo()->userId, kPlayerId);
    audio = std::make_unique<zj::misc::anim::test::CRecordingAudioManager>();
}

// Windows close first, while the audio manager and the leaderboards they may use still exist; the
// base takes its host down last.
void CTournamentWindowTest::TearDown()
{
    // TearDown runs even when SetUp failed, so root may not have been made.
    if (root)
        root->CloseModal();
    audio.reset();
    GetTournamentLeaderboards().Clear();
    CMessageListTest::TearDown();
}

std::unique_ptr<CTestGameApplication> CTournamentWindowTest::MakeApplication()
{
    std::unique_ptr<CTestGameApplication> host = CMessageListTest::MakeApplication();
    // The host only borrows the plug-in; it stays a member of the fixture, where a test reads its
    // counts directly.
    host->counter = &counter;
    return host;
}

// Members of more are laid over the defaults last and replace them whole: {"total_score": 900}
// turns 400 into 900, and a best_score given there wins over the parameter.
void CTournamentWindowTest::LoadRun(int32_t bestScore, const std::string& more)
{
    Value answer = Value::FromJson(R"({"have_tournament": true, "id": 7, "type": 31, "start_time": 9000,
        "total_score": 400, "slots": []})");
    answer["best_score"] = bestScore;
    const Value added = Value::FromJson(more);
    for (const auto& [key, value] : added.AsMap())
        answer[key] = value;
    // This 7 is the number of the command being answered, while the id 7 inside the answer is the
    // run's. A failed check below leaves only this function, so the calling test goes on.
    Section().ProcessResponse(7, Value(), answer);
    ASSERT_NE(Section().GetCurrentTournament(), nullptr);
}

void CTournamentWindowTest::StoreLeaderboard(int32_t kind, int32_t position, const std::string& list)
{
    // The list is pasted in as JSON text, so it must be a complete array, "[]" for an empty board.
    // The player's score is fixed at 250.
    Store().ApplyAnswer(Value::FromJson(R"({"id": 7, "player": {"position": )" + std::to_string(position) +
                                        R"(, "score": 250}, "list": )" + list + "}"),
        kind);
}

// Take server.GetSentCount() before the action and pass it here to see only what the action sent.
// Entries that are no commands are skipped, so places in the result do not match indexes in the
// server's record.
std::vector<std::string> CTournamentWindowTest::SentSince(size_t index) const
{
    std::vector<std::string> sent;
    for (size_t at = index; at < server.GetSentCount(); ++at) {
        const Value& data = server.GetSent(at).data;
        if (server.GetSent(at).isCommand)
            sent.push_back(std::to_string(data["cmd"].AsInt()) + " " + data["data"].ToString());
    }
    return sent;
}

std::string LabelText(zj::gui::CBaseWidget& root, const std::string& name)
{
    const std::vector<ui::CLabel*> found = FindLabels("/" + name, &root);
    return found.empty() ? std::string("<none>") : zj::core::WideToUtf8(found.front()->GetText());
}

// A missing widget and a hidden one both give false, so a test that expects hiding should also
// know that the widget exists.
bool PartShown(zj::gui::CBaseWidget& root, const std::string& name)
{
    const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath("/" + name, &root);
    return !found.empty() && Shown(found.front());
}

// Null gives false, so a widget that was never found does not count as removed. The test must
// still hold the widget, as it does with the reference Open returns.
bool PartRemoved(const zj::gui::CBaseWidget* widget)
{
    return widget && (widget->GetFlags() & zj::gui::CBaseWidget::kRemoved) != 0;
}

} // namespace game::test
