// Cursor, capture and the keyboard state.
#include "platform/window/WinUser.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <string>

namespace platform {

namespace {

using window::CWindowSystem;

constexpr WORD kSystemCursors[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
    IDC_SIZENS, IDC_SIZEALL, IDC_HAND};

bool IsSystemCursor(std::uintptr_t id)
{
    for (WORD known : kSystemCursors) {
        if (known == id)
            return true;
    }
    return false;
}

// A cursor named "#<decimal id>" is the cursor of that id; any other name is none.
std::uintptr_t IdOfName(LPCWSTR name)
{
    // A lone "#" has no digits and names no cursor.
    if (name[0] != u'#' || name[1] == 0)
        return 0;
    std::uintptr_t id = 0;
    for (LPCWSTR c = name + 1; *c != 0; ++c) {
        // The range test comes before the multiplication, so a long row of digits stops early
        // instead of overflowing. "#32512" passes through 3, 32, 325 and 3251 to 32512, which is
        // IDC_ARROW.
        if (*c < u'0' || *c > u'9' || id > 0xFFFF)
            return 0;
        id = id * 10 + static_cast<std::uintptr_t>(*c - u'0');
    }
    return id;
}

// A cursor handle is its system cursor id.
WORD IdOfCursor(HCURSOR cursor)
{
    const auto id = reinterpret_cast<std::uintptr_t>(cursor);
    // Null and unknown handles both give 0.
    return IsSystemCursor(id) ? static_cast<WORD>(id) : 0;
}

} // namespace

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    CWindowSystem& system = CWindowSystem::Instance();
    // When the back end cannot tell, the position last seen by the translator is used, so the call
    // still succeeds.
    if (!system.Backend().GetCursorPosition(point))
        *point = system.Translator().GetCursor();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    CWindowSystem& system = CWindowSystem::Instance();
    system.Backend().WarpCursor(x, y);
    // The translator is told as well, so that messages made before the next mouse event already
    // carry the new position.
    system.Translator().SetCursor(POINT{x, y});
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (instance != nullptr || name == nullptr)
        return nullptr;
    // A small integer passed as the name is the id itself and must not be read as a string; only a
    // real pointer goes to IdOfName.
    const std::uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) : IdOfName(name);
    return IsSystemCursor(id) ? reinterpret_cast<HCURSOR>(id) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CWindowSystem& system = CWindowSystem::Instance();
    const HCURSOR previous = system.cursor;
    // A handle that is no system cursor is stored as null, and the back end is then given id 0.
    system.cursor = IdOfCursor(cursor) != 0 ? cursor : nullptr;
    system.Backend().SetSystemCursor(IdOfCursor(system.cursor));
    return previous;
}

BOOL ClipCursor(const RECT* rect)
{
    CWindowSystem::Instance().Backend().ClipCursor(rect);
    return TRUE;
}

// An unknown window changes nothing and returns null, which is also the result when no window had
// the capture before.
HWND SetCapture(HWND window)
{
    CWindowSystem& system = CWindowSystem::Instance();
    if (system.FindWindow(window) == nullptr)
        return nullptr;
    const HWND previous = system.capture;
    system.capture = window;
    system.Backend().CaptureMouse(true);
    return previous;
}

// Succeeds even when nothing was captured.
BOOL ReleaseCapture()
{
    CWindowSystem& system = CWindowSystem::Instance();
    system.capture = nullptr;
    system.Backend().CaptureMouse(false);
    return TRUE;
}

HWND GetCapture()
{
    return CWindowSystem::Instance().capture;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // The top bit alone reports a key that is down. The answer comes from the events translated so
    // far, so it changes only as those are processed.
    return CWindowSystem::Instance().Translator().IsKeyDown(virtualKey) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

} // namespace platform
