#pragma once

// The base of the game's windows: built from a named GUI layout, closed through its owner
// when it is shown modally, and sent back (OnBack) by the back key or a parent. In this
// form the show and hide animation takes effect at once.
#include "engine/gui/Window.h"

namespace game::ui {

class CWindow : public zj::gui::CWindow {
public:
    // Loads the GUI asset of that name and takes the name.
    explicit CWindow(const zj::core::CKeyString& layoutName);
    ~CWindow() override;

    // The owner closes it when it is shown modally; otherwise it flags itself removed.
    virtual void Close();
    // Forwards to a modal child that is a game window, else closes.
    virtual void OnBack();
    // Shows at once; hiding closes.
    virtual void PlayShowHideAnimation(bool show);

    bool IsClosing() const { return m_closing; }
    void SetDimOwner(bool dim) { m_dimOwner = dim; }
    bool GetDimOwner() const { return m_dimOwner; }
    // Whether the GUI asset was applied at construction.
    bool IsLayoutLoaded() const { return m_layoutLoaded; }

private:
    bool m_closing = false;
    bool m_dimOwner = true;
    bool m_layoutLoaded = false;
};

} // namespace game::ui
