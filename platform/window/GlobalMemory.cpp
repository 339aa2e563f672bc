#include "platform/window/GlobalMemory.h"

#include <sys/sysinfo.h>

#include <cstdint>
#include <new>

namespace platform::window {

namespace {

// A handle is the serial with a tag in its low bits, so that no small integer passes.
std::uintptr_t KeyOf(HGLOBAL memory)
{
    return reinterpret_cast<std::uintptr_t>(memory);
}

// The machine's memory and swap together: no block larger can ever be given, and
// asking the allocator for one would only throw (or, under the sanitizers, abort).
uint64_t MemoryLimit()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return UINT64_MAX;
    return (static_cast<uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

} // namespace

HGLOBAL CGlobalMemory::Alloc(SIZE_T bytes)
{
    if (bytes == 0 || bytes > MemoryLimit())
        return nullptr;
    CBlock block;
    try {
        block.words.resize(bytes / 8 + (bytes % 8 != 0 ? 1 : 0)); // "+ 7" would wrap near the top
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    block.bytes = bytes;
    const std::uintptr_t key = (m_nextSerial++ << 4) | 0x9;
    m_blocks.emplace(key, std::move(block));
    return reinterpret_cast<HGLOBAL>(key);
}

void* CGlobalMemory::Lock(HGLOBAL memory)
{
    const auto found = m_blocks.find(KeyOf(memory));
    if (found == m_blocks.end())
        return nullptr;
    ++found->second.locks;
    return found->second.words.data();
}

bool CGlobalMemory::Unlock(HGLOBAL memory)
{
    const auto found = m_blocks.find(KeyOf(memory));
    if (found == m_blocks.end() || found->second.locks == 0)
        return false;
    // As for the system's call: true while the block stays locked.
    return --found->second.locks > 0;
}

bool CGlobalMemory::Free(HGLOBAL memory)
{
    return m_blocks.erase(KeyOf(memory)) != 0;
}

SIZE_T CGlobalMemory::Size(HGLOBAL memory) const
{
    const auto found = m_blocks.find(KeyOf(memory));
    return found == m_blocks.end() ? 0 : found->second.bytes;
}

CGlobalMemory& GetGlobalMemory()
{
    static CGlobalMemory memory;
    return memory;
}

} // namespace platform::window
