#pragma once

// Gzip members made and read with zlib itself, independent of the library under test.

#include <cstddef>
#include <string>

namespace netlib::testing {

std::string Gzip(const std::string& payload);
// A member of `size` zero bytes, made in pieces so that the payload is never held.
std::string GzipZeros(size_t size);
// Bytes that no compressor can shrink.
std::string RandomBytes(size_t size, unsigned seed);

} // namespace netlib::testing
