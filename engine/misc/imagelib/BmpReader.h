#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zj::misc::imagelib {

// A reader of Windows bitmap files held in memory: info headers of 12, 40, 52, 56, 108
// and 124 bytes; 1-, 4- and 8-bit palettes; 16-bit (555 or bit fields), 24-bit and
// 32-bit (plain or bit fields) pixels; rows bottom-up or top-down. Compressed files
// (RLE, embedded JPEG or PNG) and files whose data ends early are refused.
class CBmpReader {
public:
    struct SPixel {
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        // 0 for files without an alpha channel, else 255 minus the stored alpha.
        uint8_t alpha;
    };

    // Reads and checks the headers only.
    bool ReadHeader(const uint8_t* data, size_t size);
    // Reads the headers again, then writes every pixel straight into out (the size that
    // ReadHeader found, 4 bytes a pixel: blue, green, red, alpha, the top row first), so
    // that no second copy of the picture is ever held.
    bool Read(const uint8_t* data, size_t size, uint8_t* out);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    struct SMasks {
        uint32_t red = 0;
        uint32_t green = 0;
        uint32_t blue = 0;
        uint32_t alpha = 0;
    };

    bool ReadMasks(const uint8_t* data, size_t size, uint32_t headerSize);
    bool ReadPalette(const uint8_t* data, size_t size, uint32_t headerSize, uint32_t used);
    SPixel DecodeIndexed(const uint8_t* row, int x) const;
    SPixel DecodeMasked(uint32_t value) const;

    int m_width = 0;
    int m_height = 0;
    bool m_topDown = false;
    uint16_t m_bits = 0;
    uint32_t m_offset = 0;
    uint64_t m_stride = 0;
    SMasks m_masks;
    std::vector<SPixel> m_palette;
};

} // namespace zj::misc::imagelib
