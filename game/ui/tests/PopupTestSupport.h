#pragma once

// What the tests of the popups share: the dialog kit of the common dialog's tests, with the
// popups' own content layouts and windows, over a host that runs the real profile and
// protocol on the recording command server, answers the connection kind the test sets,
// counts its rate and map back-key calls, and holds the scripted social double; the
// profile lives in a settings folder of the test's own.
#include "DialogTestSupport.h"

#include "game/app/api/testing/RecordingServer.h"
#include "game/app/api/testing/ScriptedSocial.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace game {
class CProfile;
}

namespace game::ui::test {

class CPopupTestApplication : public game::test::CTestGameApplication {
public:
    int GetConnectionType() override { return connectionType; }
    void RateApp() override { ++rateAppCalls; }
    void OnMapBackKey() override { ++mapBackKeys; }
    bool IsRestrictedMode() override { return restrictedMode; }
    // Counted; the last callback kept for the test to run.
    void RequestPlatformAction(std::function<void()> callback) override
    {
        ++platformActions;
        platformCallback = std::move(callback);
    }
    bool IsAntiCheatDialogSuppressed() override { return antiCheatSuppressed; }

    int connectionType = 3;
    int rateAppCalls = 0;
    int mapBackKeys = 0;
    bool restrictedMode = false;
    bool antiCheatSuppressed = false;
    int platformActions = 0;
    std::function<void()> platformCallback;
};

inline constexpr uint32_t kHiddenDisabled = zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled;

// The text of the window's label of that name, "(none)" without one.
std::string NamedLabelText(zj::gui::CBaseWidget& window, const char* name);
// The flags of the window's descendant of that name, ~0 without one.
uint32_t NamedChildFlags(zj::gui::CBaseWidget& window, const char* name);

class CPopupTest : public CDialogTest {
protected:
    CPopupTest();
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<game::test::CTestGameApplication> MakeApplication() override;

    CPopupTestApplication& Host() { return *m_host; }
    CProfile& Profile();
    // One application frame (profile, scenes, windows, plug-ins), then the widget tree's.
    void RunFrame(uint32_t ms = 16);
    // "pressed" from the descendant of that name; a name the window lacks gives a stray
    // widget of that name as sender.
    void Press(zj::gui::CBaseWidget& window, const std::string& sender);
    // The window shown as the root's modal child.
    zj::gui::CBaseWindow* RootModal() const;
    // The bytes of "profile.local" in the test's settings folder, or "" without the file.
    std::string LocalProfileText() const;
    // A command that the server answers, at once, with an error of that code.
    void ErrorAnswer(int code);

    // The popups' layouts by id, put into one GUI asset at the start; a fixture may change
    // them in its constructor.
    std::map<std::string, std::string> popupLayouts;
    game::test::CRecordingServer server;
    game::test::CScriptedSocial social;

private:
    CPopupTestApplication* m_host = nullptr;
    std::string m_settings;
};

} // namespace game::ui::test
