#pragma once

// For tests of code that could deadlock: the body runs on a thread of its own, and a body
// that has not finished within the limit fails the test and ends the process, since its
// threads can no longer be cleaned up.

#include <chrono>
#include <functional>

namespace netlib::testing {

// Long enough for any body that does not hang.
constexpr std::chrono::seconds kDeadlockGuard{20};

void RunUnderWatchdog(const char* what, const std::function<void()>& body,
    std::chrono::milliseconds limit = kDeadlockGuard);

} // namespace netlib::testing
