// The message loop: queue, dispatch, default processing, painting and device contexts.
#include "platform/window/WinUser.h"
#include "platform/window/WindowSystem.h"

namespace platform {

namespace {

using window::CWindow;
using window::CWindowSystem;

// The device context handed out for painting and queries; nothing draws through it.
const HDC kScreenDc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xDC));

// Minimize, maximize and restore go through ShowWindow; any other command is swallowed with 0.
LRESULT DefaultSystemCommand(HWND window, WPARAM command)
{
    // The system uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF032 becomes 0xF030, SC_MAXIMIZE.
    switch (command & 0xFFF0) {
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(window, SW_MAXIMIZE);
        break;
    default:
        break; // SC_KEYMENU: there is no system menu to open
    }
    return 0;
}

} // namespace

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CWindowSystem& system = CWindowSystem::Instance();
    // New back end events must be in the queue before it is searched, or this call would miss
    // them.
    system.PumpEvents();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    // Sent records met during the search run their window procedure here, inside the peek, and
    // leave the queue even without PM_REMOVE.
    const auto dispatchSent = [](const MSG& sent) { SendMessageW(sent.hwnd, sent.message, sent.wParam, sent.lParam); };
    if (system.Queue().Take(message, window, filterMin, filterMax, remove, dispatchSent))
        return TRUE;
    // A paint is offered only when no queued record matches, so waiting input goes first.
    return system.TakePaint(message, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr)
        return FALSE;
    const UINT id = message->message;
    // Nothing is posted here: the input translator already queues character messages after their
    // key message. The result only tells whether the record is a key message.
    return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    // A record posted without a window has no procedure to run, so it ends here.
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    return CWindowSystem::Instance().CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        return DefaultSystemCommand(window, wParam);
    case WM_PAINT:
        // Clears the same flag as BeginPaint, so a procedure that leaves WM_PAINT to the default
        // has no paint left pending.
        if (CWindow* record = CWindowSystem::Instance().Windows().Find(window))
            record->paintPending = false;
        return 0;
    default:
        return 0;
    }
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowSystem& system = CWindowSystem::Instance();
    // A null window is accepted and queued as a record for no window; a handle that is not known
    // fails.
    if (window != nullptr && system.FindWindow(window) == nullptr)
        return FALSE;
    system.Queue().Post(system.MakeRecord(window, message, wParam, lParam));
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Bypasses the queue: the procedure has run by the time this returns.
    return CWindowSystem::Instance().CallProcedure(window, message, wParam, lParam);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    CWindowSystem& system = CWindowSystem::Instance();
    CWindow* record = system.FindWindow(window);
    if (record == nullptr || paint == nullptr)
        return nullptr;
    // The pending flag falls here and not in EndPaint, which only checks its arguments.
    record->paintPending = false;
    RECT client{};
    // The whole client area is reported as the area to paint, whatever part was invalidated.
    GetClientRect(window, &client);
    *paint = PAINTSTRUCT{kScreenDc, FALSE, client};
    return kScreenDc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return CWindowSystem::Instance().FindWindow(window) != nullptr && paint != nullptr ? TRUE : FALSE;
}

HDC GetDC(HWND window)
{
    if (window != nullptr && CWindowSystem::Instance().FindWindow(window) == nullptr)
        return nullptr;
    return kScreenDc;
}

int ReleaseDC(HWND /*window*/, HDC dc)
{
    // One handle is shared by all callers and nothing is counted, so releasing only compares it.
    return dc == kScreenDc ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index)
{
    // Both axes report the back end's single DPI value; other indexes and other handles give 0.
    if (dc != kScreenDc || (index != LOGPIXELSX && index != LOGPIXELSY))
        return 0;
    return CWindowSystem::Instance().Backend().GetDpi();
}

} // namespace platform
