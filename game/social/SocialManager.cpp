#include "game/social/SocialManager.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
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
    else if (id == "social_error_login_needed")
        m_loginNeeded = true;
}

void CSocialManager::Update()
{
    if (m_loginNeeded) {
        m_loginNeeded = false;
        // Only the first login error between two logins leaves the session.
        if (!m_accountDetached) {
            m_accountDetached = true;
            if (CSceneManager* scenes = GetSceneManager())
                scenes->SwitchToScene(CSceneManager::kSceneLogout, Value("account_detached"));
        }
    }
}

bool CSocialManager::Login(bool force)
{
    m_loginNeeded = false;
    m_accountDetached = false;
    api::ISocial* social = GetSocial();
    if (!social)
        return false;
    if (!force && m_state != StateNeverLoggedIn && m_state != StateLoggedOut)
        return false;
    if (!social->Login())
        return false;
    m_state = StatePending;
    return true;
}

void CSocialManager::Logout()
{
    EndSession(&api::ISocial::Logout);
}

void CSocialManager::Unregister()
{
    EndSession(&api::ISocial::Unregister);
}

void CSocialManager::EndSession(bool (api::ISocial::*call)())
{
    api::ISocial* social = GetSocial();
    if (!social)
        return;
    if (!social->IsLoggedIn()) {
        m_state = StateLoggedOut;
        ResetSocialData();
        return;
    }
    // The answer comes as a result event; the call's own result says nothing more.
    (social->*call)();
    m_state = StatePending;
}

void CSocialManager::ResetSocialData()
{
    m_accessToken.clear();
    m_friends.clear();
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
    ResetSocialData();
}

void CSocialManager::OnUserInfoResult(const Value& event)
{
    if (event["success"].AsBool()) {
        m_state = StateLoggedIn;
        if (api::ISocial* social = GetSocial())
            social->RequestFriendsInfo();
        return;
    }
    if (event["code"].AsInt() == api::ISocial::SocialErrorLoginNeeded)
        SendEvent(MakeEvent("social_error_login_needed"));
    else
        m_state = StateLoggedOut;
}

bool CSocialManager::HasNetworkUser() const
{
    const api::ISocial* social = GetSocial();
    return social && m_state == StateLoggedIn && social->GetUserInfo().HasKey("user_id");
}

std::string CSocialManager::GetNetworkUserId() const
{
    return HasNetworkUser() ? GetSocial()->GetUserInfo()["user_id"].AsString() : std::string();
}

std::string CSocialManager::GetNetworkName() const
{
    const api::ISocial* social = GetSocial();
    return social ? social->GetNetworkName() : std::string();
}

std::string CSocialManager::GetSocialId() const
{
    return HasNetworkUser() ? GetNetworkName() + "/" + GetNetworkUserId() : std::string();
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

int CSocialManager::GetPlayerPlace(const int&, int)
{
    return 0;
}

bool CSocialManager::SubmitLevelScore(const int&, const int&)
{
    return false;
}

} // namespace game
