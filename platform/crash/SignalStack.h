#pragma once

#include <cstddef>

// Alternate signal stacks, so that the crash handlers still run when a thread has
// exhausted its own stack.
namespace platform::crash {

// Gives the calling thread an alternate signal stack for the life of this object. A
// thread that already has one (a sanitizer runtime may have set it) keeps its own and
// this object does nothing.
class CThreadSignalStack {
public:
    CThreadSignalStack();
    ~CThreadSignalStack();
    CThreadSignalStack(const CThreadSignalStack&) = delete;
    CThreadSignalStack& operator=(const CThreadSignalStack&) = delete;

    // True when this object set the stack.
    bool IsOwner() const { return m_mapping != nullptr; }

private:
    void* m_mapping = nullptr;
};

// Gives the calling thread an alternate signal stack for the rest of its life, unless
// it has one; true when the thread has one afterwards.
bool EnsureThreadSignalStack();

// Usable bytes of the stacks made here.
constexpr size_t kSignalStackSize = 64 * 1024;

} // namespace platform::crash
