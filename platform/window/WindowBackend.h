#pragma once

// What the window layer asks of the system below it. The calls of WinUser.h keep the
// windows, the queue, capture and the clipboard's handles themselves and hand the
// native side to one back end: SDL2 in the program, a scripted one in tests.
#include "platform/d3d9/D3D9Types.h"
#include "platform/window/WindowEvent.h"

#include <string>
#include <vector>

namespace platform::window {

// A native window: its style decides the frame (none without WS_CAPTION, resizable
// with WS_THICKFRAME); the rectangle is its client area on the screen.
struct CNativeWindowSpec {
    DWORD style = 0;
    RECT client{};
    bool visible = false;
    bool topmost = false;
    std::string title; // UTF-8
};

enum class ENativeShow : std::uint8_t { Hide, Show, Minimize, Maximize, Restore };

class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;

    // Windows. A failed creation answers 0.
    virtual NativeWindow CreateNativeWindow(const CNativeWindowSpec& spec) = 0;
    virtual void DestroyNativeWindow(NativeWindow window) = 0;
    // A new style, and the client area that goes with it.
    virtual bool SetNativeStyle(NativeWindow window, DWORD style, const RECT& client) = 0;
    virtual bool SetNativeGeometry(NativeWindow window, DWORD style, const RECT& client) = 0;
    virtual bool SetNativeTopmost(NativeWindow window, bool topmost) = 0;
    virtual void ShowNativeWindow(NativeWindow window, ENativeShow show) = 0;
    virtual void SetNativeTitle(NativeWindow window, const std::string& title) = 0;
    // The frame around the client area of a window with a caption: left, top, right and
    // bottom widths, 0 while they are not known.
    virtual RECT GetFrameExtents() = 0;

    // Events since the last call, oldest first.
    virtual void PumpEvents(std::vector<CWindowEvent>* out) = 0;
    // Milliseconds on the clock of the event time stamps.
    virtual std::uint32_t GetTime() = 0;

    // Display. Modes are 32-bit; the list has each size once.
    virtual bool GetWorkArea(RECT* area) = 0;
    virtual bool GetDesktopMode(D3DDISPLAYMODE* mode) = 0;
    virtual std::vector<D3DDISPLAYMODE> GetDisplayModes() = 0;
    virtual int GetDpi() = 0;

    // Cursor. id is a system cursor id (IDC_*), 0 for no cursor.
    virtual void SetSystemCursor(WORD id) = 0;
    // Screen coordinates; null frees the cursor.
    virtual void ClipCursor(const RECT* area) = 0;
    virtual void CaptureMouse(bool capture) = 0;
    virtual void WarpCursor(int x, int y) = 0;
    virtual bool GetCursorPosition(POINT* point) = 0;

    // Clipboard text, UTF-8.
    virtual bool HasClipboardText() = 0;
    virtual bool GetClipboardText(std::string* text) = 0;
    virtual bool SetClipboardText(const std::string& text) = 0;

    virtual void SetScreenSaverAllowed(bool allowed) = 0;
    // Session notifications of a window; answers whether they are accepted.
    virtual bool RegisterSessionNotification(NativeWindow window, bool enable) = 0;

    // Shows a whole BGRA8 frame in the window, scaled to its client area when the sizes
    // differ; pitch is in bytes.
    virtual bool PresentFrame(NativeWindow window, const BYTE* bgra, UINT width, UINT height, UINT pitch) = 0;
};

// Makes backend the one the window calls use and starts over: every window, class,
// queued message, capture and clipboard handle of the previous one is dropped without
// messages. Null goes back to the SDL back end, created anew on first use (an SDL back
// end in use is closed, with its display connection). The caller keeps
// ownership; the back end must outlive its use. While a back end is in use the window
// layer is the process's window bridge (platform/d3d9/WindowBridge.h).
void SetWindowBackend(IWindowBackend* backend);

} // namespace platform::window
