// Classes, windows and their geometry.
#include "platform/window/TextCodec.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <string>

namespace platform {

namespace {

using window::CNativeWindowSpec;
using window::CWindow;
using window::CWindowClass;
using window::CWindowSystem;
using window::ENativeShow;
using window::EShowState;
using window::NativeWindow;
using window::RectHeight;
using window::RectWidth;
using window::Utf16ToUtf8;

// The program's module handle: any fixed non-null value serves, nothing reads through it.
const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

// Null gives an empty string, because building a std::u16string from a null pointer is undefined.
// An integer resource name is not caught here, so callers that may get one test IS_INTRESOURCE
// first.
std::u16string TextOf(LPCWSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Folds the SW_* codes into the five actions a back end knows; ApplyShow then works from the same
// action, so the native window and the record follow one decision.
ENativeShow NativeShowOf(int command)
{
    switch (command) {
    case SW_HIDE:
        return ENativeShow::Hide;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        return ENativeShow::Minimize;
    case SW_MAXIMIZE:
        return ENativeShow::Maximize;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        return ENativeShow::Restore;
    // SW_SHOW and unlisted codes end here.
    default:
        return ENativeShow::Show;
    }
}

// The show state and outer rectangle that a show command leaves.
void ApplyShow(CWindowSystem& system, CWindow& window, ENativeShow show)
{
    switch (show) {
    case ENativeShow::Hide:
        // Leaves state and outer alone and returns before the visible bit is set below, so a
        // maximised window that is hidden and shown again is still maximised.
        window.style &= ~WS_VISIBLE;
        return;
    case ENativeShow::Show:
        break;
    case ENativeShow::Minimize:
        // The outer rectangle keeps its value; ClientOnScreen reports an empty client area for
        // this state.
        window.state = EShowState::Minimized;
        break;
    case ENativeShow::Maximize: {
        RECT work{};
        if (system.Backend().GetWorkArea(&work)) {
            // The state has to change before SetClientOnScreen, which in the Normal state would
            // also overwrite the rectangle that Restore needs. The client area fills the work area
            // and the frame lies outside it: work 0,0,1920,1040 with frame widths 8,31,8,8 gives
            // outer -8,-31,1928,1048.
            window.state = EShowState::Maximized;
            system.SetClientOnScreen(window, work);
        }
        break;
    }
    case ENativeShow::Restore:
        // Tested before the state is reset; a window that is already normal keeps its present
        // place.
        if (window.state != EShowState::Normal)
            window.outer = window.normal;
        window.state = EShowState::Normal;
        break;
    }
    // Must precede the line that sets WS_VISIBLE, since only a change from hidden to shown asks
    // for a paint here.
    if ((window.style & WS_VISIBLE) == 0)
        window.paintPending = true;
    window.style |= WS_VISIBLE;
}

// Adds (sign 1) or takes away (-1) the window's client origin on the screen.
BOOL MoveByClientOrigin(HWND handle, POINT* point, LONG sign)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr || point == nullptr)
        return FALSE;
    const RECT client = system.ClientOnScreen(*window);
    // With the client origin at x = 100, sign -1 turns screen x 130 into client x 30, and sign 1
    // turns it back.
    point->x += sign * client.left;
    point->y += sign * client.top;
    return TRUE;
}

} // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // Only a null name, meaning the program itself, can be answered; any other name fails.
    if (moduleName != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return kProgramModule;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    // The integer name test has to come before TextOf, which would read the id as an address.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ATOM atom = CWindowSystem::Instance().Windows().RegisterClass(
        {TextOf(windowClass->lpszClassName), windowClass->style, windowClass->lpfnWndProc});
    // An atom of 0 is the registry's refusal, reported to the caller as a name already in use.
    if (atom == 0)
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE /*instance*/)
{
    // Stays ERROR_SUCCESS when the name is rejected before the registry is asked; the failure
    // branch then reports that the class does not exist, and otherwise passes on the registry's
    // own reason.
    DWORD error = ERROR_SUCCESS;
    if (className == nullptr || IS_INTRESOURCE(className) ||
        !CWindowSystem::Instance().Windows().UnregisterClass(TextOf(className), &error)) {
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD /*exStyle*/, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND /*parent*/, HMENU /*menu*/, HINSTANCE /*instance*/, void* /*param*/)
{
    CWindowSystem& system = CWindowSystem::Instance();
    const CWindowClass* windowClass =
        className != nullptr && !IS_INTRESOURCE(className) ? system.Windows().FindClass(TextOf(className)) : nullptr;
    if (windowClass == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A scratch record, not registered, that lets ClientOnScreen work out the client area before
    // the window exists. With frame widths 8,31,8,8, a window at 100,100 of 800 by 600 has outer
    // 100,100,900,700 and client 108,131,892,692, which is 784 by 561.
    CWindow probe;
    probe.style = style;
    probe.outer = RECT{x, y, x + width, y + height};
    CNativeWindowSpec spec;
    spec.style = style;
    spec.client = system.ClientOnScreen(probe);
    spec.visible = (style & WS_VISIBLE) != 0;
    spec.title = Utf16ToUtf8(TextOf(windowName));
    // The native window comes first, so a failure leaves no record to take back.
    const NativeWindow native = system.Backend().CreateNativeWindow(spec);
    if (native == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CWindow& created = system.Windows().Add(*windowClass);
    created.native = native;
    created.style = style;
    created.outer = probe.outer;
    created.normal = probe.outer;
    created.paintPending = spec.visible;
    // Copied because ReportGeometry runs the window procedure, which may destroy the window and
    // leave the reference created dangling.
    const HWND handle = created.handle;
    system.ReportGeometry(handle, true);
    return handle;
}

BOOL DestroyWindow(HWND handle)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* destroyed = system.FindWindow(handle);
    if (destroyed == nullptr)
        return FALSE;
    if (destroyed->beingDestroyed)
        return TRUE; // called again from its own WM_DESTROY
    // Set before the message goes out; otherwise a procedure that calls DestroyWindow from
    // WM_DESTROY would recurse without end.
    destroyed->beingDestroyed = true;
    system.CallProcedure(handle, WM_DESTROY, 0, 0);
    // Looked up again because the procedure may have emptied the registry, for instance through
    // SetWindowBackend, and the earlier pointer would then be stale.
    CWindow* window = system.Windows().Find(handle);
    if (window == nullptr)
        return TRUE; // destroyed while it was told so
    system.Backend().DestroyNativeWindow(window->native);
    // Capture and clipboard ownership are given up before the handle goes, so that neither names a
    // window that no longer exists.
    if (system.capture == handle) {
        system.capture = nullptr;
        system.Backend().CaptureMouse(false);
    }
    if (system.clipboardOwner == handle)
        system.clipboardOwner = nullptr;
    system.Queue().RemoveWindow(handle);
    system.Windows().Remove(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle)
{
    // Uses Find rather than FindWindow, so asking about a dead handle does not touch the last
    // error.
    return CWindowSystem::Instance().Windows().Find(handle) != nullptr ? TRUE : FALSE;
}

LONG SetWindowLongW(HWND handle, int index, LONG value)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr)
        return 0;
    if (index != GWL_STYLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD previous = window->style;
    // The change is tried on a copy: the outer rectangle stays, the new frame yields a new client
    // area, and the real record changes only once the back end agrees. Dropping the frame from the
    // 800 by 600 example grows its client area from 784 by 561 to 800 by 600. No WM_SIZE is sent
    // here; the next ReportGeometry, such as the one in SetWindowPos, reports it.
    CWindow restyled = *window;
    // WS_POPUP is the top bit, so such a style arrives as a negative LONG; the cast keeps its
    // bits.
    restyled.style = static_cast<DWORD>(value);
    if (!system.Backend().SetNativeStyle(window->native, restyled.style, system.ClientOnScreen(restyled))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    window->style = restyled.style;
    return static_cast<LONG>(previous);
}

LONG GetWindowLongW(HWND handle, int index)
{
    CWindow* window = CWindowSystem::Instance().FindWindow(handle);
    if (window == nullptr)
        return 0;
    if (index != GWL_STYLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(window->style);
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr)
        return FALSE;
    // Starts from the present rectangle so that a part switched off by its flag stays as it is.
    // The move is applied before the size: outer 100,100,900,700 with x 50, y 60, width 640,
    // height 480 becomes 50,60,850,660 and then 50,60,690,540.
    RECT outer = window->outer;
    if ((flags & SWP_NOMOVE) == 0)
        outer = RECT{x, y, x + RectWidth(outer), y + RectHeight(outer)};
    if ((flags & SWP_NOSIZE) == 0)
        outer = RECT{outer.left, outer.top, outer.left + width, outer.top + height};
    const bool geometry = outer.left != window->outer.left || outer.top != window->outer.top ||
        outer.right != window->outer.right || outer.bottom != window->outer.bottom;
    if (geometry) {
        CWindow moved = *window;
        moved.outer = outer;
        if (!system.Backend().SetNativeGeometry(window->native, window->style, system.ClientOnScreen(moved)))
            return FALSE;
        window->outer = outer;
        // A minimised or maximised window keeps its old normal rectangle, the one a restore
        // returns to.
        if (window->state == EShowState::Normal)
            window->normal = outer;
    }
    // Only the two marker handles have an effect; any other insertAfter is ignored.
    if ((flags & SWP_NOZORDER) == 0 && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        const bool topmost = insertAfter == HWND_TOPMOST;
        if (topmost != window->topmost && !system.Backend().SetNativeTopmost(window->native, topmost))
            return FALSE;
        window->topmost = topmost;
    }
    // Called even if nothing moved, as it drops repeats itself. It runs the window procedure, so
    // window must not be used after it.
    system.ReportGeometry(handle, true);
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL /*menu*/)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reverse of ClientOnScreen: a wanted client area of 0,0,800,600 with frame widths
    // 8,31,8,8 becomes -8,-31,808,608, a window of 816 by 639.
    const RECT frame = CWindowSystem::Instance().FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr)
        return FALSE;
    // Read before ApplyShow changes the bit. The result is the earlier visibility, not success, so
    // a window that was hidden answers FALSE too.
    const BOOL wasVisible = (window->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    const ENativeShow show = NativeShowOf(command);
    system.Backend().ShowNativeWindow(window->native, show);
    ApplyShow(system, *window, show);
    system.ReportGeometry(handle, true);
    return wasVisible;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr)
        return FALSE;
    // A null text sets an empty title.
    system.Backend().SetNativeTitle(window->native, Utf16ToUtf8(TextOf(text)));
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* window = system.FindWindow(handle);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    // Only the size is taken from the screen rectangle, so the corner is 0,0; a minimised window
    // gives 0 by 0.
    const RECT client = system.ClientOnScreen(*window);
    *rect = RECT{0, 0, RectWidth(client), RectHeight(client)};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect)
{
    CWindow* window = CWindowSystem::Instance().FindWindow(handle);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    *rect = window->outer;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point)
{
    return MoveByClientOrigin(handle, point, -1);
}

BOOL ClientToScreen(HWND handle, POINT* point)
{
    return MoveByClientOrigin(handle, point, 1);
}

} // namespace platform
