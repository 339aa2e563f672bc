// The score window and its cells, and the rules window with its reward rows, over the real
// profile, leaderboard store and social manager.
#include "TournamentWindowTestSupport.h"

#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"
#include "game/social/AvatarCache.h"
#include "game/tournament/TournamentInfoWindow.h"
#include "game/tournament/TournamentRulesWindow.h"
#include "game/tournament/TournamentScoreWindow.h"
#include "game/ui/Checkbox.h"
#include "game/ui/Image.h"
#include "game/ui/TableInfiniteWidget.h"
#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

// Seven entries: the player (8) first, friend Alice (game id 1), an unknown "vk/9" and
// four more without social ids.
const char kSevenEntries[] = R"([
  {"user_id": 8, "position": 0, "score": 900, "social_id": "xj/me", "nick": "Ann"},
  {"user_id": 1, "position": 1, "score": 800, "social_id": "xj/a", "nick": "Alice"},
  {"user_id": 9, "position": 2, "score": 700, "social_id": "vk/9", "nick": ""},
  {"user_id": 21, "position": 3, "score": 600, "social_id": "", "nick": ""},
  {"user_id": 22, "position": 4, "score": 500, "social_id": "", "nick": ""},
  {"user_id": 23, "position": 5, "score": 400, "social_id": "", "nick": ""},
  {"user_id": 24, "position": 6, "score": 300, "social_id": "", "nick": ""}])";

// Runs the score window against a store the test fills itself, so each test decides whether a
// leaderboard arrives before or after the window opens. Cells can also be made alone, to check
// names, backs and avatars without a table around them. The static helpers find the parts by path
// and report a missing one as null or as a text that matches no picture.
class TournamentScoreWindowTest : public CTournamentWindowTest {
protected:
    // A cell of the score window's class filled the way its table fills rows.
    zj::misc::CRefPtr<CTournamentLeaderboardCell> Cell()
    {
        // The cell hangs in the host's tree but belongs to no table, so the test alone decides
        // what it is filled with.
        zj::misc::CRefPtr<CTournamentLeaderboardCell> cell(new CTournamentLeaderboardCell());
        holder->AddChild(cell);
        return cell;
    }
    static ui::CTableInfiniteWidget* Table(zj::gui::CBaseWidget& window)
    {
        const auto found = FindWidgetsOfType<ui::CTableInfiniteWidget>("/table", &window);
        return found.empty() ? nullptr : found.front();
    }
    static CTournamentLeaderboardCell* Row(ui::CTableInfiniteWidget& table, size_t index)
    {
        // Null for an index past the cells the table has made, and for a cell of another class.
        // The table's cells are counted here, not the leaderboard's entries.
        return index < table.GetCells().size()
            ? dynamic_cast<CTournamentLeaderboardCell*>(table.GetCells()[index].get())
            : nullptr;
    }
    static std::string Avatar(CTournamentLeaderboardCell& cell)
    {
        const auto found = FindImages("/avatar", &cell);
        // A readable text in place of a null pointer: the comparison fails and its message says
        // that the image was not found.
        return found.empty() ? "<none>" : ui::test::PictureOf(found.front());
    }
    static std::string CellBack(CTournamentLeaderboardCell& cell)
    {
        const auto found = FindGameWidgets("/content", &cell);
        return found.empty() ? "<none>" : ui::test::PictureOf(found.front()->GetBackground());
    }
};

TEST_F(TournamentScoreWindowTest, TheTableShowsTheFrameAfterTheGlobalLeaderboardIsStored)
{
    LoadRun(250);
    // Remembered before opening, because the requests go out while the window opens.
    const size_t before = server.GetSentCount();
    const auto window = Open(new CTournamentScoreWindow(kRunId));
    // Both leaderboards are asked for at once.
    const std::vector<std::string> sent = SentSince(before);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("\"reward_type\":2"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("\"reward_type\":3"), std::string::npos) << sent[1];
    EXPECT_EQ(window->GetMode(), 3);
    EXPECT_TRUE(PartShown(*window, "loading"));
    EXPECT_FALSE(PartShown(*window, "table"));
    // A frame without an answer changes nothing; the window goes on showing that it is loading.
    RunFrame();
    EXPECT_TRUE(PartShown(*window, "loading"));

    StoreLeaderboard(3, 0, kSevenEntries);
    // Storing the record does not touch the window by itself. It picks the record up on its next
    // frame.
    RunFrame();
    EXPECT_FALSE(PartShown(*window, "loading"));
    EXPECT_TRUE(PartShown(*window, "table"));
    ASSERT_EQ(window->GetEntries().size(), 7u);
    // The social ids of the record, once for the fill.
    ASSERT_EQ(social.usersInfoRequests.size(), 1u);
    // Seven entries but three ids: the four entries with an empty social id are left out of the
    // request.
    EXPECT_EQ(social.usersInfoRequests[0], (std::vector<std::string>{"xj/me", "xj/a", "vk/9"}));
    // A further frame with the same record must not fill the table and ask for the users again.
    RunFrame();
    EXPECT_EQ(social.usersInfoRequests.size(), 1u);

    ui::CTableInfiniteWidget* table = Table(*window);
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->GetCells().empty());
    CTournamentLeaderboardCell* first = Row(*table, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LabelText(*first, "user_name"), "Ann");
    // Beyond the entries: an empty place.
    table->FillCell(table->GetCells()[0], 7);
    EXPECT_EQ(LabelText(*first, "user_name"), "---");
    EXPECT_EQ(LabelText(*first, "user_score"), "--");
    EXPECT_EQ(LabelText(*first, "place"), "#8");
}

TEST_F(TournamentScoreWindowTest, TheSwitchShowsTheFriendsAndBackWhateverItsEventIsCalled)
{
    LoadRun(250);
    // Both records are stored before the window opens, so it has its entries at once and no frame
    // is needed.
    StoreLeaderboard(3, 0, kSevenEntries);
    StoreLeaderboard(2, 1, R"([{"user_id": 1, "position": 0, "score": 800, "social_id": "xj/a"},
        {"user_id": 8, "position": 1, "score": 700, "social_id": "xj/me"}])");
    const auto window = Open(new CTournamentScoreWindow(kRunId));
    ASSERT_EQ(window->GetEntries().size(), 7u);
    const auto boxes = FindWidgetsOfType<ui::CCheckbox>("/mode_switch", window.get());
    ASSERT_EQ(boxes.size(), 1u);
    // The box as the player ticks it: it flips, then its parent hears "pressed".
    boxes[0]->SetChecked(true);
    window->OnEvent("pressed", boxes[0]);
    EXPECT_EQ(window->GetMode(), 2);
    ASSERT_EQ(window->GetEntries().size(), 2u);
    EXPECT_EQ(window->GetEntries()[0].userId, 1);
    // One request for each fill: the first for the global record, the second for the friends.
    EXPECT_EQ(social.usersInfoRequests.size(), 2u);
    boxes[0]->SetChecked(false);
    // The other event name leads to the same result; what decides is the sender and whether the
    // box is ticked.
    window->OnEvent("check_changed", boxes[0]);
    EXPECT_EQ(window->GetMode(), 3);
    EXPECT_EQ(window->GetEntries().size(), 7u);
    // Another sender changes nothing.
    boxes[0]->SetChecked(true);
    // The box is ticked here, but the event comes from another widget, so the mode must stay at 3.
    Press(*window, "other");
    EXPECT_EQ(window->GetMode(), 3);
}

TEST_F(TournamentScoreWindowTest, TheStoreClearedUnderTheWindowShowsLoadingAgain)
{
    LoadRun(250);
    StoreLeaderboard(3, 0, kSevenEntries);
    const auto window = Open(new CTournamentScoreWindow(kRunId));
    RunFrame();
    ASSERT_TRUE(window->IsShowingRecord());
    // A profile reset drops every record; the rows keep their own copies.
    Store().Clear();
    // The window notices the missing record on the next frame and drops its entries along with it.
    RunFrame();
    EXPECT_FALSE(window->IsShowingRecord());
    EXPECT_TRUE(PartShown(*window, "loading"));
    EXPECT_TRUE(window->GetEntries().empty());
    // One more frame in the loading state, so that the record stored next is met by a window that
    // is already waiting.
    RunFrame();
    StoreLeaderboard(3, 0, kSevenEntries);
    RunFrame();
    EXPECT_TRUE(window->IsShowingRecord());
}

TEST_F(TournamentScoreWindowTest, CellsNameThePlayerFriendsAndStrangers)
{
    using Entry = CTournamentLeaderboardCell::Entry;
    const auto cell = Cell();
    // The player: the own record and back.
    cell->SetEntry(Entry{kPlayerId, 900, 0, "xj/me", "server nick"});
    EXPECT_EQ(LabelText(*cell, "user_name"), "Ann");
    EXPECT_EQ(CellBack(*cell), "back_user");
    EXPECT_EQ(LabelText(*cell, "place"), "#1");
    EXPECT_EQ(LabelText(*cell, "user_score"), "900");
    // A friend with a supported device, by game id: the nickname and the address.
    cell->SetEntry(Entry{1, 800, 1, "xj/a", ""});
    EXPECT_EQ(LabelText(*cell, "user_name"), "Alice");
    EXPECT_EQ(CellBack(*cell), "back_normal");
    EXPECT_EQ(cell->GetAvatarUrl(), "http://h/a");
    // No frame has run since the cell was filled, so the address is known but the picture is not
    // there yet.
    EXPECT_FALSE(cell->IsAvatarLoaded());
    // Known to nobody: text 1585 with the user id and the default avatar.
    cell->SetEntry(Entry{9, 700, 2, "vk/9", "nick"});
    EXPECT_EQ(LabelText(*cell, "user_name"), "Player 9");
    EXPECT_EQ(Avatar(*cell), "avatar_default");
    EXPECT_TRUE(cell->GetAvatarUrl().empty());
    EXPECT_EQ(LabelText(*cell, "place"), "#3");
}

TEST_F(TournamentScoreWindowTest, AStrangerAnsweredLaterGetsTheNicknameAndPicture)
{
    // Maps the address to a picture file on disk, so that the download is answered without a
    // network.
    served.served["http://h/nine"] = std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.png";
    const auto cell = Cell();
    const auto empty = Cell();
    // An empty place stands beside the stranger to show that the answer below leaves it alone.
    empty->SetEmptyPlace(4);
    cell->SetEntry(CTournamentLeaderboardCell::Entry{9, 700, 2, "vk/9", ""});
    ASSERT_EQ(LabelText(*cell, "user_name"), "Player 9");
    // Network names are shown as typed, never expanded or formatted.
    social.usersInfo = Value::FromJson(R"({"vk/9": {"nickname": "$43 %d", "profile_image_url": "http://h/nine"}})");
    SendEvent(Value::FromJson(R"({"id": "social_users_info_result", "success": true})"));
    RunFrame();
    EXPECT_EQ(LabelText(*cell, "user_name"), "$43 %d");
    EXPECT_EQ(cell->GetAvatarUrl(), "http://h/nine");
    EXPECT_EQ(LabelText(*empty, "user_name"), "---");
    // The picture arrives some frames after its address is known; six are enough here.
    Frames(6);
    EXPECT_TRUE(cell->IsAvatarLoaded());
    EXPECT_NE(Avatar(*cell), "avatar_default");
    // One download in all: the cell does not ask twice, and the empty place asks for nothing.
    EXPECT_EQ(served.started, (std::vector<std::string>{"http://h/nine"}));
}

// Opens the rules over the tournament as the profile section holds it, so a run has to be loaded
// before the window is made.
class TournamentRulesWindowTest : public CTournamentWindowTest {
protected:
    zj::misc::CRefPtr<CTournamentRulesWindow> OpenRules()
    {
        return Open(new CTournamentRulesWindow(Section().FindTournament(kTournamentId)));
    }
    static ui::CTableInfiniteWidget* Table(zj::gui::CBaseWidget& window)
    {
        const auto found = FindWidgetsOfType<ui::CTableInfiniteWidget>("/rewards_list", &window);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(TournamentRulesWindowTest, TheModesShowTheirButtonsTextsAndRewards)
{
    LoadRun(250);
    const auto window = OpenRules();
    struct Case {
        int32_t mode;
        const char* selected;
        const char* other;
        const char* column;
        const char* rankText;
        size_t rewards;
    };
    // Mode 3 comes first and mode 2 second, so the second pass also shows that the first mode's
    // parts are hidden again.
    for (const Case& c : {Case{3, "total_button_selected", "friends_button_selected", "Place", "Your place", 2u},
             Case{2, "friends_button_selected", "total_button_selected", "Friends", "Friends behind", 1u}}) {
        SCOPED_TRACE(c.mode);
        Press(*window, c.mode == 2 ? "friends_button" : "total_button");
        EXPECT_EQ(window->GetMode(), c.mode);
        EXPECT_TRUE(PartShown(*window, c.selected));
        EXPECT_FALSE(PartShown(*window, c.other));
        // A mode's plain button is shown only while the other mode is on; the selected picture
        // stands in for it otherwise.
        EXPECT_EQ(PartShown(*window, "friends_button"), c.mode == 3);
        EXPECT_EQ(PartShown(*window, "total_button"), c.mode == 2);
        EXPECT_EQ(LabelText(*window, "rank_column"), c.column);
        EXPECT_EQ(LabelText(*window, "player_rank_text"), c.rankText);
        EXPECT_EQ(window->GetShownSize(), c.rewards);
    }
}

TEST_F(TournamentRulesWindowTest, TheRankWaitsForItsLeaderboardAndAsksOnce)
{
    LoadRun(250);
    const size_t before = server.GetSentCount();
    const auto window = OpenRules();
    EXPECT_TRUE(PartShown(*window, "waiting_data_rank_animation"));
    EXPECT_FALSE(PartShown(*window, "player_rank"));
    RunFrame();
    RunFrame();
    // One request after opening and two frames: only the leaderboard of the mode on show is asked
    // for, and only once.
    EXPECT_EQ(SentSince(before).size(), 1u);
    // Position 4 is the fifth place.
    StoreLeaderboard(3, 4, "[]");
    RunFrame();
    EXPECT_FALSE(PartShown(*window, "waiting_data_rank_animation"));
    EXPECT_TRUE(PartShown(*window, "player_rank"));
    EXPECT_EQ(LabelText(*window, "player_rank"), "5");
    // Friends: three scored entries placed after the player, one without a score.
    StoreLeaderboard(2, 1, R"([{"user_id": 1, "position": 0, "score": 10}, {"user_id": 2, "position": 2, "score": 5},
        {"user_id": 3, "position": 3, "score": 5}, {"user_id": 4, "position": 4, "score": 5},
        {"user_id": 5, "position": 5, "score": 0}])");
    Press(*window, "friends_button");
    // The friends record is already stored, so the rank changes with the press and no frame is
    // run.
    EXPECT_EQ(LabelText(*window, "player_rank"), "3");
}

TEST_F(TournamentRulesWindowTest, ARecordWithoutThePlayerShowsADash)
{
    LoadRun(250);
    // Given to the store directly, because the answer needs a player without a position.
    Store().ApplyAnswer(Value::FromJson(R"({"id": 7, "player": {}, "list": []})"), 3);
    const auto window = OpenRules();
    // A record is there, so the window does not wait for one; the dash stands in for the missing
    // place.
    EXPECT_EQ(LabelText(*window, "player_rank"), "-");
    EXPECT_TRUE(PartShown(*window, "player_rank"));
}

TEST_F(TournamentRulesWindowTest, ARowShowsItsPrizesAndTakesTheSurplusCellsOut)
{
    LoadRun(250);
    const auto window = OpenRules();
    ui::CTableInfiniteWidget* table = Table(*window);
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->GetCells().empty());
    auto* row = dynamic_cast<CTournamentRewardRow*>(table->GetCells()[0].get());
    ASSERT_NE(row, nullptr);
    // Places 1-10: 1500 crystals and 2 lives in a row of four cells.
    EXPECT_EQ(LabelText(*row, "condition"), "1-10");
    const auto icons = FindImages("/rewards//icon", row);
    const auto counts = FindLabels("/rewards//count", row);
    // All four cells are still found although the row has two prizes, as the surplus ones are
    // checked for removal below.
    ASSERT_EQ(icons.size(), 4u);
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(ui::test::PictureOf(icons[0]), "crystal_icon");
    EXPECT_EQ(ui::test::PictureOf(icons[1]), "live_icon");
    // The row puts an "x" before the count and sets thousands apart: 1500 reads "x1 500".
    EXPECT_EQ(zj::core::WideToUtf8(counts[0]->GetText()), "x1 500");
    EXPECT_EQ(zj::core::WideToUtf8(counts[1]->GetText()), "x2");
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Indexes 0 and 1 hold the prizes and are shown. For 2 and 3 the icon is hidden and the
        // cell around it, its parent, is taken out.
        EXPECT_EQ(Shown(icons[i]), i < 2);
        EXPECT_EQ(PartRemoved(icons[i]->GetParent()), i >= 2);
    }
}

TEST_F(TournamentRulesWindowTest, TheFaqIsQueuedAndTheInfoWindowKeepsItsPage)
{
    LoadRun(250);
    const auto window = OpenRules();
    // The queue has to be empty beforehand, or finding it filled after the press would prove
    // nothing.
    ASSERT_TRUE(GetWindowsManager()->IsEmpty());
    Press(*window, "show_faq");
    EXPECT_FALSE(GetWindowsManager()->IsEmpty());
    // Made directly and never opened, so the page and the layout come from the constructor alone.
    const zj::misc::CRefPtr<CTournamentInfoWindow> info(new CTournamentInfoWindow(2));
    EXPECT_EQ(info->GetPage(), 2);
    EXPECT_TRUE(info->IsLayoutLoaded());
}

} // namespace
} // namespace game::test
