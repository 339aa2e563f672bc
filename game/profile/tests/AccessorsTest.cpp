/*
 * Checks the free accessor functions that lead game code to the application, its profile's
 * sections and its managers. With no application they must come back null or empty; with the
 * fixture's application they must give the same pointers as asking the application or its profile
 * directly. The last test follows GetTopWidget from the root window up a chain of modal windows
 * and back down as the chain is shortened, which works once the widget manager has been updated
 * with the new root.
 */
#include "ProfileTestHost.h"
#include "engine/gui/BaseWindow.h"
#include "engine/gui/WidgetManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/Profile.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(AccessorsWithoutApplicationTest, AreNull)
{
    EXPECT_EQ(GetGameApplication(), nullptr);
    EXPECT_EQ(GetShopClient(), nullptr);
    EXPECT_EQ(GetLeaderboardsClient(), nullptr);
    EXPECT_EQ(GetInfoClient(), nullptr);
    EXPECT_EQ(GetLevelsClient(), nullptr);
    EXPECT_EQ(GetUserProfileInfo(), nullptr);
    EXPECT_EQ(GetServer(), nullptr);
    EXPECT_EQ(GetMessagesManager(), nullptr);
    EXPECT_EQ(GetNewsManager(), nullptr);
    EXPECT_EQ(GetTopWidget(), nullptr);
    EXPECT_EQ(GetSocialNetworkName(), "");
}

class AccessorsTest : public test::ProfileHostTest {};

TEST_F(AccessorsTest, ReachTheProfilesSectionsAndTheApplicationsParts)
{
    CProfile* profile = app->GetProfile();
    EXPECT_EQ(GetGameApplication(), app.get());
    EXPECT_EQ(GetShopClient(), profile->GetShopClient());
    EXPECT_EQ(GetSocialClient(), profile->GetSocialClient());
    EXPECT_EQ(GetMessagesClient(), profile->GetMessagesClient());
    EXPECT_EQ(GetTournamentClient(), profile->GetTournamentClient());
    EXPECT_EQ(GetLeaderboardsClient(), profile->GetLeaderboardsClient());
    EXPECT_NE(GetLeaderboardsClient(), nullptr);
    EXPECT_EQ(GetInfoClient(), profile->GetInfoClient());
    EXPECT_EQ(GetLevelsClient(), profile->GetLevelsClient());
    ASSERT_NE(GetInfoClient(), nullptr);
    EXPECT_NE(GetLevelsClient(), nullptr);
    EXPECT_EQ(GetUserProfileInfo(), &profile->GetInfoClient()->GetUserProfileInfo());
    EXPECT_EQ(GetStickersClient(), profile->GetStickersClient());
    EXPECT_NE(GetStickersClient(), nullptr);
    EXPECT_EQ(GetPurchaseClient(), profile->GetPurchaseClient());
    EXPECT_NE(GetPurchaseClient(), nullptr);
    EXPECT_EQ(GetQuestsClient(), profile->GetQuestsClient());
    EXPECT_NE(GetQuestsClient(), nullptr);
    EXPECT_EQ(GetServer(), &server);
    // The server is looked up in the application at each call, so clearing the member shows at
    // once.
    app->server = nullptr;
    EXPECT_EQ(GetServer(), nullptr);
    EXPECT_EQ(GetNewsManager(), app->GetNewsManager());
    EXPECT_EQ(GetMessagesManager(), app->GetMessagesManager());
    EXPECT_EQ(GetSocialNetworkName(), "");
}

TEST_F(AccessorsTest, TopWidgetFollowsTheModalChain)
{
    // Without a root window there is no chain to follow, so the answer is null even though an
    // application exists.
    EXPECT_EQ(GetTopWidget(), nullptr);
    zj::gui::CWindowPtr root(new zj::gui::CBaseWindow());
    app->SetRootWindow(root);
    // The widget manager takes the new root on its next update.
    app->GetWidgetManager().Update();
    EXPECT_EQ(GetTopWidget(), root.get());
    zj::gui::CWindowPtr first(new zj::gui::CBaseWindow());
    zj::gui::CWindowPtr second(new zj::gui::CBaseWindow());
    root->ShowModal(first);
    first->ShowModal(second);
    EXPECT_EQ(GetTopWidget(), second.get());
    // CloseModal closes what the window shows above itself, not the window: first drops second and
    // becomes the top.
    first->CloseModal();
    EXPECT_EQ(GetTopWidget(), first.get());
    root->CloseModal();
}

} // namespace
} // namespace game
