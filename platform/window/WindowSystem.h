#pragma once

// The state behind the calls of WinUser.h: the back end, the windows and classes, the
// queue, the translator, capture, cursor, clipboard and the awake request. It is also
// the process's window bridge, so the software device presents into these windows.
#include "platform/d3d9/WindowBridge.h"
#include "platform/window/InputTranslator.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowTable.h"

#include <memory>

namespace platform::window {

class CWindowSystem final : public IWindowBridge {
public:
    static CWindowSystem& Instance();

    // The back end in use, the SDL one when none was set.
    IWindowBackend& Backend();
    void SetBackend(IWindowBackend* backend);

    CWindowTable& Windows() { return m_windows; }
    CMessageQueue& Queue() { return m_queue; }
    CInputTranslator& Translator() { return m_translator; }

    // The live window of handle; null with last error 1400 otherwise.
    CWindow* FindWindow(HWND handle);
    // The frame widths around the client area for a style.
    RECT FrameOf(DWORD style);
    // The client area on the screen (empty while minimised).
    RECT ClientOnScreen(const CWindow& window);
    // Sets the outer rectangle from a client area on the screen.
    void SetClientOnScreen(CWindow& window, const RECT& client);
    // WM_SIZE and WM_MOVE for whatever changed since they were last reported, sent at
    // once or queued.
    void ReportGeometry(HWND handle, bool send);

    // Takes the back end's events into the queue.
    void PumpEvents();
    // A pending WM_PAINT that passes the filter.
    bool TakePaint(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove);
    MSG MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT CallProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

    // Capture, cursor, clipboard and the awake request.
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    bool clipboardOpen = false;
    HWND clipboardOwner = nullptr;
    HGLOBAL clipboardData = nullptr;
    EXECUTION_STATE executionState = ES_CONTINUOUS;

    // The bridge.
    bool GetClientSize(HWND window, UINT* width, UINT* height) override;
    std::vector<D3DDISPLAYMODE> GetDisplayModes() override;
    bool GetDesktopMode(D3DDISPLAYMODE* mode) override;
    bool Present(HWND window, const BYTE* bgra, UINT width, UINT height, UINT pitch) override;

private:
    CWindowSystem() = default;

    void Reset();
    void TakeEvent(const CWindowEvent& event);
    void TakeWindowEvent(const CWindowEvent& event, CWindow& window);
    void QueueForAll(UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t time);
    CTranslationTarget TargetOf(CWindow& window);
    void Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, bool send);
    // Frees the clipboard's own data block.
    void DropClipboardData();

    IWindowBackend* m_backend = nullptr;
    // The SDL back end, while it is the one in use.
    std::unique_ptr<IWindowBackend> m_ownBackend;
    CWindowTable m_windows;
    CMessageQueue m_queue;
    CInputTranslator m_translator;
};

} // namespace platform::window
