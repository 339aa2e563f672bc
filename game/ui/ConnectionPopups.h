#pragma once

// The dialogs about the network: the Wi-Fi notice of the start screen, and the two that
// report a failed server request, with the tests that decide when they appear.
#include "game/ui/CommonDialog.h"

namespace zj::gui {
class CBaseWindow;
}

namespace game {

namespace ui {
class CCheckbox;
}

// Shown on a mobile connection; its check box "wifi" stops the notice for this profile.
class CWifiConnectionPopup : public ui::CCommonDialog {
public:
    CWifiConnectionPopup();

    // "ok" and "close_button" store a ticked box and close; the rest is ignored.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    ui::CCheckbox* GetCheckbox() const { return m_wifi; }

private:
    ui::CCheckbox* m_wifi = nullptr;
};

// The request failed without a usable answer. At most one lives at a time.
class CNoConnectionWindow : public ui::CCommonDialog {
public:
    CNoConnectionWindow();
    ~CNoConnectionWindow() override;

    // "ok" and "close_button" clear the protocol's error and close; the rest is ignored.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The map's reaction to the key; the dialog stays.
    bool OnBackKey() override;

    // Whether a no-connection dialog exists anywhere.
    static bool IsAlive();
};

// The server answered that it is busy. Closing it by any path ends the error, or the
// caller's next frame would bring it back at once.
class CServerIsBusyWindow : public ui::CCommonDialog {
public:
    CServerIsBusyWindow();

    bool OnBackKey() override;
};

// "check_connection" of "misc.config" (read once per run), the profile's choice and a
// mobile connection kind (4 or 5).
bool ShouldShowWifiWarning();
// Lets the next ShouldShowWifiWarning read the configuration again; for tests.
void ResetWifiWarningSetting();

// With a recorded protocol error, no no-connection dialog alive and no modal child over
// the window: the fitting dialog shown as the window's modal child, and true.
bool ShowConnectionErrorIfNeeded(zj::gui::CBaseWindow* window);

} // namespace game
