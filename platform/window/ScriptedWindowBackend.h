#pragma once

// A window back end without a display, for tests. The test queues the events (or ready
// records) that the next look into the queue delivers, sets what the display reports,
// and reads back every call the window layer made: one line per call in order, and the
// resulting state of each native window.
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "platform/window/WindowBackend.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::window {

class CScriptedWindowBackend final : public IWindowBackend {
public:
    struct CNativeState {
        DWORD style = 0;
        RECT client{};
        bool visible = false;
        bool topmost = false;
        bool destroyed = false;
        bool sessionNotifications = false;
        std::string title;
    };

    CScriptedWindowBackend();

    // The script: delivered in order by the next PumpEvents.
    void QueueEvent(const CWindowEvent& event);
    void QueueMessage(const MSG& record);

    // What the display reports.
    void SetDesktopMode(const D3DDISPLAYMODE& mode) { m_desktop = mode; }
    void SetDisplayModes(std::vector<D3DDISPLAYMODE> modes) { m_modes = std::move(modes); }
    void SetWorkArea(const RECT& area) { m_workArea = area; }
    void SetDpi(int dpi) { m_dpi = dpi; }
    void SetFrameExtents(const RECT& frame) { m_frame = frame; }
    void SetCursorPosition(POINT point) { m_cursor = point; }
    void SetTime(std::uint32_t time) { m_time = time; }
    void SetClipboard(std::optional<std::string> text) { m_clipboard = std::move(text); }
    // Makes the next native window creations, restylings or moves fail.
    void SetFailures(bool create, bool style, bool geometry);

    // What the window layer did.
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    const CNativeState* GetWindow(NativeWindow window) const;
    NativeWindow GetLastWindow() const { return m_nextWindow - 1; }
    WORD GetCursorId() const { return m_cursorId; }
    const std::optional<RECT>& GetClip() const { return m_clip; }
    bool IsMouseCaptured() const { return m_captured; }
    POINT GetCursorPosition() const { return m_cursor; }
    const std::optional<std::string>& GetClipboard() const { return m_clipboard; }
    bool IsScreenSaverAllowed() const { return m_screenSaverAllowed; }
    // The presented frames: their count and the last one.
    const CHeadlessWindowBridge& GetPresented() const { return m_presented; }

    NativeWindow CreateNativeWindow(const CNativeWindowSpec& spec) override;
    void DestroyNativeWindow(NativeWindow window) override;
    bool SetNativeStyle(NativeWindow window, DWORD style, const RECT& client) override;
    bool SetNativeGeometry(NativeWindow window, DWORD style, const RECT& client) override;
    bool SetNativeTopmost(NativeWindow window, bool topmost) override;
    void ShowNativeWindow(NativeWindow window, ENativeShow show) override;
    void SetNativeTitle(NativeWindow window, const std::string& title) override;
    RECT GetFrameExtents() override { return m_frame; }
    void PumpEvents(std::vector<CWindowEvent>* out) override;
    std::uint32_t GetTime() override { return m_time; }
    bool GetWorkArea(RECT* area) override;
    bool GetDesktopMode(D3DDISPLAYMODE* mode) override;
    std::vector<D3DDISPLAYMODE> GetDisplayModes() override { return m_modes; }
    int GetDpi() override { return m_dpi; }
    void SetSystemCursor(WORD id) override;
    void ClipCursor(const RECT* area) override;
    void CaptureMouse(bool capture) override;
    void WarpCursor(int x, int y) override;
    bool GetCursorPosition(POINT* point) override;
    bool HasClipboardText() override { return m_clipboard.has_value(); }
    bool GetClipboardText(std::string* text) override;
    bool SetClipboardText(const std::string& text) override;
    void SetScreenSaverAllowed(bool allowed) override;
    bool RegisterSessionNotification(NativeWindow window, bool enable) override;
    bool PresentFrame(NativeWindow window, const BYTE* bgra, UINT width, UINT height, UINT pitch) override;

private:
    void Record(const std::string& call);
    CNativeState* Find(NativeWindow window);

    std::deque<CWindowEvent> m_script;
    D3DDISPLAYMODE m_desktop{1280, 1024, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> m_modes;
    RECT m_workArea{0, 0, 1280, 1024};
    int m_dpi = 96;
    RECT m_frame{0, 0, 0, 0};
    POINT m_cursor{0, 0};
    std::uint32_t m_time = 0;
    std::optional<std::string> m_clipboard;
    bool m_failCreate = false;
    bool m_failStyle = false;
    bool m_failGeometry = false;

    std::vector<std::string> m_calls;
    std::map<NativeWindow, CNativeState> m_windows;
    NativeWindow m_nextWindow = 1;
    WORD m_cursorId = IDC_ARROW;
    std::optional<RECT> m_clip;
    bool m_captured = false;
    bool m_screenSaverAllowed = true;
    CHeadlessWindowBridge m_presented{0, 0};
};

} // namespace platform::window
