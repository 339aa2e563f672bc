/*
 * Starts the command_server program as a child process and talks to it over loopback HTTP, then
 * checks the answers, the request log and the store file. The main fixture gives a test its own
 * scratch folder with a copy of the data set, which the test may rewrite. Tests that change the
 * dictionaries or the profile restart the child before relying on them, while overrides take
 * effect on a running one. Answers about users need a login first, as the login yields the user
 * id. The last tests use CCommandStore directly in the test process, where a failing rename can be
 * put in place.
 */
#include "integration/CommandSignKey.h"
#include "platform/os/FileOperations.h"
#include "services/command_server/CommandServer.h"
#include "services/command_server/CommandStore.h"
#include "services/command_server/tests/JsonText.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using services::testing::CChildProgram;
using services::testing::ChildOptions;
using services::testing::Parse;

// The child is started without --sign-key and so falls back to this same default, which is why
// signatures made here are accepted.
const std::string kKey = integration::kDefaultCommandSignKey;

// A file that cannot be opened reads as an empty string, so a missing file shows up in the
// comparison or the parse that follows.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text has been handed to
    // the file before the next request or restart reads it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// A private folder below the build's test root, removed afterwards.
class CScratch {
public:
    // The test root comes from the environment, with the system's temporary folder as the
    // fallback.
    CScratch()
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const fs::path base = fs::path(root ? root : fs::temp_directory_path().string()) / "test-tmp" / "command-server";
        // mkdtemp creates only the last folder of its path, so the parents have to exist first.
        fs::create_directories(base);
        std::string name = (base / "run-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, hence the writable string, and the
        // unique name keeps tests running in parallel apart. EXPECT is used because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_NE(mkdtemp(name.data()), nullptr);
        m_path = name;
    }
    ~CScratch() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The stand-in on a copy of its shipped data set, with a store, a log and overrides.
class CommandServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a recursive option the copy takes the files directly in the folder, not what its
        // subfolders hold. Working on a copy lets tests rewrite the dictionaries and the profile
        // without touching the shipped set.
        fs::copy(ZJ_COMMAND_SERVER_DATA, Data());
        Start();
    }

    void Start(std::vector<std::string> extra = {})
    {
        ChildOptions options;
        // The fixed time makes the time answer predictable. No port is named, so the system picks
        // a free one and parallel tests do not collide.
        options.arguments = {"--data",      Data().string(), "--store", Store().string(), "--log",
                             Log().string(), "--overrides",  Overrides().string(), "--time", "1000000"};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        m_port = services::testing::StartStandIn(&m_process, ZJ_COMMAND_SERVER, options);
        // A failure here during SetUp is fatal and keeps the test body from running. Called from
        // Restart, it only leaves this function.
        ASSERT_GT(m_port, 0);
    }

    void Restart()
    {
        // The old process has to end, and end with 0, before the next one opens the same store and
        // log. The new process usually gets another port, so a client made earlier must not be
        // kept.
        EXPECT_EQ(m_process.Terminate(), 0);
        Start();
    }

    void TearDown() override { EXPECT_EQ(m_process.Terminate(), 0); }

    fs::path Data() const { return m_scratch.Path() / "data"; }
    fs::path Store() const { return m_scratch.Path() / "store.json"; }
    fs::path Log() const { return m_scratch.Path() / "requests.log"; }
    fs::path Overrides() const { return m_scratch.Path() / "overrides.json"; }

    // Built from the current port at each call, which keeps it right after a restart.
    httplib::Client Client() const { return httplib::Client("127.0.0.1", m_port); }

    // Posts a command as the client does; the answer.
    Json::Value Command(const std::string& json, const std::string& key = kKey, bool compress = false)
    {
        httplib::Client client = Client();
        client.set_compress(compress);
        // The signature covers the JSON text alone, without the "data=" in front of it in the
        // body. It is computed before any compression, so it does not depend on how the body
        // travels.
        const auto reply = client.Post(("/cmd?data&sig=" + services::CommandSignature(json, key)).c_str(),
                                       "data=" + json, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        // A function that returns a value cannot use ASSERT, so the missing reply is recorded
        // above and the null answer keeps the test from reading through an empty result.
        if (!reply)
            return Json::Value();
        // Refusals also arrive with HTTP status 200; codes such as 403 are only in the JSON body.
        EXPECT_EQ(reply->status, 200);
        return Parse(reply->body);
    }

    // When no reply arrives the status is left as it was, so a caller that reuses the variable may
    // see the value of an earlier request.
    std::string Get(const std::string& target, int* status = nullptr)
    {
        const auto reply = Client().Get(target.c_str());
        EXPECT_TRUE(reply) << target;
        if (status && reply)
            *status = reply->status;
        return reply ? reply->body : std::string();
    }

    std::vector<std::string> LogLines() const { return services::testing::ReadLines(Log().string()); }

    // Declared before the process and therefore destroyed after it, so the folder outlives the
    // child that writes into it.
    CScratch m_scratch;
    CChildProgram m_process;
    int m_port = 0;
};

struct SignedCase {
    const char* name;
    std::string json;
};

// Combines the server fixture with a parameter, so a fresh child and an empty log belong to each
// text.
class CommandServerSignatureTest : public CommandServerTest, public ::testing::WithParamInterface<SignedCase> {};

// The body arrives byte for byte as sent, never form-decoded, and its signature checks.
TEST_P(CommandServerSignatureTest, RawBodyIsSignedAndLogged)
{
    const std::string json = GetParam().json;
    EXPECT_EQ(Command(json), Parse(R"({"success": 1})"));
    // A key of the same length but other content gives a well-formed signature that does not
    // match.
    const Json::Value refused = Command(json, std::string(32, 'x'));
    EXPECT_EQ(refused, services::ErrorAnswer("Bad signature", 403));

    const std::string target = "/cmd?data&sig=" + services::CommandSignature(json, kKey);
    const std::vector<std::string> lines = LogLines();
    // The refused request is logged as well, so two requests leave two lines.
    ASSERT_EQ(lines.size(), 2u);
    // The tab-separated fields are the method, the target, the route key, the command number, the
    // signature verdict, the encoding and the escaped body.
    EXPECT_EQ(lines[0], "POST\t" + target + "\tcmd:4\t4\tgood\tplain\t" + services::EscapeForLog("data=" + json));
    // The second target carries the signature made with the other key, so the comparison starts at
    // the route key and skips what comes before it.
    EXPECT_EQ(lines[1].substr(lines[1].find("\tcmd:4\t4\t")), "\tcmd:4\t4\tbad\tplain\t"
                                                                      + services::EscapeForLog("data=" + json));
}

// FormCharacters is the case that exposes form decoding: the plus and %20 would become spaces and
// the ampersand would end the value, leaving a text that no longer fits its signature. The quote
// and backslash cases check that escapes inside the JSON stay as sent.
INSTANTIATE_TEST_SUITE_P(Texts, CommandServerSignatureTest,
    ::testing::Values(SignedCase{"Plain", R"({"cmd":4,"data":{"a":1},"platform":"linux"})"},
                      SignedCase{"Quote", R"({"cmd":4,"data":"say \"hi\"","platform":"linux"})"},
                      SignedCase{"Backslash", R"({"cmd":4,"data":"C:\\dir\\","platform":"linux"})"},
                      SignedCase{"Cyrillic", "{\"cmd\":4,\"data\":\"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\","
                                             "\"platform\":\"linux\"}"},
                      SignedCase{"FormCharacters", R"({"cmd":4,"data":"a+b&c=d%20e","platform":"linux"})"}),
    [](const ::testing::TestParamInfo<SignedCase>& info) { return info.param.name; });

TEST_F(CommandServerTest, GzipBodyIsDecodedBeforeTheSignatureCheck)
{
    const std::string json = R"({"cmd":4,"data":")" + std::string(4000, 'z') + R"(","platform":"linux"})";
    EXPECT_EQ(Command(json, kKey, true), Parse(R"({"success": 1})"));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The log holds the unpacked text and only the encoding field tells that it was compressed.
    // The body is compared without EscapeForLog, which works as long as this text has nothing to
    // escape.
    EXPECT_NE(lines[0].find("\tcmd:4\t4\tgood\tgzip\tdata=" + json), std::string::npos);
}

struct MalformedCase {
    const char* name;
    std::string body; // as sent, signed over what follows "data=" when it is there
    Json::Value answer;
};

class CommandServerMalformedTest : public CommandServerTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(CommandServerMalformedTest, AnsweredWithAnErrorAndServingGoesOn)
{
    const std::string& body = GetParam().body;
    // The signature is made to be valid for whatever was sent, so the expected errors come from
    // the shape of the request and not from a signature mismatch.
    const std::string json = body.rfind("data=", 0) == 0 ? body.substr(5) : body;
    // Posted directly because Command() adds the "data=" prefix itself, which would repair the
    // case that lacks it.
    const auto reply = Client().Post(("/cmd?data&sig=" + services::CommandSignature(json, kKey)).c_str(), body,
                                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(Parse(reply->body), GetParam().answer);
    // A second request proves that the process survived the bad one.
    EXPECT_EQ(Parse(Get("/cmd?time")), Parse(R"({"time": 1000000})"));
}

// The oversized JSON text is kMaxCommandBody letters plus two quotes, so it is over the limit even
// without the five characters of its prefix. User 9 is unknown because the store of a new fixture
// has no users.
INSTANTIATE_TEST_SUITE_P(Requests, CommandServerMalformedTest,
    ::testing::Values(
        MalformedCase{"NoDataPrefix", R"({"cmd":4})", services::ErrorAnswer("Bad request", 400)},
        MalformedCase{"NotJson", "data={cmd:4", services::ErrorAnswer("Bad request", 400)},
        MalformedCase{"OverTheLimit", "data=\"" + std::string(services::kMaxCommandBody, 'a') + "\"",
                      services::ErrorAnswer("Bad request", 400)},
        MalformedCase{"UnknownCommand", R"(data={"cmd":77,"data":null})", services::ErrorAnswer("Unknown command", 404)},
        MalformedCase{"BatchOfUnknownUser", R"(data={"cmd":3,"data":{"user_id":9,"list":[]}})",
                      services::ErrorAnswer("Unknown user", 401)}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST_F(CommandServerTest, BareRoutesAnswerFromTheDataFolder)
{
    const Json::Value servers = Parse(Get("/?servers"));
    ASSERT_TRUE(servers.isArray());
    // The address contains the port chosen at start, so it cannot be a fixed text of the data
    // folder.
    EXPECT_EQ(servers[0]["url"].asString(), "http://127.0.0.1:" + std::to_string(m_port) + "/cmd");
    EXPECT_EQ(Parse(Get("/cmd?dicts")), Parse(ReadFile(Data() / "dicts.json")));
    EXPECT_EQ(Parse(Get("/cmd?lang=en")), Parse(ReadFile(Data() / "lang_en.json")));
    // A language without texts gets empty lists and its own name back, not an error.
    EXPECT_EQ(Parse(Get("/cmd?lang=de")), Parse(R"({"ids": [], "text": [], "locale": "de"})"));
    // Path characters make the name a bad request; it must not be treated like the unknown but
    // plain "de" above.
    EXPECT_EQ(Parse(Get("/cmd?lang=../store")), services::ErrorAnswer("Bad request", 400));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    // A GET has no command number and no signature, so both fields hold a dash and the body after
    // the last tab is empty.
    EXPECT_EQ(lines[0], "GET\t/?servers\tservers\t-\t-\tplain\t");
    EXPECT_EQ(lines[2], "GET\t/cmd?lang=en\tlang\t-\t-\tplain\t");
}

TEST_F(CommandServerTest, OverridesHoldPerRouteKeyForTheFirstRequests)
{
    // Written while the child runs and without a restart. The limit of 2 covers the first two time
    // requests, so the third gets the normal answer with status 200.
    WriteFile(Overrides(), R"({"time": {"status": 500, "body": "<html>down</html>", "first": 2},
                               "cmd:4": {"body": "not json"}})");
    int status = 0;
    EXPECT_EQ(Get("/cmd?time", &status), "<html>down</html>");
    EXPECT_EQ(status, 500);
    Get("/cmd?time", &status);
    EXPECT_EQ(status, 500);
    EXPECT_EQ(Parse(Get("/cmd?time", &status)), Parse(R"({"time": 1000000})"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Parse(Get("/cmd?dicts")), Parse(ReadFile(Data() / "dicts.json")));

    const std::string json = R"({"cmd":4,"data":null,"platform":"linux"})";
    // Command() would parse the reply, and this override deliberately returns text that is not
    // JSON.
    const auto reply = Client().Post(("/cmd?data&sig=" + services::CommandSignature(json, kKey)).c_str(),
                                     "data=" + json, "text/plain");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "not json");
}

TEST_F(CommandServerTest, LoginKeepsItsUserAcrossRestartsAndBatchesLandInTheJournal)
{
    const std::string login = R"({"cmd":0,"data":{"type":"vk","socialvalue":"17","value":"v","token":"t"}})";
    const Json::Value first = Command(login);
    ASSERT_EQ(first["error"], false);
    const int id = first["user_id"].asInt();
    EXPECT_GT(id, 0);
    // Only the social value differs, and that is enough for a separate user.
    EXPECT_NE(Command(R"({"cmd":0,"data":{"type":"vk","socialvalue":"18"}})")["user_id"].asInt(), id);

    Restart();
    // The id now has to come from the store file, since the new process has nothing else to
    // remember it by.
    EXPECT_EQ(Command(login)["user_id"].asInt(), id);
    const std::string batch = R"({"cmd":3,"data":{"user_id":)" + std::to_string(id)
                              + R"(,"list":[{"cmd":9,"data":{"x":1},"created":5,"platform":"linux"}]}})";
    EXPECT_EQ(Command(batch), Parse(R"({"error": false})"));
    EXPECT_EQ(Command(R"({"cmd":2,"data":{"user_id":)" + std::to_string(id) + "}}"),
              Parse(R"({"error": false, "last_message_id": "", "actions": {"mossa": []}})"));
    EXPECT_EQ(Command(R"({"cmd":14,"data":{"user_id":)" + std::to_string(id) + "}}"), Parse(R"({"error": false})"));

    // Read while the child is still running, so the batch must be on disk without waiting for a
    // shutdown.
    const Json::Value store = Parse(ReadFile(Store()));
    EXPECT_EQ(store["journal"][std::to_string(id)], Parse(R"([{"cmd":9,"data":{"x":1},"created":5,"platform":"linux"}])"));
}

// A batch changes the stored profile as the client changed its own, and the next run of
// the stand-in answers the profile with those changes.
TEST_F(CommandServerTest, BatchesChangeTheStoredProfileAcrossRestarts)
{
    WriteFile(Data() / "dicts.json", R"({"server": "local", "time_update": "1", "dicts": {
        "constants": [{"key": "life_time", "value": 600}, {"key": "exchange_real_stars", "value": 10}],
        "missions": [{"mission_id": 1}, {"mission_id": 2}]}})");
    WriteFile(Data() / "profile.json", R"({"cash": {"stars": 4, "life": 5, "max_life": 5,
        "time_last_life_create": 100, "real_game": 10, "real_money": 50, "discount": 20, "discount_time": 5000},
        "levels": {"ids": [], "stars": [], "bestTime": []}})");
    // The restart comes before the login, so the user is created with the rewritten profile and
    // dictionaries in use.
    Restart();
    const int id = Command(R"({"cmd":0,"data":{"type":"vk","socialvalue":"17"}})")["user_id"].asInt();
    ASSERT_GT(id, 0);
    const std::string user = std::to_string(id);
    // Traced through: the start takes a life from 5 to 4 and sets the timer to 1000. The first
    // result adds 3 stars, 4 to 7. Two bought stars make 9 and cost 20 diamonds, 10 from real_game
    // and 10 from real_money, leaving 0 and 40. The nickname command leaves the profile unchanged.
    const std::string batch = R"({"cmd":3,"data":{"user_id":)" + user + R"(,"list":[
        {"cmd":144,"data":{"mission_id":2},"created":1000,"platform":"linux"},
        {"cmd":110,"data":{"mission_id":2,"stars":3,"bestTime":70},"created":1001,"platform":"linux"},
        {"cmd":153,"data":{"count":2},"created":1002,"platform":"linux"},
        {"cmd":125,"data":{"nick":"Ann"},"created":1002,"platform":"linux"}]}})";
    EXPECT_EQ(Command(batch), Parse(R"({"error": false})"));
    // With no server events and no bonus actions stored.
    const Json::Value expected = Parse(R"({"error": false, "cash": {"stars": 9, "life": 4, "max_life": 5,
        "time_last_life_create": 1000, "real_game": 0, "real_money": 40, "discount": 20, "discount_time": 5000},
        "levels": {"ids": [2], "stars": [3], "bestTime": [70]}, "last_message_id": "", "actions": {"mossa": []}})");
    const std::string profile = R"({"cmd":2,"data":{"user_id":)" + user + "}}";
    EXPECT_EQ(Command(profile), expected);

    Restart();
    EXPECT_EQ(Command(profile), expected);
    // The journal keeps the nickname command too, though it changed nothing in the profile.
    EXPECT_EQ(Parse(ReadFile(Store()))["journal"][user].size(), 4u);
}

TEST_F(CommandServerTest, TheCashPartAnswersTheStoredPurchaseBonus)
{
    WriteFile(Data() / "profile.json", R"({"cash": {"stars": 4, "discount": 15, "discount_time": 7000}})");
    Restart();
    const std::string user =
        std::to_string(Command(R"({"cmd":0,"data":{"type":"vk","socialvalue":"17"}})")["user_id"].asInt());
    EXPECT_EQ(Command(R"({"cmd":13,"data":{"user_id":)" + user + R"(,"part":"cash"}})"),
              Parse(R"({"error": false, "cash": {"discount": 15, "discount_time": 7000}})"));
    EXPECT_EQ(Command(R"({"cmd":13,"data":{"user_id":99,"part":"cash"}})"), services::ErrorAnswer("Unknown user", 401));
    // Other parts are answered as any other command.
    EXPECT_EQ(Command(R"({"cmd":13,"data":{"user_id":)" + user + R"(,"part":"quests"}})"),
              services::ErrorAnswer("Unknown command", 404));
    // Data that is not an object has no part to name, so the request is answered like an unknown
    // command and not like an unknown user.
    EXPECT_EQ(Command(R"({"cmd":13,"data":7})"), services::ErrorAnswer("Unknown command", 404));
}

// The leaderboard answers of the data set: 8 names the tournament asked for, 21 serves
// both sticker lists.
TEST_F(CommandServerTest, LeaderboardAnswersComeFromTheDataSet)
{
    const Json::Value shipped = Parse(ReadFile(Data() / "answers.json"));
    Json::Value tournament = Command(R"({"cmd":8,"data":{"id":12,"type":3,"reward_type":1,"user_id":1}})");
    EXPECT_EQ(tournament["id"].asInt(), 12);
    // The id is taken from the request and is not in the data set, so it is removed before the
    // rest is compared.
    tournament.removeMember("id");
    EXPECT_EQ(tournament, shipped["8"]);
    // An id that is not a number is answered as 0, while null data in the next check is refused
    // altogether.
    EXPECT_EQ(Command(R"({"cmd":8,"data":{"id":"x"}})")["id"].asInt(), 0);
    EXPECT_EQ(Command(R"({"cmd":8,"data":null})"), services::ErrorAnswer("Unknown command", 404));
    EXPECT_EQ(Command(R"({"cmd":21,"data":{"is_friends":true}})"), shipped["21"]);
    EXPECT_TRUE(shipped["21"]["list"].isArray());
}

// A named port is the one it serves on and prints first.
TEST(CommandServerPortTest, ServesOnTheNamedPort)
{
    services::testing::CClosedPort held;
    const int port = held.Port();
    ASSERT_GT(port, 0);
    // Holding the port yields a number that was free; it must be let go before the child starts,
    // or the child could not listen on it.
    held.Release();
    ChildOptions options;
    options.arguments = {"--data", ZJ_COMMAND_SERVER_DATA, "--time", "7", "--port", std::to_string(port)};
    CChildProgram process;
    ASSERT_EQ(services::testing::StartStandIn(&process, ZJ_COMMAND_SERVER, options), port);
    const auto reply = httplib::Client("127.0.0.1", port).Get("/cmd?time");
    ASSERT_TRUE(reply);
    EXPECT_EQ(Parse(reply->body), Parse(R"({"time": 7})"));
    EXPECT_EQ(process.Terminate(), 0);
}

class CommandServerBadPortTest : public ::testing::TestWithParam<const char*> {};

// A port that is no number of 0 to 65535 is refused with the usage text.
TEST_P(CommandServerBadPortTest, IsRefused)
{
    ChildOptions options;
    options.arguments = {"--data", ZJ_COMMAND_SERVER_DATA, "--port", GetParam()};
    CChildProgram process;
    ASSERT_TRUE(process.Start(ZJ_COMMAND_SERVER, options));
    // The usage text goes to standard error, so standard output ends without a port line.
    EXPECT_EQ(process.ReadLine(), "");
    EXPECT_EQ(process.Wait(), 2);
}

// The first two fail the range check and "80x" leaves a character after the number. The empty text
// needs its own check in the option reader, because it would otherwise parse to the end as 0, the
// value that lets the system choose.
INSTANTIATE_TEST_SUITE_P(Ports, CommandServerBadPortTest, ::testing::Values("-1", "65536", "80x", ""));

// Mimics a failed rename, with -1 and an errno value, without touching either file.
int RefuseRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

TEST(CommandStoreTest, AWriteCutBeforeTheRenameLeavesTheOldStoreWhole)
{
    CScratch scratch;
    const std::string path = (scratch.Path() / "store.json").string();
    {
        // The first store lives in its own block, so the second one below gets user "a" from the
        // file and not from shared memory.
        services::CCommandStore store(path, Json::Value(Json::objectValue));
        std::string error;
        ASSERT_TRUE(store.Load(&error)) << error;
        EXPECT_EQ(store.FindOrCreateUser("a"), 1);
    }
    const std::string before = ReadFile(path);
    services::CCommandStore store(path, Json::Value(Json::objectValue));
    std::string error;
    ASSERT_TRUE(store.Load(&error)) << error;
    // The replacement holds for the test process until it is undone. The check before the reset is
    // an EXPECT, so a failure there does not skip the reset.
    const platform::os::RenameCall previous = platform::os::SetRenameCall(&RefuseRename);
    // 0 stands for failure; real ids start at 1.
    EXPECT_EQ(store.FindOrCreateUser("b"), 0);
    platform::os::SetRenameCall(previous);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(store.Data()["users"].isMember("b")); // a refused change is not kept either
    EXPECT_EQ(store.FindOrCreateUser("a"), 1);
}

TEST(CommandStoreTest, AFileThatIsNoStoreIsRefused)
{
    CScratch scratch;
    const fs::path path = scratch.Path() / "store.json";
    // One text is not an object, one has the four sections but a next id of 0, which is no usable
    // user id, and one is cut off JSON.
    for (const char* text : {"[]", "{\"next_user_id\": 0, \"users\": {}, \"profiles\": {}, \"journal\": {}}", "{"}) {
        WriteFile(path, text);
        services::CCommandStore store(path.string(), Json::Value());
        std::string error;
        EXPECT_FALSE(store.Load(&error)) << text;
    }
}

} // namespace
