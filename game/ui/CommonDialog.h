#pragma once

// The game's generic dialog: the frame "common_dialog" with a content layout put into it,
// and its background, title, giver picture, description, other pictures, close button and
// row of buttons built from the dialog's description in "windows.config" ("common" / name).
// Popups derive from it, pass their name and react to button events through the handler.
#include "game/app/Value.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game::ui {

class CButton;

class CCommonDialog : public CWindow {
public:
    // True when the event is consumed; otherwise the game window's handling runs.
    using CEventHandler = std::function<bool(CCommonDialog*, const char*, zj::gui::CWidget*)>;

    // The frame without an owner, then the content layout.
    explicit CCommonDialog(const zj::core::CKeyString& contentAsset);
    // With an owner the frame is shown modally by it before the content is put in, so that
    // show has neither content nor description yet.
    CCommonDialog(CWindow* owner, const zj::core::CKeyString& contentAsset);
    ~CCommonDialog() override;

    // The handler first; unless it consumes the event, the game window's handling.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The game window's show, then the full-screen clips lifted out and centred on the
    // screen.
    void Show() override;

    // Builds the dialog from the description of that name.
    virtual void Setup(const std::string& name);

    void SetEventHandler(const CEventHandler& handler) { m_eventHandler = handler; }

    const Value& GetDescription() const { return m_description; }
    int32_t GetButtonCount() const { return m_buttonCount; }
    const std::vector<CButton*>& GetButtons() const { return m_buttons; }
    const std::vector<zj::res::CAssetKey>& GetFullscreenClips() const { return m_fullscreenClips; }

private:
    // One button of the description's "buttons", after a spacer when the frame asks for a gap.
    void AddButton(const Value& description);
    void LiftFullscreenClips();

    // Freed in the reverse order: the handler first, the description last.
    Value m_description;
    int32_t m_buttonCount = 0;
    std::vector<CButton*> m_buttons;
    std::vector<zj::res::CAssetKey> m_fullscreenClips;
    CEventHandler m_eventHandler;
};

// A plain widget of that width, loaded from a settings node "spacer", added to the box and
// its layout: the gap between buttons in a row.
void AddLayoutSpacer(zj::gui::CBaseWidget& box, const std::string& width);
// The child added to the parent, its layout box to the parent's when both have one.
void AddChildToLayout(zj::gui::CBaseWidget& parent, const zj::gui::CWidgetPtr& child);

// The sender's name of a "pressed" event, or "" for any other event: the popups' own
// handling picks its buttons by it.
std::string_view PressedName(const char* name, zj::gui::CBaseWidget* sender);

} // namespace game::ui
