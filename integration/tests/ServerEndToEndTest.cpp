#include "integration/Server.h"
#include "integration/Translate.h"
#include "integration/tests/CommandServerFixture.h"
#include "integration/tests/EventLog.h"

#include "engine/core/AppSettings.h"
#include "game/app/Value.h"
#include "game/profile/Protocol.h"
#include "netlib/testing/TrustTestCa.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::Value;
using game::api::IServer;

// The host instance reads its address and key from "game.xml" in the program's folder:
// each test runs in a folder of its own, so that tests running side by side each read
// their own file. The loaded settings go again afterwards.
class HostServerTest : public integration::test::CommandServerFixture {
protected:
    void SetUp() override
    {
        CommandServerFixture::SetUp();
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
    }
    void TearDown() override
    {
        zj::core::DestroyAppSettings();
        CommandServerFixture::TearDown();
    }

    // Settings naming the stand-in, with that signing key (none: no setting).
    void WriteGameXml(const std::optional<std::string>& url, const char* key = nullptr) const
    {
        std::string attributes;
        if (url)
            attributes += "network_profile_url=\"" + *url + "\" ";
        if (key)
            attributes += std::string("network_sign_key=\"") + key + "\" ";
        std::ofstream(GameXml(), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" "
            << attributes << "/>\n";
        zj::core::DestroyAppSettings();
    }
    std::string GameXml() const { return m_tree / "game.xml"; }

    platform::os::test::CScopedCurrentFolder m_currentFolder;

    // The plug-in of a new run, ready, in the application's server slot.
    std::unique_ptr<integration::CServer> ReadyServer()
    {
        WriteGameXml(Base());
        auto server = std::make_unique<integration::CServer>();
        app->server = server.get();
        EXPECT_TRUE(Frames(*server, [&] { return server->IsReady(); }));
        return server;
    }

    // Logs in through the protocol, as the profile does; the user id, or 0.
    int Login(IServer& server, game::profile::CProtocol& protocol, const std::string& socialId)
    {
        EXPECT_TRUE(protocol.Login(socialId, "value", "token"));
        EXPECT_TRUE(Frames(server, [&] { return protocol.GetUserId() != 0 || protocol.HasError(); }));
        EXPECT_FALSE(protocol.HasError()) << protocol.GetLastError();
        return protocol.GetUserId();
    }

    // The id the stand-in's store file gives that login.
    int StoredUserId(const std::string& type, const std::string& value) const
    {
        Value pair(Value::ValueTypeArray);
        pair[0] = type;
        pair[1] = value;
        return ReadStore()["users"][pair.ToString()].AsInt();
    }
};

// Login, a batch of two deferred commands and a logout go through the protocol and the
// plug-in to the stand-in; a new run after a restart of the stand-in finds the same user.
TEST_F(HostServerTest, ALoginKeepsItsUserAcrossRestartsAndABatchLandsInItsJournal)
{
    int userId = 0;
    {
        const auto server = ReadyServer();
        game::profile::CProtocol protocol;
        userId = Login(*server, protocol, "vk/17");
        EXPECT_NE(userId, 0);
        EXPECT_EQ(userId, StoredUserId("vk", "17"));

        ASSERT_TRUE(protocol.AddDeferred(105, Value::FromJson(R"({"item": "seed", "count": 2})"), 777));
        ASSERT_TRUE(protocol.AddDeferred(117, Value::FromJson(R"({"text": "\"quoted\" \\ \u0434"})"), 778));
        protocol.FlushDeferred();
        // Answered in order: once the logout is, the batch was.
        ASSERT_TRUE(protocol.Logout());
        ASSERT_TRUE(Frames(*server, [&] { return protocol.GetUserId() == 0; }));
        EXPECT_FALSE(protocol.HasError()) << protocol.GetLastError();

        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 6u);
        for (size_t line = 3; line < 6; ++line)
            EXPECT_NE(lines[line].find("\tgood\t"), std::string::npos) << lines[line];
        EXPECT_NE(lines[3].find("\tcmd:0\t0\t"), std::string::npos);
        EXPECT_NE(lines[4].find("\tcmd:3\t3\t"), std::string::npos);
        EXPECT_NE(lines[5].find("\tcmd:14\t14\t"), std::string::npos);
        const Value journal = ReadStore()["journal"][std::to_string(userId)];
        ASSERT_EQ(journal.Size(), 2u);
        EXPECT_EQ(journal[0]["cmd"].AsInt(), 105);
        EXPECT_EQ(journal[0]["data"]["count"].AsInt(), 2);
        EXPECT_EQ(journal[0]["created"].AsInt(), 777);
        EXPECT_EQ(journal[1]["cmd"].AsInt(), 117);
        EXPECT_EQ(journal[1]["data"]["text"].AsString(), "\"quoted\" \\ \xd0\xb4");
        EXPECT_EQ(journal[1]["platform"].AsString(), "unknown");
        app->server = nullptr;
    }

    RestartStandIn();
    const auto server = ReadyServer();
    game::profile::CProtocol protocol;
    const int again = Login(*server, protocol, "vk/17");
    EXPECT_EQ(again, userId);
    ASSERT_TRUE(protocol.Logout());
    ASSERT_TRUE(Frames(*server, [&] { return protocol.GetUserId() == 0; }));
    const int other = Login(*server, protocol, "ok/17");
    EXPECT_NE(other, userId);
    EXPECT_EQ(other, StoredUserId("ok", "17"));
    app->server = nullptr;
}

struct SignKeyCase {
    const char* name;
    const char* key; // the setting, or null for none
    bool accepted;
};

class HostServerKeyTest : public HostServerTest, public ::testing::WithParamInterface<SignKeyCase> {};

TEST_P(HostServerKeyTest, SignsWithTheSettingOrTheBuiltInKey)
{
    WriteGameXml(Base(), GetParam().key);
    integration::CServer server;
    ASSERT_TRUE(Frames(server, [&] { return server.IsReady(); }));
    Value answer;
    bool done = false;
    ASSERT_NE(server.SendCommand(
                  Value::FromJson(R"({"cmd": 0, "data": {"type": "vk", "socialvalue": "17"}, "platform": "linux"})"),
                  [&](const std::shared_ptr<IServer::Status>& answered) {
                      answer = answered->GetResponse();
                      done = true;
                  }),
              nullptr);
    ASSERT_TRUE(Frames(server, [&] { return done; }));
    if (GetParam().accepted) {
        EXPECT_FALSE(answer["error"].AsBool());
        EXPECT_EQ(answer["user_id"].AsInt(), StoredUserId("vk", "17"));
    } else {
        EXPECT_TRUE(answer["error"].AsBool());
        EXPECT_EQ(answer["code"].AsInt(), 403);
        EXPECT_EQ(answer["message"].AsString(), "Bad signature");
        EXPECT_NE(LogLines().back().find("\tcmd:0\t0\tbad\t"), std::string::npos);
    }
    // The key is never written out.
    const std::string key = integration::ReadCommandSignKey();
    for (const std::string& line : app->debugLines)
        EXPECT_EQ(line.find(key), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Keys, HostServerKeyTest,
    ::testing::Values(SignKeyCase{"None", nullptr, true}, SignKeyCase{"TooShort", "abc", true},
                      SignKeyCase{"TooLong", "0123456789abcdef0123456789abcdef0", true},
                      SignKeyCase{"Other", "0123456789abcdef0123456789abcdef", false}),
    [](const ::testing::TestParamInfo<SignKeyCase>& info) { return info.param.name; });

class HostServerNoAddressTest : public HostServerTest, public ::testing::WithParamInterface<bool> {};

// A missing or empty address: nothing is asked, nothing gets ready, every command is refused.
TEST_P(HostServerNoAddressTest, QueuesNothing)
{
    WriteGameXml(GetParam() ? std::optional<std::string>("") : std::nullopt);
    integration::CServer server;
    for (int frame = 0; frame < 5; ++frame)
        server.Update();
    EXPECT_FALSE(server.IsReady());
    EXPECT_EQ(server.SendCommand(Value::FromJson(R"({"cmd": 4})"), [](const std::shared_ptr<IServer::Status>&) {}),
              nullptr);
    EXPECT_TRUE(LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, HostServerNoAddressTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Empty" : "Missing"; });

// The same road over HTTPS, the stand-in's certificate issued by the test CA that netlib
// trusts for the test.
class HostServerHttpsTest : public HostServerTest {
protected:
    HostServerHttpsTest() { m_tls = true; }
    netlib::testing::CTrustTestCa trust;
};

TEST_F(HostServerHttpsTest, GoesToReadyTranslatesAndLogsIn)
{
    integration::test::CEventLog events;
    const auto server = ReadyServer();
    EXPECT_TRUE(HasDebugLine("Use command server: \"" + CommandUrl() + "\" 0.0.0.0"));
    EXPECT_EQ(CommandUrl().rfind("https://", 0), 0u);
    EXPECT_EQ(events.Of("server_dict_load").size(), 1u);

    std::ofstream(m_tree / "data/lang_ko.json", std::ios::binary)
        << R"({"ids": [7, 8], "text": ["seven", "eight"], "locale": "ko"})";
    integration::CTranslate translate;
    ASSERT_TRUE(Frames(*server, [&] {
        translate.Update();
        return !translate.IsLoading();
    }));
    EXPECT_EQ(translate.GetText(8), u"eight");

    game::profile::CProtocol protocol;
    const int userId = Login(*server, protocol, "vk/17");
    EXPECT_EQ(userId, StoredUserId("vk", "17"));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "GET\t/cmd?lang=ko\tlang\t-\t-\tplain\t");
    EXPECT_NE(lines[4].find("\tcmd:0\t0\tgood\t"), std::string::npos);
    app->server = nullptr;
}

} // namespace
