#pragma once

// What the widget code asks of the application and its platform shell above it: the
// main window, the time of the message being handled, whether the application is
// active, and the system cursor. The application registers itself; without a host the
// calls are skipped.
#include "engine/core/KeyString.h"
#include "platform/os/WinTypes.h"

#include <cstdint>

namespace zj::gui {

// A system cursor id and a wide cursor name; the name wins when it is not empty.
using CCursorName = zj::core::CKeyStringStorage<28>;

class IGuiHost {
public:
    virtual ~IGuiHost() = default;

    virtual platform::HWND GetMainWindow() = 0;
    // The time stamp of the last message taken from the queue, in milliseconds.
    virtual uint32_t GetLastMessageTime() = 0;
    virtual bool IsApplicationActive() = 0;
    virtual void SetCursorShape(uint16_t cursorId, const CCursorName& name, bool showNow) = 0;
    virtual void ShowSystemCursor(bool show) = 0;
};

void SetGuiHost(IGuiHost* host);
IGuiHost* GetGuiHost();

} // namespace zj::gui
