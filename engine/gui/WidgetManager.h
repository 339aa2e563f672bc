#pragma once

// The widget manager the application owns: the root window and the one waiting to
// replace it at the next update, the screen transform the renderer hands over, and the
// window-message input: keys and characters go to the root window, mouse buttons keep
// the mouse captured while any is held.
#include "engine/core/Geometry.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/gui/BaseWindow.h"
#include "platform/window/WinUserTypes.h"

#include <cstdint>

namespace zj::gui {

// Modifier bits.
constexpr uint32_t kModifierShift = 1;
constexpr uint32_t kModifierControl = 2;
constexpr uint32_t kModifierAlt = 4;

class CWidgetManagerBase {
public:
    virtual ~CWidgetManagerBase() = default;

    CWindowPtr GetRootWindow() const { return m_root; }
    // Becomes the root at the next Update; a second call before it wins.
    void SetRootWindow(CWindowPtr window) { m_pendingRoot = std::move(window); }
    // Releases the root, then the pending root.
    void Clear();
    // Swaps the pending root in (old root hidden, new one shown), drops a removed root
    // without hiding it, and updates the root's tree unless it is disabled.
    void Update();
    // Draws the root unless it is disabled or removed.
    void Render(zj::graphics::CRenderer& renderer);

    // The visible area in window pixels and the scale from design units to window pixels.
    void SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale);
    const zj::graphics::CRectF& GetScreenRect() const { return m_screenRect; }
    const zj::misc::CVector2& GetScreenScale() const { return m_screenScale; }

    // Keyboard entries: the root window's answer, false without a usable root.
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data);
    bool OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data);
    bool OnChar(uint32_t character, uint32_t modifiers, int64_t data);

    virtual uint32_t GetModifierKeys() const { return 0; }

private:
    // The root when it takes input: present, neither disabled nor removed.
    CBaseWindow* ActiveRoot() const;

    CWindowPtr m_root;
    CWindowPtr m_pendingRoot;
    zj::graphics::CRectF m_screenRect{0, 0, 0, 0};
    zj::misc::CVector2 m_screenScale{1, 1};
};

class CWidgetManager : public CWidgetManagerBase {
public:
    // From the keyboard state: shift, control, alt.
    uint32_t GetModifierKeys() const override;
    // The capture count becomes 0 and the mouse capture is released.
    void ReleaseMouseCapture();
    // Counts presses (+1) and releases (-1): the mouse is captured for the main window
    // when the count becomes 1 and released when it becomes 0.
    void UpdateMouseCapture(bool pressed);
    int32_t GetCaptureCount() const { return m_captureCount; }

    // The window-message input entry.
    void OnWindowMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

private:
    int32_t m_captureCount = 0;
};

} // namespace zj::gui
