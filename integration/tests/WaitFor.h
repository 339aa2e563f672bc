#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace integration::test {

// Waits, without frames, until the condition holds; false when it did not within ten
// seconds.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace integration::test
