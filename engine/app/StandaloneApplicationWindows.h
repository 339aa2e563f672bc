#pragma once

// The platform shell over the window layer: the main window of class "ZJMainWindow",
// the main loop (one message, then one frame), the window procedure that turns the main
// window's messages into calls of the application, coordinates, the system cursor, the
// display mode found at start and the taskbar thumbnail. Exactly one exists at a time.
#include "engine/app/SystemIntegration.h"
#include "engine/app/TaskbarThumbnail.h"

namespace zj::core {

class CStandaloneApplicationWindows : public CSystemIntegration {
public:
    static constexpr const char16_t* kWindowClassName = u"ZJMainWindow";
    static constexpr const char16_t* kIconName = u"IDI_MAIN_ICON";
    static constexpr int32_t kPlatformGestureCount = 7;

    explicit CStandaloneApplicationWindows(bool resizable);
    ~CStandaloneApplicationWindows() override;

    bool Init() override;
    void RunMessageLoop() override { Run(); }
    void RequestQuit() override { m_quitRequested = true; }
    void DestroyWindow() override;
    bool PrepareWindow() override { return true; }
    void RunLoop() override { Run(); }
    void RequestLoopExit() override { m_leaveLoop = true; }
    bool CreateWindow(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override;
    bool GetDisplaySize(uint32_t& width, uint32_t& height) override;
    CCurrentMessage& GetCurrentMessage() override { return m_currentMessage; }
    void DefaultWindowProc() override;
    void GetClientRect(CIntRect& rect) override;
    void AdjustWindowRect(CIntRect& rect) override;
    void GetWorkArea(CIntRect& rect) override;
    void ScreenToClient(platform::POINT& point) override;
    void ClientToScreen(platform::POINT& point) override;
    void SetPlatformGesture(int32_t /*type*/, const std::shared_ptr<zj::gui::gestures::CBaseGestureRecognizer>& /*recognizer*/) override {}
    bool ReservedQuery() override { return true; }
    void ReservedHook1() override {}
    void SetCursorPos(const platform::POINT& point) override;
    void GetCursorPos(platform::POINT& point) override;
    void SetCursorShape(uint16_t cursorId, const zj::gui::CCursorName& name, bool showNow) override;
    void GetCursorShape(CCursorShape& shape) override { shape = m_cursorShape; }
    void ShowSystemCursor(bool show) override;
    bool IsSystemCursorShown() override { return m_systemCursorShown; }
    void ReservedHook2() override {}
    // A desktop keyboard needs no text entry of its own.
    void ReservedHook2(int32_t /*on*/) override {}
    void ReservedCallbackStub(int32_t /*argument*/, std::function<void()> /*callback*/) override {}
    // The main loop: until quit (or a loop exit), at most one message, then one frame.
    virtual void Run();

    bool IsQuitRequested() const { return m_quitRequested; }
    const CTaskbarThumbnail& GetThumbnail() const { return m_thumbnail; }

    // The window procedure of the class.
    static platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
        platform::LPARAM lParam);

private:
    platform::LRESULT HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
        platform::LPARAM lParam);
    // The main window's own messages; false for those that go on to the application.
    bool HandleMainWindowMessage();
    void HandleDisplayChange();
    platform::DWORD StyleOf(bool fullscreen) const;
    bool CreateMainWindow(bool fullscreen, platform::DWORD style, const platform::RECT& outer);
    bool RestyleMainWindow(bool fullscreen, platform::DWORD style, const platform::RECT& outer);
    void ReadDisplayMode();

    platform::HMODULE m_instance;
    bool m_quitRequested = false;
    bool m_leaveLoop = false;
    platform::DEVMODEW m_displayMode{};
    CCursorShape m_cursorShape;
    bool m_systemCursorShown = true;
    bool m_resizable;
    CCurrentMessage m_currentMessage;
    CTaskbarThumbnail m_thumbnail;
    bool m_initialised = false;
};

} // namespace zj::core
