/*
 * Stands in for a display by keeping everything in memory. Events enter a script that PumpEvents
 * hands over in one go, while calls from the window layer change a per-window state record and
 * append a text line to a call log. The log and the states are what a test compares, so the
 * wording and order of the lines are part of the behaviour. Most window calls look their target up
 * through Find, which hides destroyed windows, whereas GetWindow still shows them.
 */
#include "platform/window/ScriptedWindowBackend.h"

#include <cstdio>

namespace platform::window {

namespace {

// Writes position, then size, not the right and bottom edges: {10, 20, 650, 500} gives "10 20
// 640x480".
std::string Text(const RECT& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
        "x" + std::to_string(rect.bottom - rect.top);
}

std::string Hex(DWORD value)
{
    char text[16];
    // Eight digits with leading zeros keep the log lines uniform: 0x10000 becomes "00010000". With
    // the terminator that takes 9 of the 16 bytes.
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

const char* NameOf(ENativeShow show)
{
    switch (show) {
    case ENativeShow::Hide:
        return "hide";
    case ENativeShow::Show:
        return "show";
    case ENativeShow::Minimize:
        return "minimize";
    case ENativeShow::Maximize:
        return "maximize";
    case ENativeShow::Restore:
        return "restore";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "?";
}

} // namespace

CScriptedWindowBackend::CScriptedWindowBackend() = default;

void CScriptedWindowBackend::QueueEvent(const CWindowEvent& event)
{
    m_script.push_back(event);
}

void CScriptedWindowBackend::QueueMessage(const MSG& record)
{
    // A ready record travels in the same script as ordinary events, wrapped as kind Record, so
    // both keep their relative order.
    CWindowEvent event;
    event.kind = EWindowEventKind::Record;
    event.record = record;
    m_script.push_back(event);
}

void CScriptedWindowBackend::SetFailures(bool create, bool style, bool geometry)
{
    // The flags stay in force until the next SetFailures, and each call replaces all three.
    m_failCreate = create;
    m_failStyle = style;
    m_failGeometry = geometry;
}

const CScriptedWindowBackend::CNativeState* CScriptedWindowBackend::GetWindow(NativeWindow window) const
{
    // Destroyed windows are found too, so a test can check their final state. The pointer stays
    // good because map entries do not move and none is erased here.
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

CScriptedWindowBackend::CNativeState* CScriptedWindowBackend::Find(NativeWindow window)
{
    // The lookup for the window layer's own calls: a destroyed window counts as unknown, so its
    // state no longer changes.
    const auto found = m_windows.find(window);
    return found == m_windows.end() || found->second.destroyed ? nullptr : &found->second;
}

void CScriptedWindowBackend::Record(const std::string& call)
{
    m_calls.push_back(call);
}

NativeWindow CScriptedWindowBackend::CreateNativeWindow(const CNativeWindowSpec& spec)
{
    if (m_failCreate) {
        // A failed creation is logged but uses up no id, so GetLastWindow still names the previous
        // window.
        Record("create failed");
        return 0;
    }
    // Ids start at 1 and are not reused, which leaves 0 free to mean failure.
    const NativeWindow window = m_nextWindow++;
    // The values follow the member order of CNativeState; the two false ones are destroyed and
    // sessionNotifications.
    m_windows[window] = CNativeState{spec.style, spec.client, spec.visible, spec.topmost, false, false, spec.title};
    Record("create " + std::to_string(window) + " " + Hex(spec.style) + " " + Text(spec.client));
    return window;
}

void CScriptedWindowBackend::DestroyNativeWindow(NativeWindow window)
{
    // The entry is only marked, not erased, so it can still be read. The call is logged even for
    // an unknown window.
    if (CNativeState* state = Find(window))
        state->destroyed = true;
    Record("destroy " + std::to_string(window));
}

bool CScriptedWindowBackend::SetNativeStyle(NativeWindow window, DWORD style, const RECT& client)
{
    CNativeState* state = Find(window);
    // A refused call leaves the state untouched and writes no log line, unlike a failed creation.
    if (state == nullptr || m_failStyle)
        return false;
    state->style = style;
    state->client = client;
    Record("style " + std::to_string(window) + " " + Hex(style));
    return true;
}

bool CScriptedWindowBackend::SetNativeGeometry(NativeWindow window, DWORD /*style*/, const RECT& client)
{
    // The style parameter is ignored; only the client rectangle is stored.
    CNativeState* state = Find(window);
    if (state == nullptr || m_failGeometry)
        return false;
    state->client = client;
    Record("geometry " + std::to_string(window) + " " + Text(client));
    return true;
}

bool CScriptedWindowBackend::SetNativeTopmost(NativeWindow window, bool topmost)
{
    CNativeState* state = Find(window);
    // Shares the geometry failure flag, so failing moves also fails topmost changes.
    if (state == nullptr || m_failGeometry)
        return false;
    state->topmost = topmost;
    Record("topmost " + std::to_string(window) + " " + (topmost ? "1" : "0"));
    return true;
}

void CScriptedWindowBackend::ShowNativeWindow(NativeWindow window, ENativeShow show)
{
    // Every request but Hide counts as visible, Minimize included; the log line keeps the exact
    // request.
    if (CNativeState* state = Find(window))
        state->visible = show != ENativeShow::Hide;
    Record("show " + std::to_string(window) + " " + NameOf(show));
}

void CScriptedWindowBackend::SetNativeTitle(NativeWindow window, const std::string& title)
{
    if (CNativeState* state = Find(window))
        state->title = title;
    Record("title " + std::to_string(window) + " " + title);
}

void CScriptedWindowBackend::PumpEvents(std::vector<CWindowEvent>* out)
{
    // Appends after whatever the caller's list already holds, then empties the script so that each
    // event is delivered once.
    out->insert(out->end(), m_script.begin(), m_script.end());
    m_script.clear();
}

bool CScriptedWindowBackend::GetWorkArea(RECT* area)
{
    *area = m_workArea;
    return true;
}

bool CScriptedWindowBackend::GetDesktopMode(D3DDISPLAYMODE* mode)
{
    *mode = m_desktop;
    return true;
}

void CScriptedWindowBackend::SetSystemCursor(WORD id)
{
    m_cursorId = id;
    Record("cursor " + std::to_string(id));
}

void CScriptedWindowBackend::ClipCursor(const RECT* area)
{
    if (area != nullptr)
        m_clip = *area;
    else
        m_clip.reset();
    Record(area != nullptr ? "clip " + Text(*area) : "clip none");
}

void CScriptedWindowBackend::CaptureMouse(bool capture)
{
    m_captured = capture;
    Record(capture ? "capture 1" : "capture 0");
}

void CScriptedWindowBackend::WarpCursor(int x, int y)
{
    // The new position is what GetCursorPosition reports next; no move event is queued for it.
    m_cursor = POINT{x, y};
    Record("warp " + std::to_string(x) + " " + std::to_string(y));
}

bool CScriptedWindowBackend::GetCursorPosition(POINT* point)
{
    *point = m_cursor;
    return true;
}

bool CScriptedWindowBackend::GetClipboardText(std::string* text)
{
    // Without clipboard content the caller's string is left as it was.
    if (!m_clipboard)
        return false;
    *text = *m_clipboard;
    return true;
}

bool CScriptedWindowBackend::SetClipboardText(const std::string& text)
{
    // Empty text empties the clipboard, so HasClipboardText turns false instead of reporting an
    // empty string.
    if (text.empty())
        m_clipboard.reset();
    else
        m_clipboard = text;
    Record("clipboard " + text);
    return true;
}

void CScriptedWindowBackend::SetScreenSaverAllowed(bool allowed)
{
    m_screenSaverAllowed = allowed;
    Record(allowed ? "screensaver 1" : "screensaver 0");
}

bool CScriptedWindowBackend::RegisterSessionNotification(NativeWindow window, bool enable)
{
    CNativeState* state = Find(window);
    if (state == nullptr)
        return false;
    state->sessionNotifications = enable;
    Record("session " + std::to_string(window) + (enable ? " 1" : " 0"));
    return true;
}

bool CScriptedWindowBackend::PresentFrame(NativeWindow window, const BYTE* bgra, UINT width, UINT height, UINT pitch)
{
    if (Find(window) == nullptr)
        return false;
    Record("present " + std::to_string(window) + " " + std::to_string(width) + "x" + std::to_string(height));
    // The bridge takes an HWND, so the numeric id is cast to one. The line above is logged
    // whatever the bridge returns.
    return m_presented.Present(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), bgra, width, height, pitch);
}

} // namespace platform::window
