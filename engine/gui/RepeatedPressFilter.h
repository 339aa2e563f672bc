#pragma once

// Drops a second press near an earlier one within a short time, and the moves and
// releases near the press it dropped. Points are logical pixels; times are the root
// clock's total.
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <vector>

namespace zj::gui {

class CRepeatedPressFilter {
public:
    static constexpr int32_t kIntervalMs = 300;
    static constexpr float kRadius = 60;

    // Records the press; true when it repeats a recent one nearby, which then becomes
    // the blocked point.
    bool FilterPress(const platform::POINT& point);
    // True near the blocked point, while there is one.
    bool IsNearBlockedPoint(const platform::POINT& point) const;

private:
    struct CPress {
        platform::POINT point;
        int32_t time;
    };

    std::vector<CPress> m_presses;
    platform::POINT m_blocked{0, 0};
};

} // namespace zj::gui
