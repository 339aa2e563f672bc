#pragma once

#include <atomic>
#include <cstdint>

namespace zj::mt {

// Adds 1 as one indivisible step and returns the new value; past the largest value it
// wraps to the smallest.
inline int32_t AtomicIncrement(std::atomic<int32_t>& value)
{
    // Atomic arithmetic wraps; the +1 on the old value is done unsigned for the same reason.
    return static_cast<int32_t>(static_cast<uint32_t>(value.fetch_add(1)) + 1u);
}

} // namespace zj::mt
