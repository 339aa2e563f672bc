#pragma once

#include <cstdint>
#include <thread>

namespace gemk::common {

// The system's thread priority as it is (Windows values; 0 is normal).
struct ThreadPriority {
    int32_t value = 0;
};

// A thread that is not joinable reads 0 and is not changed; with the level Check on,
// both log that the thread is not joinable.
ThreadPriority GetThreadPriority(std::thread& thread);
void SetThreadPriority(std::thread& thread, const ThreadPriority& priority);

ThreadPriority GetThreadPriority(std::thread::native_handle_type handle);
void SetThreadPriority(std::thread::native_handle_type handle, const ThreadPriority& priority);

} // namespace gemk::common
