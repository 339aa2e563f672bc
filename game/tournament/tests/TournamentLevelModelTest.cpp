/*
 * Plays a tournament level through its model without a scene and checks what the model tells the
 * rest of the game. The fixture loads small shop and tournament dictionaries, creates a run with
 * chosen bonus slots and builds the model over it. Goal counts and play time then go in, and
 * scores, panel goals, events, server commands and queued windows come out. Events are kept as
 * text, an id followed by its parameters, so one comparison covers both content and order. The
 * model is made after the run is loaded and released before the application is torn down.
 */
#include "game/tournament/TournamentLevelModel.h"

#include "TournamentWindowTestSupport.h"
#include "game/level/tests/LevelModelTestSupport.h"
#include "game/app/WindowsManager.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/level/Aim.h"
#include "game/profile/ClientShop.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentFinishGameWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game::test {
namespace {

// Tournament 31 as a level: house 4, pets [3], money and product 9 scores, grade 2 worth
// 20 s and 15 points. Targets in list order: 8 and 9 carry goal types no counter follows;
// 1, 2 and 4 plain; 6 needs 3 and 5; 7 is barred once 4 is claimed; 3 and 5 plain last.
const char kLevelDictionaries[] = R"({
  "constants": [{"key": "tournament_time", "value": 100000}, {"key": "tournament_scores_cache_lifetime", "value": 600}],
  "tournaments": [{"id": 31, "start_money": 100, "start_time": 300, "pets": [3], "scores_money": 2,
    "houses": [{"type": 4, "upgrade": 1, "position": 2}],
    "scores_products": [{"dict_id": 9, "scores": 10}],
    "inc_time": [{"type": 1, "time": 20}], "scores_targets": [{"type": 1, "scores": 15}]}],
  "tournaments_targets": [
    {"tournament_id": 31, "id": 8, "type": 1, "goals": [{"type": 40, "val": 1}]},
    {"tournament_id": 31, "id": 9, "type": 1, "goals": [{"type": -1, "val": 1}]},
    {"tournament_id": 31, "id": 1, "type": 2, "goals": [{"type": 6, "val": 4}]},
    {"tournament_id": 31, "id": 2, "type": 1, "goals": [{"type": 1, "val": 50}]},
    {"tournament_id": 31, "id": 4, "type": 4, "goals": [{"type": 7, "val": 1}]},
    {"tournament_id": 31, "id": 6, "type": 4, "goals": [{"type": 10, "val": 1}], "need_target_ids": [3, 5]},
    {"tournament_id": 31, "id": 7, "type": 3, "goals": [{"type": 9, "val": 1}], "need_not_target_ids": [4]},
    {"tournament_id": 31, "id": 3, "type": 3, "goals": [{"type": 9, "val": 2}]},
    {"tournament_id": 31, "id": 5, "type": 4, "goals": [{"type": 10, "val": 1}]}],
  "tournaments_roulette": [
    {"id": 1, "level": 1, "value": 50}, {"id": 2, "level": 1, "value": 30}, {"id": 3, "level": 1, "value": 2},
    {"id": 4, "level": 1, "value": 20}, {"id": 5, "level": 1, "value": 0}, {"id": 5, "level": 2, "value": 1},
    {"id": 5, "level": 3, "value": 3}, {"id": 6, "level": 1, "value": 5}, {"id": 7, "level": 1, "value": 1},
    {"id": 9, "level": 1, "value": 4}, {"id": 10, "level": 1, "value": 7}, {"id": 11, "level": 1, "value": 9},
    {"id": 12, "level": 1, "value": 2}, {"id": 13, "level": 1, "value": 1}],
  "tournaments_time": [{"id": 1, "keys": 5, "time": 30}, {"id": 2, "keys": 9, "time": 60}]
})";

// The car at levels 3, 1 and 2 (level 2 takes 6 s), the airplane at 1, the house 4 at 1
// and 2.
const char kLevelShop[] = R"({"shops": {
  "transports": [{"id": 1, "level": 3, "speed": 4}, {"id": 1, "level": 1, "speed": 8},
                 {"id": 1, "level": 2, "speed": 6}, {"id": 2, "level": 1, "speed": 9}],
  "outbuildings": [{"id": 1, "level": 2, "count": 5}, {"id": 1, "level": 1, "count": 3}],
  "productions": [{"id": 4, "level": 1, "output": 9}, {"id": 4, "level": 2, "output": 9}]}})";

// The clock is set relative to this: 10 s later in SetUp, and 100000 s later, the length given by
// tournament_time, where a test needs the tournament to be over.
constexpr int64_t kLevelRunStart = 9000;

class CTournamentLevelModelTest : public CTournamentWindowTest {
protected:
    // The tournament aim's backs by grade.
    CTournamentLevelModelTest()
    {
        AddImage("bronze_back", 2, 2, [](int, int) { return 0xFFC08040u; });
        AddImage("silver_back", 2, 2, [](int, int) { return 0xFF4040C0u; });
        AddLayouts("aims", "<GUI><widget id='aim_tournament' width='80' height='30'>"
                            "<properties bronze_goal='bronze_back' silver_goal='silver_back'/>"
                            "<image id='back' image='px' width='80' height='30'/></widget></GUI>");
    }
    void SetUp() override
    {
        CTournamentWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this check stops
        // the rest here as well.
        ASSERT_FALSE(HasFatalFailure());
        // Lists the goal types of the usable targets. Types 40 and -1 of targets 8 and 9 are
        // absent, so the panel passes over those two.
        WriteProjectFile("goals.config",
            R"({"list": [{"id": 1}, {"id": 6}, {"id": 7}, {"id": 9}, {"id": 10}]})");
        ASSERT_TRUE(GetShopClient()->ReadDictionaries(Value::FromJson(kLevelShop)));
        Section().ReadDictionaries(Value::FromJson(kLevelDictionaries));
        SetServerSeconds(kLevelRunStart + 10);
        app->promo = &promo;
    }
    void TearDown() override
    {
        // The model goes while the application still exists. The promotion pointer is cleared
        // before the base runs its last frames, since it points at a member of this fixture.
        model.reset();
        app->promo = nullptr;
        CTournamentWindowTest::TearDown();
    }

    // The profile takes the server's time at its next update.
    void SetServerSeconds(int64_t seconds)
    {
        server.SetServerTime(seconds);
        app->GetProfile()->Update();
    }
    // Run 7 with those slots ("type:level" pairs), and the model made over it.
    void MakeModel(const std::vector<std::pair<int, int>>& slots = {})
    {
        std::string list;
        int pos = 0;
        for (const auto& [type, level] : slots) {
            list += std::string(list.empty() ? "" : ", ") + "{\"pos\": " + std::to_string(pos++) +
                    ", \"id\": " + std::to_string(type) + ", \"level\": " + std::to_string(level) + "}";
        }
        LoadRun(0, "{\"slots\": [" + list + "]}");
        model = std::make_shared<CTournamentLevelModel>();
        for (int id = 0; id <= 8; ++id) {
            handlers.push_back(model->Subscribe(id, [this, id](const EventObject& event) {
                EventObject copy(event);
                events.push_back(std::to_string(id) + " " + copy.GetParams().ToString());
            }, false));
        }
    }
    void StartModel(const std::vector<std::pair<int, int>>& slots = {})
    {
        MakeModel(slots);
        model->Start();
        events.clear();
    }
    // The target ids on the panel, in panel order.
    std::vector<int32_t> Panel() const
    {
        std::vector<int32_t> ids;
        for (const LevelGoal& goal : model->GetGoals())
            ids.push_back(goal.index);
        return ids;
    }
    // Claims the panel goal of that target id.
    bool Claim(int32_t targetId)
    {
        for (const LevelGoal& goal : model->GetGoals()) {
            if (goal.index == targetId)
                return model->OnGoalClicked(goal);
        }
        return false;
    }

    CRecordingPromo promo;
    // What the queued windows did; outlives them, as the frames of TearDown open them.
    std::vector<std::string> windowRecord;
    std::shared_ptr<CTournamentLevelModel> model;
    std::vector<std::shared_ptr<EventHandler>> handlers;
    std::vector<std::string> events;
};

using LevelIds = std::vector<int32_t>;
using LevelTexts = std::vector<std::string>;

TEST_F(CTournamentLevelModelTest, WithoutSlotsTheLevelStartsAsDescribed)
{
    MakeModel();
    model->Start();
    EXPECT_EQ(model->GetSceneName().GetText(), std::string("Game_Tournament"));
    EXPECT_EQ(model->GetMoney(), 100);
    EXPECT_FLOAT_EQ(model->GetLevelDuration(), 300.0f);
    EXPECT_EQ(model->GetScore(), 0);
    EXPECT_EQ(model->GetPetIds(), std::vector<int>({3}));
    // Targets 8 and 9 carry goal types no counter follows and are passed over.
    EXPECT_EQ(Panel(), LevelIds({2, 1, 4}));
    EXPECT_EQ(model->GetTitle(), u"$212");
    EXPECT_EQ(std::string(model->GetGoalTextKey()), "tournament_goal");
    ASSERT_EQ(model->GetButtons().size(), 2u);
    EXPECT_EQ(model->GetButtons().front().background, "blue_back");
    EXPECT_EQ(model->GetButtons().back().text, u"$1272");
    std::vector<int> boosters;
    model->GetBoosterIds(boosters);
    EXPECT_EQ(boosters, std::vector<int>({1, 3, 5, 6, 2, 4}));
    EXPECT_STREQ(model->GetFailEffectId().GetText(), "tournament_fail_ef");
}

TEST_F(CTournamentLevelModelTest, SlotBonusesShapeTheStart)
{
    // The values come from the roulette rows: bonus 1 gives 50 points, bonus 2 adds 30 s to the
    // 300, and bonus 4 adds 20 to the 100 money. StartModel would have cleared the event that the
    // starting score sends.
    MakeModel({{1, 1}, {2, 1}, {4, 1}});
    model->Start();
    EXPECT_EQ(model->GetScore(), 50);
    EXPECT_EQ(events, LevelTexts({"4 null"}));
    EXPECT_FLOAT_EQ(model->GetLevelDuration(), 330.0f);
    EXPECT_EQ(model->GetMoney(), 120);

    model.reset();
    // Bonus 12 has value 2 and adds pet 5 twice; bonus 13 has value 1 and adds pet 6 once, both
    // behind the tournament's own pet 3.
    MakeModel({{12, 1}, {13, 1}});
    model->Start();
    EXPECT_EQ(model->GetPetIds(), std::vector<int>({3, 5, 5, 6}));
}

TEST_F(CTournamentLevelModelTest, ShopLevelsGiveTheBuildingsAndTransportTimes)
{
    // The level starts the car and the depot at 1, while the player's figure matches the highest
    // level in the shop rows: 3 for the car, 2 for the depot. The well has no row and gives 0, and
    // so does type 4, although it is listed among the productions.
    StartModel({{3, 1}});
    EXPECT_EQ(model->GetLevelUpgrade(profile::CClientShop::kCar), 1);
    EXPECT_EQ(model->GetPlayerUpgrade(profile::CClientShop::kCar), 3);
    EXPECT_EQ(model->GetLevelUpgrade(profile::CClientShop::kDepot), 1);
    EXPECT_EQ(model->GetPlayerUpgrade(profile::CClientShop::kDepot), 2);
    EXPECT_EQ(model->GetPlayerUpgrade(profile::CClientShop::kWell), 0);
    EXPECT_EQ(model->GetLevelUpgrade(4), 0);
    EXPECT_EQ(model->GetPlayerUpgrade(4), 0);
    // The car's level 2 takes 6 s; bonus 3 takes 2 off.
    EXPECT_FLOAT_EQ(model->GetCarTripTime(2), 4.0f);
    EXPECT_FLOAT_EQ(model->GetAirplaneFlightTime(1), 7.0f);
    std::list<StartBuilding> buildings;
    model->GetStartBuildings(buildings);
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(buildings.front().type, 4);
    EXPECT_EQ(buildings.front().level, 1);
    EXPECT_EQ(buildings.front().position, 2);
    // The building's own level is the tournament's upgrade, 1; the player's level comes from the
    // shop, where the house reaches 2.
    EXPECT_EQ(buildings.front().playerLevel, 2);
}

TEST_F(CTournamentLevelModelTest, ProductScoresFollowTheMultiplier)
{
    // Goal type 6 counts product 9, worth 10 points. Bonus 5 has the values 0, 1 and 3 at its
    // three levels, and 0 leaves the score as it is instead of wiping it: 10, 10, 30. Level 0 here
    // means no slot.
    const struct {
        int level;
        int score;
    } cases[] = {{0, 10}, {1, 10}, {2, 10}, {3, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        model.reset();
        if (c.level == 0)
            StartModel();
        else
            StartModel({{5, c.level}});
        model->AddGoalValue(6, 1);
        EXPECT_EQ(model->GetScore(), c.score);
        // Other products and plain goal types give no score; money counts per unit.
        model->AddGoalValue(7, 1);
        model->AddGoalValue(30, 1);
        EXPECT_EQ(model->GetScore(), c.score);
        // Three units at 2 points give 6 in each case, as the multiplier does not apply to money.
        model->AddGoalValue(1, 3);
        EXPECT_EQ(model->GetScore(), c.score + 6);
    }
}

TEST_F(CTournamentLevelModelTest, ProductsBeforeTheStartCountWithoutScore)
{
    MakeModel();
    model->AddGoalValue(6, 4);
    EXPECT_EQ(model->GetCounter(6), 4);
    EXPECT_EQ(model->GetScore(), 0);
    model->Start();
    ASSERT_EQ(Panel(), LevelIds({2, 1, 4}));
    // Target 1 wants 4 of type 6, which the counter already held when the level started, so it is
    // complete at once; target 2 still lacks its money.
    EXPECT_TRUE(model->GetGoals()[1].IsComplete());
    EXPECT_FALSE(model->GetGoals()[0].IsComplete());
}

TEST_F(CTournamentLevelModelTest, AClaimPaysTheGradeOnceAndTakesTheNextTarget)
{
    // Bonus 6 adds 5 s and bonus 7 adds 1 point to a claim, so target 1 pays 20 + 5 = 25 s and 15
    // + 1 = 16 points.
    StartModel({{6, 1}, {7, 1}});
    model->AddGoalValue(6, 4);
    EXPECT_EQ(events, LevelTexts({"4 null", "6 null"}));
    const int scoreBefore = model->GetScore();
    events.clear();
    EXPECT_TRUE(Claim(1));
    EXPECT_EQ(events, LevelTexts({"0 25", "4 null", R"(1 {"count":4,"type":9})"}));
    EXPECT_EQ(model->GetScore(), scoreBefore + 16);
    EXPECT_EQ(model->GetUsedTargets(), LevelIds({1}));
    // 7 is not barred while 4 is unclaimed.
    EXPECT_EQ(Panel(), LevelIds({2, 4, 7}));
    events.clear();
    EXPECT_FALSE(Claim(1));
    EXPECT_EQ(model->GetScore(), scoreBefore + 16);
    EXPECT_TRUE(events.empty());
}

TEST_F(CTournamentLevelModelTest, AnOpenOrUnknownTargetIsNotClaimed)
{
    StartModel();
    LevelGoal stranger(99, 6, 1, 2);
    // Marked complete so that the refusal has to come from the id, which is not on the panel.
    stranger.complete = true;
    EXPECT_FALSE(model->OnGoalClicked(stranger));
    EXPECT_FALSE(Claim(2));
    EXPECT_EQ(Panel(), LevelIds({2, 1, 4}));
    EXPECT_TRUE(model->GetUsedTargets().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(CTournamentLevelModelTest, NeededAndBarredTargetsFollowTheClaims)
{
    StartModel();
    // Each count completes one target on the panel: 1 of type 7 for target 4, 2 of type 9 for 3, 1
    // of type 10 for 5. Claiming 5 does not use up its counter, which is why 6 can begin complete.
    model->AddGoalValue(7, 1);
    ASSERT_TRUE(Claim(4));
    // 6 still needs 3 and 5; 7 is barred by 4.
    EXPECT_EQ(Panel(), LevelIds({2, 1, 3}));
    model->AddGoalValue(9, 2);
    ASSERT_TRUE(Claim(3));
    EXPECT_EQ(Panel(), LevelIds({2, 1, 5}));
    model->AddGoalValue(10, 1);
    ASSERT_TRUE(Claim(5));
    // 6 starts complete: the counter of type 10 already holds 1.
    EXPECT_EQ(Panel(), LevelIds({2, 1, 6}));
    EXPECT_TRUE(model->GetGoals()[2].IsComplete());
    ASSERT_TRUE(Claim(6));
    // Nothing is left to offer: the panel holds fewer goals.
    EXPECT_EQ(Panel(), LevelIds({2, 1}));
}

TEST_F(CTournamentLevelModelTest, AClaimedMoneyGoalSpendsItsValue)
{
    StartModel();
    model->AddGoalValue(1, 50);
    events.clear();
    ASSERT_TRUE(Claim(2));
    // No time or score event comes with it: the pay rows in the dictionaries belong to grade 2,
    // and this target is of grade 1.
    EXPECT_EQ(events, LevelTexts({"3 50"}));
}

TEST_F(CTournamentLevelModelTest, MinuteBonusesComeOncePerWholeMinute)
{
    StartModel({{9, 1}, {10, 1}, {11, 1}});
    // Play time is in milliseconds, so 59999 falls just short of the first minute and the next
    // millisecond completes it.
    model->AddPlayTime(59999);
    EXPECT_TRUE(events.empty());
    model->AddPlayTime(1);
    EXPECT_EQ(events, LevelTexts({"0 4", "2 7", "4 null"}));
    EXPECT_EQ(model->GetScore(), 9);
    events.clear();
    model->AddPlayTime(1000);
    EXPECT_TRUE(events.empty());

    model.reset();
    StartModel({{9, 1}, {10, 1}, {11, 1}});
    model->AddPlayTime(50000);
    // This step goes from 50 s to 130 s and passes two minute marks at once, yet the bonuses come
    // a single time.
    model->AddPlayTime(80000);
    EXPECT_EQ(events, LevelTexts({"0 4", "2 7", "4 null"}));
    EXPECT_EQ(model->GetScore(), 9);
}

TEST_F(CTournamentLevelModelTest, TheTournamentsEndIsToldOnce)
{
    StartModel();
    model->AddPlayTime(16);
    EXPECT_TRUE(model->IsTournamentRunning());
    // The end is noticed in AddPlayTime by the server's clock; the second call after it must stay
    // silent.
    SetServerSeconds(kLevelRunStart + 100000);
    model->AddPlayTime(16);
    model->AddPlayTime(16);
    EXPECT_EQ(events, LevelTexts({"5 null"}));
    EXPECT_FALSE(model->IsTournamentRunning());
}

TEST_F(CTournamentLevelModelTest, LosingReportsTheScoreAndQueuesTheFinishWindow)
{
    StartModel({{1, 1}});
    // The 61.5 s are reported as 61 whole seconds. The passed minute adds no points, because the
    // run has no slot with a minute bonus.
    model->AddPlayTime(61500);
    // Two leaderboards are put in the store so that ShowLoseResult can be seen to drop them.
    StoreLeaderboard(2, 1, "[]");
    StoreLeaderboard(3, 1, "[]");
    const size_t sent = server.GetSentCount();
    model->OnLose();
    const LevelTexts commands = SentSince(sent);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].rfind("17 ", 0), 0u);
    EXPECT_NE(commands[0].find(R"("score":50)"), std::string::npos);
    EXPECT_NE(commands[0].find(R"("duration":61)"), std::string::npos);
    EXPECT_TRUE(model->IsFinished());
    model->AddScore(5);
    EXPECT_EQ(model->GetScore(), 50);

    model->ShowLoseResult(nullptr);
    EXPECT_FALSE(Store().IsReceived(kRunId, 2));
    EXPECT_FALSE(Store().IsReceived(kRunId, 3));
    app->GetWindowsManager()->Update();
    auto* finish = dynamic_cast<CTournamentFinishGameWindow*>(root->GetModalWindow().get());
    ASSERT_NE(finish, nullptr);
}

TEST_F(CTournamentLevelModelTest, TheModelKeepsItsRunWhenANewAnswerReplacesIt)
{
    // The slot's 30 s serve as the marker: the new run 8 has no slots, so a model that had
    // switched over would show 300 s instead of 330.
    StartModel({{2, 1}});
    const std::shared_ptr<tournament::CCurrentTournamentData> held = model->GetCurrent();
    LoadRun(0, R"({"id": 8, "slots": []})");
    ASSERT_NE(Section().GetCurrentTournament(), held);
    EXPECT_EQ(model->GetCurrent(), held);
    EXPECT_EQ(model->GetCurrent()->GetId(), kRunId);
    EXPECT_FLOAT_EQ(model->GetLevelDuration(), 330.0f);
    model->AddGoalValue(6, 4);
    EXPECT_TRUE(Claim(1));
}

TEST_F(CTournamentLevelModelTest, UnfollowedGoalTypesTouchNoCounter)
{
    StartModel();
    for (int type : {38, 40, -1, INT32_MIN}) {
        model->AddGoalValue(type, 5);
        model->SubtractGoalValue(type, 5);
        EXPECT_EQ(model->GetCounter(type), 0);
    }
    EXPECT_EQ(model->GetScore(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(CTournamentLevelModelTest, MoreTimeIsOfferedOncePerPurchase)
{
    std::vector<int32_t> offers;
    std::function<void(int32_t)> bought;
    // Takes the place of the purchase window and keeps its callback, so the test decides when a
    // purchase happens and how many seconds it brings.
    GetGameHooks().makeBuyTournamentLevelTimeWindow =
        [&](const profile::CClientTournament::TimeSlot& offer, std::function<void()>,
            std::function<void(int32_t)> onBought) -> ui::CWindow* {
        offers.push_back(offer.id);
        bought = std::move(onBought);
        return new CRecordingWindow("buy_time", windowRecord);
    };
    StartModel();
    std::vector<int> screen;
    model->OfferMoreTime(nullptr, [&](int seconds) { screen.push_back(seconds); }, [] {});
    ASSERT_TRUE(bought);
    bought(30);
    EXPECT_EQ(model->GetTimePurchases(), 1);
    EXPECT_EQ(screen, std::vector<int>({30}));
    // The number of purchases picks the next offer, row 2 after one purchase. The screen callback
    // may be empty, and the purchase still has to be counted.
    model->OfferMoreTime(nullptr, nullptr, [] {});
    EXPECT_NO_THROW(bought(60));
    EXPECT_EQ(model->GetTimePurchases(), 2);
    EXPECT_EQ(offers, LevelIds({1, 2}));
    EXPECT_FALSE(app->GetWindowsManager()->IsEmpty());
}

TEST_F(CTournamentLevelModelTest, PauseAndLeavingTellThePromotion)
{
    StartModel();
    model->OnLevelLeft();
    EXPECT_EQ(promo.notes, LevelTexts({"4 31"}));
    promo.notes.clear();
    model->Pause(nullptr);
    EXPECT_EQ(promo.notes, LevelTexts({"2 null"}));
}

TEST_F(CTournamentLevelModelTest, AnAimShowsItsGradesBack)
{
    StartModel();
    // Matches target 3: goal type 9, count 2, grade 3. The layout gives the back another image, so
    // the bronze colour shows that the widget chose the back for that grade.
    LevelGoal goal(3, 9, 2, 3);
    zj::misc::CRefPtr<ui::CWidget> aim(model->CreateGoalWidget(goal));
    ASSERT_NE(dynamic_cast<CTournamentAim*>(aim.get()), nullptr);
    const uint32_t drawn = Draw(zj::gui::CWidgetPtr(aim.get())).At(40, 20);
    EXPECT_TRUE(ui::test::Near(drawn, 0xC08040u, 2)) << std::hex << drawn;
}

} // namespace
} // namespace game::test
