#pragma once

// Movable global memory blocks behind checked handles, as the clipboard exchanges them.
// A handle is a serial number that is never given out twice.
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <map>
#include <vector>

namespace platform::window {

class CGlobalMemory {
public:
    // Zero-filled; null for a size of 0 or a failed allocation.
    HGLOBAL Alloc(SIZE_T bytes);
    void* Lock(HGLOBAL memory);
    bool Unlock(HGLOBAL memory);
    bool Free(HGLOBAL memory);
    SIZE_T Size(HGLOBAL memory) const;

private:
    struct CBlock {
        std::vector<std::uint64_t> words; // 8-byte aligned storage
        SIZE_T bytes = 0;
        int locks = 0;
    };

    std::map<std::uintptr_t, CBlock> m_blocks;
    std::uintptr_t m_nextSerial = 1;
};

// The process's blocks.
CGlobalMemory& GetGlobalMemory();

} // namespace platform::window
