/*
 * Gives the window layer its shared vocabulary: plain records, helpers that pack two 16-bit values
 * into one message parameter and take them out again, and named constants. A message travels as an
 * MSG whose wParam and lParam depend on the message id, so a sender packs with MAKELPARAM or
 * MAKEWPARAM and the receiver unpacks with the matching GET_ helper. Nothing here keeps state
 * between calls. The numbers are shared with the callers' code, so changing one breaks whoever
 * passes or compares it.
 */
#pragma once

// The Windows-shaped types and constants of the window layer: handles, message records
// and their parameter packing, message ids, styles, virtual keys and the other values
// the callers pass. The values are the documented ones of the system the callers were
// written for.
#include "platform/os/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using SHORT = std::int16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using HGLOBAL = HANDLE;
using EXECUTION_STATE = DWORD;
using SIZE_T = std::size_t;

// Each handle points to its own struct that is declared but not defined here, so the compiler
// rejects an HICON passed as an HCURSOR and nobody can read through either.
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// RegisterClassW reads only style, lpfnWndProc and lpszClassName; the procedure must be non-null
// and the name a real string, not an integer resource.
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// One message: time is in milliseconds, pt the cursor on the screen when it was made.
struct MSG {
    // The field order matters: CWindowSystem::MakeRecord fills the record by position.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// The fields of a display mode that this layer fills.
struct DEVMODEW {
    WORD dmSize;
    // DM_* bits that tell which of the members below hold a value; all four together are
    // 0x005C0000.
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

// Integer resource names: an id below 0x10000 passed where a name is expected.
inline LPCWSTR MAKEINTRESOURCEW(WORD id)
{
    // The id itself becomes the pointer value, so the result must not be read as text; test it
    // with IS_INTRESOURCE first.
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}

inline bool IS_INTRESOURCE(LPCWSTR name)
{
    // 32512 >> 16 is 0, so a cursor id counts as an integer name, while 0x10000 >> 16 is 1 and
    // counts as a real pointer. Null also answers true.
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// Parameter packing.
constexpr WORD LOWORD(std::uintptr_t value)
{
    return static_cast<WORD>(value & 0xFFFF);
}

constexpr WORD HIWORD(std::uintptr_t value)
{
    // The mask drops whatever lies above bit 31 where the parameter is 64 bits wide.
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}

constexpr LPARAM MAKELPARAM(int low, int high)
{
    // Masking each half first keeps the sign bits of a negative low value out of the high half:
    // (-5, 10) gives 0xFFFB and 0x000A, packed as 0x000AFFFB. The shift is done in DWORD because
    // shifting into the sign bit of an int is not wanted. A value beyond 16 bits wraps: 70000
    // becomes 4464.
    return static_cast<LPARAM>(static_cast<DWORD>((static_cast<DWORD>(high & 0xFFFF) << 16) | (low & 0xFFFF)));
}

constexpr WPARAM MAKEWPARAM(int low, int high)
{
    // A wheel turn of -120 in the high half with no keys held packs as 0xFF880000.
    return static_cast<WPARAM>(static_cast<DWORD>((static_cast<DWORD>(high & 0xFFFF) << 16) | (low & 0xFFFF)));
}

// Points are two signed 16-bit halves: x low, y high.
constexpr int GET_X_LPARAM(LPARAM value)
{
    // The cast to SHORT brings the sign back: 0xFFFB reads as -5, where the bare LOWORD would give
    // 65531. Positions left of the client area or on a screen left of the main one need this.
    return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(value)));
}

constexpr int GET_Y_LPARAM(LPARAM value)
{
    return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(value)));
}

constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM value)
{
    // 0xFF880000 has the high word 0xFF88, which is -120 as a SHORT: one WHEEL_DELTA towards the
    // user.
    return static_cast<SHORT>(HIWORD(value));
}

constexpr WORD GET_KEYSTATE_WPARAM(WPARAM value)
{
    // The low word is a mask of MK_* bits; 0x0005 means the left button with Shift held.
    return LOWORD(value);
}

// Last-error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;

// Class styles.
constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u;
// ShowWindow sets and clears this bit in the stored style, so the style is also the record of
// whether the window is shown.
constexpr DWORD WS_VISIBLE = 0x10000000u;
// Two bits, 0x00800000 and 0x00400000; a test for nonzero also matches a style that has just one
// of them.
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;

// The one index that SetWindowLongW and GetWindowLongW accept.
constexpr int GWL_STYLE = -16;

// SetWindowPos.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
// Both values are markers to compare with, not windows. They are const rather than constexpr
// because reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
// The SWP_NO* bits switch parts of the call off, so flags of 0 apply the position, the size and
// the insert-after handle together.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
// Has no case of its own in NativeShowOf and takes the default, which shows the window without
// changing its minimised or maximised state.
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Display queries.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

// PeekMessage.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;
constexpr UINT WM_DWMNCRENDERINGCHANGED = 0x031F;
constexpr UINT WM_DWMSENDICONICTHUMBNAIL = 0x0323;

// Message values.
constexpr WPARAM SIZE_RESTORED = 0;
// The SIZE_* values go in wParam of WM_SIZE; ReportGeometry picks one from the window's show
// state.
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM WTS_SESSION_LOCK = 7;
constexpr WPARAM WTS_SESSION_UNLOCK = 8;
constexpr LPARAM HTCLIENT = 1;
constexpr WORD MK_LBUTTON = 0x0001;
constexpr WORD MK_RBUTTON = 0x0002;
constexpr WORD MK_SHIFT = 0x0004;
constexpr WORD MK_CONTROL = 0x0008;
constexpr WORD MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// Cursors.
constexpr WORD IDC_ARROW = 32512;
// These are plain numbers, not names; pass them through MAKEINTRESOURCEW where an LPCWSTR is
// expected.
constexpr WORD IDC_IBEAM = 32513;
constexpr WORD IDC_WAIT = 32514;
constexpr WORD IDC_CROSS = 32515;
constexpr WORD IDC_SIZENWSE = 32642;
constexpr WORD IDC_SIZENESW = 32643;
constexpr WORD IDC_SIZEWE = 32644;
constexpr WORD IDC_SIZENS = 32645;
constexpr WORD IDC_SIZEALL = 32646;
constexpr WORD IDC_HAND = 32649;

// Clipboard and global memory.
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// Session notifications and the awake request.
constexpr DWORD NOTIFY_FOR_THIS_SESSION = 0;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002u;
// Standing alone, without ES_DISPLAY_REQUIRED, this is the state that CWindowSystem::Reset goes
// back to.
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000u;

// Virtual keys; letters and digits are their upper-case ASCII codes.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// The digits follow one another, so digit 7 is VK_NUMPAD0 + 7 = 0x67.
constexpr int VK_NUMPAD0 = 0x60;
// The function keys are consecutive too: VK_F1 + 9 is VK_F10 and VK_F1 + 11 is VK_F12.
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
// The sided codes are separate from VK_SHIFT, VK_CONTROL and VK_MENU, so a comparison with the
// general code does not match them.
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;

} // namespace platform
