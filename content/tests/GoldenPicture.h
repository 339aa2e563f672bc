#pragma once

// The small pictures the start-up screens are compared with: the window reduced by the
// mean of each block, written and read as PNG.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace content::test {

// 0x00RRGGBB pixels of a width x height picture, rows top to bottom.
struct CPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// The rounded mean of the block of size x size pixels at left, top of rows width wide.
uint32_t BlockMean(const std::vector<uint32_t>& pixels, int width, int left, int top, int size);
// The picture by the mean of each block of size x size pixels.
CPicture Reduce(const std::vector<uint32_t>& pixels, int width, int height, int size);

bool WritePicture(const CPicture& picture, const std::filesystem::path& path);
// The stored picture; empty when it cannot be read.
CPicture ReadPicture(const std::filesystem::path& path);

} // namespace content::test
