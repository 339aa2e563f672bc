#pragma once

// The Windows-shaped window, message, input, cursor, capture, clipboard and display
// calls. They keep the documented meaning of their names: handles are checked, a call
// on a destroyed or unknown window fails with FALSE (or null) and last error 1400, and
// the work is done by the window back end (platform/window/WindowBackend.h). Main
// thread only; the last error is kept per thread.
#include "platform/os/LastError.h"
#include "platform/window/WinUserTypes.h"

namespace platform {

// The program's module for a null name; other names are not loaded here (null, 126).
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Classes and windows.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Position and size are those of the outer window, as for the system's calls; the new
// window receives WM_SIZE and WM_MOVE for its first geometry.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then the handle is gone; its queued messages are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// GWL_STYLE only: the previous style. A previous style of 0 and a failure both answer
// 0; callers tell them apart through SetLastError(0) and GetLastError.
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG GetWindowLongW(HWND window, int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Grows a client rectangle to the outer rectangle of a window of that style.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

// Display.
// SPI_GETWORKAREA into a RECT.
BOOL SystemParametersInfoW(UINT action, UINT parameter, void* data, UINT update);
// ENUM_CURRENT_SETTINGS gives the desktop mode, 0, 1, ... the listed modes; every mode is 32-bit.
BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNumber, DEVMODEW* mode);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// LOGPIXELSX and LOGPIXELSY: the screen's dots per inch.
int GetDeviceCaps(HDC dc, int index);

// Messages.
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// The translator queues the character messages itself, so this only answers whether
// message is a key message.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Cursor, capture and keys.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// A system cursor by id (MAKEINTRESOURCEW) or by the name "#<id>"; the instance must be
// null. An unknown cursor answers null, and a null cursor is no cursor at all.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
// Screen coordinates; null frees the cursor.
BOOL ClipCursor(const RECT* rect);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
// The high bit is set while the key is down.
SHORT GetAsyncKeyState(int virtualKey);

// Clipboard (CF_UNICODETEXT: UTF-16 with a terminator) and movable global memory.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// The data stays the clipboard's: valid until the clipboard is emptied or read again.
HANDLE GetClipboardData(UINT format);
// On success the clipboard takes the memory over.
HANDLE SetClipboardData(UINT format, HANDLE memory);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success, the handle again on failure.
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);

// Session notifications: accepted for a live window, nothing is ever delivered by them
// here. The awake request: ES_DISPLAY_REQUIRED keeps the screen saver off.
BOOL WTSRegisterSessionNotification(HWND window, DWORD flags);
BOOL WTSUnRegisterSessionNotification(HWND window);
// Answers the previous state.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

} // namespace platform
