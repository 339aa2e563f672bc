/*
 * Gives the rest of the game one way to the application's managers, plug-ins and profile sections.
 * Every lookup starts at CGameApplication::GetInstance(), directly or through another accessor
 * here, and a missing step ends it without a dereference. Nothing is cached, so the answer can
 * differ between two calls. The instance is set partway through the application's constructor and
 * cleared partway through its destructor, so code that runs during startup or shutdown has to test
 * the result.
 */
#include "game/app/GameAccessors.h"

#include "game/app/GameApplication.h"
#include "game/app/api/Social.h"
#include "game/profile/Profile.h"

namespace game {

CGameApplication* GetGameApplication()
{
    return CGameApplication::GetInstance();
}

CProfile* GetProfile()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetProfile() : nullptr;
}

CSceneManager* GetSceneManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetSceneManager() : nullptr;
}

api::ISocial* GetSocial()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetSocial() : nullptr;
}

CSocialManager* GetSocialManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetSocialManager() : nullptr;
}

CWindowsManager* GetWindowsManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetWindowsManager() : nullptr;
}

api::IStatistics* GetStatistics()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetStatistics() : nullptr;
}

api::IProgressPlugin* GetProgressPlugin()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetProgressPlugin() : nullptr;
}

zj::gui::CBaseWindow* GetRootWidget()
{
    CGameApplication* application = CGameApplication::GetInstance();
    // The raw pointer does not keep the widget alive, so it is good only while something else
    // holds the widget; fetch it again rather than store it.
    return application ? application->GetRootWidget().get() : nullptr;
}

profile::CClientInfo* GetInfoClient()
{
    // Going through GetProfile covers both a missing application and a missing profile with one
    // test here; the other section accessors take the same two steps.
    CProfile* profile = GetProfile();
    return profile ? profile->GetInfoClient() : nullptr;
}

profile::CClientLevels* GetLevelsClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetLevelsClient() : nullptr;
}

profile::CClientInfo::UserProfileInfo* GetUserProfileInfo()
{
    profile::CClientInfo* info = GetInfoClient();
    // The address belongs to the info section's own data, so it must not be kept beyond the life
    // of that section.
    return info ? &info->GetUserProfileInfo() : nullptr;
}

profile::CClientShop* GetShopClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetShopClient() : nullptr;
}

profile::CClientSocial* GetSocialClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetSocialClient() : nullptr;
}

profile::CClientMessages* GetMessagesClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetMessagesClient() : nullptr;
}

profile::CClientTournament* GetTournamentClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetTournamentClient() : nullptr;
}

profile::CClientLeaderboards* GetLeaderboardsClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetLeaderboardsClient() : nullptr;
}

profile::CClientStickers* GetStickersClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetStickersClient() : nullptr;
}

profile::CClientPurchase* GetPurchaseClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetPurchaseClient() : nullptr;
}

profile::CClientQuests* GetQuestsClient()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetQuestsClient() : nullptr;
}

api::IServer* GetServer()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetServer() : nullptr;
}

CMessagesManager* GetMessagesManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetMessagesManager() : nullptr;
}

CNewsManager* GetNewsManager()
{
    CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetNewsManager() : nullptr;
}

zj::gui::CBaseWindow* GetTopWidget()
{
    zj::gui::CBaseWindow* top = GetRootWidget();
    // With a root that has modal window A, and A in turn modal window B, the loop ends at B.
    // Without a modal window the root itself is the answer, and without a root the loop is not
    // entered and null is returned. The chain must not lead back to an earlier window, or the loop
    // would not end.
    while (top) {
        zj::gui::CBaseWindow* modal = top->GetModalWindow().get();
        if (!modal)
            break;
        top = modal;
    }
    return top;
}

std::string GetSocialNetworkName()
{
    api::ISocial* social = GetSocial();
    // The empty name given without a social plug-in matches none of the networks that
    // CGameApplication::GameInit compares it with, so the game then takes its default first scene.
    return social ? social->GetNetworkName() : std::string();
}

} // namespace game
