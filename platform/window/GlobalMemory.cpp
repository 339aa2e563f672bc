#include "platform/window/GlobalMemory.h"

#include <new>

namespace platform::window {

namespace {

// A handle is the serial with a tag in its low bits, so that no small integer passes.
std::uintptr_t KeyOf(HGLOBAL memory)
{
    return reinterpret_cast<std::uintptr_t>(memory);
}

} // namespace

HGLOBAL CGlobalMemory::Alloc(SIZE_T bytes)
{
    if (bytes == 0)
        return nullptr;
    // Counted without the "+ 7" that wraps for the largest sizes; a count the vector
    // cannot hold would throw length_error out of a C-style call.
    const SIZE_T words = bytes / 8 + (bytes % 8 != 0 ? 1 : 0);
    CBlock block;
    if (words > block.words.max_size())
        return nullptr;
    try {
        block.words.resize(words);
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
