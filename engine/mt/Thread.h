#pragma once

#include <thread>

namespace zj::mt {

// One system thread. Every thread started here gets an alternate signal stack, so that
// the crash handler can run on it.
class CThread {
public:
    using Function = void (*)(void* argument);

    CThread() = default;
    // Closes the handle; a thread that was not joined runs on by itself.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when a thread already exists or none could be created; otherwise the new
    // thread calls function(argument).
    bool Start(Function function, void* argument);
    // Waits without limit for the thread to end; true when the wait succeeded (also for
    // a thread that was joined before), false without a thread.
    bool Join();
    bool IsValid() const { return m_valid; }
    // Drops the handle; afterwards Start may create a new thread.
    void Close();

private:
    std::thread m_thread;
    bool m_valid = false;
};

} // namespace zj::mt
