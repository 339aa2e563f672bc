#pragma once

#include <cstddef>
#include <cstdint>

namespace zj::core {

// Table-driven CRC-32 with the reflected polynomial 0xEDB88320, initial value 0 and no
// final complement (so "abc" gives 0xCA6598D0, not the common 0x352441C2).
uint32_t Crc32(const void* data, size_t length);

} // namespace zj::core
