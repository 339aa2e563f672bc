// The result windows of a tournament: the finish-game window counting through the
// checkpoints with a reward window per checkpoint reached, the checkpoint slots, and the
// finish window of an earlier run's reward.
#include "TournamentWindowTestSupport.h"

#include "engine/gui/ClipWidget.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/RewardDescription.h"
#include "game/tournament/TournamentFinishGameWindow.h"
#include "game/tournament/TournamentFinishWindow.h"
#include "game/tournament/TournamentRulesWindow.h"
#include "game/tournament/TournamentScoreWindow.h"
#include "game/ui/DynamicCounterWidget.h"
#include "game/ui/Image.h"
#include "game/ui/SceneWindows.h"

#include <gtest/gtest.h>

#include <list>

namespace game::test {
namespace {

using tournament::CRewardBunch;
using tournament::RewardDescription;

// Plays finished tournament runs through their result windows and checks what the player sees
// frame by frame. A score goes to the profile section, the prize bunch it returns goes to the
// finish-game window, and the helpers then run frames until the counter, a checkpoint pause or a
// reward window reaches the wanted state. The window, the bunch and the hand-made reward
// descriptions are held by the fixture, so the helpers work on whichever window is open at the
// moment. A run has to be loaded before a score is submitted. A second fixture builds on this one
// for the window that hands out an earlier run's place reward.
class TournamentResultWindowsTest : public CTournamentWindowTest {
protected:
    TournamentResultWindowsTest()
    {
        // Puts one checkpoint slot alone in a 64 by 64 box, so that a test can load it without the
        // whole window. The fixture's constructor runs before SetUp, so the layout is registered
        // before anything asks for it.
        popupLayouts["checkpoint_holder"] = "<widget id='checkpoint_holder' width='64' height='64'>"
                                            "<checkpoint_slot id='checkpoint' abs_pos='true'/></widget>";
    }
    void TearDown() override
    {
        // Let go of the window while the host still stands. As a member it would otherwise live
        // until the fixture is destroyed, which is after the base class has torn everything down.
        window.reset();
        CTournamentWindowTest::TearDown();
    }

    // The game ends with the score: the section's bunch, then the window over it.
    void FinishGame(int32_t score)
    {
        // The result is null when the score reaches no new checkpoint, and that null is handed to
        // the window as it is.
        result = Section().SubmitScore(score, 60);
        window = Open(new CTournamentFinishGameWindow(score, result));
    }
    CDynamicCounterWidget& Counter()
    {
        // Looked up again at each call, so no pointer is left over from a window that was closed
        // and replaced.
        const auto found = FindWidgetsOfType<CDynamicCounterWidget>("/score_value", window.get());
        EXPECT_FALSE(found.empty());
        return *found.front();
    }
    // Frames until the counter shows its target, at most a bounded number.
    void CountUp()
    {
        // The limit of 200 frames turns a counter that stalls into a failed check instead of an
        // endless loop.
        for (int frame = 0; frame < 200 && Counter().GetShown() != Counter().GetTarget(); ++frame)
            RunFrame();
        // A fatal assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(Counter().GetShown(), Counter().GetTarget());
    }
    // The reward window over the finish-game window, or null.
    CTournamentScoreRewardWindow* RewardWindow() const
    {
        // Null covers three cases: no finish-game window, no modal over it, and a modal of another
        // class. The pointer is a borrowed one, so ask again after a press or a frame that may
        // close the window.
        return window ? dynamic_cast<CTournamentScoreRewardWindow*>(window->GetModalWindow().get()) : nullptr;
    }
    // Frames of 16 ms until the reward window is there, at most a bounded number; how
    // many passed.
    int WaitForRewardWindow()
    {
        int frames = 0;
        for (; frames < 100 && !RewardWindow(); ++frames)
            RunFrame();
        // 0 means the window was already there, and 100 means it did not come within the limit.
        // Tests use 100 as the sign that no reward was shown.
        return frames;
    }
    // Frames until the reward window has gone, at most a bounded number.
    void WaitForRewardWindowGone()
    {
        for (int frame = 0; frame < 100 && RewardWindow(); ++frame)
            RunFrame();
        ASSERT_EQ(RewardWindow(), nullptr);
    }
    std::vector<bool> Completed() const
    {
        // Reads the visible mark of each slot instead of a flag, in the order the window lists its
        // checkpoints.
        std::vector<bool> completed;
        for (CTournamentCheckpointSlot* slot : window->GetCheckpoints())
            completed.push_back(PartShown(*slot, "completed_mark"));
        return completed;
    }
    std::vector<int32_t> Scores() const
    {
        std::vector<int32_t> scores;
        for (CTournamentCheckpointSlot* slot : window->GetCheckpoints())
            scores.push_back(slot->GetScore());
        return scores;
    }
    // A bunch of the kind with one set per description, the descriptions kept by the test.
    std::shared_ptr<CRewardBunch> Bunch(int32_t kind, const std::vector<std::string>& descriptions)
    {
        auto bunch = std::make_shared<CRewardBunch>(kind);
        for (const std::string& json : descriptions) {
            // The description is created in the list first and loaded there, so the bunch is given
            // the kept object and not a temporary.
            kept.emplace_back();
            EXPECT_TRUE(kept.back().Load(Value::FromJson(json))) << json;
            bunch->AddPrizeSet(kept.back());
        }
        return bunch;
    }
    size_t LeaderboardRequests(size_t since, int32_t kind) const
    {
        size_t count = 0;
        for (const std::string& sent : SentSince(since)) {
            // Only a command that starts with "8 " counts; searching backwards from position 0
            // makes this a prefix test, so "18 " would not match.
            if (sent.rfind("8 ", 0) == 0 && sent.find("\"reward_type\":" + std::to_string(kind)) != std::string::npos)
                ++count;
        }
        return count;
    }

    std::shared_ptr<CRewardBunch> result;
    zj::misc::CRefPtr<CTournamentFinishGameWindow> window;
    // A list and not a vector: its elements stay where they are as it grows, so adding a second
    // description does not move the first one, which a bunch was already given.
    std::list<RewardDescription> kept;
};

TEST_F(TournamentResultWindowsTest, TheCounterStopsAtEachNewCheckpointForItsReward)
{
    // The earlier score of 50 lies below all three checkpoints. A score of 350 therefore newly
    // passes 100 and 300 but not 500, which gives the two prize sets.
    LoadRun(50);
    FinishGame(350);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetPrizeSets().size(), 2u);
    EXPECT_EQ(Scores(), (std::vector<int32_t>{100, 300, 500}));
    EXPECT_EQ(Completed(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(LabelText(*window, "best_score"), "350");
    // The first stop is checkpoint 100, although the label already shows the final 350.
    EXPECT_EQ(Counter().GetTarget(), 100);
    EXPECT_EQ(window->GetState(), CTournamentFinishGameWindow::kCounting);

    CountUp();
    // One frame more than the count needs, so that the window has had a frame with its counter on
    // the target.
    RunFrame();
    EXPECT_EQ(window->GetState(), CTournamentFinishGameWindow::kPausing);
    EXPECT_EQ(Completed(), (std::vector<bool>{true, false, false}));
    const auto clips = FindClipWidgets("/score_clip", window.get());
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_TRUE(Shown(clips[0]));
    // 0.6 s of 16 ms frames, to a frame.
    const int paused = WaitForRewardWindow();
    // With 16 ms frames the bounds admit 37 frames (592 ms) or 38 (608 ms); 36 make 576 and 39
    // make 624, both outside.
    EXPECT_GE(paused * 16, 584);
    EXPECT_LE(paused * 16, 616);
    CTournamentScoreRewardWindow* reward = RewardWindow();
    ASSERT_NE(reward, nullptr);
    // Checkpoint 100: 3 of booster 2, then 2 of booster 3.
    EXPECT_EQ(LabelText(*reward, "count"), "x3");
    // Counts the items still to come, without the one on show: two prizes, one shown, one left.
    EXPECT_EQ(reward->GetItemsLeft(), 1u);
    Press(*reward, "get_button");
    EXPECT_EQ(LabelText(*reward, "count"), "x2");
    // Going on to the next item does not restart the counter. It stays at 100 until the reward
    // window has gone.
    EXPECT_EQ(Counter().GetTarget(), 100);
    Press(*reward, "get_button");
    WaitForRewardWindowGone();
    EXPECT_EQ(Counter().GetTarget(), 300);

    CountUp();
    // More than zero frames, because the pause comes between reaching the checkpoint and its
    // reward.
    EXPECT_GT(WaitForRewardWindow(), 0);
    EXPECT_EQ(Completed(), (std::vector<bool>{true, true, false}));
    ASSERT_NE(RewardWindow(), nullptr);
    EXPECT_EQ(LabelText(*RewardWindow(), "count"), "x30");
    Press(*RewardWindow(), "get_button");
    WaitForRewardWindowGone();
    // No checkpoint lies between 300 and 350, so the last stretch runs to the score itself.
    EXPECT_EQ(Counter().GetTarget(), 350);
    CountUp();
    // 60 frames are 960 ms, longer than the 0.6 s pause, so a reward window still due would have
    // appeared by now.
    for (int frame = 0; frame < 60; ++frame)
        RunFrame();
    EXPECT_EQ(RewardWindow(), nullptr);
    EXPECT_EQ(Completed(), (std::vector<bool>{true, true, false}));
}

TEST_F(TournamentResultWindowsTest, WithoutANewCheckpointTheCounterRunsStraightToTheScore)
{
    // An earlier 400 has passed 100 and 300 already, so 350 earns nothing new and both marks are
    // there from the start.
    LoadRun(400);
    FinishGame(350);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(Completed(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Counter().GetTarget(), 350);
    // Idle describes the checkpoint sequence only; the counter is still on its way to 350.
    EXPECT_EQ(window->GetState(), CTournamentFinishGameWindow::kIdle);
    CountUp();
    EXPECT_EQ(WaitForRewardWindow(), 100);
}

TEST_F(TournamentResultWindowsTest, TheFriendsCountWaitsForItsLeaderboardAskedForOnce)
{
    LoadRun(400);
    // Taken before the window opens, since opening it is what may send the request.
    const size_t before = server.GetSentCount();
    FinishGame(350);
    EXPECT_TRUE(window->IsWaitingForFriends());
    EXPECT_TRUE(PartShown(*window, "waiting_data_animation"));
    // Two frames of waiting show that the request is not repeated frame by frame.
    RunFrame();
    RunFrame();
    EXPECT_EQ(LeaderboardRequests(before, 2), 1u);
    // The player is at position 0 and both entries stand behind with a score, which makes the
    // count 2.
    StoreLeaderboard(2, 0, R"([{"user_id": 1, "position": 1, "score": 5}, {"user_id": 2, "position": 2, "score": 3}])");
    RunFrame();
    EXPECT_FALSE(window->IsWaitingForFriends());
    EXPECT_FALSE(PartShown(*window, "waiting_data_animation"));
    EXPECT_EQ(LabelText(*window, "friends_left_behind"), "2");
}

TEST_F(TournamentResultWindowsTest, FinishAndTheBackKeyLeaveForTheMap)
{
    for (const char* how : {"finish", "close_button", "back"}) {
        SCOPED_TRACE(how);
        LoadRun(400);
        FinishGame(350);
        // Clears the request left by the previous pass, so that each way out has to ask for the
        // map itself.
        GetSceneManager()->SwitchToScene(CSceneManager::kSceneNone, Value());
        if (std::string(how) == "back")
            EXPECT_TRUE(window->OnBackKey());
        else
            Press(*window, how);
        EXPECT_TRUE(PartRemoved(window.get()));
        EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneMap);
        EXPECT_TRUE(GetSceneManager()->GetSceneParams().GetType() == Value::ValueTypeNull);
        // Each pass starts with no window open; otherwise the next one would open over the last.
        root->CloseModal();
        window.reset();
    }
}

TEST_F(TournamentResultWindowsTest, TheScoreTableAndRulesOpenOverTheWindowOnlyWithATournament)
{
    // No current tournament: nothing is shown, nothing opens.
    window = Open(new CTournamentFinishGameWindow(350, nullptr));
    // Without a tournament the run id is -1, the labels stay empty and the slots keep a score of
    // 0.
    EXPECT_EQ(window->GetRunId(), -1);
    EXPECT_EQ(LabelText(*window, "best_score"), "");
    EXPECT_EQ(Scores(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FALSE(window->IsWaitingForFriends());
    Press(*window, "open_score_table");
    Press(*window, "show_rules");
    EXPECT_EQ(window->GetModalWindow(), nullptr);
    root->CloseModal();
    window.reset();

    LoadRun(400);
    FinishGame(350);
    Press(*window, "open_score_table");
    const auto* score = dynamic_cast<CTournamentScoreWindow*>(window->GetModalWindow().get());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetLeaderboardId(), kRunId);
    // The score table has to go first, so that the modal looked at next can only be the rules
    // window.
    window->CloseModal();
    Press(*window, "show_rules");
    const auto* rules = dynamic_cast<CTournamentRulesWindow*>(window->GetModalWindow().get());
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetShownSize(), 2u);
}

TEST_F(TournamentResultWindowsTest, RewardItemsShowTheirCountsAndAnEmptySetClosesAtOnce)
{
    // The first set has three items, the last with a value of 0. The second set's only prize
    // yields no item at all.
    const auto bunch = Bunch(1, {R"({"type": 1, "score": 10, "prizes": [{"type": 3, "data": 2, "val": 3},
        {"type": 3, "data": 3, "val": 2}, {"type": 2, "data": 0, "val": 0}]})",
        R"({"type": 1, "score": 20, "prizes": [{"type": 6, "data": 0, "val": 0}]})"});
    const auto sets = bunch->GetPrizeSets();
    ASSERT_EQ(sets.size(), 2u);
    const auto items = Open(new CTournamentScoreRewardWindow(sets.front()));
    EXPECT_EQ(LabelText(*items, "count"), "x3");
    EXPECT_TRUE(PartShown(*items, "count"));
    Press(*items, "get_button");
    EXPECT_EQ(LabelText(*items, "count"), "x2");
    Press(*items, "get_button");
    // Lives of 0: no count.
    EXPECT_FALSE(PartShown(*items, "count"));
    // The third item is on show, so the window stays open; only the press on the last item closes
    // it.
    EXPECT_FALSE(items->IsClosing());
    Press(*items, "get_button");
    EXPECT_TRUE(items->IsClosing());
    root->CloseModal();

    const auto none = Open(new CTournamentScoreRewardWindow(sets.back()));
    EXPECT_EQ(none->GetItemsLeft(), 0u);
    // With nothing to show, the first press already closes the window.
    Press(*none, "get_button");
    EXPECT_TRUE(none->IsClosing());
}

TEST_F(TournamentResultWindowsTest, ACheckpointSlotDrawsItsOpenThenCompletedBack)
{
    zj::misc::CRefPtr<ui::CWidget> box(new ui::CWidget(zj::res::EmptyKey(), 0, 0));
    ASSERT_TRUE(box->LoadFromAsset(zj::res::MakeKey("checkpoint_holder")));
    // The box must hang in the rendered tree, as the checks below read pixels of the drawn frame.
    holder->AddChild(box);
    const auto slots = FindWidgetsOfType<CTournamentCheckpointSlot>("/checkpoint", box.get());
    ASSERT_EQ(slots.size(), 1u);
    slots[0]->SetScore(100, false);
    EXPECT_EQ(LabelText(*slots[0], "score"), "100");
    EXPECT_EQ(slots[0]->GetScore(), 100);
    const ui::test::CFrame open = Render();
    // The point lies inside the 64 by 64 box. The tolerance of 2 allows for rounding in drawing,
    // and a failure prints the colour in hexadecimal.
    EXPECT_TRUE(ui::test::Near(open.At(32, 24), kOpenBack, 2)) << std::hex << open.At(32, 24);
    EXPECT_TRUE(PartShown(*slots[0], "icon"));
    slots[0]->MarkCompleted();
    const ui::test::CFrame completed = Render();
    EXPECT_TRUE(ui::test::Near(completed.At(32, 24), kCompletedBack, 2)) << std::hex << completed.At(32, 24);
    EXPECT_FALSE(PartShown(*slots[0], "icon"));
    EXPECT_TRUE(PartShown(*slots[0], "completed_mark"));
}

// Adds an unclaimed place reward to the loaded profile and reads back the claim commands. The
// bunch for the window is built by hand, so its prizes are independent of the profile's data.
class TournamentFinishWindowTest : public TournamentResultWindowsTest {
protected:
    // The earlier run 5 of tournament 31 has its place reward unclaimed.
    void LoadUnclaimed()
    {
        LoadRun(400, R"({"tournament_reward": {"id": 5, "type": 31, "unclaimed": [3]}})");
        // Without this state the claim checks would say nothing about the window, so it is
        // confirmed first.
        ASSERT_EQ(Section().GetUnclaimedTypes(), (std::list<int32_t>{3}));
    }
    std::vector<std::string> Claims()
    {
        std::vector<std::string> claims;
        for (const std::string& command : Deferred()) {

            // Claims are looked for among the deferred commands and are told apart by their
            // leading number.
            if (command.rfind("143 ", 0) == 0)
                claims.push_back(command);
        }
        return claims;
    }
    static std::vector<zj::gui::CBaseWidget*> Slots(zj::gui::CBaseWidget& finish)
    {
        return FindWidgetsByPath("/slot", &finish);
    }
};

TEST_F(TournamentFinishWindowTest, TheFirstSetFillsTheSlotsPlaysAndCounts)
{
    LoadUnclaimed();
    // Discards the calls recorded so far, so that the sound found below comes from opening the
    // window.
    audio->Take();
    const auto finish = Open(new CTournamentFinishWindow(Bunch(3, {R"({"type": 3, "position_from": 1,
        "position_to": 10, "prizes": [{"type": 1, "data": 0, "val": 1500}, {"type": 2, "data": 0, "val": 0}]})"})));
    const auto slots = Slots(*finish);
    ASSERT_EQ(slots.size(), 2u);
    for (zj::gui::CBaseWidget* slot : slots) {
        EXPECT_FALSE(PartShown(*slot, "disabled_content"));
        EXPECT_TRUE(PartShown(*slot, "content_block"));
    }
    EXPECT_EQ(ui::test::PictureOf(FindImages("/icon", slots[0]).front()), "crystal_icon");
    // Thousands are set apart by a space, 1500 becoming "1 500"; the second prize has a value of 0
    // and shows no count.
    EXPECT_EQ(LabelText(*slots[0], "count"), "1 500");
    EXPECT_FALSE(PartShown(*slots[1], "count"));
    bool played = false;
    for (const std::string& call : audio->Take())
        played = played || call.find("tournament_results_sound") != std::string::npos;
    EXPECT_TRUE(played);
    // The whole list is compared, so a second count of the same reward would fail here.
    EXPECT_EQ(counter.counts, (std::vector<std::string>{"Count 3 1"}));
}

TEST_F(TournamentFinishWindowTest, MorePrizesThanSlotsOrNoSetAtAllFillWhatFits)
{
    LoadUnclaimed();
    const auto four = Open(new CTournamentFinishWindow(Bunch(3, {R"({"type": 3, "position_from": 1,
        "position_to": 10, "prizes": [{"type": 1, "data": 0, "val": 1}, {"type": 1, "data": 0, "val": 2},
        {"type": 2, "data": 0, "val": 3}, {"type": 2, "data": 0, "val": 4}]})"})));
    const auto slots = Slots(*four);
    ASSERT_EQ(slots.size(), 2u);
    // Four prizes meet two slots: the first two are shown in order, and those with values 3 and 4
    // get no slot.
    EXPECT_EQ(LabelText(*slots[0], "count"), "1");
    EXPECT_EQ(LabelText(*slots[1], "count"), "2");
    root->CloseModal();

    const auto empty = Open(new CTournamentFinishWindow(std::make_shared<CRewardBunch>(3)));
    for (zj::gui::CBaseWidget* slot : Slots(*empty))
        EXPECT_TRUE(PartShown(*slot, "disabled_content"));
    Press(*empty, "close_button");
    EXPECT_TRUE(empty->IsClaimed());
    // An empty bunch is still claimed on closing. The one claim also shows that taking the first
    // window away through its parent claimed nothing.
    EXPECT_EQ(Claims().size(), 1u);
}

TEST_F(TournamentFinishWindowTest, TheBackKeyThenCloseClaimsOnceAndTheWindowGoes)
{
    LoadUnclaimed();
    const auto finish = Open(new CTournamentFinishWindow(Bunch(3, {R"({"type": 3, "position_from": 1,
        "position_to": 10, "prizes": [{"type": 1, "data": 0, "val": 50}]})"})));
    EXPECT_TRUE(finish->OnBackKey());
    // Both ways of closing are used on the same window, yet only one claim may follow.
    Press(*finish, "close_button");
    EXPECT_TRUE(finish->IsClaimed());
    const std::vector<std::string> claims = Claims();
    ASSERT_EQ(claims.size(), 1u);
    // The claim names the earlier run 5, whose reward this is.
    EXPECT_NE(claims[0].find("\"tournament_history_id\":5"), std::string::npos) << claims[0];
    // The window leaves over some frames, so the loop waits. The test's own reference keeps the
    // object alive, which makes comparing addresses reliable.
    for (int frame = 0; frame < 60 && RootModal() == finish.get(); ++frame)
        RunFrame();
    EXPECT_NE(RootModal(), finish.get());
}

TEST_F(TournamentFinishWindowTest, TheHookMakesTheFinishWindow)
{
    // The test host keeps a hook table of its own; the game's start fills it this way.
    CGameHooks hooks;
    RegisterSceneWindows(hooks);
    const auto& make = hooks.makeTournamentFinishWindow;
    // Stops here if the hook was not filled, since the next line calls it.
    ASSERT_TRUE(make);
    const zj::misc::CRefPtr<ui::CWindow> made(make(std::make_shared<CRewardBunch>(3)));
    EXPECT_NE(dynamic_cast<CTournamentFinishWindow*>(made.get()), nullptr);
}

} // namespace
} // namespace game::test
