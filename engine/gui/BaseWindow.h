#pragma once

// The base of every window: the top of a widget tree, with the packages its layout needs,
// an optional modal child shown over it that takes all its input and is drawn and updated
// after it, the window that shows it modally, and the widget that gets keys first.
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/PackagesHolder.h"

namespace zj::gui {

class CBaseWindow;
using CWindowPtr = zj::misc::CRefPtr<CBaseWindow>;

class CBaseWindow : public CBaseWidget, public zj::res::CPackagesHolder {
public:
    explicit CBaseWindow(const zj::core::CKeyString& name = zj::res::EmptyKey());
    // The widget state only: no package ids, owner, modal child or focused widget.
    CBaseWindow(const CBaseWindow& source);
    ~CBaseWindow() override;

    // Within the window (false) positions start at (0, 0); on the screen (true) windows
    // chain through their owners, not their parents.
    CVector2 GetScreenPosition(bool toScreen) override;
    // Disabled or removed widgets are stored but not told.
    void SetFocusedWidget(CBaseWidget* widget) override;

    // Keys go to the modal child alone when there is one, else to the focused widget and
    // then to the children; pointer and gesture events go to the modal child (in its
    // space) when there is one, else down the children. With a modal child every event
    // counts as consumed.
    bool OnChar(uint32_t character, uint32_t modifiers, int64_t data, int pass) override;
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override;
    bool OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data, int pass) override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass) override;
    bool OnTap(const platform::POINT& point, int pass) override;
    bool OnReservedGesture1(const platform::POINT& point, int pass) override;
    bool OnReservedGesture2(const platform::POINT& point, int32_t value, int pass) override;
    bool OnSwipe(const platform::POINT& point, int32_t direction, int pass) override;
    bool OnPinch(const platform::POINT& point, float scale, int32_t a, int32_t b, int pass) override;
    bool OnReservedGesture3(const platform::POINT& point, float value, int32_t a, int32_t b, int pass) override;
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;

    // The children unless hidden, then the modal child outside this window's render effect.
    void Render(zj::graphics::CRenderer& renderer) override;
    // A modal child marked removed is closed (again on every frame while it refuses);
    // a remaining one is updated.
    void Update() override;
    // Windows are copied through CloneWindow.
    CBaseWidget* Clone() override { return nullptr; }

    // The current modal child gets Hide (its answer not consulted), the window becomes the
    // modal child with this window as its owner, and gets Show. Null does nothing.
    virtual void ShowModal(const CWindowPtr& window);
    // The modal child leaves when its Hide answers true.
    virtual void CloseModal();
    // Called by the GUI factory right after it loaded the window from its asset.
    virtual void ReservedHook() {}
    // Called when the window becomes the root window or a modal child.
    virtual void Show() {}
    // Called when the window stops being the root window or a modal child; false means
    // "not yet".
    virtual bool Hide() { return true; }
    // A new window of the same class made by the copy constructor.
    virtual CWindowPtr CloneWindow() { return CWindowPtr(new CBaseWindow(*this)); }

    CWindowPtr GetModalWindow() const { return m_modalWindow; }
    CBaseWindow* GetOwner() const { return m_owner; }
    CBaseWidget* GetFocusedWidget() const { return m_focusedWidget.get(); }

private:
    // Calls a key operation on the modal child or the focused widget and the children.
    bool RouteKey(bool (CBaseWidget::*operation)(uint32_t, uint32_t, int64_t, int), uint32_t kind, uint32_t code,
        uint32_t modifiers, int64_t data, int pass);
    // Hands a pointer event to the modal child, the point in its space; false without one.
    template <typename Call>
    bool OfferToModal(const platform::POINT& point, Call call);

    CBaseWindow* m_owner = nullptr;
    CWindowPtr m_modalWindow;
    // Held, so that a focused widget purged from the tree is never called through a
    // freed pointer; its removed flag makes the routing skip it.
    zj::misc::CRefPtr<CBaseWidget> m_focusedWidget;
};

} // namespace zj::gui
