/*
 * Reads and sets a thread's priority through the platform layer; the std::thread overloads test
 * for a joinable thread, then pass its native handle to the handle overloads.
 */
#include "gemkplatform/src/common/ThreadPriority.h"

#include "gemkplatform/src/common/Log.h"
#include "platform/os/ThreadPriority.h"

#include <type_traits>

namespace gemk::common {

// Handles are passed on without a cast, so both types must be the same.
static_assert(std::is_same_v<std::thread::native_handle_type, platform::os::NativeThreadHandle>);

ThreadPriority GetThreadPriority(std::thread& thread)
{
    GEMK_CHECK(thread.joinable(), "Can't get thread priority when thread is not joinable");
    // The check above only logs, and does not even evaluate its condition while Check is off, so
    // the test is needed again.
    if (!thread.joinable())
        return ThreadPriority{};
    return GetThreadPriority(thread.native_handle());
}

void SetThreadPriority(std::thread& thread, const ThreadPriority& priority)
{
    GEMK_CHECK(thread.joinable(), "Can't set thread priority when thread is not joinable");
    if (thread.joinable())
        SetThreadPriority(thread.native_handle(), priority);
}

ThreadPriority GetThreadPriority(std::thread::native_handle_type handle)
{
    return ThreadPriority{platform::os::GetThreadPriority(handle)};
}

void SetThreadPriority(std::thread::native_handle_type handle, const ThreadPriority& priority)
{
    platform::os::SetThreadPriority(handle, priority.value);
}

} // namespace gemk::common
