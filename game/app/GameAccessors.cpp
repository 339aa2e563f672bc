#include "game/app/GameAccessors.h"

#include "game/app/GameApplication.h"
#include "game/app/api/Social.h"

namespace game {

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
    return application ? application->GetRootWidget().get() : nullptr;
}

std::string GetSocialNetworkName()
{
    api::ISocial* social = GetSocial();
    return social ? social->GetNetworkName() : std::string();
}

} // namespace game
