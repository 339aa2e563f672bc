#pragma once

// The C runtime's pseudo-random generator with the classic sequence that game
// content and recorded tests depend on. Own names, so that the C library's rand
// is never replaced.
namespace platform::crt {

constexpr int kRandMax = 32767;

// Seeds the calling thread's generator.
void srand(unsigned int seed);

// Next value of the calling thread's generator, 0..kRandMax; an unseeded thread starts at seed 1.
int rand();

} // namespace platform::crt
