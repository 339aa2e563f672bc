/*
 * Takes window messages, converts their points to the root window's coordinates and delivers them
 * to that window in up to two passes, while left-button activity and moves also feed the gesture
 * recognisers. The root changes in Update, where a pending one replaces it, and a disabled or
 * removed root gets neither input nor drawing. Handlers may drop the root during a call, so the
 * delivering code holds a reference. Button presses are counted to keep the mouse captured until
 * the last one is released.
 */
#include "engine/gui/WidgetManager.h"

#include "engine/core/VirtualKeys.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/GuiHost.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

using namespace platform;
using zj::graphics::SaturatingTrunc;

CWidgetManagerBase::~CWidgetManagerBase()
{
    // Recognisers held elsewhere too must not report to a manager that is gone.
    for (const CGestureRecognizerPtr& recognizer : m_recognizers)
        recognizer->SetManager(nullptr);
}

void CWidgetManagerBase::Clear()
{
    m_root = nullptr;
    m_pendingRoot = nullptr;
}

void CWidgetManagerBase::Update()
{
    // Recognisers are updated ahead of the root, and even when there is none. A finished one is
    // skipped until FeedPress resets it.
    for (const CGestureRecognizerPtr& recognizer : m_recognizers) {
        if (!recognizer->IsFinished())
            recognizer->Update();
    }
    // The swap waits for this point rather than happening inside an input handler, and the old
    // root is hidden before the new one is shown.
    if (m_pendingRoot) {
        if (m_root)
            m_root->Hide();
        m_root = m_pendingRoot; // the new reference is taken before the old one goes
        m_pendingRoot = nullptr;
        m_root->Show();
    }
    if (!m_root)
        return;
    // Tested before the disabled flag, because a removed root has to be released and not merely
    // skipped.
    if ((m_root->GetFlags() & CBaseWindow::kRemoved) != 0) {
        m_root = nullptr;
        return;
    }
    // A root whose update drops it would free itself mid-walk; it is held for the call.
    const CWindowPtr held = m_root;
    if ((held->GetFlags() & CBaseWindow::kDisabled) == 0)
        held->UpdateTree();
}

void CWidgetManagerBase::Render(zj::graphics::CRenderer& renderer)
{
    if (const CWindowPtr root{ActiveRoot()})
        root->RenderChild(*root, renderer);
}

void CWidgetManagerBase::SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale)
{
    m_screenRect = visible;
    m_screenScale = scale;
}

// The picture's origin is cut to whole pixels before it is subtracted. With an origin of 100.6 and
// a scale of 2, screen x 300 becomes (300 - 100) / 2 = 100.
POINT CWidgetManagerBase::ScreenToLogical(const POINT& point) const
{
    const float x = static_cast<float>(point.x) - std::trunc(m_screenRect.x);
    const float y = static_cast<float>(point.y) - std::trunc(m_screenRect.y);
    return POINT{SaturatingTrunc(x / m_screenScale.x), SaturatingTrunc(y / m_screenScale.y)};
}

std::optional<POINT> CWidgetManagerBase::ScreenToRoot(const POINT& point) const
{
    // Without a root the point comes back unconverted; with one, an empty result means the root
    // could not map it, and callers then deliver nothing.
    if (!m_root)
        return point;
    return m_root->ScreenToLocal(ScreenToLogical(point));
}

uint32_t CWidgetManagerBase::MapKey(uint32_t key) const
{
    const auto found = m_keyMap.find(key);
    // A key without an entry maps to itself.
    return found != m_keyMap.end() ? found->second : key;
}

void CWidgetManagerBase::AddGestureRecognizer(const CGestureRecognizerPtr& recognizer)
{
    // A recogniser listed twice would be fed each event twice, so duplicates are ignored along
    // with null.
    if (!recognizer || std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end())
        return;
    m_recognizers.push_back(recognizer);
    recognizer->SetManager(this);
    if (IGuiHost* host = GetGuiHost())
        host->SetPlatformGesture(recognizer->GetType());
}

// The common gate for input and drawing: null when there is no root or it is disabled or removed.
CBaseWindow* CWidgetManagerBase::ActiveRoot() const
{
    if (!m_root || (m_root->GetFlags() & (CBaseWindow::kDisabled | CBaseWindow::kRemoved)) != 0)
        return nullptr;
    return m_root.get();
}

POINT CWidgetManagerBase::PointerInWindow() const
{
    POINT point{0, 0};
    if (IGuiHost* host = GetGuiHost()) {
        host->GetCursorPos(point);
        host->ScreenToClient(point);
    }
    return point;
}

// Sends one event in pass 0 and again in pass 1, even when pass 0 reports it handled. Widgets such
// as the tooltip helper rely on the second pass to see the pointer leave.
template <typename Operation, typename... Args>
bool CWidgetManagerBase::Deliver(const POINT& point, Operation operation, const Args&... args)
{
    CBaseWindow* root = ActiveRoot();
    if (root == nullptr)
        return false;
    // The window may drop or disable itself in pass 0; it is held for both passes.
    const CWindowPtr held(root);
    const bool first = (root->*operation)(point, args..., 0);
    // Pass 0 may have dropped, disabled or removed the root; pass 1 is then left out and the first
    // result stands.
    if (ActiveRoot() != root)
        return first;
    const bool second = (root->*operation)(point, args..., 1);
    // Both results are computed beforehand, since a direct || between the calls would skip pass 1
    // after a true.
    return first || second;
}

template <typename Operation, typename... Args>
bool CWidgetManagerBase::DeliverAt(const POINT& windowPoint, Operation operation, const Args&... args)
{
    // Checked before the conversion, because ScreenToRoot also returns a point when there is no
    // root.
    if (ActiveRoot() == nullptr)
        return false;
    const std::optional<POINT> point = ScreenToRoot(windowPoint);
    return point && Deliver(*point, operation, args...);
}

// Key entries hold the root for the call, as Deliver does: a handler may drop it.
bool CWidgetManagerBase::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data)
{
    const CWindowPtr root{ActiveRoot()};
    if (!root)
        return false;
    // A key mapped to the left button acts as a mouse press at the pointer, with modifiers read
    // afresh. Other keys go on under their original code, not the mapped one, and in pass 0 alone.
    if (MapKey(key) == kKeyLeftButton)
        return OnMouseDown(PointerInWindow(), kButtonLeft, GetModifierKeys());
    return root->OnKeyDown(key, modifiers, data, 0);
}

bool CWidgetManagerBase::OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data)
{
    const CWindowPtr root{ActiveRoot()};
    if (!root)
        return false;
    // Mirrors OnKeyDown, so a key that pressed the button also releases it.
    if (MapKey(key) == kKeyLeftButton)
        return OnMouseUp(PointerInWindow(), kButtonLeft, GetModifierKeys());
    return root->OnKeyUp(key, modifiers, data, 0);
}

bool CWidgetManagerBase::OnChar(uint32_t character, uint32_t modifiers, int64_t data)
{
    const CWindowPtr root{ActiveRoot()};
    return root && root->OnChar(character, modifiers, data, 0);
}

bool CWidgetManagerBase::OnMouseMove(const POINT& point, uint32_t modifiers)
{
    // Done before the root is checked, so the cursor follows the pointer even when no window can
    // take the move.
    CCursorManager::Instance().SetCursorPosition(ScreenToLogical(point));
    if (ActiveRoot() == nullptr)
        return false;
    const std::optional<POINT> local = ScreenToRoot(point);
    if (!local || (m_filterRepeatedPresses && m_pressFilter.IsNearBlockedPoint(*local)))
        return false;
    return Deliver(*local, &CBaseWidget::OnMouseMove, modifiers);
}

bool CWidgetManagerBase::OnMouseDown(const POINT& point, uint32_t button, uint32_t modifiers)
{
    if (ActiveRoot() == nullptr)
        return false;
    const std::optional<POINT> local = ScreenToRoot(point);
    // The filter works on root coordinates and may swallow the press here. Moves and releases just
    // ask whether they are near a blocked point.
    if (!local || (m_filterRepeatedPresses && m_pressFilter.FilterPress(*local)))
        return false;
    return Deliver(*local, &CBaseWidget::OnMouseDown, button, modifiers);
}

bool CWidgetManagerBase::OnMouseUp(const POINT& point, uint32_t button, uint32_t modifiers)
{
    if (ActiveRoot() == nullptr)
        return false;
    const std::optional<POINT> local = ScreenToRoot(point);
    if (!local || (m_filterRepeatedPresses && m_pressFilter.IsNearBlockedPoint(*local)))
        return false;
    return Deliver(*local, &CBaseWidget::OnMouseUp, button, modifiers);
}

bool CWidgetManagerBase::OnDoubleClick(const POINT& point, uint32_t modifiers)
{
    // Double clicks, wheel turns and gestures go straight through DeliverAt and are not subject to
    // the press filter.
    return DeliverAt(point, &CBaseWidget::OnDoubleClick, modifiers);
}

bool CWidgetManagerBase::OnMouseWheel(const POINT& point, int32_t notches, uint32_t modifiers)
{
    return DeliverAt(point, &CBaseWidget::OnMouseWheel, notches, modifiers);
}

bool CWidgetManagerBase::OnTap(const POINT& point)
{
    return DeliverAt(point, &CBaseWidget::OnTap);
}

bool CWidgetManagerBase::OnSwipe(const POINT& point, int32_t direction)
{
    return DeliverAt(point, &CBaseWidget::OnSwipe, direction);
}

bool CWidgetManagerBase::OnPan(const POINT& point, float velocity, int32_t state)
{
    return DeliverAt(point, &CBaseWidget::OnPan, velocity, state);
}

void CWidgetManagerBase::Feed(
    void (gestures::CBaseGestureRecognizer::*operation)(const gestures::CPointerPositions&, int32_t),
    const POINT& point, int32_t time)
{
    const gestures::CPointerPositions positions{point};
    // A recogniser's report may add to the list; the ones present now are fed.
    const std::vector<CGestureRecognizerPtr> recognizers = m_recognizers;
    for (const CGestureRecognizerPtr& recognizer : recognizers) {
        // Tested at the moment of each call, because the report of one recogniser may have
        // finished another that comes later in the list.
        if (!recognizer->IsFinished())
            (recognizer.get()->*operation)(positions, time);
    }
}

void CWidgetManagerBase::FeedPress(const POINT& point, int32_t time)
{
    // A recogniser that finished during the last gesture ignores moves and releases; a new press
    // is what makes it ready again, so this must come before Feed.
    for (const CGestureRecognizerPtr& recognizer : m_recognizers) {
        if (recognizer->IsFinished())
            recognizer->Reset();
    }
    Feed(&gestures::CBaseGestureRecognizer::OnMouseDown, point, time);
}

void CWidgetManagerBase::FeedMove(const POINT& point, int32_t time)
{
    Feed(&gestures::CBaseGestureRecognizer::OnMouseMove, point, time);
}

void CWidgetManagerBase::FeedRelease(const POINT& point, int32_t time)
{
    Feed(&gestures::CBaseGestureRecognizer::OnMouseUp, point, time);
}

namespace {

bool IsDown(int virtualKey)
{
    // The high bit of GetAsyncKeyState means the key is down at this moment.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

POINT PointOf(LPARAM lParam)
{
    // These macros keep the sign. With the mouse captured, a point left of the window is negative,
    // and an unsigned low word would turn -5 into 65531.
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Value held into the range between two edges, whichever way round they are given.
float ClampBetween(float value, float edge, float otherEdge)
{
    return std::clamp(value, std::min(edge, otherEdge), std::max(edge, otherEdge));
}

int32_t MessageTime()
{
    IGuiHost* host = GetGuiHost();
    return host != nullptr ? static_cast<int32_t>(host->GetLastMessageTime()) : 0;
}

} // namespace

// Asks the keyboard directly, for callers whose message carries no modifier flags.
uint32_t CWidgetManager::GetModifierKeys() const
{
    uint32_t modifiers = 0;
    if (IsDown(VK_SHIFT))
        modifiers |= kModifierShift;
    if (IsDown(VK_CONTROL))
        modifiers |= kModifierControl;
    if (IsDown(VK_MENU))
        modifiers |= kModifierAlt;
    return modifiers;
}

uint32_t CWidgetManager::ModifiersFromMessage(WPARAM wParam)
{
    uint32_t modifiers = 0;
    if ((wParam & MK_SHIFT) != 0)
        modifiers |= kModifierShift;
    if ((wParam & MK_CONTROL) != 0)
        modifiers |= kModifierControl;
    if (IsDown(VK_MENU)) // mouse messages do not carry Alt
        modifiers |= kModifierAlt;
    return modifiers;
}

// Ends the capture and makes up the missing releases at the last known point, so no widget stays
// pressed. The left button is also released for the recognisers, which are fed by no other button.
void CWidgetManager::ReleaseMouseCapture()
{
    m_captureCount = 0;
    ReleaseCapture();
    const uint32_t held = m_heldButtons;
    // Cleared before the loop: a mouse-up handler that calls this method again finds no button
    // held and sends no second release.
    m_heldButtons = 0;
    for (uint32_t button : {kButtonLeft, kButtonRight, kButtonMiddle}) {
        if ((held & (1u << button)) == 0)
            continue;
        OnMouseUp(m_lastPoint, button, GetModifierKeys());
        if (button == kButtonLeft)
            FeedRelease(m_lastPoint, MessageTime());
    }
}

// Keeps one bit per button next to the capture count, and the point that ReleaseMouseCapture later
// uses. It runs before the event is delivered, so a handler that ends the capture already sees
// this button as held.
void CWidgetManager::TrackButton(uint32_t button, bool pressed, const POINT& point)
{
    UpdateMouseCapture(pressed);
    m_lastPoint = point;
    if (pressed)
        m_heldButtons |= 1u << button;
    else
        m_heldButtons &= ~(1u << button);
}

void CWidgetManager::UpdateMouseCapture(bool pressed)
{
    // A release whose press happened outside the window finds the count at 0; counting
    // it would make the next press release the capture instead of taking it.
    if (!pressed && m_captureCount == 0)
        return;
    m_captureCount += pressed ? 1 : -1;
    // Left down gives 1 and takes the capture, right down gives 2, left up gives 1 and takes it
    // again without effect, and right up gives 0 and lets it go.
    if (m_captureCount == 1) {
        if (IGuiHost* host = GetGuiHost())
            SetCapture(host->GetMainWindow());
    } else if (m_captureCount == 0) {
        ReleaseCapture();
    }
}

// Limits the pointer to the picture before anything sees it: with a picture from 0 to 1024, x 1100
// is reported as 1024. In a window the move goes on with that point; in fullscreen the real cursor
// is put back instead.
void CWidgetManager::OnMoveMessage(POINT point, WPARAM wParam, int32_t time)
{
    const zj::graphics::CRectF& picture = GetScreenRect();
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const float clampedX = ClampBetween(x, picture.x, picture.x + picture.width);
    const float clampedY = ClampBetween(y, picture.y, picture.y + picture.height);
    const POINT clamped{SaturatingTrunc(clampedX), SaturatingTrunc(clampedY)};
    const zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    if (renderer != nullptr && renderer->IsFullscreen() && (clampedX != x || clampedY != y)) {
        // In fullscreen the pointer cannot leave the picture.
        POINT screen = clamped;
        if (IGuiHost* host = GetGuiHost())
            ClientToScreen(host->GetMainWindow(), &screen);
        SetCursorPos(screen.x, screen.y);
        // This move is not delivered; setting the cursor position leads to a further move message
        // with a point that needs no correction.
        return;
    }
    m_lastPoint = clamped;
    OnMouseMove(clamped, ModifiersFromMessage(wParam));
    // After the widgets have handled the move, so a cursor they choose appears with this same
    // message.
    CCursorManager::Instance().ApplyCursor();
    FeedMove(clamped, time);
}

void CWidgetManager::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Meaningful for mouse messages alone. Key messages carry a key code in wParam, so their cases
    // call GetModifierKeys instead.
    const uint32_t mods = ModifiersFromMessage(wParam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(zj::core::TranslateVirtualKey(static_cast<uint32_t>(wParam)), GetModifierKeys(), lParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(zj::core::TranslateVirtualKey(static_cast<uint32_t>(wParam)), GetModifierKeys(), lParam);
        break;
    case WM_CHAR:
        OnChar(static_cast<uint32_t>(wParam), GetModifierKeys(), lParam);
        break;
    case WM_MOUSEMOVE:
        OnMoveMessage(PointOf(lParam), wParam, MessageTime());
        break;
    case WM_LBUTTONDOWN:
        // The order is tracking, then widgets, then recognisers, and the release below follows it
        // too.
        TrackButton(kButtonLeft, true, PointOf(lParam));
        OnMouseDown(PointOf(lParam), kButtonLeft, mods);
        FeedPress(PointOf(lParam), MessageTime());
        break;
    case WM_LBUTTONUP:
        TrackButton(kButtonLeft, false, PointOf(lParam));
        OnMouseUp(PointOf(lParam), kButtonLeft, mods);
        FeedRelease(PointOf(lParam), MessageTime());
        break;
    case WM_LBUTTONDBLCLK:
        // Windows sends this in place of the second button-down, and an ordinary button-up
        // follows. It must be counted as a press, or that release would find no press to match.
        TrackButton(kButtonLeft, true, PointOf(lParam));
        OnDoubleClick(PointOf(lParam), mods);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: // the second press of a right double click is an ordinary press
        TrackButton(kButtonRight, true, PointOf(lParam));
        OnMouseDown(PointOf(lParam), kButtonRight, mods);
        break;
    case WM_RBUTTONUP:
        TrackButton(kButtonRight, false, PointOf(lParam));
        OnMouseUp(PointOf(lParam), kButtonRight, mods);
        break;
    case WM_MBUTTONDOWN:
        TrackButton(kButtonMiddle, true, PointOf(lParam));
        OnMouseDown(PointOf(lParam), kButtonMiddle, mods);
        break;
    case WM_MBUTTONDBLCLK:
        // Delivers nothing, but its button comes up again: counted as a press so the
        // release after it does not take the count below the buttons still held.
        TrackButton(kButtonMiddle, true, PointOf(lParam));
        break;
    case WM_MBUTTONUP:
        TrackButton(kButtonMiddle, false, PointOf(lParam));
        OnMouseUp(PointOf(lParam), kButtonMiddle, mods);
        break;
    case WM_MOUSEWHEEL: {
        POINT point = PointOf(lParam); // screen coordinates
        if (IGuiHost* host = GetGuiHost())
            host->ScreenToClient(point);
        // One notch is 120 units, so a delta of 240 gives 2 and -120 gives -1. The delta fills the
        // high word of wParam, which is why the key flags are taken from the low word.
        OnMouseWheel(point, GET_WHEEL_DELTA_WPARAM(wParam) / 120, ModifiersFromMessage(LOWORD(wParam)));
        break;
    }
    default:
        break; // WM_DEADCHAR, WM_SYSCHAR and the rest
    }
}

} // namespace zj::gui
