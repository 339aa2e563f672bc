#pragma once

// The widget manager the application owns: the root window and the one waiting to
// replace it at the next update, the mapping of window pixels into the design screen
// and the root window's space, and the input entry points that hand the root window its
// events (pointer events twice, pass 0 then pass 1; keys once). CWidgetManager adds the
// window-message dispatcher, the keyboard state and the mouse capture.
#include "engine/core/Geometry.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/gui/BaseWindow.h"
#include "engine/gui/GestureRecognizer.h"
#include "engine/gui/RepeatedPressFilter.h"
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zj::gui {

// Modifier bits.
constexpr uint32_t kModifierShift = 1;
constexpr uint32_t kModifierControl = 2;
constexpr uint32_t kModifierAlt = 4;

// Mouse buttons.
constexpr uint32_t kButtonLeft = 0;
constexpr uint32_t kButtonRight = 1;
constexpr uint32_t kButtonMiddle = 2;

// The mapped key code that makes a key act as the left mouse button.
constexpr uint32_t kKeyLeftButton = static_cast<uint32_t>(-1);

using CGestureRecognizerPtr = std::shared_ptr<gestures::CBaseGestureRecognizer>;

class CWidgetManagerBase {
public:
    virtual ~CWidgetManagerBase();

    CWindowPtr GetRootWindow() const { return m_root; }
    // Becomes the root at the next Update; a second call before it wins.
    void SetRootWindow(CWindowPtr window) { m_pendingRoot = std::move(window); }
    // Releases the root, then the pending root.
    void Clear();
    // Updates the recognisers, swaps the pending root in (old root hidden, new one
    // shown), drops a removed root without hiding it, and updates the root's tree unless
    // it is disabled.
    void Update();
    // Draws the root unless it is disabled or removed.
    void Render(zj::graphics::CRenderer& renderer);

    // The picture rectangle in window pixels and the window pixels per logical pixel.
    void SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale);
    const zj::graphics::CRectF& GetScreenRect() const { return m_screenRect; }
    const zj::misc::CVector2& GetScreenScale() const { return m_screenScale; }

    // A window pixel in the root window's space: the picture's origin and scale undone,
    // then the root's position and transform. Unchanged without a root; none when the
    // root is scaled to nothing.
    virtual std::optional<platform::POINT> ScreenToRoot(const platform::POINT& point) const;
    // A window pixel in logical pixels of the design screen.
    platform::POINT ScreenToLogical(const platform::POINT& point) const;

    // The key the key map gives for key, else key itself.
    uint32_t MapKey(uint32_t key) const;
    // Keys that act differently; nothing in the engine fills it.
    std::map<uint32_t, uint32_t>& GetKeyMap() { return m_keyMap; }
    // Adds a recogniser once and asks the platform for its gesture type.
    void AddGestureRecognizer(const CGestureRecognizerPtr& recognizer);
    const std::vector<CGestureRecognizerPtr>& GetGestureRecognizers() const { return m_recognizers; }

    // Keyboard entries: the root window's answer with pass 0, false without a usable
    // root. A key mapped to kKeyLeftButton presses or releases the left button at the
    // pointer instead.
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data);
    bool OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data);
    bool OnChar(uint32_t character, uint32_t modifiers, int64_t data);

    // Pointer and gesture entries, points in window pixels: true when either pass
    // consumed the event. A move reaches the cursor manager even without a root.
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers);
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers);
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers);
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers);
    bool OnMouseWheel(const platform::POINT& point, int32_t notches, uint32_t modifiers);
    bool OnTap(const platform::POINT& point);
    bool OnSwipe(const platform::POINT& point, int32_t direction);
    bool OnPan(const platform::POINT& point, float velocity, int32_t state);

    virtual uint32_t GetModifierKeys() const { return 0; }

    // Off in the system; tests turn it on.
    bool m_filterRepeatedPresses = false;

protected:
    // Gesture feeding: a press first resets the finished recognisers; then every
    // unfinished one gets the event.
    void FeedPress(const platform::POINT& point, int32_t time);
    void FeedMove(const platform::POINT& point, int32_t time);
    void FeedRelease(const platform::POINT& point, int32_t time);

private:
    // The root when it takes input: present, neither disabled nor removed.
    CBaseWindow* ActiveRoot() const;
    // The mouse position under the pointer of the shell, in window pixels.
    platform::POINT PointerInWindow() const;
    // Both passes of a pointer operation at a point of the root's space.
    template <typename Operation, typename... Args>
    bool Deliver(const platform::POINT& point, Operation operation, const Args&... args);
    template <typename Operation, typename... Args>
    bool DeliverAt(const platform::POINT& windowPoint, Operation operation, const Args&... args);
    void Feed(void (gestures::CBaseGestureRecognizer::*operation)(const gestures::CPointerPositions&, int32_t),
        const platform::POINT& point, int32_t time);

    CWindowPtr m_pendingRoot;
    CWindowPtr m_root;
    zj::graphics::CRectF m_screenRect{0, 0, 0, 0};
    zj::misc::CVector2 m_screenScale{1, 1};
    std::map<uint32_t, uint32_t> m_keyMap;
    CRepeatedPressFilter m_pressFilter;
    std::vector<CGestureRecognizerPtr> m_recognizers;
};

class CWidgetManager : public CWidgetManagerBase {
public:
    // From the keyboard state: shift, control, alt.
    uint32_t GetModifierKeys() const override;
    // Shift and control from a mouse message's key word, alt from the keyboard state.
    static uint32_t ModifiersFromMessage(platform::WPARAM wParam);
    // The capture count becomes 0 and the mouse capture is released; each button still
    // held is released at the last pointer point, so whatever it was dragging lets go.
    void ReleaseMouseCapture();
    // Counts presses (+1) and releases (-1, never below 0): the mouse is captured for
    // the main window when the count becomes 1 and released when it becomes 0.
    void UpdateMouseCapture(bool pressed);
    int32_t GetCaptureCount() const { return m_captureCount; }

    // The window-message input entry.
    void OnWindowMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

private:
    void OnMoveMessage(platform::POINT point, platform::WPARAM wParam, int32_t time);
    // A button message: the capture count, the held buttons and the last point follow it.
    void TrackButton(uint32_t button, bool pressed, const platform::POINT& point);

    int32_t m_captureCount = 0;
    uint32_t m_heldButtons = 0; // a bit per button, by its number
    platform::POINT m_lastPoint{0, 0};
};

} // namespace zj::gui
