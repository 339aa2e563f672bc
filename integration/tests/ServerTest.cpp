#include "integration/Server.h"
#include "integration/Translate.h"
#include "integration/ServerOrvane.h"

#include "engine/core/AppSettings.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Value.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/testing/TestEntry.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/command_server/CommandServer.h"
#include "services/common/HttpService.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game::Value;
using game::api::IServer;
using game::api::extended::CServerOrvane;

const std::string kKey = integration::kDefaultCommandSignKey;

// A private folder below the build's test root, removed afterwards.
class CScratch {
public:
    CScratch()
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const fs::path base = fs::path(root ? root : fs::temp_directory_path().string()) / "test-tmp" / "integration";
        fs::create_directories(base);
        std::string name = (base / "run-XXXXXX").string();
        EXPECT_NE(mkdtemp(name.data()), nullptr);
        m_path = name;
    }
    ~CScratch() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The test application, the real network library and the command server stand-in on its
// shipped data set. Frames are the test's: it calls Update until what it waits for holds.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->clientVersion = game::Version("1.1.0");
        fs::copy(ZJ_COMMAND_SERVER_DATA, m_scratch.Path() / "data");
        services::testing::ChildOptions options;
        options.arguments = {"--data", (m_scratch.Path() / "data").string(), "--log", Log(), "--time", "1000000",
                             "--overrides", Overrides()};
        m_port = services::testing::StartStandIn(&m_process, ZJ_COMMAND_SERVER, options);
        ASSERT_GT(m_port, 0);
        mainThread = std::this_thread::get_id();
    }

    void TearDown() override
    {
        EXPECT_EQ(m_process.Terminate(), 0);
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    std::string Log() const { return (m_scratch.Path() / "requests.log").string(); }
    std::string Overrides() const { return (m_scratch.Path() / "overrides.json").string(); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::vector<std::string> LogLines() const { return services::testing::ReadLines(Log()); }

    // Frames until the condition holds; false when it did not within ten seconds.
    static bool Frames(IServer& server, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            server.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool HasDebugLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    gemk::testing::CScopedTestEntry entry;
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::thread::id mainThread;
    CScratch m_scratch;
    services::testing::CChildProgram m_process;
    int m_port = 0;
};

TEST_F(ServerTest, GoesFromServersThroughTimeAndDictionariesToReady)
{
    CServerOrvane server(Base());
    app->server = &server;
    EXPECT_FALSE(server.IsReady());
    EXPECT_EQ(&server.GetDictionaries(), &Value::SharedNull());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));

    EXPECT_TRUE(HasDebugLine("Base server: " + Base()));
    EXPECT_TRUE(HasDebugLine("Use command server: \"http://127.0.0.1:" + std::to_string(m_port) + "/cmd\" 0.0.0.0"));
    EXPECT_TRUE(HasDebugLine("Update dictionary \"local\", 1"));
    EXPECT_EQ(server.GetDictionariesVersion(), "1-local");
    EXPECT_EQ(server.GetDictionariesTime(), "1");
    EXPECT_EQ(server.GetDictionaries()["constants"][0]["key"].AsString(), "last_android_version");
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET\t/?servers\tservers\t-\t-\tplain\t");
    EXPECT_EQ(lines[1], "GET\t/cmd?time\ttime\t-\t-\tplain\t");
    EXPECT_EQ(lines[2], "GET\t/cmd?dicts\tdicts\t-\t-\tplain\t");
    const int64_t serverTime = server.GetServerTime();
    EXPECT_GE(serverTime, 1000000);
    EXPECT_LE(serverTime, 1000011);
}

TEST_F(ServerTest, ACommandBeforeTheServersAnswerIsRefused)
{
    CServerOrvane server(Base());
    EXPECT_EQ(server.SendCommand(Value::FromJson(R"({"cmd": 4})"), [](const std::shared_ptr<IServer::Status>&) {}),
              nullptr);
    CServerOrvane none("");
    EXPECT_EQ(none.SendRequest("", false, "servers", Value(), {}), nullptr);
}

struct WireCase {
    const char* name;
    const char* data; // a JSON text for "data" of the command
};

class ServerWireTest : public ServerTest, public ::testing::WithParamInterface<WireCase> {};

// The body is "data=" and the JSON text byte for byte; the stand-in finds the signature good.
TEST_P(ServerWireTest, ACommandIsSignedAndSentRaw)
{
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    Value request = Value::FromJson(R"({"cmd": 4, "platform": "linux"})");
    request["data"] = Value::FromJson(GetParam().data);
    const std::string json = request.ToString();
    int calls = 0;
    const auto status = server.SendCommand(request, [&](const std::shared_ptr<IServer::Status>& answered) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_EQ(answered->GetResponse()["success"].AsInt(), 1);
        ++calls;
    });
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(Frames(server, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string signature = services::Md5Hex(json + "0" + kKey);
    EXPECT_EQ(lines[3].substr(0, lines[3].rfind('\t')),
              "POST\t/cmd?data&sig=" + signature + "\tcmd:4\t4\tgood\t" + (json.size() > 1000 ? "gzip" : "plain"));
    EXPECT_EQ(lines[3].substr(lines[3].rfind('\t') + 1), services::EscapeForLog("data=" + json));
}

// Large enough that the body is sent gzipped.
const std::string kLargeText = "\"" + std::string(3000, 'x') + "\"";

INSTANTIATE_TEST_SUITE_P(Texts, ServerWireTest,
    ::testing::Values(WireCase{"Plain", R"({"a": 1})"}, WireCase{"Quote", R"("say \"hi\"")"},
                      WireCase{"Backslash", R"("C:\\dir\\")"},
                      WireCase{"Cyrillic", "\"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\""},
                      WireCase{"FormCharacters", R"("a+b&c=d%20e")"}, WireCase{"Gzipped", kLargeText.c_str()}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return info.param.name; });

struct ChoiceCase {
    const char* name;
    const char* servers;
    const char* client;
    const char* url;
    const char* version;
};

class ServerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ServerChoiceTest, ChoosesTheHighestReachableVersion)
{
    const auto choice = game::api::extended::ChooseServer(Value::FromJson(GetParam().servers),
                                                          game::Version(GetParam().client), "BASE");
    EXPECT_EQ(choice.url, GetParam().url);
    EXPECT_EQ(choice.version, GetParam().version);
}

const char kThree[] = R"([{"platform": "other", "version": "1.0", "url": "A"},
                          {"platform": "linux", "version": "1.0.5", "url": "B"},
                          {"platform": "linux", "version": "*", "url": "C"}])";

INSTANTIATE_TEST_SUITE_P(Answers, ServerChoiceTest,
    ::testing::Values(ChoiceCase{"Highest", kThree, "1.1.0", "B", "1.0.5.0"},
                      ChoiceCase{"Star", kThree, "0.9", "C", "0.0.0.0"},
                      ChoiceCase{"NoneFits", R"([{"version": "2.0", "url": "A"}])", "1.1.0", "BASE", "0.0.0.0"},
                      ChoiceCase{"LaterOfEquals", R"([{"version": "1.0", "url": "A"}, {"version": "1.0.0", "url": "B"}])",
                                 "1.1.0", "B", "1.0.0.0"},
                      ChoiceCase{"Empty", "[]", "1.1.0", "BASE", "0.0.0.0"},
                      ChoiceCase{"NotAnArray", R"({"version": "1.0", "url": "A"})", "1.1.0", "BASE", "0.0.0.0"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(ServerTest, TranslationsArriveFromTheCommandServer)
{
    std::ofstream(m_scratch.Path() / "data" / "lang_ko.json", std::ios::binary)
        << "{\"ids\": [5], \"text\": [\"\xd0\xb4\xd0\xb0\"], \"locale\": \"ko\"}";
    CServerOrvane server(Base());
    app->server = &server;
    integration::CTranslate translate;
    ASSERT_TRUE(Frames(server, [&] {
        translate.Update();
        return !translate.IsLoading();
    }));
    EXPECT_EQ(translate.GetText(5), u"\u0434\u0430");
    EXPECT_EQ(LogLines().back(), "GET\t/cmd?lang=ko\tlang\t-\t-\tplain\t");
}

// A closed port: after five failed attempts the game is told once, and the next series
// starts at once; the request stays queued.
TEST_F(ServerTest, AFailedSeriesIsReportedOnceAndTriedAgain)
{
    std::vector<std::string> record;
    game::test::CRecordingReceiver receiver("r", record);
    CServerOrvane server("http://127.0.0.1:" + std::to_string(services::testing::FreePort()) + "/");
    ASSERT_TRUE(Frames(server, [&] { return !record.empty(); }));
    EXPECT_EQ(record, std::vector<std::string>{"r server_error"});
    EXPECT_FALSE(server.IsReady());
}

} // namespace

namespace {

struct BadAnswerCase {
    const char* name;
    const char* override;
};

class ServerBadAnswerTest : public ServerTest, public ::testing::WithParamInterface<BadAnswerCase> {};

// An error status, an HTML page or an empty body is a failed attempt, asked again.
TEST_P(ServerBadAnswerTest, IsAskedAgainUntilItIsAnswered)
{
    std::ofstream(Overrides()) << "{\"dicts\": " << GetParam().override << "}";
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET\t/cmd?dicts\tdicts\t-\t-\tplain\t"), 3);
    EXPECT_EQ(server.GetDictionariesVersion(), "1-local");
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerBadAnswerTest,
    ::testing::Values(BadAnswerCase{"ServerError", R"({"status": 500, "body": "{}", "first": 2})"},
                      BadAnswerCase{"HtmlPage", R"({"status": 200, "body": "<html>busy</html>", "first": 2})"},
                      BadAnswerCase{"EmptyBody", R"({"status": 200, "body": "", "first": 2})"}),
    [](const ::testing::TestParamInfo<BadAnswerCase>& info) { return info.param.name; });

} // namespace

namespace {

// The host instance reads its address and key from "game.xml" beside the program; the
// file and the loaded settings go again afterwards.
class HostServerTest : public ServerTest {
protected:
    void WriteGameXml(const std::string& attributes)
    {
        std::ofstream(GameXml(), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" "
            << attributes << "/>\n";
        zj::core::DestroyAppSettings();
    }
    void TearDown() override
    {
        fs::remove(GameXml());
        zj::core::DestroyAppSettings();
        ServerTest::TearDown();
    }
    static fs::path GameXml() { return fs::read_symlink("/proc/self/exe").parent_path() / "game.xml"; }

    // Login as the protocol sends it; the answer.
    Value Login(IServer& server)
    {
        Value answer;
        bool done = false;
        const auto status = server.SendCommand(
            Value::FromJson(R"({"cmd": 0, "data": {"type": "vk", "socialvalue": "17"}, "platform": "linux"})"),
            [&](const std::shared_ptr<IServer::Status>& answered) {
                answer = answered->GetResponse();
                done = true;
            });
        EXPECT_NE(status, nullptr);
        EXPECT_TRUE(Frames(server, [&] { return done; }));
        return answer;
    }
};

struct KeyCase {
    const char* name;
    const char* key; // the setting, or null for none
    bool accepted;
};

class HostServerKeyTest : public HostServerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HostServerKeyTest, SignsWithTheSettingOrTheBuiltInKey)
{
    std::string attributes = "network_profile_url=\"" + Base() + "\"";
    if (GetParam().key)
        attributes += std::string(" network_sign_key=\"") + GetParam().key + "\"";
    WriteGameXml(attributes);
    integration::CServer server;
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    const Value answer = Login(server);
    if (GetParam().accepted) {
        EXPECT_FALSE(answer["error"].AsBool());
        EXPECT_EQ(answer["user_id"].AsInt(), 1);
    } else {
        EXPECT_TRUE(answer["error"].AsBool());
        EXPECT_EQ(answer["code"].AsInt(), 403);
    }
    // The key is never written out.
    for (const std::string& line : app->debugLines)
        EXPECT_EQ(line.find(integration::ReadCommandSignKey()), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Keys, HostServerKeyTest,
    ::testing::Values(KeyCase{"None", nullptr, true}, KeyCase{"TooShort", "abc", true},
                      KeyCase{"Other", "0123456789abcdef0123456789abcdef", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(HostServerTest, WithoutAnAddressNothingIsQueued)
{
    WriteGameXml("");
    integration::CServer server;
    for (int frame = 0; frame < 5; ++frame)
        server.Update();
    EXPECT_FALSE(server.IsReady());
    EXPECT_EQ(server.SendCommand(Value::FromJson(R"({"cmd": 4})"), [](const std::shared_ptr<IServer::Status>&) {}),
              nullptr);
    EXPECT_TRUE(LogLines().empty());
}

// The plug-in goes with a request in flight: no callback runs, and the late completion
// reaches only the request's own status.
TEST_F(ServerTest, DestroyedWithARequestInFlightCallsNothing)
{
    std::ofstream(Overrides()) << R"({"cmd:4": {"delay_ms": 300}})";
    bool called = false;
    {
        CServerOrvane server(Base());
        ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
        ASSERT_NE(server.SendCommand(Value::FromJson(R"({"cmd": 4, "data": null})"),
                                     [&](const std::shared_ptr<IServer::Status>&) { called = true; }),
                  nullptr);
        server.Update();
        ASSERT_TRUE(Frames(server, [&] { return LogLines().size() == 4; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(called);
}

} // namespace

namespace {

// The answer of 1,000,000 comes 4 s after the request: half the trip is added.
TEST_F(ServerTest, TheServerTimeIsCorrectedByHalfTheTrip)
{
    std::ofstream(Overrides()) << R"({"time": {"delay_ms": 200}})";
    std::vector<std::string> record;
    game::test::CRecordingReceiver receiver("r", record);
    int64_t seconds = 4300000; // past 2^32 ms of uptime
    CServerOrvane server(Base(), kKey, [&seconds] { return seconds; });
    ASSERT_TRUE(Frames(server, [&] { return LogLines().size() >= 2; })); // "time" is on its way
    seconds += 4;
    ASSERT_TRUE(Frames(server, [&] {
        return std::find(record.begin(), record.end(), "r server_time_update") != record.end();
    }));
    EXPECT_EQ(server.GetServerTime(), 1000002);
    seconds += 10;
    EXPECT_EQ(server.GetServerTime(), 1000012);
    EXPECT_TRUE(HasDebugLine("Correct server time " + std::to_string(1000002 - 4300004) + " sec"));
}

} // namespace

namespace {

// Two commands of one frame: the second leaves only once the first is answered.
TEST_F(ServerTest, CommandsGoOneAtATimeInTheirOrder)
{
    std::ofstream(Overrides()) << R"({"cmd:4": {"delay_ms": 100}})";
    CServerOrvane server(Base());
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    std::vector<std::string> order;
    size_t linesAtFirstAnswer = 0;
    for (const char* name : {"first", "second"}) {
        Value request = Value::FromJson(R"({"cmd": 4})");
        request["data"] = Value(name);
        server.SendCommand(request, [&, name](const std::shared_ptr<IServer::Status>& status) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_EQ(status->GetRequest()["data"].AsString(), name);
            if (order.empty())
                linesAtFirstAnswer = LogLines().size();
            order.push_back(name);
        });
    }
    ASSERT_TRUE(Frames(server, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(linesAtFirstAnswer, 4u);
    EXPECT_EQ(LogLines().size(), 5u);
}

} // namespace
