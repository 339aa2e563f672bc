#pragma once

// The frame-rate meter: frames counted over windows of at least one second of game time;
// the rates above 2 are kept newest first.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zj::core {

class CFpsMeter {
public:
    static constexpr int32_t kNotStarted = -1000;
    static constexpr size_t kHistorySize = 60;

    // Counts one frame at now (ms of game time); true when it ended a window, so that
    // GetRate has a new value.
    bool Update(int32_t now);
    int16_t GetRate() const { return m_rate; }
    const std::array<int16_t, kHistorySize>& GetHistory() const { return m_history; }

private:
    int32_t m_start = kNotStarted;
    int32_t m_frames = 0;
    int16_t m_rate = 0;
    std::array<int16_t, kHistorySize> m_history{};
};

} // namespace zj::core
