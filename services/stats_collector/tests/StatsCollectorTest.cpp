/*
 * Checks the collector both as a library and as a running program. The token and target cases call
 * its functions directly; the rest start it as a child process and judge it by its HTTP answers,
 * its request log and its exit status. The fixture gives the child a log in a scratch folder and
 * keeps the port it reports. Tests read the log as soon as an answer has come, so they rely on the
 * line being written before the reply is sent.
 */
#include "integration/StatisticsAppKey.h"
#include "netlib/testing/TestCertificates.h"
#include "platform/os/tests/TestFolder.h"
#include "services/common/testing/StandIn.h"
#include "services/stats_collector/StatsCollector.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using services::testing::CChildProgram;
using services::testing::ChildOptions;

// The collector falls back to this same key when it gets no --app-key, so tokens made with it pass
// after a plain Start().
const std::string kKey = integration::kDefaultStatisticsAppKey;
// The digest covers this name: a change here invalidates kToken and the literal tokens of the
// cases that use it.
const std::string kFile = "haymazeinc_pc_xj2.log";
// base64 of MD5 of the default key, "/" and kFile, made apart from the code under test.
const std::string kToken = "GzGNb6NuD19TwyGnwu3lZA";

struct TokenCase {
    // Becomes the suffix of the test's name, so googletest needs it unique in its suite and made
    // of letters, digits or underscores.
    const char* name;
    std::string key;
    std::string fileName;
    std::string token; // base64 of MD5 of key "/" fileName, made apart from the code under test
};

class StatisticsTokenTest : public ::testing::TestWithParam<TokenCase> {};

// 22 characters of the URL-safe alphabet: "+" became "-", "/" became "_", no padding.
TEST_P(StatisticsTokenTest, IsUrlSafeBase64OfTheDigest)
{
    const std::string token = services::StatisticsToken(GetParam().key, GetParam().fileName);
    EXPECT_EQ(token, GetParam().token);
    // MD5 gives 16 bytes, which base64 turns into 24 characters; the last two are padding, which
    // leaves 22.
    EXPECT_EQ(token.size(), 22u);
}

// The third token holds a "-" and the fourth a "_", so both replaced characters are covered.
INSTANTIATE_TEST_SUITE_P(Keys, StatisticsTokenTest,
    ::testing::Values(TokenCase{"DefaultKey", kKey, kFile, kToken},
                      TokenCase{"OtherFile", kKey, "other.log", "u2OWTHmDuYqpxfjII3zaiA"},
                      TokenCase{"PlusBecomesMinus", std::string(32, '0'), kFile, "QQ3U-p5iSx7ZR9HiNC4g6Q"},
                      TokenCase{"SlashBecomesUnderscore", "00000000000000000000000000000016", kFile,
                                "Qj4_hSP-3HkeGVjsto56qw"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

struct TargetCase {
    const char* name;
    std::string target;
    bool valid;
};

class StatisticsTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StatisticsTargetTest, TokenIsCheckedAgainstTheFileName)
{
    EXPECT_EQ(services::HasValidStatisticsToken(GetParam().target, kKey), GetParam().valid) << GetParam().target;
}

// BelowAFolder has the same token as Plain, since the digest takes the last path segment alone. In
// AmpersandsInValues the last "&md5=" must count: a search that stopped at the first would compare
// "y&md5=..." and fail. WrongToken is the right token plus one character, so a matching prefix is
// not enough. NoFileName carries the correct digest of an empty name and must still be refused.
INSTANTIATE_TEST_SUITE_P(Targets, StatisticsTargetTest,
    ::testing::Values(
        TargetCase{"Plain", "/" + kFile + "?event=Heart;timestamp=1;userId=0&md5=" + kToken, true},
        TargetCase{"BelowAFolder", "/stats/" + kFile + "?event=&md5=" + kToken, true},
        TargetCase{"AmpersandsInValues", "/" + kFile + "?event=a&b;v=x&md5=y&md5=" + kToken, true},
        TargetCase{"OtherFile", "/other.log?event=Heart&md5=" + kToken, false},
        TargetCase{"WrongToken", "/" + kFile + "?event=Heart&md5=" + kToken + "x", false},
        TargetCase{"NoToken", "/" + kFile + "?event=Heart", false},
        TargetCase{"NoQuery", "/" + kFile + "&md5=" + kToken, false},
        TargetCase{"NoFileName", "/?event=Heart&md5=" + services::StatisticsToken(kKey, ""), false}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// The stand-in with a request log and, when the test writes one, a script.
class StatsCollectorTest : public ::testing::Test {
protected:
    // googletest calls this after a failed ASSERT too, so a child still running is ended then as
    // well. Its status is part of the check: ending on request must give 0.
    void TearDown() override
    {
        if (m_process.IsRunning()) {
            EXPECT_EQ(m_process.Terminate(), 0);
        }
    }

    // A failed ASSERT in here leaves this helper and not the calling test, which then goes on
    // without a usable port.
    void Start(std::vector<std::string> extra = {})
    {
        ChildOptions options;
        options.arguments = {"--log", Log().string()};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        m_port = services::testing::StartStandIn(&m_process, ZJ_STATS_COLLECTOR, options);
        ASSERT_GT(m_port, 0);
    }
    void StartWithScript(const std::string& script)
    {
        // The unnamed stream is destroyed at the end of this statement, so the script is flushed
        // and closed before the child starts.
        std::ofstream(Script(), std::ios::binary) << script;
        Start({"--script", Script().string()});
    }

    fs::path Log() const { return fs::path(m_scratch.Path()) / "requests.log"; }
    fs::path Script() const { return fs::path(m_scratch.Path()) / "script.json"; }
    std::vector<std::string> LogLines() const { return services::testing::ReadLines(Log().string()); }
    // The token depends on the key and the file name and not on the event, so kToken fits whatever
    // name is passed.
    static std::string Event(const std::string& name) { return "/" + kFile + "?event=" + name + "&md5=" + kToken; }

    // The status of a GET, or 0 when no whole answer came.
    int Get(const std::string& target)
    {
        // Each call has its own client, so a connection the collector cut cannot affect the next
        // request. When no answer comes, m_body keeps the text of the one before.
        httplib::Client client("127.0.0.1", m_port);
        client.set_url_encode(false); // the target goes as the test wrote it
        const auto reply = client.Get(target.c_str());
        if (reply)
            m_body = reply->body;
        return reply ? reply->status : 0;
    }

    // Declared ahead of m_process, so it is destroyed after it.
    platform::os::test::CTestFolder m_scratch;
    CChildProgram m_process;
    int m_port = 0;
    std::string m_body;
};

// Every GET is answered 200 and logged as it arrived, escapes and all, with the verdict.
TEST_F(StatsCollectorTest, LogsEachRequestAsReceivedWithItsVerdict)
{
    Start();
    // The escape, the semicolons and the bare "&" must come back byte for byte; decoding or
    // splitting the query before logging would break the comparison.
    const std::string good = "/" + kFile + "?event=Heart;timestamp=5;userId=0;st1=a%20b&c&md5=" + kToken;
    // Well formed and for the right file but made with another key, so the digest alone decides.
    // The answer is still 200; the verdict shows in the log.
    const std::string bad = "/" + kFile + "?event=Heart&md5=" + services::StatisticsToken("other", kFile);
    EXPECT_EQ(Get(good), 200);
    EXPECT_EQ(m_body, "ok");
    EXPECT_EQ(Get(bad), 200);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], good + "\ttoken ok");
    EXPECT_EQ(lines[1], bad + "\tbad token");
}

// A collector that knows another key finds the default key's tokens bad.
TEST_F(StatsCollectorTest, ChecksAgainstItsOwnKey)
{
    const std::string key(32, '0');
    Start({"--app-key", key});
    EXPECT_EQ(Get(Event("Heart")), 200);
    // StatisticsToken may supply the expected value here because the PlusBecomesMinus case pins
    // its result for this key and file.
    const std::string other = "/" + kFile + "?event=Heart&md5=" + services::StatisticsToken(key, kFile);
    EXPECT_EQ(Get(other), 200);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Event("Heart") + "\tbad token");
    EXPECT_EQ(lines[1], other + "\ttoken ok");
}

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<int> statuses; // of consecutive requests; 0: the connection closed early
};

// StatsCollectorTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class StatsCollectorScriptTest : public StatsCollectorTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(StatsCollectorScriptTest, AnswersAsScripted)
{
    StartWithScript(GetParam().script);
    std::vector<int> statuses;
    for (size_t request = 0; request < GetParam().statuses.size(); ++request)
        statuses.push_back(Get(Event(std::to_string(request))));
    EXPECT_EQ(statuses, GetParam().statuses);
    // Requests whose connection was cut count too: they have to be logged although the client got
    // nothing.
    EXPECT_EQ(LogLines().size(), GetParam().statuses.size());
}

// "first" limits the script to that many leading requests, after which the plain 200 returns:
// status 500 with "first" 2 gives 500, 500, 200. A "cut_after" of 0 ends the connection before a
// whole answer, which Get reports as 0.
INSTANTIATE_TEST_SUITE_P(Scripts, StatsCollectorScriptTest,
    ::testing::Values(ScriptCase{"StatusForAll", R"({"status": 404})", {404, 404, 404}},
                      ScriptCase{"StatusForTheFirstTwo", R"({"status": 500, "first": 2})", {500, 500, 200}},
                      ScriptCase{"ClosedConnection", R"({"cut_after": 0})", {0, 0}},
                      ScriptCase{"ClosedConnectionOnce", R"({"cut_after": 0, "first": 1})", {0, 200}},
                      ScriptCase{"Delayed", R"({"delay_ms": 50, "status": 503, "first": 1})", {503, 200}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// A long delay does not hold up the end.
TEST_F(StatsCollectorTest, StopsWhileAnAnswerIsDelayed)
{
    // The 60 s delay is three times the 20 s bound below, so the answer cannot fall due while the
    // test still waits for the log line.
    StartWithScript(R"({"delay_ms": 60000})");
    std::thread request([this] { Get(Event("Heart")); });
    // Until the collector has logged the request it holds: 20 s bound a loaded machine.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Terminating before the request has arrived would test an idle collector, so the log serves
    // as the signal that an answer is being held.
    while (LogLines().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(LogLines().size(), 1u) << "the held request was never logged";
    EXPECT_EQ(m_process.Terminate(), 0);
    // Joined after the collector has ended, because Get blocks until its connection goes or an
    // answer comes.
    request.join();
}

TEST_F(StatsCollectorTest, EndsWhenItsInputCloses)
{
    Start();
    m_process.CloseInput();
    EXPECT_EQ(m_process.Wait(), 0);
}

TEST_F(StatsCollectorTest, ServesHttpsWithACertificate)
{
    const std::string certificate = (fs::path(m_scratch.Path()) / "server.pem").string();
    const std::string key = (fs::path(m_scratch.Path()) / "server.key").string();
    ASSERT_TRUE(netlib::testing::WritePemFiles(netlib::testing::CTestCertificates::Get().Server(), certificate, key));
    Start({"--certificate", certificate, "--key", key});
    httplib::SSLClient client("127.0.0.1", m_port);
    // The client is given no issuer for the test certificate. The test is about being served over
    // TLS, not about whom the certificate names.
    client.enable_server_certificate_verification(false);
    client.set_url_encode(false);
    const auto reply = client.Get(Event("Heart").c_str());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(LogLines(), std::vector<std::string>{Event("Heart") + "\ttoken ok"});
}

TEST_F(StatsCollectorTest, ServesANamedPort)
{
    services::testing::CClosedPort held;
    const int port = held.Port();
    ASSERT_GT(port, 0);
    // Given up before the start, since the collector has to bind this very number.
    held.Release();
    Start({"--port", std::to_string(port)});
    EXPECT_EQ(m_port, port);
}

struct RefusalCase {
    const char* name;
    // "@script" stands for the script's path, which is not known when the parameters are built
    // because the scratch folder belongs to the fixture.
    std::vector<std::string> arguments;
    int status;
};

class StatsCollectorRefusalTest : public StatsCollectorTest, public ::testing::WithParamInterface<RefusalCase> {};

// Bad options end it with 2 before it serves; a script it cannot use, with 1.
TEST_P(StatsCollectorRefusalTest, EndsWithoutServing)
{
    // Valid JSON with a status of the wrong type, so BadScript fails on the content and not on the
    // syntax.
    std::ofstream(Script(), std::ios::binary) << R"({"status": "teapot"})";
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "@script")
            argument = Script().string();
    }
    ChildOptions options;
    options.arguments = arguments;
    options.errorFile = (fs::path(m_scratch.Path()) / "errors.txt").string();
    // Started directly, because Start() would fail the test for want of a port.
    ASSERT_TRUE(m_process.Start(ZJ_STATS_COLLECTOR, options));
    // A serving collector prints its port first, so an empty line shows that it ended before that.
    EXPECT_EQ(m_process.ReadLine(), "");
    EXPECT_EQ(m_process.Wait(), GetParam().status);
}

// A lone "--log" makes argc 2, and ReadOptions wants it odd, one program name plus pairs. The two
// script cases have acceptable options and fail later, when the file is used, hence 1 and not 2.
INSTANTIATE_TEST_SUITE_P(Options, StatsCollectorRefusalTest,
    ::testing::Values(RefusalCase{"UnknownOption", {"--colour", "red"}, 2},
                      RefusalCase{"MissingValue", {"--log"}, 2},
                      RefusalCase{"PortNoNumber", {"--port", "8x"}, 2},
                      RefusalCase{"PortTooLarge", {"--port", "70000"}, 2},
                      RefusalCase{"CertificateWithoutKey", {"--certificate", "a.pem"}, 2},
                      RefusalCase{"BadScript", {"--script", "@script"}, 1},
                      RefusalCase{"MissingScript", {"--script", "/nonexistent/script.json"}, 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
