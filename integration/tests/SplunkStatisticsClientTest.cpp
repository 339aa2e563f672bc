#include "integration/SplunkStatisticsClient.h"
#include "integration/StatisticsAppKey.h"
#include "integration/tests/StatisticsFixture.h"

#include "netlib/src/IHttpOperation.h"
#include "netlib/testing/TestCertificates.h"
#include "netlib/testing/TrustTestCa.h"
#include "services/stats_collector/StatsCollector.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using game::CSplunkStatisticsClient;
using game::StatEventMap;

const std::string kStatsKey = integration::kDefaultStatisticsAppKey;
const std::string kSource = "haymazeinc_pc_xj2";
const std::string kStatsFile = kSource + ".log";
const int64_t kStatsNow = 1700000000;

// A client that also notes on which thread each answer was reported, and its status.
class CWatchedClient : public CSplunkStatisticsClient {
public:
    void OnRequestCompleted(const std::shared_ptr<netlib::IHttpOperation>& operation,
                            netlib::IHttpSession* session) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
            m_statuses.push_back(operation->GetResult().statusCode);
        }
        CSplunkStatisticsClient::OnRequestCompleted(operation, session);
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    std::vector<int> Statuses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    std::vector<int> m_statuses;
};

class SplunkStatisticsClientTest : public integration::test::StatisticsFixture {
protected:
    // A client on the collector's address with the fixed clock, initialised.
    void Prepare(CSplunkStatisticsClient& client, const std::string& key = kStatsKey, const std::string& source = kSource)
    {
        client.SetCollectorUrl(Base());
        client.SetClock([] { return kStatsNow; });
        client.Init(key.c_str(), source.c_str());
    }
    // Waits until the collector has logged that many requests and the client that many answers.
    bool WaitForRequests(size_t count) const
    {
        return WaitFor([&] { return CollectorLines().size() >= count && CompletedCount() >= count; });
    }
    static std::string Token() { return services::StatisticsToken(kStatsKey, kStatsFile); }
};

TEST_F(SplunkStatisticsClientTest, InitLogsTheSourceButNeverTheKey)
{
    CSplunkStatisticsClient client;
    client.Init(kStatsKey.c_str(), kSource.c_str());
    EXPECT_EQ(log.Count(StatLine("Init " + kSource)), 1u);
    EXPECT_EQ(log.Text().find(kStatsKey), std::string::npos);
}

struct MapCase {
    const char* name;
    StatEventMap event;
    std::string logLine; // of SendEventMap
    std::string query;   // after the source's file, before "&md5="
};

class SplunkStatisticsMapTest : public SplunkStatisticsClientTest, public ::testing::WithParamInterface<MapCase> {};

// The event name first, then the time and the user id, then the parameters in byte order;
// the collector gets the address with the token, and the log has it up to the token.
TEST_P(SplunkStatisticsMapTest, SendsOneRequestWithTheParametersInKeyOrder)
{
    StartCollector();
    CSplunkStatisticsClient client;
    Prepare(client);
    client.SendEventMap(GetParam().event);
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(log.Count(StatLine(GetParam().logLine)), 1u);
    EXPECT_EQ(log.Count(StatLine("SendEvent " + Base() + kStatsFile + GetParam().query)), 1u);
    EXPECT_EQ(CollectorLines(), std::vector<std::string>{"/" + kStatsFile + GetParam().query + "&md5=" + Token() + "\ttoken ok"});
    EXPECT_EQ(log.Text().find(kStatsKey), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Maps, SplunkStatisticsMapTest,
    ::testing::Values(
        MapCase{"Heart", {{"name", "Heart"}, {"st1", "Videooffers"}}, "name:Heart st1:Videooffers ",
                "?event=Heart;timestamp=1700000000;userId=0;st1=Videooffers"},
        MapCase{"KeysByBytes", {{"balance", "5"}, {"name", "N"}, {"DeviceID", "win_auto"}, {"Zeta", "z"}},
                "DeviceID:win_auto Zeta:z balance:5 name:N ",
                "?event=N;timestamp=1700000000;userId=0;DeviceID=win_auto;Zeta=z;balance=5"},
        MapCase{"NoName", {{"st1", "Buying"}}, "st1:Buying ", "?event=;timestamp=1700000000;userId=0;st1=Buying"},
        MapCase{"Empty", {}, "", "?event=;timestamp=1700000000;userId=0"},
        // "%" is logged as it is in the map's line.
        MapCase{"PercentInTheLog", {{"name", "a%d"}}, "name:a%d ", "?event=a%25d;timestamp=1700000000;userId=0"}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return info.param.name; });

TEST_F(SplunkStatisticsClientTest, RevenueCarriesOnlyTheAmountInCents)
{
    StartCollector();
    CSplunkStatisticsClient client;
    Prepare(client);
    client.SendRevenue(199);
    client.SendRevenue(-5);
    ASSERT_TRUE(WaitForRequests(2));
    const std::string prefix = "/" + kStatsFile + "?event=REVENUE_TRACKING;timestamp=1700000000;userId=0;amountInCents=";
    EXPECT_EQ(CollectorLines(), (std::vector<std::string>{prefix + "199&md5=" + Token() + "\ttoken ok",
                                                          prefix + "-5&md5=" + Token() + "\ttoken ok"}));
    EXPECT_EQ(log.Count(StatLine("amountInCents:199 name:REVENUE_TRACKING ")), 1u);
}

// The time is whole seconds as a signed 32-bit number, taken anew for every event.
TEST_F(SplunkStatisticsClientTest, TimestampIsTheClockOfEachEvent)
{
    CSplunkStatisticsClient client;
    int64_t now = 5;
    client.SetClock([&] { return now; });
    client.Init(kStatsKey.c_str(), kSource.c_str());
    client.SendEvent("A", "");
    now = 1LL << 31; // past the 32-bit range: wraps as the number the address carries
    client.SendEvent("B", "");
    EXPECT_EQ(log.Count(StatLine("SendEvent " + kStatsFile + "?event=A;timestamp=5;userId=0")), 1u);
    EXPECT_EQ(log.Count(StatLine("SendEvent " + kStatsFile + "?event=B;timestamp=-2147483648;userId=0")), 1u);
}

// The token is the same for every event of a client and changes with the key or the
// source; the collector, which knows only the default key, finds just those of that key good.
TEST_F(SplunkStatisticsClientTest, TokenDependsOnTheKeyAndTheSourceOnly)
{
    StartCollector();
    CSplunkStatisticsClient first;
    CSplunkStatisticsClient otherKey;
    CSplunkStatisticsClient otherSource;
    Prepare(first);
    Prepare(otherKey, std::string(32, '0'));
    Prepare(otherSource, kStatsKey, "other");
    first.SendEventMap({{"name", "A"}});
    first.SendEventMap({{"name", "B"}, {"v", "7"}});
    ASSERT_TRUE(WaitForRequests(2));
    otherKey.SendEventMap({{"name", "A"}});
    ASSERT_TRUE(WaitForRequests(3));
    otherSource.SendEventMap({{"name", "A"}});
    ASSERT_TRUE(WaitForRequests(4));
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string token = Token();
    EXPECT_EQ(token.size(), 22u);
    EXPECT_EQ(lines[0], "/" + kStatsFile + "?event=A;timestamp=1700000000;userId=0&md5=" + token + "\ttoken ok");
    EXPECT_EQ(lines[1], "/" + kStatsFile + "?event=B;timestamp=1700000000;userId=0;v=7&md5=" + token + "\ttoken ok");
    const std::string zeroToken = services::StatisticsToken(std::string(32, '0'), kStatsFile);
    EXPECT_NE(zeroToken, token);
    EXPECT_EQ(lines[2], "/" + kStatsFile + "?event=A;timestamp=1700000000;userId=0&md5=" + zeroToken + "\tbad token");
    const std::string otherToken = services::StatisticsToken(kStatsKey, "other.log");
    EXPECT_NE(otherToken, token);
    EXPECT_EQ(lines[3], "/other.log?event=A;timestamp=1700000000;userId=0&md5=" + otherToken + "\ttoken ok");
}

struct EscapeCase {
    const char* name;
    std::string value;
    std::string sent; // as the collector receives it
};

class SplunkStatisticsEscapeTest : public SplunkStatisticsClientTest,
                                   public ::testing::WithParamInterface<EscapeCase> {};

// Bytes a query cannot hold arrive percent-encoded with the token intact; the separators
// arrive as they are.
TEST_P(SplunkStatisticsEscapeTest, ValuesReachTheCollectorWhole)
{
    StartCollector();
    CSplunkStatisticsClient client;
    Prepare(client);
    client.SendEventMap({{"name", "Step"}, {"st2", GetParam().value}});
    ASSERT_TRUE(WaitForRequests(1)) << log.Text();
    EXPECT_EQ(CollectorLines(), std::vector<std::string>{"/" + kStatsFile + "?event=Step;timestamp=1700000000;userId=0;st2="
                                                         + GetParam().sent + "&md5=" + Token() + "\ttoken ok"});
    EXPECT_EQ(log.Count("[stat][1]: OnHttpRequestComplete 200\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, SplunkStatisticsEscapeTest,
    ::testing::Values(EscapeCase{"Blank", "open shop", "open%20shop"},
                      EscapeCase{"Hash", "a#b", "a%23b"},
                      EscapeCase{"Percent", "100%", "100%25"},
                      EscapeCase{"Cyrillic", "\xd0\xbf\xd1\x80\xd0\xb8", "%D0%BF%D1%80%D0%B8"},
                      EscapeCase{"ControlAndBrackets", "a\tb<c>\"{|}\\^`[]", "a%09b%3Cc%3E%22%7B%7C%7D%5C%5E%60%5B%5D"},
                      EscapeCase{"Separators", "a&b;c=d", "a&b;c=d"},
                      EscapeCase{"QuestionMark", "why?", "why%3F"},
                      EscapeCase{"AllowedAsTheyAre", "A-z_0.9~!$'()*+,:@/", "A-z_0.9~!$'()*+,:@/"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

struct AnswerCase {
    const char* name;
    const char* script;
    std::vector<int> statuses;
};

class SplunkStatisticsAnswerTest : public SplunkStatisticsClientTest,
                                   public ::testing::WithParamInterface<AnswerCase> {};

// Each answer's status is logged on the worker thread; nothing is asked again.
TEST_P(SplunkStatisticsAnswerTest, LogsEachStatusOnTheWorkerThreadAndNeverRetries)
{
    StartCollectorWithScript(GetParam().script);
    CWatchedClient client;
    Prepare(client);
    const size_t count = GetParam().statuses.size();
    for (size_t event = 0; event < count; ++event)
        client.SendEvent("E" + std::to_string(event), "");
    ASSERT_TRUE(WaitFor([&] { return client.Statuses().size() >= count; }));
    ASSERT_TRUE(WaitForRequests(count));
    EXPECT_EQ(client.Statuses(), GetParam().statuses);
    for (int status : GetParam().statuses)
        EXPECT_GE(log.Count(StatLine("OnHttpRequestComplete " + std::to_string(status))), 1u);
    for (const std::thread::id thread : client.Threads())
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(CollectorLines().size(), count);
}

INSTANTIATE_TEST_SUITE_P(Answers, SplunkStatisticsAnswerTest,
    ::testing::Values(AnswerCase{"Ok", "{}", {200, 200}},
                      AnswerCase{"NotFoundThenOk", R"({"status": 404, "first": 1})", {404, 200}},
                      AnswerCase{"ServerErrors", R"({"status": 500})", {500, 500}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(SplunkStatisticsClientTest, AClosedPortLogsZeroOnTheWorkerThread)
{
    services::testing::CClosedPort closed;
    ASSERT_GT(closed.Port(), 0);
    CWatchedClient client;
    client.SetCollectorUrl("http://127.0.0.1:" + std::to_string(closed.Port()) + "/");
    client.Init(kStatsKey.c_str(), kSource.c_str());
    client.SendEvent("Heart", "");
    ASSERT_TRUE(WaitFor([&] { return CompletedCount() >= 1; }));
    EXPECT_EQ(client.Statuses(), std::vector<int>{0});
    ASSERT_EQ(client.Threads().size(), 1u);
    EXPECT_NE(client.Threads()[0], std::this_thread::get_id());
    EXPECT_EQ(log.Count(StatLine("OnHttpRequestComplete 0")), 1u);
}

// An "https" address works the same, the collector's certificate checked against the CA
// that netlib trusts for the test.
TEST_F(SplunkStatisticsClientTest, SendsOverHttps)
{
    const netlib::testing::CTrustTestCa trust;
    const std::string certificate = m_tree / "server.pem";
    const std::string key = m_tree / "server.key";
    ASSERT_TRUE(netlib::testing::WritePemFiles(netlib::testing::CTestCertificates::Get().Server(), certificate, key));
    StartCollector({"--certificate", certificate, "--key", key});
    CSplunkStatisticsClient client;
    Prepare(client);
    client.SetCollectorUrl("https://127.0.0.1:" + std::to_string(m_port) + "/");
    client.SendEventMap({{"name", "Heart"}});
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(CollectorLines(), std::vector<std::string>{"/" + kStatsFile + "?event=Heart;timestamp=1700000000;userId=0&md5="
                                                         + Token() + "\ttoken ok"});
    EXPECT_EQ(log.Count(StatLine("OnHttpRequestComplete 200")), 1u);
}

// Without an address the lines are written and nothing leaves: a client with one, sending
// afterwards, is the only one the collector hears.
TEST_F(SplunkStatisticsClientTest, WithoutAnAddressNothingIsSent)
{
    StartCollector();
    CSplunkStatisticsClient silent;
    silent.SetClock([] { return kStatsNow; });
    silent.Init(kStatsKey.c_str(), kSource.c_str());
    silent.SendEventMap({{"name", "Quiet"}});
    CSplunkStatisticsClient client;
    Prepare(client);
    client.SendEventMap({{"name", "Marker"}});
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(log.Count(StatLine("name:Quiet ")), 1u);
    EXPECT_EQ(log.Count(StatLine("SendEvent " + kStatsFile + "?event=Quiet;timestamp=1700000000;userId=0")), 1u);
    const std::vector<std::string> lines = CollectorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("event=Marker"), std::string::npos);
    EXPECT_EQ(CompletedCount(), 1u);
}

// Events still on their way when the client goes call no handler, and nothing breaks.
TEST_F(SplunkStatisticsClientTest, DestroyedWithRequestsRunning)
{
    StartCollectorWithScript(R"({"delay_ms": 60000})");
    {
        CSplunkStatisticsClient client;
        Prepare(client);
        client.SendEvent("Slow", "");
        ASSERT_TRUE(WaitFor([&] { return CollectorLines().size() == 1; }));
    }
    EXPECT_EQ(CompletedCount(), 0u);
}

// Without a platform entry there is no session: events are logged and not sent.
TEST(SplunkStatisticsClientAlone, WithoutAnEntryEventsAreOnlyLogged)
{
    ASSERT_EQ(gemk::GetGemk(), nullptr);
    const integration::test::CEngineLogTail log;
    CSplunkStatisticsClient client;
    client.SetCollectorUrl("http://127.0.0.1:1/");
    client.Init(kStatsKey.c_str(), kSource.c_str());
    client.SendEvent("Alone", "");
    EXPECT_EQ(log.Count("SendEvent http://127.0.0.1:1/" + kStatsFile + "?event=Alone;"), 1u);
}

} // namespace
