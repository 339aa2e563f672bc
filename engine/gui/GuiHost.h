#pragma once

// What the widget code asks of the application and its platform shell above it: the
// main window, the time of the message being handled, whether the application is
// active, and the system cursor. The application registers itself; without a host the
// calls are skipped.
#include "engine/core/KeyString.h"
#include "engine/core/RefCountedObj.h"
#include "platform/os/WinTypes.h"

#include <cstdint>

namespace zj::gui {

class CBaseWindow;

// A system cursor id and a wide cursor name of up to 28 UTF-16 units (and the
// terminator); the name wins when it is not empty.
using CCursorName = zj::core::CKeyStringStorage<58>;

class IGuiHost {
public:
    virtual ~IGuiHost() = default;

    virtual platform::HWND GetMainWindow() = 0;
    // The time stamp of the last message taken from the queue, in milliseconds.
    virtual uint32_t GetLastMessageTime() = 0;
    virtual bool IsApplicationActive() = 0;
    virtual void SetCursorShape(uint16_t cursorId, const CCursorName& name, bool showNow) = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    // The pointer in screen coordinates, and a screen point turned into window pixels.
    virtual void GetCursorPos(platform::POINT& point) = 0;
    virtual void ScreenToClient(platform::POINT& point) = 0;
    // The window on top: the root window or the innermost modal child over it.
    virtual zj::misc::CRefPtr<CBaseWindow> GetTopmostWindow() = 0;
    // Asks the platform for its own recogniser of a gesture type.
    virtual void SetPlatformGesture(int32_t type) = 0;
};

void SetGuiHost(IGuiHost* host);
IGuiHost* GetGuiHost();

} // namespace zj::gui
