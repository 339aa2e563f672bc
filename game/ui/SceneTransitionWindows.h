#pragma once

// Two short-lived scene windows on the loading layout "load_window", shown while the game
// moves somewhere else: the logout scene, which ends the social and the server session
// over a few frames and returns to the start scene, and the restarting scene, which asks
// for the level scene again on the data model already stored for it.
#include "game/app/Value.h"
#include "game/ui/Window.h"

#include <cstdint>

namespace game {

// The parameters are an object with the flags "unregister_social" (unregister instead of
// logging out) and "remove_profile" (forget the server user), or one of the texts "login"
// (keep the user agreement; the start window gets "login") and "account_detached" (the
// start window gets it). One step per frame:
// 0 social logout or unregistration; 1 wait for the social logout, then the profile's
// session ends; 2 the login settings are cleared; 3 the start scene is requested, every
// frame until the scene manager replaces this window.
class CLogoutSceneWindow : public ui::CWindow {
public:
    explicit CLogoutSceneWindow(const Value& params);

    void Update() override;
    int32_t GetStep() const { return m_step; }

private:
    void StartSocialLogout();
    // False while the social logout is still pending.
    bool EndSession();
    void ClearLoginSettings();
    void SwitchToStart();
    // Whether the parameters are that text.
    bool IsText(const char* text) const;

    const Value m_params;
    int32_t m_step = 0;
};

// Requests the level scene with the parameters it was made with, at every update.
class CRestartingSceneWindow : public ui::CWindow {
public:
    // A copy: the scene manager assigns its stored parameters from the ones it is given.
    explicit CRestartingSceneWindow(const Value& params);

    void Update() override;

private:
    const Value m_params;
};

} // namespace game
