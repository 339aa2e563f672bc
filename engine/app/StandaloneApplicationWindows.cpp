/*
 * Runs the main window on the Win32-style calls of the platform layer. Init registers the window
 * class, CreateWindow then makes the window or restyles the existing one, and Run alternates
 * between messages and frames. Messages reach the static WindowProc, which finds the object
 * through g_shell and puts them into m_currentMessage; the shell answers some itself and hands the
 * rest of the main window's to the application. Mode changes caused by messages are requested from
 * the renderer instead of being carried out inside the handler.
 */
#include "engine/app/StandaloneApplicationWindows.h"

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/graphics/Renderer.h"
#include "platform/window/DisplayReport.h"
#include "platform/window/WinUser.h"

#include <cstdio>

namespace zj::core {

using namespace platform;

namespace {

// The shell that WindowProc forwards to; while it is null, messages get the system's default
// processing.
CStandaloneApplicationWindows* g_shell = nullptr;

// A display that cannot be used is an error of the program's own log (which also shows
// it on the standard error stream); before the log is open the stream alone tells.
void LogDisplayProblem(const std::string& text)
{
    CLog& log = GetLog();
    if (log.IsOpened()) {
        // The text goes in as an argument, so a percent sign in it is not taken for a format.
        log.Write("app", 3, "%s", text.c_str());
        log.Flush();
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace

CStandaloneApplicationWindows::CStandaloneApplicationWindows(bool resizable)
    : m_instance(GetModuleHandleW(nullptr)), m_resizable(resizable)
{
    platform::window::SetDisplayReporter(&LogDisplayProblem); // the display mode below is its first use
    ReadDisplayMode();
    g_shell = this;
}

CStandaloneApplicationWindows::~CStandaloneApplicationWindows()
{
    // A shell that is no longer the current one leaves the pointer and the reporter to the one
    // that replaced it.
    if (g_shell == this) {
        g_shell = nullptr;
        platform::window::SetDisplayReporter(nullptr);
    }
}

void CStandaloneApplicationWindows::ReadDisplayMode()
{
    // EnumDisplaySettingsW requires the structure's size to be filled in before the call.
    m_displayMode.dmSize = sizeof(m_displayMode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &m_displayMode);
}

bool CStandaloneApplicationWindows::Init()
{
    // A repeated call must not register again: registering a class name that is already taken
    // fails.
    if (m_initialised)
        return true;
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = m_instance;
    windowClass.lpszClassName = kWindowClassName;
    if (RegisterClassW(&windowClass) == 0)
        return false;
    if (m_application != nullptr) {
        for (int32_t gesture = 1; gesture <= kPlatformGestureCount; ++gesture)
            m_application->SetPlatformGesture(gesture, nullptr);
    }
    m_initialised = true;
    return true;
}

// Without a window this does nothing, so it can be called twice. The notification is removed while
// the handle is still valid, and the class goes last because a class with an open window cannot be
// unregistered. m_mainWindow is cleared after the call, so messages sent during the destruction
// are still handled as the main window's.
void CStandaloneApplicationWindows::DestroyWindow()
{
    if (m_mainWindow == nullptr)
        return;
    WTSUnRegisterSessionNotification(m_mainWindow);
    platform::DestroyWindow(m_mainWindow);
    m_mainWindow = nullptr;
    UnregisterClassW(kWindowClassName, m_instance);
}

// CreateWindow and AdjustWindowRect both take the style from here, so the frame measured in
// advance is the frame the window gets.
DWORD CStandaloneApplicationWindows::StyleOf(bool fullscreen) const
{
    if (fullscreen)
        return WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (m_resizable)
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    return style;
}

// The size is that of the client area. Windowed, the frame is added around it; fullscreen, the
// rectangle stays at the origin with the size as given.
bool CStandaloneApplicationWindows::CreateWindow(bool fullscreen, bool /*colorFlag*/, uint32_t width, uint32_t height)
{
    const DWORD style = StyleOf(fullscreen);
    RECT outer{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (!fullscreen) {
        platform::AdjustWindowRect(&outer, style, FALSE);
        const LONG outerWidth = outer.right - outer.left;
        const LONG outerHeight = outer.bottom - outer.top;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Centres the outer rectangle in the work area: an outer width of 816 in a work area from
        // 0 to 1920 gives a left edge of 960 - 408 = 552.
        outer.left = work.left + (work.right - work.left) / 2 - outerWidth / 2;
        outer.top = work.top + (work.bottom - work.top) / 2 - outerHeight / 2;
        outer.right = outer.left + outerWidth;
        outer.bottom = outer.top + outerHeight;
    }
    const bool made = m_mainWindow != nullptr ? RestyleMainWindow(fullscreen, style, outer)
                                              : CreateMainWindow(fullscreen, style, outer);
    if (!made)
        return false;
    // Reached only when the window was made or restyled. Fullscreen keeps the display from
    // switching off; ES_CONTINUOUS alone withdraws that request again.
    m_thumbnail.Enable(fullscreen);
    SetThreadExecutionState(fullscreen ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
    return true;
}

bool CStandaloneApplicationWindows::RestyleMainWindow(bool fullscreen, DWORD style, const RECT& outer)
{
    // SetWindowLongW returns the previous style, and zero may be a valid one. The error is cleared
    // first so that a zero result with an error set can only mean this call failed.
    SetLastError(0);
    if (SetWindowLongW(m_mainWindow, GWL_STYLE, static_cast<LONG>(style)) == 0 && GetLastError() != 0)
        return false;
    // A windowed window keeps its place unless it comes from fullscreen. A fullscreen one
    // goes to the display's origin, where a fullscreen device would put it.
    const bool wasFullscreen = m_application != nullptr && m_application->GetRenderer().IsFullscreen();
    const bool move = fullscreen || wasFullscreen;
    return SetWindowPos(m_mainWindow, fullscreen ? HWND_TOPMOST : HWND_NOTOPMOST, outer.left, outer.top,
               outer.right - outer.left, outer.bottom - outer.top, move ? 0 : SWP_NOMOVE) != FALSE;
}

bool CStandaloneApplicationWindows::CreateMainWindow(bool fullscreen, DWORD style, const RECT& outer)
{
    // Messages sent during this call arrive while m_mainWindow is still null, so
    // HandleWindowMessage gives them the default processing.
    m_mainWindow = CreateWindowExW(0, kWindowClassName, u"", style, outer.left, outer.top, outer.right - outer.left,
        outer.bottom - outer.top, nullptr, nullptr, m_instance, nullptr);
    if (m_mainWindow == nullptr)
        return false;
    m_thumbnail.SetWindow(m_instance, m_mainWindow, kIconName);
    WTSRegisterSessionNotification(m_mainWindow, NOTIFY_FOR_THIS_SESSION);
    // The flags make the zero position and size ignored; only the place above the other windows
    // changes.
    if (fullscreen)
        SetWindowPos(m_mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_application != nullptr)
        SetWindowTextW(m_mainWindow, m_application->GetTitle().c_str());
    ShowWindow(m_mainWindow, SW_SHOW);
    return true;
}

// Answers from the mode stored by the last ReadDisplayMode; the system is not asked again.
bool CStandaloneApplicationWindows::GetDisplaySize(uint32_t& width, uint32_t& height)
{
    width = m_displayMode.dmPelsWidth;
    height = m_displayMode.dmPelsHeight;
    return true;
}

void CStandaloneApplicationWindows::DefaultWindowProc()
{
    m_currentMessage.result = static_cast<int32_t>(
        DefWindowProcW(m_currentMessage.window, m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam));
}

void CStandaloneApplicationWindows::GetClientRect(CIntRect& rect)
{
    RECT client{};
    platform::GetClientRect(m_mainWindow, &client);
    rect = CIntRect{0, 0, client.right - client.left, client.bottom - client.top};
}

// Uses the windowed style even while the window is fullscreen, because the caller measures a
// window that is yet to come. The position is left alone.
void CStandaloneApplicationWindows::AdjustWindowRect(CIntRect& rect)
{
    RECT outer{0, 0, rect.width, rect.height};
    platform::AdjustWindowRect(&outer, StyleOf(false), FALSE);
    rect.width = outer.right - outer.left;
    rect.height = outer.bottom - outer.top;
}

// Only the size is passed on; the work area's offset, for instance from a taskbar on the left, is
// dropped.
void CStandaloneApplicationWindows::GetWorkArea(CIntRect& rect)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    rect = CIntRect{0, 0, work.right - work.left, work.bottom - work.top};
}

void CStandaloneApplicationWindows::ScreenToClient(POINT& point)
{
    platform::ScreenToClient(m_mainWindow, &point);
}

void CStandaloneApplicationWindows::ClientToScreen(POINT& point)
{
    platform::ClientToScreen(m_mainWindow, &point);
}

void CStandaloneApplicationWindows::SetCursorPos(const POINT& point)
{
    platform::SetCursorPos(point.x, point.y);
}

void CStandaloneApplicationWindows::GetCursorPos(POINT& point)
{
    platform::GetCursorPos(&point);
}

// The shape is stored in either case; without showNow it appears at the next
// ShowSystemCursor(true).
void CStandaloneApplicationWindows::SetCursorShape(uint16_t cursorId, const zj::gui::CCursorName& name, bool showNow)
{
    m_cursorShape.cursorId = cursorId;
    m_cursorShape.name = name;
    if (showNow)
        ShowSystemCursor(true);
}

void CStandaloneApplicationWindows::ShowSystemCursor(bool show)
{
    // Setting a null cursor is how the system hides it.
    HCURSOR cursor = nullptr;
    if (show) {
        // The name is only ever mapped to a system cursor, never read as a file.
        cursor = m_cursorShape.name.GetLength() != 0 ? LoadCursorW(nullptr, m_cursorShape.name.GetWideText())
                                                     : LoadCursorW(nullptr, MAKEINTRESOURCEW(m_cursorShape.cursorId));
    }
    SetCursor(cursor);
    m_systemCursorShown = show;
}

void CStandaloneApplicationWindows::Run()
{
    while (!m_leaveLoop && !m_quitRequested) {
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            m_lastMessageTime = message.time;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Handling the message may have asked to quit, and then no further frame is run. A loop
        // exit asked for in the same place still gets its frame and ends the loop at the next
        // test.
        if (m_quitRequested || m_application == nullptr)
            break;
        m_application->UpdateFrame();
        m_application->RenderFrame();
    }
    // Cleared so that Run can be entered again. The quit request stays, so a later Run returns at
    // once.
    m_leaveLoop = false;
}

// The system calls this without an object, so it has to be static and reach the shell through
// g_shell.
LRESULT CStandaloneApplicationWindows::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_shell == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return g_shell->HandleWindowMessage(window, message, wParam, lParam);
}

// A message sent while another one is being handled gets a record of its own; the outer
// record comes back when it is done, so the outer handler keeps reading its own message.
LRESULT CStandaloneApplicationWindows::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const CCurrentMessage outer = m_currentMessage;
    m_currentMessage = CCurrentMessage{window, message, wParam, lParam, 0, true};
    if (window == nullptr || window != m_mainWindow) {
        DefaultWindowProc();
    } else if (!HandleMainWindowMessage()) {
        // Only a message the shell left unanswered goes on: an answer is never replaced.
        if (m_application != nullptr)
            m_application->HandleMessage();
        else
            DefaultWindowProc();
    }
    // Taken before the outer record returns, or the outer message's result would be given as the
    // answer to this one.
    const LRESULT result = m_currentMessage.result;
    m_currentMessage = outer;
    return result;
}

// True means that current.result holds the answer. After false, HandleWindowMessage passes the
// message to the application, or to the default processing if there is none.
bool CStandaloneApplicationWindows::HandleMainWindowMessage()
{
    CCurrentMessage& current = m_currentMessage;
    zj::graphics::CRenderer* renderer = m_application != nullptr ? &m_application->GetRenderer() : nullptr;
    switch (current.message) {
    case WM_PAINT: {
        // BeginPaint marks the area as painted; without it the system would keep sending WM_PAINT.
        // It is needed even when there is no application to draw.
        PAINTSTRUCT paint{};
        BeginPaint(current.window, &paint);
        if (m_application != nullptr)
            m_application->RenderFrame();
        EndPaint(current.window, &paint);
        current.result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        // A result other than zero says the background is done, so the system does not clear it
        // before the frame is drawn.
        current.result = 1;
        return true;
    case WM_SETTINGCHANGE:
    case WM_DWMNCRENDERINGCHANGED:
        if (renderer == nullptr || renderer->IsFullscreen())
            return false;
        renderer->RequestScreenModeSwitch(renderer->GetColorFlag());
        current.result = 1;
        return true;
    case WM_GETMINMAXINFO: {
        RECT place{};
        // The window's present rectangle is given as the maximised one, so maximising keeps its
        // place and size.
        GetWindowRect(current.window, &place);
        auto* info = reinterpret_cast<MINMAXINFO*>(current.lParam);
        if (info != nullptr) {
            info->ptMaxSize = POINT{place.right - place.left, place.bottom - place.top};
            info->ptMaxPosition = POINT{place.left, place.top};
        }
        current.result = 1;
        return true;
    }
    case WM_DISPLAYCHANGE:
        HandleDisplayChange();
        current.result = 1;
        return true;
    case WM_DWMSENDICONICTHUMBNAIL:
        // The high word holds the largest width, the low word the largest height.
        m_thumbnail.SetThumbnail(HIWORD(static_cast<std::uintptr_t>(current.lParam)),
            LOWORD(static_cast<std::uintptr_t>(current.lParam)));
        return false;
    default:
        return false;
    }
}

// A display change to the renderer's own mode changes nothing; any other makes the
// renderer apply its mode again on the next frame.
void CStandaloneApplicationWindows::HandleDisplayChange()
{
    const CCurrentMessage& current = m_currentMessage;
    // The message carries the bits per pixel in wParam and the size in lParam, width in the low
    // word: 1024x768 arrives as 0x03000400.
    const bool colorFlag = current.wParam == 32;
    const auto size = static_cast<std::uintptr_t>(current.lParam);
    zj::graphics::CRenderer* renderer = m_application != nullptr ? &m_application->GetRenderer() : nullptr;
    if (renderer != nullptr && LOWORD(size) == renderer->GetWidth() && HIWORD(size) == renderer->GetHeight() &&
        colorFlag == renderer->GetColorFlag())
        return;
    // Skipped for the renderer's own mode, so GetDisplaySize keeps giving the display mode read
    // before it.
    ReadDisplayMode();
    if (renderer != nullptr)
        renderer->RequestScreenModeSwitch(colorFlag);
}

} // namespace zj::core
