#pragma once

#include <pthread.h>

#include <cstdint>

// Windows thread priorities on POSIX threads. The layer remembers the value set on each
// thread so that it reads back unchanged, and applies what an unprivileged process can:
// the lowest values run the thread under SCHED_IDLE, the other values below normal under
// SCHED_BATCH, normal and above under SCHED_OTHER (higher values are only remembered).
namespace platform::os {

using NativeThreadHandle = pthread_t;

// Documented Windows values, kept so that callers can name them.
enum ThreadPriorityValue : int32_t {
    kThreadPriorityIdle = -15,
    kThreadPriorityLowest = -2,
    kThreadPriorityBelowNormal = -1,
    kThreadPriorityNormal = 0,
    kThreadPriorityAboveNormal = 1,
    kThreadPriorityHighest = 2,
    kThreadPriorityTimeCritical = 15,
};

// The value last set on the thread through this layer; normal for any other thread.
int32_t GetThreadPriority(NativeThreadHandle thread);

// Remembers the value and applies its scheduling policy; a refused system call is ignored.
void SetThreadPriority(NativeThreadHandle thread, int32_t priority);

} // namespace platform::os
