#pragma once

// The two agreement texts side by side, each in a scrolling pane with its own accept
// button. Once both are accepted the profile records it and the window closes itself when
// the clock's whole seconds have moved on by two. It cannot be left any other way.
#include "engine/core/RefCountedObj.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <vector>

namespace game {

class CScrollWidget;

class CUserAgreementWindow : public ui::CWindow {
public:
    // The window "user_agreement_window", shown by the owner when one is given.
    explicit CUserAgreementWindow(ui::CWindow* owner = nullptr);
    ~CUserAgreementWindow() override;

    // "pressed" by "agreement_1" or "agreement_2" accepts that text and disables its button.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // Every pan goes to both panes, each in its container's coordinates.
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    // Closes when due, then shows only the text pieces inside each pane's visible part.
    void Update() override;
    // Consumed: the agreement is not left by the back key.
    bool OnBackKey() override { return true; }

    // With both accepted: the close is due in two seconds and the profile records it.
    void CheckAccepted();

    bool IsFirstAccepted() const { return m_firstAccepted; }
    bool IsSecondAccepted() const { return m_secondAccepted; }
    bool IsClosePending() const { return m_closePending; }
    int32_t GetCloseTime() const { return m_closeTime; }
    using CTexts = std::vector<zj::misc::CRefPtr<zj::gui::CBaseWidget>>;
    const CTexts& GetLeftTexts() const { return m_left.texts; }
    const CTexts& GetRightTexts() const { return m_right.texts; }

private:
    // One scrolling pane. Its parts are held, so that a part dropped from the tree meanwhile
    // is never reached through a freed pointer.
    struct CPane {
        zj::misc::CRefPtr<CScrollWidget> scroll;
        zj::misc::CRefPtr<zj::gui::CBaseWidget> container;
        CTexts texts;
    };

    // The scroll widget, the container and the text pieces of one side.
    CPane FindPane(const char* scrollName, const char* containerName, const char* textsName);
    // Shows the pieces inside the visible part, hides the others.
    static void Cull(const CPane& pane);
    // The pan point, in this window's coordinates, to the pane's scroll widget.
    void Drag(const CPane& pane, const platform::POINT& point, int32_t state);

    bool m_firstAccepted = false;
    bool m_secondAccepted = false;
    // Whole seconds of the application clock at the acceptance; 0 is a time like any
    // other, so the pending flag says whether a close is due.
    int32_t m_closeTime = 0;
    bool m_closePending = false;
    CPane m_left;
    CPane m_right;
};

// Whether the agreement is asked for on the social network in use ("misc.config",
// "config" / "user_agreement_settings" / network, else "default", / "show_window"); read
// once per run.
bool ShouldShowUserAgreement();
// Forgets the reading, so that the next call reads again; for tests.
void ResetUserAgreementSetting();

} // namespace game
