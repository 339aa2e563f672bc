// The social manager with the host's real social plug-in over the SDK wrapper stand-in and
// the real profile over the command server stand-in, then the avatar cache with the real
// download plug-in against a local HTTP server; all on 127.0.0.1.
#include "game/social/SocialManager.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Texture.h"
#include "filedownloader/tests/DownloadTestSupport.h"
#include "game/app/Events.h"
#include "game/profile/endtoend/tests/StandInProfileTest.h"
#include "game/social/AvatarCache.h"
#include "gemkplatform/testing/ScopedGemk.h"
#include "integration/DownloadFileExtFileDownloader.h"
#include "integration/Social.h"
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"
#include "integration/tests/DownloadPump.h"
#include "integration/tests/ThreadSafeDebugApplication.h"
#include "netlib/src/Hash.h"
#include "netlib/src/NetworkData.h"
#include "netlib/testing/LocalHttpServer.h"
#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using game::CSocialManager;
using game::GetUserIdOf;
using game::Value;

// A fixed seed makes what the plug-in draws, and so the made-up leaderboards, the same on each
// run.
constexpr unsigned kSeed = 2024;
// Both names are set, so the player's nickname has to be "Ann Lee" and not "nick". The userId 4242
// comes back as "win_auto_4242", and as "xj/win_auto_4242" with the network's name in front.
const char kUser[] = R"({"firstName": "Ann", "lastName": "Lee", "nickName": "nick", "userId": 4242,
  "avatar": {"width": 180, "height": 180, "url": "http://127.0.0.1/a180.png"}})";

class SocialManagerEndToEndTest : public game::test::CStandInProfileTest {
protected:
    // The order matters: the wrapper is started before the client is built from its options, the
    // client is handed to the plug-in, and the plug-in to the application, before the log-in. A
    // failed ASSERT here skips the test body, but TearDown still runs, with the pointers that were
    // not yet set being null.
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        platform::crt::srand(kSeed);
        // The flags are static and outlive a plug-in object, so they are reset both before and
        // after a test.
        integration::CSocial::ResetMessageFlags();
        WriteDictionaries(Value::FromJson(game::test::kDictionaries));
        StartStandIn(1000000);
        ASSERT_TRUE(wrapper.Start({kUser, "", ""}));
        client = std::make_unique<orvane::SproutClientSDK>(wrapper.ClientOptions(1000, 3600 * 1000));
        MakeApplication();
        plugin = std::make_unique<integration::CSocial>(client.get());
        app->social = plugin.get();
        LogIn("token");
    }
    void TearDown() override
    {
        // Taken down against the order of building: the application was handed a raw pointer to
        // the plug-in, and the plug-in one to the client.
        app.reset();
        plugin.reset();
        client.reset();
        integration::CSocial::ResetMessageFlags();
        platform::crt::srand(1);
        CStandInProfileTest::TearDown();
    }
    CSocialManager& Manager() { return *app->GetSocialManager(); }

    orvane::test::CSdkWrapperProcess wrapper;
    std::unique_ptr<orvane::SproutClientSDK> client;
    std::unique_ptr<integration::CSocial> plugin;
};

TEST_F(SocialManagerEndToEndTest, LoginFriendsLeaderboardsAndAScoreReachTheServer)
{
    // The plug-in answers every login by its result event alone.
    Manager().Login(false);
    ASSERT_TRUE(Frames([this] { return Manager().GetLoginState() == CSocialManager::StateLoggedIn; }));
    EXPECT_EQ(GetUserIdOf(Manager().GetPlayerInfo()->identity), "win_auto_4242");
    EXPECT_EQ(Manager().GetPlayerInfo()->GetNickname(), "Ann Lee");
    EXPECT_EQ(Manager().GetSocialId(), "xj/win_auto_4242");
    // The plug-in has no friends: complete at once, the server is not asked.
    ASSERT_TRUE(Frames([this] { return Manager().IsFriendsInfoReady(); }));
    EXPECT_TRUE(Manager().GetNetworkFriends().empty());
    EXPECT_EQ(Logged("cmd:16"), 0u);

    int calls = 0;
    int level = -1;
    auto listener = std::make_shared<game::LeaderboardListener>();
    // Which level is filled first depends on the draw, so the listener searches all of them.
    // Returning false keeps it waiting for the next update, and true ends its calls.
    listener->function = [&](const bool& isLevel, const unsigned&) {
        ++calls;
        EXPECT_TRUE(isLevel);
        for (int candidate = 0; candidate < integration::CSocial::kLevelCount; ++candidate) {
            if (!Manager().GetLevelLeaderboard(candidate).empty()) {
                level = candidate;
                return true;
            }
        }
        return false;
    };
    // Added before the event is sent, so that the calls made before any level is filled are
    // counted too.
    Manager().AddLevelLeaderboardListener(listener);
    game::SendEvent(game::MakeEvent("need_update_map"));
    ASSERT_TRUE(Frames([&] { return level >= 0; }));
    EXPECT_GT(calls, 1) << "called until a level leaderboard came";
    EXPECT_TRUE(Manager().IsLeaderboardLoaded());
    const CSocialManager::SocialInfoList& board = Manager().GetLevelLeaderboard(level);
    ASSERT_EQ(board.size(), 6u);
    EXPECT_EQ(GetUserIdOf(board[0]->identity), "1");
    EXPECT_GT(board[0]->GetValue(), 0);
    EXPECT_EQ(board[5]->GetNickname(), "Professor");
    const int done = calls;
    app->Update();
    EXPECT_EQ(calls, done) << "not called again after true";
    // The answer is one more than the second argument: 3 gives 4. On level 12 below, where the
    // player is alone in the list, the same argument gives 1.
    EXPECT_EQ(Manager().GetPlayerPlace(level, 3), 4) << "the player has no score there";

    // Level 12 never gets a made-up leaderboard, so the player's score makes its list.
    ASSERT_TRUE(Manager().SubmitLevelScore(12, 500));
    ASSERT_TRUE(Frames([this] { return Logged("cmd:18") > 0; }));
    const CSocialManager::SocialInfoList& twelve = Manager().GetLevelLeaderboard(12);
    ASSERT_EQ(twelve.size(), 1u);
    EXPECT_EQ(twelve[0], Manager().GetPlayerInfo());
    EXPECT_EQ(twelve[0]->GetValue(), 500);
    EXPECT_EQ(Manager().GetPlayerPlace(12, 3), 1);
}

// The application gets only paths and raw pointers to the fixture's members. It is declared last
// and reset in TearDown, so it goes before the backend, the plug-in and the temporary folder.
class AvatarDownloadEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is static: an entry left by another test could answer without a download.
        game::AvatarCache::Clear();
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<integration::test::CThreadSafeDebugApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        app->cachePath = zj::core::Utf8ToWide(m_tree / "cache");
        app->downloadFile = &plugin;
    }
    void TearDown() override
    {
        // The entries hold textures, so they are dropped while the application and the window
        // backend still exist.
        game::AvatarCache::Clear();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    gemk::testing::CScopedGemk gemk;
    netlib::testing::CLocalHttpServer server;
    game::api::extended::CDownloadFileExtFileDownloader plugin{4};
    std::unique_ptr<integration::test::CThreadSafeDebugApplication> app;
};

TEST_F(AvatarDownloadEndToEndTest, TheDownloadedPictureBecomesATextureUnderItsHashName)
{
    std::ifstream in(std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file gives an empty string, which would otherwise be served as the picture.
    ASSERT_FALSE(png.empty());
    server.ServeFile("/avatars/ann", netlib::testing::FileRoute{png});
    const std::string url = server.Url("/avatars/ann");
    game::AvatarCache cache;
    // The first call finds no picture and returns null, but leaves an entry behind. The wait below
    // relies on that when it dereferences the result of FindEntry.
    EXPECT_EQ(cache.GetImage(url), nullptr);
    ASSERT_TRUE(integration::test::UpdateUntil(plugin, [&] { return game::AvatarCache::FindEntry(url)->texture != nullptr; }));
    zj::graphics::CTexture* texture = cache.GetImage(url);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 1);
    // The name is the SHA-1 of the URL's text in hexadecimal, so it depends on the address and not
    // on the picture.
    const std::string name = netlib::ToHexString(netlib::hash::Sha1::ComputeTextData(url.data(), url.size()));
    // The URL ends in "ann" without an extension, so ".png" was added on the way, while the bytes
    // are stored unchanged. The next check shows that no file without the extension stays behind.
    EXPECT_EQ(m_tree.Read("cache/avatars/" + name + ".png"), png);
    EXPECT_FALSE(m_tree.Has("cache/avatars/" + name));
}

} // namespace
