// The mission model's end of a level: the star rating and its report, the loss, the
// result, pause and buy-time windows, the promotion plug-in's notes and whether the next
// mission opens.
#include "LevelModelTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ScenePackages.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/level/LevelStatisticsProxy.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/profile/Profile.h"
#include "game/ui/BuyLevelTimeWindow.h"
#include "game/ui/GameFinishWindow.h"
#include "game/ui/GamePauseWindow.h"
#include "game/ui/Widget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game::test {
namespace {

using Strings = std::vector<std::string>;

// The commands of that number among those queued.
Strings Only(const Strings& commands, const std::string& command)
{
    Strings found;
    // The pattern ends in a space and must match at position 0, so "110" picks neither a longer
    // number such as "1105 {...}" nor the same digits inside another command's JSON.
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(found),
        [&](const std::string& entry) { return entry.rfind(command + " ", 0) == 0; });
    return found;
}

// One win: remainingMs goes to OnWin and playTimeMs to AddPlayTime, while stars and reportedMs are
// what must come out. The two times are given separately because the rating follows the play time,
// not the time left.
struct WinCase {
    const char* name;
    int32_t mission;
    int remainingMs;
    int playTimeMs;
    int stars;
    // Expected both in the queued result and in the social score. It equals the play time except
    // for mission 1, which reports its three-star time (60 s as 60000) or 0 when the mission has
    // none.
    int reportedMs;
    // The missions ("" for the fixture's).
    const char* missions;
};

class OnWinTest : public CLevelModelTest, public testing::WithParamInterface<WinCase> {};

// Star times 120/90/60 s; nothing of mission 4 is stored and mission 1 is not played yet,
// so every result is stored and queued.
TEST_P(OnWinTest, RatesThePlayTimeAndReportsIt)
{
    const WinCase& c = GetParam();
    if (*c.missions)
        missions = c.missions;
    // The default profile already holds three stars for mission 1, which would make this a repeat
    // win. The empty list keeps it a first completion, so a result is queued.
    Load(c.mission == 1 ? R"({"levels": {"ids": []}})" : kStoredLevels);
    social.loggedIn = true;
    app->social = &social;
    const auto model = Started(c.mission);
    model->AddPlayTime(c.playTimeMs);
    // Read after the start and the play time, so that the difference below is the work of OnWin
    // alone. The profile starts with three lives of five, which leaves room for the one a win
    // adds.
    const int livesBefore = app->GetProfile()->GetInfoClient()->GetUserProfileInfo().lives;
    model->OnWin(c.remainingMs);
    EXPECT_TRUE(model->IsWon());
    EXPECT_EQ(model->GetRemainingAtWin(), c.remainingMs);
    EXPECT_EQ(model->GetStars(), c.stars);
    EXPECT_TRUE(model->IsFirstCompletion());
    EXPECT_EQ(app->GetProfile()->GetInfoClient()->GetUserProfileInfo().lives, livesBefore + 1);
    const Strings results = Only(Queued(), "110");
    ASSERT_EQ(results.size(), 1u);
    // Skips "110 ", four characters, to reach the JSON. The size assertion before it keeps
    // results[0] in range.
    const Value result = Value::FromJson(results[0].substr(4));
    EXPECT_EQ(result["mission_id"].AsInt(), c.mission);
    EXPECT_EQ(result["stars"].AsInt(), c.stars);
    EXPECT_EQ(result["bestTime"].AsInt(), c.reportedMs);
    EXPECT_EQ(statistics.calls, Strings{"stage " + std::to_string(c.mission) + " " + std::to_string(c.stars)});
    EXPECT_EQ(social.submittedScores, Strings{std::to_string(c.mission) + " " + std::to_string(c.reportedMs)});
}

// The stars come from whole seconds: 55 s is within 60 and earns three, 95 s is past 90 and earns
// one, exactly 120 s still earns one. 60999 ms counts as 60 s and earns three, yet is reported
// untruncated. In BoughtTime 55 s left of 120 would look like 65 s played and two stars, but the
// 95 s really played give one. Mission 1 gets three stars even for 100 s.
INSTANTIATE_TEST_SUITE_P(StarTimes, OnWinTest,
    testing::Values(WinCase{"Fast", 4, 65000, 55000, 3, 55000, ""}, WinCase{"Slow", 4, 25000, 95000, 1, 95000, ""},
        WinCase{"AtTheEnd", 4, 0, 120000, 1, 120000, ""},
        WinCase{"TruncatedToSeconds", 4, 59001, 60999, 3, 60999, ""},
        // 30 s bought: the seconds left are no time saved.
        WinCase{"BoughtTime", 4, 55000, 95000, 1, 95000, ""},
        WinCase{"FirstMission", 1, 1000, 100000, 3, 60000, ""},
        WinCase{"FirstMissionWithoutThreeStars", 1, 1000, 100000, 3, 0,
            R"([{"mission_id": 1, "parent_mission_id": 0, "time_1": 120, "time_2": 90}])"}),
    [](const testing::TestParamInfo<WinCase>& info) { return std::string(info.param.name); });

// A repeat win must not send a worse result, and upgrades depend on the number of the mission won.
TEST_F(CLevelModelTest, AWinUnlocksUpgradesAndAStoredFasterTimeIsKept)
{
    Load(R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2], "bestTime": [40, 50, 60]},
        "purchased_items": {"transports": [{"dict_id": 1, "level": 1}]}})");
    const auto model = Started(3);
    // 61 s is past the three-star time of 60 but within 90, so the win earns two stars, as many as
    // mission 3 has stored.
    model->AddPlayTime(61000);
    model->OnWin(0);
    // The airplane's level 1 is allowed from mission 4 and the car's level 2 from 5.
    EXPECT_EQ(app->GetProfile()->GetShopClient()->GetNewUpgrades().size(), 0u);
    EXPECT_EQ(model->GetStars(), 2);
    EXPECT_EQ(model->WasCompletedBefore(), 2);
    EXPECT_FALSE(model->IsFirstCompletion());
    // Neither more stars nor a better time than the stored 60: nothing to send.
    EXPECT_EQ(Only(Queued(), "110"), Strings{});

    // One second played is enough, as the upgrade depends on the mission and not on the stars.
    // Winning 4 reaches the airplane's allow_level of 4 but not the car's 5, hence exactly one new
    // upgrade.
    const auto fourth = Started(4);
    fourth->AddPlayTime(1000);
    fourth->OnWin(0);
    const auto& upgrades = app->GetProfile()->GetShopClient()->GetNewUpgrades();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades.front().type, profile::CClientShop::kAirplane);
}

TEST_F(CLevelModelTest, ALossCountsAnAttempt)
{
    Load();
    const auto model = Started(4);
    // The win comes first so that the check after OnLose proves the loss clears the won state. It
    // adds no attempt of its own: the count is 1 after the first loss and 2 after the second.
    model->OnWin(0);
    model->OnLose();
    EXPECT_FALSE(model->IsWon());
    EXPECT_EQ(app->GetProfile()->GetLevelsClient()->GetMissionAttempts(4), 1);
    model->OnLose();
    EXPECT_EQ(app->GetProfile()->GetLevelsClient()->GetMissionAttempts(4), 2);
    EXPECT_EQ(Text(model->GetFailEffectId()), "fail_ef");
}

TEST_F(CLevelModelTest, TheLossResultShowsTheFinishWindowAndReportsNoStars)
{
    Load();
    const auto model = Started(4);
    // The result is shown without a call to OnLose; the statistics line still carries 0 stars for
    // mission 4. Owner() creates the parent window on its first use.
    model->ShowLoseResult(&Owner());
    auto* window = dynamic_cast<CGameFinishWindow*>(Owner().GetModalWindow().get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetModel(), model);
    EXPECT_EQ(statistics.calls, Strings{"stage 4 0"});
}

// The finish and pause windows hold their model by shared pointer, which a model on the stack
// cannot supply. Both calls then skip the window, while the stage report is still sent. Code that
// wants the windows has to create its model through a shared_ptr, as Started does.
TEST_F(CLevelModelTest, AModelOnTheStackOpensNoWindow)
{
    Load();
    CMissionLevelModel model(4);
    model.Start();
    model.ShowLoseResult(&Owner());
    model.Pause(&Owner());
    EXPECT_EQ(Owner().GetModalWindow(), nullptr);
    EXPECT_EQ(statistics.calls, Strings{"stage 4 0"});
}

TEST_F(CLevelModelTest, TheWinResultOfAMissionShowsTheFinishWindow)
{
    Load();
    const auto model = Started(4);
    // Drops the lines written so far, so the empty list at the end shows that ShowWinResult itself
    // switched no scene.
    TakeLines();
    model->ShowWinResult(&Owner());
    EXPECT_NE(dynamic_cast<CGameFinishWindow*>(Owner().GetModalWindow().get()), nullptr);
    EXPECT_EQ(TakeLines(), Strings{});
}

TEST_F(CLevelModelTest, TheFirstMissionsWinGoesToTheMap)
{
    Load();
    // Fills the list of new upgrades first; without an entry in it, the check that the win result
    // empties the list would pass for nothing.
    app->GetProfile()->GetShopClient()->UnlockUpgradesForLevel(1);
    ASSERT_FALSE(app->GetProfile()->GetShopClient()->GetNewUpgrades().empty());
    const auto model = Started(1);
    // This flag, set by the model's creator, selects the way straight to the map. A model without
    // it shows the finish window instead.
    model->SetFirstLevel(true);
    model->ShowWinResult(&Owner());
    EXPECT_TRUE(app->GetProfile()->GetShopClient()->GetNewUpgrades().empty());
    EXPECT_EQ(Owner().GetModalWindow(), nullptr);
    EXPECT_EQ(TakeLines(), Strings{"CSceneManager::SwitchToScene SceneType 4"});
}

// With a progress plug-in installed, the map's packages are requested before the scene changes.
// The activity window covers the wait, and the switch happens only in the plug-in's completion
// callback.
TEST_F(CLevelModelTest, TheFirstMissionsWinWaitsForTheMapPackages)
{
    Load();
    CFakeProgressPlugin progress;
    app->progress = &progress;
    const auto model = Started(1);
    model->SetFirstLevel(true);
    model->ShowWinResult(&Owner());
    ASSERT_NE(Owner().GetModalWindow(), nullptr);
    EXPECT_STREQ(Owner().GetModalWindow()->GetName().GetText(), "activity_window");
    const CPackageIdSet expected = GetMapScenePackages();
    // The comparison below takes its length from the requested packages alone, so equal sizes must
    // be established before it reads the expected ones.
    ASSERT_EQ(progress.requested.size(), expected.size());
    EXPECT_TRUE(std::equal(progress.requested.begin(), progress.requested.end(), expected.begin(),
        [](const zj::res::CAssetKey& a, const zj::res::CAssetKey& b) { return Text(a) == Text(b); }));
    ASSERT_TRUE(progress.downloadDone);
    // Taking the lines also marks them as read, so the count of 1 after the callback can only come
    // from the callback.
    Strings lines = TakeLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CSceneManager::SwitchToScene SceneType 4"), 0);
    // Plays the plug-in's part: running the stored callback closes the activity window and then
    // leaves one scene switch in the debug lines.
    progress.downloadDone();
    EXPECT_EQ(Owner().GetModalWindow(), nullptr);
    lines = TakeLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CSceneManager::SwitchToScene SceneType 4"), 1);
}

TEST_F(CLevelModelTest, PauseSilencesTheLevelAndOpensThePauseWindow)
{
    Load();
    const auto model = Started(4);
    // Creating the owner and starting the level may leave music switches and sounds behind. Both
    // records are emptied so that the checks see only what Pause does.
    Owner().music.clear();
    audio->Take();
    model->Pause(&Owner());
    EXPECT_EQ(Owner().music, std::vector<bool>{false});
    const Strings plays = audio->Take();
    // Other audio calls may stand beside this one, so only the plays of the pause sound are
    // counted. Its name comes from the sound.config that SetUp writes, and the comma keeps longer
    // names from matching.
    EXPECT_EQ(std::count_if(plays.begin(), plays.end(),
                  [](const std::string& call) { return call.rfind("Play(snd_pause,", 0) == 0; }),
        1);
    auto* window = dynamic_cast<CGamePauseWindow*>(Owner().GetModalWindow().get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetModel(), model);
    EXPECT_EQ(promo.notes, Strings{"1 null"});
    // Leaving adds a second note, kind 3 with the value 4, the mission started here; the pause
    // note of kind 1 carried no value.
    model->OnLevelLeft();
    EXPECT_EQ(promo.notes, (Strings{"1 null", "3 4"}));
}

TEST_F(CLevelModelTest, WithoutAPromotionPlugInPauseAndLeavingStillWork)
{
    Load();
    // Load installs the double, so it has to be removed afterwards. The double itself lives on in
    // the fixture, and its empty notes show that nothing reached it.
    app->promo = nullptr;
    const auto model = Started(4);
    model->Pause(&Owner());
    model->OnLevelLeft();
    EXPECT_NE(Owner().GetModalWindow(), nullptr);
    EXPECT_TRUE(promo.notes.empty());
}

TEST_F(CLevelModelTest, MoreTimeOffersTheSecondsToTheTwoAndThreeStarTimes)
{
    Load();
    const auto model = Started(4);
    int finished = 0;
    std::vector<int> bought;
    model->OfferMoreTime(&Owner(), [&](int seconds) { bought.push_back(seconds); }, [&] { ++finished; });
    auto* window = dynamic_cast<CBuyLevelTimeWindow*>(Owner().GetModalWindow().get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMissionId(), 4);
    // Each offer is the gap between the one-star time and a better one: 120 - 90 = 30 s and 120 -
    // 60 = 60 s.
    EXPECT_EQ(window->GetOption1Seconds(), 30);
    EXPECT_EQ(window->GetOption2Seconds(), 60);
    // "finish" declines once; the back key after it does nothing more.
    const zj::misc::CRefPtr<ui::CWidget> finish(new ui::CWidget(zj::res::MakeKey("finish"), 0, 0));
    // The window goes by the name of the widget that sent the event, so a bare widget called
    // "finish" stands in for the button.
    window->OnEvent("pressed", finish.get());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(window->IsClosing());
    window->OnBackKey();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(bought.empty());
}

TEST_F(CLevelModelTest, TheBuyTimeWindowsBackKeyDeclines)
{
    Load();
    int finished = 0;
    // Built directly, without a model or an owner. The callback for declining comes before the one
    // for buying.
    const zj::misc::CRefPtr<CBuyLevelTimeWindow> window(
        new CBuyLevelTimeWindow(4, 30, 60, [&] { ++finished; }, [](int) {}));
    EXPECT_TRUE(window->OnBackKey());
    EXPECT_EQ(finished, 1);
    // An event the window does not know is ignored, even with a null sender.
    window->OnEvent("other", nullptr);
    EXPECT_EQ(finished, 1);
}

struct NextCase {
    const char* name;
    int32_t mission;
    // The missions ("" for the fixture's) and the profile answer.
    const char* missions;
    // Merged over the base answer by Load, so it needs only the sections that matter to the case.
    const char* answer;
    bool next;
};

class CanGoToNextLevelTest : public CLevelModelTest, public testing::WithParamInterface<NextCase> {};

// CanGoToNextLevel is asked without a win, so the answer rests on the loaded profile and
// dictionaries alone. After mission 4 the next is 5, where the car's level 2 becomes allowed, so a
// level 1 car holds the player back. After mission 3 the next is 4, so the same car does not. At
// mission 5, the end of its range, the range's unlocked flag decides.
TEST_P(CanGoToNextLevelTest, FollowsTheCarTheUnlocksAndTheBlockerRange)
{
    if (*GetParam().missions)
        missions = GetParam().missions;
    Load(GetParam().answer);
    EXPECT_EQ(Started(GetParam().mission)->CanGoToNextLevel(), GetParam().next);
}

// Ranges 1..5 and 6..8; the car's level 2 is allowed from mission 5.
INSTANTIATE_TEST_SUITE_P(Steps, CanGoToNextLevelTest,
    testing::Values(
        // 1: the car still at level 1 and its level 2 comes with the next mission.
        NextCase{"CarUpgradeDue", 4, "",
            R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2]},
                "purchased_items": {"transports": [{"dict_id": 1, "level": 1}]}})", false},
        // 2: nothing unlocked.
        NextCase{"NothingUnlocked", 4, R"([{"mission_id": 4, "parent_mission_id": 3}])",
            R"({"levels": {"ids": []}})", true},
        // 3: the last unlocked mission lies before the range's end.
        NextCase{"InsideTheRange", 3, "",
            R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2]},
                "purchased_items": {"transports": [{"dict_id": 1, "level": 1}]}})", true},
        // 4: the range ends here and its flag is set.
        NextCase{"RangeEndOpened", 5, "",
            R"({"levels": {"ids": [1, 2, 3, 4, 5], "stars": [3, 3, 2, 1, 1]},
                "levels_blocker_info": [{"id": 1, "current": 10, "unlocked": true}]})", true},
        // 5: the range ends here with its flag clear.
        NextCase{"RangeEndClosed", 5, "",
            R"({"levels": {"ids": [1, 2, 3, 4, 5], "stars": [3, 3, 2, 1, 1]},
                "levels_blocker_info": [{"id": 1, "current": 10, "unlocked": false}]})", false},
        // 5: a mission in no range.
        NextCase{"NoRange", 9, "",
            R"({"levels": {"ids": [1, 2, 3, 4, 5, 6, 7, 8], "stars": [3, 3, 2, 1, 1, 1, 1, 1]}})", true}),
    [](const testing::TestParamInfo<NextCase>& info) { return std::string(info.param.name); });

TEST_F(CLevelModelTest, TheProxyReportsUnderTheLevelIdOnceInitialised)
{
    Load();
    CLevelStatisticsProxy proxy;
    // Reports made before Init are dropped, not kept for later: after Init(5) the list holds
    // exactly the three made since, each with the level id 5 in front.
    proxy.ReportBoosterUse(3, 0);
    proxy.ReportPetUse(6, 1);
    proxy.ReportStageStatistics(2);
    EXPECT_EQ(statistics.calls, Strings{});
    proxy.Init(5);
    proxy.ReportBoosterUse(3, 0);
    proxy.ReportPetUse(6, 1);
    proxy.ReportStageStatistics(2);
    EXPECT_EQ(statistics.calls, (Strings{"booster_use 5 3 0", "booster_pack_use 5 6 1", "stage 5 2"}));
    // Without a plug-in nothing is sent and nothing breaks.
    app->statistics = nullptr;
    proxy.ReportStageStatistics(3);
    EXPECT_EQ(statistics.calls.size(), 3u);
}

} // namespace
} // namespace game::test
