#pragma once

// The start screen, the scene window of scene type 2: the title background and the login
// panel. It queues the first popups (user agreement, detached account, Wi-Fi notice,
// client update, load window), logs the player in step by step (the social network, then
// the game server), gets the content packages ready behind a real or a simulated progress,
// and then opens the map, or the first level for a player who has not passed level 1.
#include "game/app/Value.h"
#include "game/ui/LoginButton.h"
#include "game/ui/PopupQueue.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace game {

namespace api {
class IEvent;
}

class CStartWindow : public ui::CWindow {
public:
    enum Step : int {
        kStepUnknown = 0,
        kStepSocialLoginButton = 1,
        kStepSocialLoginAuto = 2,
        kStepSocialPending = 3,
        kStepServerLogin = 4,
        kStepStartGame = 5,
    };

    explicit CStartWindow(const Value& params);
    ~CStartWindow() override;

    // The start button "map" and the guest button "guest"; nothing goes to the base.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // One step of the login road per frame.
    void Update() override;
    // Taken: the start screen has nothing to go back to.
    bool OnBackKey() override { return true; }
    // The application events of the social login and of the resume.
    void ReceiveEvent(const Value& event);

    // The map for a player who has passed level 1, otherwise the first level, for which a
    // life is spent first. True when a scene was requested; without a life nothing is.
    static bool OpenMapOrTutorial();
    // "config" / "start_sceen_download_settings" / key of "misc.config", read each time;
    // 0 when missing.
    static int GetStartDownloadSetting(const std::string& key);
    static const char* GetStepName(int step);
    // The step log forgets its last step, as at program start; for tests.
    static void ResetStepLog();

    int GetStep() const { return m_step; }
    bool IsPaused() const { return m_paused; }
    bool IsGuest() const { return m_guest; }
    bool CanStart() const { return m_canStart; }
    CLoginButton& GetLoginButton() { return m_loginButton; }
    const PopupQueue& GetPopupQueue() const { return m_popups; }

private:
    // The completion of the package preparation.
    void OnCanStartGame();
    // Called every frame of step 5 until the packages are ready.
    void StartDownload();
    void RequestPackages();
    // The version manager knows of a newer client: the road stops under the update window.
    void OnNewVersion();
    void InitLoginStep();
    void UpdateStoreIcon();
    void RunStep();
    void LogStep();
    // Pushes the guest's warning; its handler finds the window through the token.
    void AskGuest();
    // The preparation callback, safe to run after the window is gone.
    std::function<void()> CanStartCallback();

    // Dropped first by the destructor: callbacks that outlive the window see it gone.
    std::shared_ptr<CStartWindow*> m_self = std::make_shared<CStartWindow*>(this);
    PopupQueue m_popups;
    int m_step = kStepUnknown;
    int m_savedStep = kStepUnknown;
    bool m_paused = false;
    CLoginButton m_loginButton;
    bool m_canStart = false;
    bool m_downloadAllowed = true;
    bool m_guest = false;
    Value m_params;
    bool m_loadWindowChild = false;
    // Names the version callback this window set, which its destructor clears.
    uint64_t m_versionToken = 0;
    // Set once a scene was requested: the scene manager replaces the window.
    bool m_left = false;
    // Registered with the application for the window's lifetime.
    std::unique_ptr<api::IEvent> m_receiver;
};

} // namespace game
