#include "platform/crash/SignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::crash {

namespace {

size_t PageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

bool HasSignalStack()
{
    stack_t current{};
    return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

// Maps a stack with an inaccessible guard page below it and makes it the thread's
// alternate signal stack; the mapping, or null when none was set.
void* AttachStack()
{
    if (HasSignalStack())
        return nullptr;
    const size_t guard = PageSize();
    void* mapping = mmap(nullptr, guard + kSignalStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    char* base = static_cast<char*>(mapping);
    stack_t stack{};
    stack.ss_sp = base + guard;
    stack.ss_size = kSignalStackSize;
    if (mprotect(base, guard, PROT_NONE) != 0 || sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, guard + kSignalStackSize);
        return nullptr;
    }
    return mapping;
}

} // namespace

CThreadSignalStack::CThreadSignalStack() : m_mapping(AttachStack()) {}

CThreadSignalStack::~CThreadSignalStack()
{
    if (m_mapping == nullptr)
        return;
    const size_t guard = PageSize();
    stack_t current{};
    // The stack is switched off only while it is still the thread's; one that replaced it stays.
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == static_cast<char*>(m_mapping) + guard) {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        sigaltstack(&disabled, nullptr);
    }
    munmap(m_mapping, guard + kSignalStackSize);
}

bool EnsureThreadSignalStack()
{
    return AttachStack() != nullptr || HasSignalStack();
}

} // namespace platform::crash
