#pragma once

// The engine's one interface to the operating system's windowing: the main window and
// its loop, the message being handled, coordinates, the system cursor. The application
// keeps it as m_SystemIntegration; the platform shell implements it.
#include "engine/gui/GuiHost.h"
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zj::gui::gestures {
class CBaseGestureRecognizer;
}

namespace zj::core {

class CApplication;

// The message being handled and the answer it gets.
struct CCurrentMessage {
    platform::HWND window = nullptr;
    platform::UINT message = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
    int32_t result = 0;
    bool inUse = false;
};

// What ShowSystemCursor shows: the named cursor when the name is not empty, else the id.
struct CCursorShape {
    uint16_t cursorId = platform::IDC_ARROW;
    zj::gui::CCursorName name;
};

// An integer rectangle as position and size.
struct CIntRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class CSystemIntegration {
public:
    // Takes the process's application, which must exist already.
    CSystemIntegration();
    CSystemIntegration(const CSystemIntegration&) = delete;
    CSystemIntegration& operator=(const CSystemIntegration&) = delete;
    virtual ~CSystemIntegration();

    virtual bool Init() = 0;
    virtual void RunMessageLoop() = 0;
    virtual void RequestQuit() = 0;
    virtual void DestroyWindow() = 0;
    virtual bool PrepareWindow() = 0;
    virtual void RunLoop() = 0;
    virtual void RequestLoopExit() = 0;
    // Creates the main window with that client size, or restyles the existing one.
    virtual bool CreateWindow(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) = 0;
    virtual bool GetDisplaySize(uint32_t& width, uint32_t& height) = 0;
    virtual CCurrentMessage& GetCurrentMessage() = 0;
    // The system's default processing of the current message; its result goes into the record.
    virtual void DefaultWindowProc() = 0;
    virtual void GetClientRect(CIntRect& rect) = 0;
    // Replaces the size by the outer size of a windowed window with that client size.
    virtual void AdjustWindowRect(CIntRect& rect) = 0;
    virtual void GetWorkArea(CIntRect& rect) = 0;
    virtual void ScreenToClient(platform::POINT& point) = 0;
    virtual void ClientToScreen(platform::POINT& point) = 0;
    virtual void SetPlatformGesture(int32_t type, const std::shared_ptr<zj::gui::gestures::CBaseGestureRecognizer>& recognizer) = 0;
    virtual bool ReservedQuery() = 0;
    virtual void ReservedHook1() = 0;
    // Screen coordinates.
    virtual void SetCursorPos(const platform::POINT& point) = 0;
    virtual void GetCursorPos(platform::POINT& point) = 0;
    virtual void SetCursorShape(uint16_t cursorId, const zj::gui::CCursorName& name, bool showNow) = 0;
    virtual void GetCursorShape(CCursorShape& shape) = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    virtual bool IsSystemCursorShown() = 0;
    virtual void ReservedHook2() = 0;
    // The text-input hook: 1 when a text field wants the platform's text entry, 0 when it
    // no longer does.
    virtual void ReservedHook2(int32_t on) = 0;
    // Only destroys the callback.
    virtual void ReservedCallbackStub(int32_t argument, std::function<void()> callback) = 0;

    CApplication* GetApplication() const { return m_application; }
    // The main window (the device's focus window and the capture's owner), null before
    // it exists, and the time stamp of the last message taken from the queue.
    platform::HWND GetMainWindow() const { return m_mainWindow; }
    uint32_t GetLastMessageTime() const { return m_lastMessageTime; }

protected:
    CApplication* m_application;
    platform::HWND m_mainWindow = nullptr;
    uint32_t m_lastMessageTime = 0;
};

} // namespace zj::core
