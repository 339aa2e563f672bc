#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zj::tools::sample {

// A PNG of straight RGBA rows, written by libpng with nothing time-dependent in it, so
// the same pixels always give the same bytes.
// Without alpha the rows are straight RGB, for opaque pictures a third smaller.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& pixels, bool alpha = true);

} // namespace zj::tools::sample
