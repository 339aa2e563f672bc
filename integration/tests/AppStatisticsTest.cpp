/*
 * Reports game actions to the statistics plug-in and checks the result at three points: the event
 * maps and revenues it hands on, the lines it logs, and the requests a collector receives. The
 * fixture supplies an application with a fixed version, user name prefix and dictionaries, from
 * which the plug-in fills the fields common to its events. Table tests look at the captured maps
 * alone. Tests that use the network start the collector, write its address to the settings, create
 * the plug-in, report, and wait for the requests to complete before they read the collector's
 * lines.
 */
#include "integration/AppStatistics.h"
#include "integration/StatisticsAppKey.h"
#include "integration/tests/StatisticsFixture.h"

#include "engine/core/TextConversion.h"
#include "game/app/Value.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "game/profile/tests/ProfileTestHost.h"
#include "game/social/SocialManager.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/stats_collector/StatsCollector.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::StatEventMap;
using game::Value;
using integration::CAppStatistics;

// The plug-in's clock is fixed to this, so whole addresses can be compared, timestamp included.
const int64_t kNow = 1700000000;
// Both the path requested from the collector and, together with the key, the input of the token.
const std::string kFile = "haymazeinc_pc_xj2.log";
// The keys every event of the plug-in carries besides its own.
const char* const kCommonKeys[] = {"ver", "gameId", "store", "DeviceID", "balance"};

// The host's application as the statistics see it: "win_auto" as the user name prefix.
class CHostLikeApplication : public game::test::CTestGameApplication {
public:
    // Comes back in the events as "DeviceID".
    std::string GetUserNamePrefix() override { return "win_auto"; }
};

// The plug-in, also noting every event map and revenue it hands on.
class CRecordingStatistics : public CAppStatistics {
public:
    // Set on construction, before any report can take a timestamp from the real clock.
    CRecordingStatistics() { GetClient().SetClock([] { return kNow; }); }
    // The report methods of the base class reach this override because the call is virtual. The
    // map is copied first and then passed on, so logging and sending still run as they do without
    // the recording.
    void SendEventMap(const StatEventMap& event) override
    {
        events.push_back(event);
        CAppStatistics::SendEventMap(event);
    }
    void SendRevenue(const std::string& first, const std::string& second, float amount) override
    {
        // Keeps the amount as it was handed over, before the base class truncates it for sending.
        revenues.push_back(amount);
        CAppStatistics::SendRevenue(first, second, amount);
    }

    std::vector<StatEventMap> events;
    std::vector<float> revenues;
};

class AppStatisticsTest : public integration::test::StatisticsFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the backend is set before the application is created;
        // TearDown undoes these steps in the opposite order.
        StatisticsFixture::SetUp();
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<CHostLikeApplication>();
        app->clientVersion = game::Version("1.1.0");
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        app->server = &server;
        // Gives the last part of "ver": the text after the first "-", here "xj.5".
        server.SetDictionariesVersion("12-xj.5");
        // Appears in the events as "balance", unchanged.
        server.SetDictionariesTime("1650000000");
    }
    void TearDown() override
    {
        // The application goes while the backend and the server still exist. Only then is the
        // backend pointer cleared, since it points at a member of this fixture.
        app.reset();
        platform::window::SetWindowBackend(nullptr);
        StatisticsFixture::TearDown();
    }

    // Logs in through the protocol against the recording server; the user id.
    int Login(int userId)
    {
        // Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns
        // void. A failed login therefore shows up in the returned id as well, which the caller
        // should check.
        game::profile::CProtocol* protocol = app->GetProfile()->GetProtocol();
        EXPECT_TRUE(protocol->Login("win_auto/1", "value", "token"));
        // Answers the newest request, so nothing else may be sent between the login and this line.
        // The id is read only after the server's Update has run.
        EXPECT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson("{\"user_id\": " + std::to_string(userId) + "}")));
        server.Update();
        return protocol->GetUserId();
    }

    // The plug-in on the collector; the test's settings name it, with these more attributes.
    std::unique_ptr<CRecordingStatistics> Connected(const std::string& attributes = "")
    {
        // The settings are written before the plug-in is constructed. The extra attributes go into
        // the file as they are, so callers pass complete name="value" text.
        WriteSettings("statistics_url=\"" + Base() + "\" " + attributes);
        return std::make_unique<CRecordingStatistics>();
    }

    bool WaitForRequests(size_t count) const
    {
        // Needs both counts: a request can be in the collector's lines before the client has
        // handled the response, and tests go on to look for the completion in the log.
        return WaitFor([&] { return CollectorLines().size() >= count && CompletedCount() >= count; });
    }

    // The application is declared last and so is destroyed first, before the server and the
    // backend it was set up with, even if TearDown did not get to reset it.
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    game::test::CRecordingServer server;
    std::unique_ptr<CHostLikeApplication> app;
};

// One event from the report to the collector, every part in place.
TEST_F(AppStatisticsTest, AnEventReachesTheCollectorAtItsExactAddress)
{
    StartCollector();
    game::test::CTestPurchase purchase("xj");
    app->purchase = &purchase;
    // The id must be known before the report: it is expected twice, as userId and as gameId.
    // Without a login both are 0.
    ASSERT_EQ(Login(4242), 4242);
    const auto statistics = Connected();
    statistics->OnVideoOfferHeart();
    ASSERT_TRUE(WaitForRequests(1));
    const std::string query = "?event=Heart;timestamp=1700000000;userId=4242;DeviceID=win_auto;balance=1650000000;"
                              "gameId=4242;st1=Videooffers;store=xj;ver=1.1.0.0-0.0.0.0-xj.5";
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "/" + kFile + query + "&md5=";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    // A collector line is the requested address, a tab and the verdict on the token, so the token
    // is what lies between "&md5=" and the tab.
    const std::string token = lines[0].substr(head.size(), lines[0].find('\t') - head.size());
    EXPECT_EQ(token.size(), 22u);
    // Computed from the key and the file name alone; the query has no part in it, so two events
    // signed with one key carry the same token.
    EXPECT_EQ(token, services::StatisticsToken(integration::kDefaultStatisticsAppKey, kFile));
    EXPECT_EQ(lines[0].substr(lines[0].find('\t')), "\ttoken ok");
    // The logged address is expected as far as the query, without the "&md5=" part.
    EXPECT_EQ(log.Count(StatLine("SendEvent " + Base() + kFile + query)), 1u);
    EXPECT_EQ(log.Count(StatLine("OnHttpRequestComplete 200")), 1u);
}

struct VersionCase {
    const char* name;
    const char* tag;
    const char* ver;
};

// Takes the parameter through WithParamInterface, since the fixture already derives from
// testing::Test and TestWithParam would bring in a second copy of that base.
class AppStatisticsVersionTest : public AppStatisticsTest, public ::testing::WithParamInterface<VersionCase> {};

// The dictionaries' tag is cut after its first "-"; a tag without one stays whole.
TEST_P(AppStatisticsVersionTest, VersionJoinsClientContentAndDictionaries)
{
    // Replaces the tag that SetUp gave the server.
    server.SetDictionariesVersion(GetParam().tag);
    CRecordingStatistics statistics;
    statistics.OnVideoOfferStageTime();
    ASSERT_EQ(statistics.events.size(), 1u);
    EXPECT_EQ(statistics.events[0]["ver"], GetParam().ver);
}

// Only the first "-" cuts: "12-xj-5" leaves "xj-5", not "5". An empty tag still leaves the
// separator, so the version then ends in "-".
INSTANTIATE_TEST_SUITE_P(Tags, AppStatisticsVersionTest,
    ::testing::Values(VersionCase{"WithDash", "12-xj-5", "1.1.0.0-0.0.0.0-xj-5"},
                      VersionCase{"WithoutDash", "local7", "1.1.0.0-0.0.0.0-local7"},
                      VersionCase{"Empty", "", "1.1.0.0-0.0.0.0-"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A content plug-in that reports its content version.
class CVersionedProgress : public game::api::IProgressPlugin {
public:
    void Update() override {}
    bool IsContentUpdatePending() override { return false; }
    void StartContentUpdate() override {}
    bool IsContentUpdateFinished() override { return true; }
    float GetProgress() override { return 1.0f; }
    void OnGameInitialized() override {}
    void StartContentDownload() override {}
    void StartContentReinstall() override {}
    void Prepare() override {}
    bool IsBusy() override { return false; }
    bool DownloadPackages(const game::CPackageIdSet&, std::function<void()>) override { return false; }
    // The one answer the version test depends on, given for whatever argument is passed. The other
    // methods describe a plug-in that is idle and finished.
    game::Version GetVersion(const std::string&) override { return game::Version("3.4.5.6"); }
};

// With a content plug-in its version stands between the client's and the dictionaries'.
TEST_F(AppStatisticsTest, VersionTakesTheContentPluginsVersion)
{
    CVersionedProgress progress;
    app->progress = &progress;
    CRecordingStatistics statistics;
    statistics.OnVideoOfferHeart();
    ASSERT_EQ(statistics.events.size(), 1u);
    EXPECT_EQ(statistics.events[0]["ver"], "1.1.0.0-3.4.5.6-xj.5");
}

TEST_F(AppStatisticsTest, StoreIsDebugWithoutAPurchasePlugin)
{
    // One plug-in makes both reports, which shows that the store is looked up at each report and
    // not kept from construction: the purchase plug-in set in between changes the second event
    // only.
    CRecordingStatistics statistics;
    statistics.OnVideoOfferHeart();
    game::test::CTestPurchase purchase("xj");
    app->purchase = &purchase;
    statistics.OnVideoOfferHeart();
    ASSERT_EQ(statistics.events.size(), 2u);
    EXPECT_EQ(statistics.events[0]["store"], "debug");
    EXPECT_EQ(statistics.events[1]["store"], "xj");
    // Nobody has logged in here, so the game id is "0" while the other common fields are still
    // filled.
    EXPECT_EQ(statistics.events[0]["gameId"], "0");
    EXPECT_EQ(statistics.events[0]["DeviceID"], "win_auto");
    EXPECT_EQ(statistics.events[0]["balance"], "1650000000");
}

// "socialId" only while the social manager names the logged-in user.
TEST_F(AppStatisticsTest, SocialIdOnlyWhenTheManagerGivesOne)
{
    game::test::CScriptedSocial social("xj");
    social.userInfo = Value::FromJson(R"({"user_id": "win_auto_77"})");
    app->social = &social;
    CRecordingStatistics statistics;
    // The social plug-in already has a user id, but the manager has not yet received a successful
    // user info result, so this event goes without "socialId".
    statistics.OnVideoOfferHeart();
    app->GetSocialManager()->ReceiveEvent(Value::FromJson(R"({"id": "social_user_info_result", "success": true})"));
    statistics.OnVideoOfferHeart();
    // The manager gets no new event after this change, yet the next report already follows it, so
    // the id is not held over from the previous report. An empty id leaves the key out instead of
    // sending it empty.
    social.userInfo = Value::FromJson(R"({"user_id": ""})");
    statistics.OnVideoOfferHeart();
    ASSERT_EQ(statistics.events.size(), 3u);
    EXPECT_EQ(statistics.events[0].count("socialId"), 0u);
    EXPECT_EQ(statistics.events[1].at("socialId"), "win_auto_77");
    EXPECT_EQ(statistics.events[2].count("socialId"), 0u);
}

struct ReportCase {
    const char* name;
    // Takes the base class, so a case can use only the plug-in's own reports; the recording still
    // happens through the virtual SendEventMap.
    std::function<void(CAppStatistics&)> report;
    // Each event as "st1|st2|st3|name|v", "-" for an absent field.
    std::vector<std::string> events;
};

// Puts a map into one line with fixed positions, so a table row shows absent fields as well as
// present ones. A heart video offer, which has only "st1" and "name", gives
// "Videooffers|-|-|Heart|-". The common fields are left out and checked separately.
std::string Describe(const StatEventMap& event)
{
    std::string text;
    for (const char* key : {"st1", "st2", "st3", "name", "v"}) {
        const auto found = event.find(key);
        text += (text.empty() ? "" : "|") + (found == event.end() ? std::string("-") : found->second);
    }
    return text;
}

class AppStatisticsReportTest : public AppStatisticsTest, public ::testing::WithParamInterface<ReportCase> {};

// Each report gives its events, each with the common block and nothing more.
TEST_P(AppStatisticsReportTest, GivesItsEvents)
{
    CRecordingStatistics statistics;
    GetParam().report(statistics);
    std::vector<std::string> described;
    for (const StatEventMap& event : statistics.events) {
        described.push_back(Describe(event));
        // Counts which of the five own fields are present. Together with the common keys they must
        // make up the whole map, so a stray key fails the size check: a heart offer has 2 own and
        // 5 common fields, 7 in all.
        size_t own = 0;
        for (const char* key : {"st1", "st2", "st3", "name", "v"})
            own += event.count(key);
        for (const char* key : kCommonKeys)
            EXPECT_EQ(event.count(key), 1u) << key;
        EXPECT_EQ(event.size(), own + std::size(kCommonKeys));
    }
    // Compares the order of the events too, not just their contents.
    EXPECT_EQ(described, GetParam().events);
}

using S = CAppStatistics;

// Where a report takes two prices, the first gives a "Real" event and the second a "Promo" event,
// in that order, and a zero price gives none: OnMapUnlock(4, 2, 10, 5) gives 10 and then 5, while
// OnBuyLivePack(5, 0, 0) gives nothing. A zero pack or block drops that part of the name. Booster
// numbers are read per method: 5 is "Cat" in OnBuyBoosterPack but "Hammer" in OnBuyBoosterPackAlt,
// and an unknown one becomes "None". Purchase prices have three decimals unless whole: 0.5 gives
// "0.500", 2.0 gives "2".
INSTANTIATE_TEST_SUITE_P(Reports, AppStatisticsReportTest,
    ::testing::Values(
        ReportCase{"PurchaseDiscounted", [](S& s) { s.OnInAppPurchase(7, 1.99f); }, {"Billing|Discount|-|IAP_7_discount|1.990"}},
        ReportCase{"PurchaseCustom", [](S& s) { s.OnInAppPurchase(3, 0.5f); }, {"Billing|Custom|-|IAP_3|0.500"}},
        ReportCase{"PurchaseSixIsNotDiscounted", [](S& s) { s.OnInAppPurchase(6, 2.0f); }, {"Billing|Custom|-|IAP_6|2"}},
        ReportCase{"StageWon", [](S& s) { s.OnStage(12, 3); },
                   {"Gamebalance|Stage012|Play_stage|Stage012_play|-", "Stage|Stage_complete|Stage012|Stage012|-",
                    "Stage|Stage_complete|Stage012|Stage012_star3|-", "Gamebalance|Stage012|Win_stage|Stage012_win_3|-"}},
        ReportCase{"StageLost", [](S& s) { s.OnStage(12, 0); },
                   {"Gamebalance|Stage012|Play_stage|Stage012_play|-", "Gamebalance|Stage012|Lose_stage|Stage012_lose|-"}},
        ReportCase{"BoosterPackPromoDiscount", [](S& s) { s.OnBuyBoosterPack(5, 3, 0, 20, true); },
                   {"Buying|Promo|Boosters|Cat_pack3discount|20"}},
        ReportCase{"BoosterPackWithoutPack", [](S& s) { s.OnBuyBoosterPack(5, 0, 0, 20, true); },
                   {"Buying|Promo|Boosters|Catdiscount|20"}},
        ReportCase{"BoosterPackAltUnknownKind", [](S& s) { s.OnBuyBoosterPackAlt(9, 1, 4, 0, false); },
                   {"Buying|Real|Boosters|None_pack1|4"}},
        ReportCase{"BoosterPackAltHammer", [](S& s) { s.OnBuyBoosterPackAlt(5, 2, 1, 0, false); },
                   {"Buying|Real|Boosters|Hammer_pack2|1"}},
        ReportCase{"MapBlock", [](S& s) { s.OnMapUnlock(4, 2, 10, 5); },
                   {"Buying|Real|Map_unlock|Block_2|10", "Buying|Promo|Map_unlock|Block_2|5"}},
        ReportCase{"MapWhole", [](S& s) { s.OnMapUnlock(4, 0, 10, 0); }, {"Buying|Real|Map_unlock|Map_4|10"}},
        ReportCase{"StageTimeFree", [](S& s) { s.OnStageTime(7, 2, 0, 0); }, {"Time|Stage007|-|Stage007_2star|-"}},
        ReportCase{"StageTimeBought", [](S& s) { s.OnStageTime(7, 3, 5, 0); },
                   {"Buying|Real|Stage_time|3starstime|5", "Time|Stage007|-|Stage007_3star|-"}},
        ReportCase{"LivePackFree", [](S& s) { s.OnBuyLivePack(5, 0, 0); }, {}},
        ReportCase{"LivePack", [](S& s) { s.OnBuyLivePack(5, 7, 3); },
                   {"Buying|Real|Lives|Live_pack5|7", "Buying|Promo|Lives|Live_pack5|3"}},
        ReportCase{"LiveSlots", [](S& s) { s.OnExpandLiveSlots(8, 2, 0); }, {"Buying|Real|Lives|Live_slot_expand_to8|2"}},
        ReportCase{"PlantBuilding", [](S& s) { s.OnBuyPlants(103, 2, 0, 9); }, {"Buying|Promo|Plants|Well_up2|9"}},
        ReportCase{"PlantCake", [](S& s) { s.OnBuyPlants(12, 1, 1, 0); }, {"Buying|Real|Plants|Cake_up1|1"}},
        ReportCase{"PlantUnknown", [](S& s) { s.OnBuyPlants(13, 1, 1, 0); }, {"Buying|Real|Plants|None_up1|1"}},
        ReportCase{"EventGame", [](S& s) { s.OnEventGame(1, 0); }, {"Buying|Real|Event_game|Event_game|1"}},
        ReportCase{"EventRespin", [](S& s) { s.OnEventRespin(0, 2); }, {"Buying|Promo|Event_respin|Event_respin|2"}},
        ReportCase{"EventUpgrade", [](S& s) { s.OnEventUpgrade("well", 3, 4, 0); },
                   {"Buying|Real|Event_upgrade|Event_well_3|4"}},
        ReportCase{"EventTimeStep", [](S& s) { s.OnEventTimeStep(2, 1, 0); }, {"Buying|Real|Event_time|Event_time_step2|1"}},
        ReportCase{"EventBooster", [](S& s) { s.OnEventBooster(6, 1, 0); },
                   {"Buying|Real|Event_boosters|Event_booster_Dog|1"}},
        ReportCase{"EventBoosterAlt", [](S& s) { s.OnEventBoosterAlt(1, 0, 3); },
                   {"Buying|Promo|Event_boosters|Event_booster_Battery|3"}},
        ReportCase{"Tutorial", [](S& s) { s.OnTutorialStep(2, 5, "open_shop"); },
                   {"Tutorial|Tutorial_v2|-|Step5_open_shop|-"}},
        ReportCase{"BoosterPackUse", [](S& s) { s.OnBoosterPackUse(7, 5, false); },
                   {"Booster|By_type|BoosterCat|Cat_Stage007|-", "Booster|By_stage|Stage007|Stage007_Cat|-"}},
        ReportCase{"BoosterUseInATournament", [](S& s) { s.OnBoosterUse(7, 1, true); },
                   {"Booster|By_type|BoosterBattery|Battery_tournament|-",
                    "Booster|By_stage|Tournament|Tournament_Battery|-"}},
        ReportCase{"Reserved", [](S& s) { s.ReservedEvent1(1); s.ReservedEvent2(2); }, {}},
        ReportCase{"VideoOffers",
                   [](S& s) {
                       // Five reports on one plug-in, so the expected list also fixes that their
                       // events keep the order of the calls.
                       s.OnVideoOfferTournamentTime();
                       s.OnVideoOfferStageTime();
                       s.OnVideoOfferHeart();
                       s.OnVideoOfferBearBlocker();
                       s.OnVideoOfferAreaBlocker();
                   },
                   {"Videooffers|-|-|TournamentTime|-", "Videooffers|-|-|StageTime|-", "Videooffers|-|-|Heart|-",
                    "Videooffers|-|-|BearBlocker|-", "Videooffers|-|-|AreaBlocker|-"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// The price goes on as revenue, truncated to whole units; the client sends it alone.
TEST_F(AppStatisticsTest, PurchaseAlsoSendsTheRevenue)
{
    StartCollector();
    const auto statistics = Connected();
    statistics->OnInAppPurchase(7, 1.99f);
    // One purchase makes two requests, the event and then the revenue, and the checks below rely
    // on that order.
    ASSERT_TRUE(WaitForRequests(2));
    // The plug-in hands on the full price; the truncation to 1 shows only in the address that is
    // sent.
    EXPECT_EQ(statistics->revenues, std::vector<float>{1.99f});
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 2u);
    // A search is enough here, as other tests check the event's fields. The revenue line is
    // compared whole up to its token, which proves that it carries none of the common fields such
    // as "store" or "ver".
    EXPECT_NE(lines[0].find("?event=IAP_7_discount;"), std::string::npos);
    EXPECT_EQ(lines[1].substr(0, lines[1].find("&md5=")),
              "/" + kFile + "?event=REVENUE_TRACKING;timestamp=1700000000;userId=0;amountInCents=1");
}

struct RevenueCase {
    const char* name;
    float amount;
    const char* sent;
};

class AppStatisticsRevenueTest : public AppStatisticsTest, public ::testing::WithParamInterface<RevenueCase> {};

TEST_P(AppStatisticsRevenueTest, AmountIsTruncatedTowardZero)
{
    CRecordingStatistics statistics;
    // Called directly, without a purchase or a collector: the log line is written even when there
    // is no address to send to.
    statistics.SendRevenue("ignored", "ignored", GetParam().amount);
    // The newline ends the number; without it, an expected "1" would also be found in "199".
    EXPECT_EQ(log.Count(std::string(";amountInCents=") + GetParam().sent + "\n"), 1u);
}

// Truncation takes -2.7 to -2, where rounding down would give -3. Amounts beyond the 32-bit range
// stop at its ends, because converting such a float straight to an integer is undefined in C++.
INSTANTIATE_TEST_SUITE_P(Amounts, AppStatisticsRevenueTest,
    ::testing::Values(RevenueCase{"Whole", 499.0f, "499"}, RevenueCase{"Fraction", 1.99f, "1"},
                      RevenueCase{"Negative", -2.7f, "-2"}, RevenueCase{"TooLarge", 1e20f, "2147483647"},
                      RevenueCase{"TooSmall", -1e20f, "-2147483648"}),
    [](const ::testing::TestParamInfo<RevenueCase>& info) { return info.param.name; });

TEST(StageText, HasAtLeastThreeDigits)
{
    EXPECT_EQ(integration::StageText(7), "Stage007");
    EXPECT_EQ(integration::StageText(12), "Stage012");
    // Three digits are the least width, not a limit: longer numbers are not cut.
    EXPECT_EQ(integration::StageText(1234), "Stage1234");
}

// Without "statistics_url" nothing leaves, and the lines are written all the same.
TEST_F(AppStatisticsTest, WithoutAnAddressNothingIsSent)
{
    // The collector runs from the start, so a request sent by mistake would have somewhere to
    // arrive.
    StartCollector();
    {
        // The block destroys this plug-in before the connected one is created and reads its
        // settings.
        CRecordingStatistics silent;
        silent.OnVideoOfferHeart();
    }
    EXPECT_EQ(log.Count(StatLine("Init haymazeinc_pc_xj2")), 1u);
    // The file name follows "SendEvent " directly, which shows that the address in front of it is
    // empty.
    EXPECT_EQ(log.Count("[stat][1]: SendEvent " + kFile + "?event=Heart;timestamp=1700000000;userId=0;"), 1u);
    // Silence cannot be waited for, so a second, connected plug-in sends one event. Once that has
    // arrived, it must be the collector's only line; a "Heart" line would mean that the first
    // plug-in had sent its event after all.
    const auto statistics = Connected();
    statistics->OnVideoOfferAreaBlocker();
    ASSERT_TRUE(WaitForRequests(1));
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("?event=AreaBlocker;"), std::string::npos);
}

struct KeyCase {
    const char* name;
    const char* setting; // "statistics_app_key"
    // Decides both expectations: which key is read back, and whether the collector accepts the
    // token.
    bool usesSetting;
};

class AppStatisticsKeyTest : public AppStatisticsTest, public ::testing::WithParamInterface<KeyCase> {};

// A well-formed key of the settings signs the events; anything else leaves the built-in one.
TEST_P(AppStatisticsKeyTest, KeyComesFromTheSettingsWhenWellFormed)
{
    // The collector checks with the case's key even when the plug-in must refuse that key. The
    // plug-in then signs with the built-in key, so "bad token" is the expected verdict and proves
    // that the refused key was not used.
    StartCollector({"--app-key", GetParam().setting});
    const auto statistics = Connected(std::string("statistics_app_key=\"") + GetParam().setting + "\"");
    EXPECT_EQ(integration::ReadStatisticsAppKey(),
              GetParam().usesSetting ? GetParam().setting : integration::kDefaultStatisticsAppKey);
    statistics->OnVideoOfferHeart();
    ASSERT_TRUE(WaitForRequests(1));
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find('\t')), GetParam().usesSetting ? "\ttoken ok" : "\tbad token");
    // The key from the settings must not show up anywhere in the log, whether it was used or
    // refused.
    EXPECT_EQ(log.Text().find(GetParam().setting), std::string::npos);
}

// Well-formed means 32 lower-case hexadecimal digits. Each of the other cases breaks one rule:
// letter case, length (16 digits), or a single "g" in the last place, which a check that stopped
// early would miss.
INSTANTIATE_TEST_SUITE_P(Keys, AppStatisticsKeyTest,
    ::testing::Values(KeyCase{"WellFormed", "0123456789abcdef0123456789abcdef", true},
                      KeyCase{"UpperCase", "0123456789ABCDEF0123456789ABCDEF", false},
                      KeyCase{"TooShort", "0123456789abcdef", false},
                      KeyCase{"NotHex", "0123456789abcdef0123456789abcdeg", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

} // namespace
