/*
 * Measures the frame rate from the real length of each window.
 */
#include "engine/app/FpsMeter.h"

#include <algorithm>

namespace zj::core {

bool CFpsMeter::Update(int32_t now)
{
    ++m_frames;
    // The first frame opens the window and counts in it.
    if (m_start == kNotStarted) {
        m_start = now;
        return false;
    }
    const int32_t elapsed = now - m_start;
    if (elapsed < 1000)
        return false;
    // 30 frames in 1200 ms give 25.
    m_rate = static_cast<int16_t>(static_cast<int64_t>(m_frames) * 1000 / elapsed);
    m_frames = 0;
    m_start = now;
    if (m_rate > 2) {
        std::copy_backward(m_history.begin(), m_history.end() - 1, m_history.end());
        m_history[0] = m_rate;
    }
    return true;
}

} // namespace zj::core
