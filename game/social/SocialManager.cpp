#include "game/social/SocialManager.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/app/api/Social.h"

namespace game {

CSocialManager::CSocialManager()
{
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Add(this);
}

CSocialManager::~CSocialManager()
{
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Remove(this);
}

void CSocialManager::ReceiveEvent(const Value& event)
{
    const std::string id = event["id"].AsString();
    DebugPrint("%s %s", "CSocialManager::ReceiveEvent", id.c_str());
    if (id == "social_login_result")
        OnLoginResult(event);
    else if (id == "social_logout_result" || id == "social_unregister_result")
        OnLogoutResult(event);
    else if (id == "social_user_info_result")
        OnUserInfoResult(event);
}

void CSocialManager::OnLoginResult(const Value& event)
{
    if (!event["success"].AsBool()) {
        m_state = StateLoggedOut;
        m_accessToken.clear();
        return;
    }
    m_accessToken = event["access_token"].AsString();
    if (api::ISocial* social = GetSocial())
        social->RequestUserInfo();
}

void CSocialManager::OnLogoutResult(const Value& event)
{
    if (!event["success"].AsBool()) {
        DebugPrint("%s %s", "CSocialManager::ReceiveEvent", "Logout error!");
        return;
    }
    m_state = StateLoggedOut;
    m_accessToken.clear();
}

void CSocialManager::OnUserInfoResult(const Value& event)
{
    if (event["success"].AsBool()) {
        m_state = StateLoggedIn;
        return;
    }
    if (event["code"].AsInt() == api::ISocial::SocialErrorLoginNeeded)
        SendEvent(MakeEvent("social_error_login_needed"));
    else
        m_state = StateLoggedOut;
}

std::string CSocialManager::GetNetworkUserId() const
{
    const api::ISocial* social = GetSocial();
    if (!social || m_state != StateLoggedIn)
        return {};
    const Value& info = social->GetUserInfo();
    return info.HasKey("user_id") ? info["user_id"].AsString() : std::string();
}

CSocialManager::SocialInfoList CSocialManager::GetFriendsWithSupportedDevice() const
{
    SocialInfoList found;
    for (const std::shared_ptr<SocialInfo>& friendInfo : m_friends) {
        if (friendInfo && friendInfo->HasSupportedDevice())
            found.push_back(friendInfo);
    }
    return found;
}

} // namespace game
