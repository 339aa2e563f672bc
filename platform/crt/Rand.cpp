/*
 * A linear congruential generator with one state per thread, so threads neither lock nor disturb
 * each other's sequences.
 */
#include "platform/crt/Rand.h"

#include <cstdint>

namespace platform::crt {
namespace {
thread_local std::uint32_t t_state = 1;
} // namespace

void srand(unsigned int seed)
{
    t_state = seed;
}

int rand()
{
    // Unsigned arithmetic wraps modulo 2^32; from seed 1 the state becomes 2745024, whose bits 16
    // to 30 give 41.
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

} // namespace platform::crt
