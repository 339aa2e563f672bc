#pragma once

// The cursor manager in system mode: the pointer is always the system's arrow, applied
// through the platform shell. A software cursor image has nothing to draw yet.
#include "platform/window/WinUserTypes.h"

#include <cstdint>

namespace zj::graphics {
class CRenderer;
}

namespace zj::gui {

class CCursorManager {
public:
    static CCursorManager& Instance();
    static void Destroy();

    // Makes the current cursor the displayed one.
    void ApplyCursor();
    void Render(zj::graphics::CRenderer& renderer);
    uint16_t GetCursorId() const { return m_cursorId; }

private:
    CCursorManager() = default;

    uint16_t m_cursorId = platform::IDC_ARROW;
};

} // namespace zj::gui
