#pragma once

// The engine window as the application frame and the widget manager use it: a widget
// with the modal child shown over it, showing and hiding. It is the top of the screen
// position chain.
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"

namespace zj::gui {

class CBaseWindow : public CBaseWidget {
public:
    explicit CBaseWindow(const zj::core::CKeyString& name = zj::res::EmptyKey()) : CBaseWidget(name) {}

    // There is no owner above a window yet: its own position on the screen, (0, 0)
    // within itself.
    CVector2 GetScreenPosition(bool toScreen) override
    {
        return toScreen ? GetPosition(false) : CVector2{0, 0};
    }
    // Windows are not copied by the deep clone.
    CBaseWidget* Clone() override { return nullptr; }

    // The modal child window shown over this one, or null.
    zj::misc::CRefPtr<CBaseWindow> GetModalWindow() const { return m_modalWindow; }
    void SetModalWindow(zj::misc::CRefPtr<CBaseWindow> window) { m_modalWindow = std::move(window); }

    virtual bool Show() { return false; }
    virtual bool Hide() { return false; }

private:
    zj::misc::CRefPtr<CBaseWindow> m_modalWindow;
};

using CWindowPtr = zj::misc::CRefPtr<CBaseWindow>;

} // namespace zj::gui
