// A pack bought from end to end: the purchase plug-in on the real store back-end and SDK
// client against the SDK wrapper stand-in, the real command server plug-in against the
// command server stand-in, the statistics plug-in against the collector stand-in, the
// social plug-in naming the network, and the real profile with its protocol and sections.
#include "integration/AppStatistics.h"
#include "integration/PurchasePlugin.h"
#include "integration/Server.h"
#include "integration/Social.h"
#include "integration/purchase/PurchaseManager.h"
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"
#include "integration/tests/CommandServerFixture.h"
#include "integration/tests/EventLog.h"
#include "integration/tests/PurchaseTestData.h"
#include "integration/tests/WaitFor.h"

#include "engine/core/AppSettings.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/Profile.h"
#include "platform/os/tests/TestFolder.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace integration::test {
namespace {

using game::Value;

class PurchaseEndToEndTest : public CommandServerFixture {
protected:
    void SetUp() override
    {
        // The base comes first: everything below writes into m_tree and sets pointers in app.
        CommandServerFixture::SetUp();
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "user").c_str());
        WriteDictionaries();
        ASSERT_TRUE(m_wrapper.Start({"", kProducts, ""}));
        services::testing::ChildOptions collector;
        collector.arguments = {"--log", CollectorLog()};
        // The collector must be running before WriteSettings, because the port returned here
        // becomes part of statistics_url.
        m_collectorPort = services::testing::StartStandIn(&m_collector, ZJ_STATS_COLLECTOR, collector);
        ASSERT_GT(m_collectorPort, 0);
        WriteSettings();
        std::filesystem::create_directories(m_tree / "properties");
        std::ofstream(m_tree / "properties/billing.xml", std::ios::binary) << BillingXml("xj_pc");

        // The client is made first because the social plug-in and the purchase manager both take
        // its raw pointer. It polls the wrapper every 5 ms, so a purchase is reported soon after
        // the sale.
        m_client = std::make_unique<orvane::SproutClientSDK>(m_wrapper.ClientOptions(1000, 5));
        m_social = std::make_unique<CSocial>(m_client.get());
        app->social = m_social.get();
        m_server = std::make_unique<CServer>();
        app->server = m_server.get();
        m_statistics = std::make_unique<CAppStatistics>();
        app->statistics = m_statistics.get();
        m_manager = std::make_unique<purchase::CPurchaseManager>(m_client.get());
        // The purchase plug-in comes after app->social is set: it reads billing.xml while it is
        // being made and takes only the element of the network that the social plug-in names.
        m_plugin = std::make_unique<CPurchasePlugin>(*m_manager);
        app->purchase = m_plugin.get();
        m_events = std::make_unique<CEventLog>();
    }
    void TearDown() override
    {
        m_events.reset();
        // An assertion that fails early in SetUp still leads here, so app may be null and some of
        // the objects below may not exist; resetting an empty pointer does nothing.
        if (app) {
            app->purchase = nullptr;
            app->statistics = nullptr;
            app->server = nullptr;
            app->social = nullptr;
        }
        // Users go before what they use: the plug-in holds a reference to the manager, and the
        // manager and the social plug-in hold the client's pointer.
        m_plugin.reset();
        m_manager.reset();
        m_statistics.reset();
        m_server.reset();
        m_social.reset();
        m_client.reset();
        if (m_collectorPort > 0) {
            EXPECT_EQ(m_collector.Terminate(), 0) << "stats_collector";
        }
        CommandServerFixture::TearDown();
        zj::core::DestroyAppSettings();
    }

    // The command server's dictionaries with the pack of item 101.
    void WriteDictionaries() const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. The pack's "real" of 100 is the number of diamonds that the test expects to
        // be credited.
        std::ofstream(m_tree / "data/dicts.json", std::ios::binary)
            << R"({"server": "local", "time_update": "1", "dicts": {"constants": [], "reals": [)"
               R"({"id": 101, "real": 100, "sum": 99, "days": 0, "mode": "best", "sum_android": "0.99 USD"}]}})";
    }
    // "game.xml": the two services' addresses and the billing name.
    void WriteSettings() const
    {
        std::ofstream(m_tree / "game.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" "
            << "network_profile_url=\"" << Base() << "\" statistics_url=\"http://127.0.0.1:" << m_collectorPort
            << "/\"><billing name=\"xj_pc\"/></settings>\n";
        // Settings already read are dropped, so that the next reading takes the file just written,
        // with this run's ports.
        zj::core::DestroyAppSettings();
    }
    std::string CollectorLog() const { return m_tree / "collector.log"; }

    // Application frames until done holds; false after ten seconds.
    bool AppFrames(const std::function<bool()>& done)
    {
        // A frame runs before each check, so the condition sees what that frame delivered. Without
        // the frames no answer would be handled and the wait would run out.
        return WaitFor([&] {
            app->Update();
            return done();
        });
    }
    bool Logged(const std::vector<std::string>& lines, const std::string& part) const
    {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    platform::os::test::CScopedCurrentFolder m_currentFolder;
    platform::os::test::CScopedEnvironment m_environment{{"XDG_DATA_HOME"}};
    orvane::test::CSdkWrapperProcess m_wrapper;
    services::testing::CChildProgram m_collector;
    // Zero means the collector never started; TearDown relies on that.
    int m_collectorPort = 0;
    std::unique_ptr<orvane::SproutClientSDK> m_client;
    std::unique_ptr<CSocial> m_social;
    std::unique_ptr<CServer> m_server;
    std::unique_ptr<CAppStatistics> m_statistics;
    std::unique_ptr<purchase::CPurchaseManager> m_manager;
    std::unique_ptr<CPurchasePlugin> m_plugin;
    std::unique_ptr<CEventLog> m_events;
};

// Each wait is the precondition of the next step: server ready, then login, then protocol loaded,
// then packs read from the dictionaries. Buying earlier would find no pack 101.
TEST_F(PurchaseEndToEndTest, ABoughtPackIsValidatedConsumedCreditedAndReported)
{
    game::CProfile& profile = *app->GetProfile();
    ASSERT_TRUE(AppFrames([&] { return m_server->IsReady(); }));
    ASSERT_TRUE(profile.SocialLogin("xj/17", "17", "token"));
    ASSERT_TRUE(AppFrames([&] { return profile.IsProtocolLoaded(); }));
    game::profile::CClientPurchase& section = *profile.GetPurchaseClient();
    ASSERT_TRUE(AppFrames([&] { return !section.GetMoneyPacks().empty(); }));
    const int32_t before = game::GetUserProfileInfo()->diamonds;

    ASSERT_EQ(section.BuyMoneyPack(101), 1);
    ASSERT_TRUE(AppFrames([&] { return !m_events->Of("client_purchase_success").empty(); }));

    std::vector<int> statuses;
    for (const Value& event : m_events->Of("purchase_status_updated"))
        statuses.push_back(event["status"].AsInt());
    // The transaction goes from in progress (3) to validating (4) to paid (1). Comparing the whole
    // list also rules out a repeated or a failed status.
    EXPECT_EQ(statuses, (std::vector<int>{3, 4, 1}));
    EXPECT_EQ(m_events->Of("client_purchase_success").front()["pack_id"].AsInt(), 101);
    // The plain 100 of the pack is expected here, with no purchase bonus added.
    EXPECT_EQ(game::GetUserProfileInfo()->diamonds, before + 100);
    // Consumed once accepted; a report that was on its way asks once more, for nothing.
    const std::vector<std::string> consumes = m_wrapper.RequestsOf("ConsumePurchase");
    // Fatal when empty, since front() below needs an element. The exact count is left open because
    // a late report may add another consume.
    ASSERT_FALSE(consumes.empty());
    EXPECT_NE(consumes.front().find("token-1"), std::string::npos) << consumes.front();
    EXPECT_TRUE(m_plugin->IsIdle());

    std::vector<std::string> validations;
    for (const std::string& line : LogLines()) {
        // Command 4 is the validation. The tabs on both sides keep longer numbers such as 40 from
        // matching.
        if (line.find("\tcmd:4\t4\t") != std::string::npos)
            validations.push_back(line);
    }
    // Exactly one validation is allowed, although the wrapper goes on reporting the purchase on
    // each poll until it is consumed.
    ASSERT_EQ(validations.size(), 1u);
    EXPECT_NE(validations[0].find("\"sq\":1"), std::string::npos) << validations[0];
    EXPECT_NE(validations[0].find("\"product_id\":\"coins\""), std::string::npos) << validations[0];

    // The collector writes its log in another process, so the file is read anew on every try. Both
    // events must be found in the same reading; no further application frames are run for them.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> lines = services::testing::ReadLines(CollectorLog());
        return Logged(lines, "event=IAP_101") && Logged(lines, "event=REVENUE_TRACKING");
    }));
}

} // namespace
} // namespace integration::test
