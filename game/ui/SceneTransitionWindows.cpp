/*
 * Runs the logout and the restart as windows that do their work in Update. The logout window is a
 * small state machine whose step only grows, with the profile and login settings touched after the
 * social logout has settled. Both windows keep a copy of their parameters and hand the next scene
 * to the scene manager.
 */
#include "game/ui/SceneTransitionWindows.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/profile/Profile.h"
#include "game/social/SocialManager.h"

namespace game {

namespace {

const char* const kLayout = "load_window";

} // namespace

CLogoutSceneWindow::CLogoutSceneWindow(const Value& params)
    : ui::CWindow(zj::res::MakeKey(kLayout)), m_params(params)
{
}

void CLogoutSceneWindow::Update()
{
    ui::CWindow::Update();
    // One step runs per call, and the social state is first read on the frame after the logout was
    // asked for.
    switch (m_step) {
    case 0:
        StartSocialLogout();
        m_step = 1;
        break;
    case 1:
        // The step stays at 1 until this succeeds, so the session is reset once and not on each
        // waiting frame.
        if (EndSession())
            m_step = 2;
        break;
    case 2:
        ClearLoginSettings();
        m_step = 3;
        break;
    default:
        SwitchToStart();
        break;
    }
}

bool CLogoutSceneWindow::IsText(const char* text) const
{
    // The type is tested first, so an object with flags never matches a text.
    return m_params.GetType() == Value::ValueTypeString && m_params.AsString() == text;
}

void CLogoutSceneWindow::StartSocialLogout()
{
    CSocialManager* social = GetSocialManager();
    if (!social)
        return;
    if (m_params["unregister_social"].AsBool())
        social->Unregister();
    else
        social->Logout();
}

bool CLogoutSceneWindow::EndSession()
{
    // A player who never logged in stays in state 0, which Logout does not leave without a
    // social plug-in: that counts as logged out too.
    if (const CSocialManager* social = GetSocialManager()) {
        const int state = social->GetLoginState();
        if (state != CSocialManager::StateLoggedOut && state != CSocialManager::StateNeverLoggedIn)
            return false;
    }
    if (CProfile* profile = GetProfile()) {
        // Runs before the session reset, while the profile still has its session.
        if (m_params["remove_profile"].AsBool())
            profile->ForgetUser();
        profile->ResetSession();
    }
    return true;
}

void CLogoutSceneWindow::ClearLoginSettings()
{
    CProfile* profile = GetProfile();
    if (!profile)
        return;
    if (!IsText("login"))
        profile->RevokeUserAgreement();
    profile->SetUserLogin(std::string());
    profile->SetAutoLogin(false);
}

void CLogoutSceneWindow::SwitchToStart()
{
    CSceneManager* scenes = GetSceneManager();
    if (!scenes)
        return;
    // Only these two texts reach the start scene; an object with flags is replaced by an empty
    // value.
    const bool handedOn = IsText("login") || IsText("account_detached");
    scenes->SwitchToScene(CSceneManager::kSceneStart, handedOn ? m_params : Value());
}

CRestartingSceneWindow::CRestartingSceneWindow(const Value& params)
    : ui::CWindow(zj::res::MakeKey(kLayout)), m_params(params)
{
}

void CRestartingSceneWindow::Update()
{
    ui::CWindow::Update();
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(CSceneManager::kSceneLevel, m_params);
}

} // namespace game
