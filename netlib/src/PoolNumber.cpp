#include "netlib/src/PoolNumber.h"

#include <cstdint>

namespace netlib {

int PoolNumberOf(const void* owner)
{
    // Addresses differ mostly in their middle bits; mix them all into the low 31 bits.
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    const auto number = static_cast<int>(value & 0x7fffffffu);
    return number != 0 ? number : 1;
}

} // namespace netlib
