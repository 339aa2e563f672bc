/*
 * Parses an uncompressed bitmap held in memory and expands it to 4 bytes a pixel, top row first,
 * in the order blue, green, red, alpha. ReadHeader validates the headers and fills the fields the
 * pixel loop relies on: size, stride, row order, and palette or channel masks. Read runs
 * ReadHeader itself, then picks a path for each pixel by bit depth. SPixel carries alpha inverted,
 * 0 meaning opaque, and Read turns it back on output.
 */
#include "engine/misc/imagelib/BmpReader.h"

#include "engine/misc/imagelib/DecodedImage.h"

#include <climits>

namespace zj::misc::imagelib {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

enum : uint32_t {
    kCompressionNone = 0,
    kCompressionBitFields = 3,
    kCompressionAlphaBitFields = 6,
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool IsKnownHeaderSize(uint32_t size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 ||
           size == 124;
}

// The masked field of value scaled to 0..255; 0 for an empty mask.
uint8_t Channel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // Ends because a mask other than 0 has a set bit.
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const uint64_t maximum = mask >> shift;
    const uint64_t field = (value & mask) >> shift;
    // Half the maximum is added to round to nearest: mask 0x7C00 and value 0x4000 give field 16
    // and maximum 31, so (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((field * 255 + maximum / 2) / maximum);
}

} // namespace

bool CBmpReader::ReadHeader(const uint8_t* data, size_t size)
{
    m_palette.clear();
    m_masks = SMasks();
    // The 4 bytes beyond the file header hold the header size, which is read before the full
    // length can be checked.
    if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    m_offset = U32(data + 10);
    const uint32_t headerSize = U32(data + kFileHeaderSize);
    if (!IsKnownHeaderSize(headerSize) || size < kFileHeaderSize + headerSize)
        return false;
    const uint8_t* info = data + kFileHeaderSize;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t compression = kCompressionNone;
    uint32_t used = 0;
    if (headerSize == kCoreHeaderSize) {
        width = U16(info + 4);
        height = U16(info + 6);
        m_bits = U16(info + 10);
    } else {
        width = static_cast<int32_t>(U32(info + 4));
        height = static_cast<int32_t>(U32(info + 8));
        m_bits = U16(info + 14);
        compression = U32(info + 16);
        used = U32(info + 32);
    }
    m_topDown = height < 0;
    // In 64 bits, negating a height of -2147483648 cannot overflow; the INT_MAX test below then
    // rejects it.
    height = m_topDown ? -height : height;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX ||
        CDecodedImage::ByteSize(1, width, height) > CDecodedImage::kMaxPixelBytes)
        return false;
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits make 72 bits, and (72 + 31) / 32
    // * 4 = 12 bytes.
    m_stride = (static_cast<uint64_t>(m_bits) * m_width + 31) / 32 * 4;

    const bool masked = compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
    if (compression != kCompressionNone && !masked)
        return false; // RLE, embedded JPEG or PNG
    switch (m_bits) {
    case 1:
    case 4:
    case 8:
        if (masked || !ReadPalette(data, size, headerSize, used))
            return false;
        break;
    case 16:
        // Five bits a channel by default; ReadMasks below overwrites this when the file brings its
        // own masks, so it has to run after the switch.
        m_masks = SMasks{0x7C00, 0x03E0, 0x001F, 0};
        break;
    case 24:
        if (masked)
            return false;
        break;
    case 32:
        m_masks = SMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        break;
    default:
        return false;
    }
    if (masked && !ReadMasks(data, size, headerSize))
        return false;
    // Testing the offset first keeps the subtraction from wrapping. Read depends on this check, as
    // it does no bounds tests on its rows.
    return m_offset <= size && m_stride * static_cast<uint64_t>(m_height) <= size - m_offset;
}

bool CBmpReader::ReadMasks(const uint8_t* data, size_t size, uint32_t headerSize)
{
    if (headerSize == kCoreHeaderSize)
        return false;
    const uint32_t compression = U32(data + kFileHeaderSize + 16);
    // A 40-byte header is followed by the masks; larger headers hold them.
    const size_t count = headerSize > kInfoHeaderSize ? (headerSize >= 56 ? 4 : 3)
                                                      : (compression == kCompressionAlphaBitFields ? 4 : 3);
    // One offset, 14 + 40 = 54, serves both layouts.
    const size_t at = kFileHeaderSize + kInfoHeaderSize;
    if (size < at + count * 4)
        return false;
    m_masks.red = U32(data + at);
    m_masks.green = U32(data + at + 4);
    m_masks.blue = U32(data + at + 8);
    m_masks.alpha = count == 4 ? U32(data + at + 12) : 0;
    return true;
}

bool CBmpReader::ReadPalette(const uint8_t* data, size_t size, uint32_t headerSize, uint32_t used)
{
    const uint32_t capacity = 1u << m_bits;
    // A count of 0 or above the capacity means a full table, 16 entries at 4 bits. With a shorter
    // one, DecodeIndexed shows indices past its end as opaque black.
    const uint32_t count = used == 0 || used > capacity ? capacity : used;
    const size_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
    const size_t at = kFileHeaderSize + headerSize;
    if (size < at || (size - at) / entrySize < count)
        return false;
    m_palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + at + i * entrySize;
        m_palette[i] = SPixel{entry[0], entry[1], entry[2], 0};
    }
    return true;
}

// The caller must provide width * height * 4 bytes at out, sized from an earlier ReadHeader on the
// same data.
bool CBmpReader::Read(const uint8_t* data, size_t size, uint8_t* out)
{
    if (!ReadHeader(data, size))
        return false;
    for (int y = 0; y < m_height; ++y) {
        // Bottom-up files store the last row first: with height 3, output row 0 comes from stored
        // row 2.
        const int stored = m_topDown ? y : m_height - 1 - y;
        const uint8_t* row = data + m_offset + m_stride * static_cast<uint64_t>(stored);
        uint8_t* line = out + static_cast<size_t>(y) * static_cast<size_t>(m_width) * 4;
        for (int x = 0; x < m_width; ++x, line += 4) {
            SPixel pixel;
            if (m_bits <= 8)
                pixel = DecodeIndexed(row, x);
            else if (m_bits == 16)
                pixel = DecodeMasked(U16(row + 2 * x));
            else if (m_bits == 24)
                pixel = SPixel{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
            else
                pixel = DecodeMasked(U32(row + 4 * x));
            line[0] = pixel.blue;
            line[1] = pixel.green;
            line[2] = pixel.red;
            line[3] = static_cast<uint8_t>(255 - pixel.alpha);
        }
    }
    return true;
}

CBmpReader::SPixel CBmpReader::DecodeIndexed(const uint8_t* row, int x) const
{
    const unsigned bit = static_cast<unsigned>(x) * m_bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 gives bit 12 and shift 8 - 4 -
    // 4 = 0, the low half of row[1].
    const unsigned shift = 8 - m_bits - bit % 8;
    const unsigned index = (row[bit / 8] >> shift) & ((1u << m_bits) - 1);
    return index < m_palette.size() ? m_palette[index] : SPixel{0, 0, 0, 0};
}

CBmpReader::SPixel CBmpReader::DecodeMasked(uint32_t value) const
{
    // Without an alpha mask the pixel is opaque; Channel would return 0 for the empty mask, which
    // inverts to fully transparent.
    const uint8_t alpha = m_masks.alpha != 0 ? static_cast<uint8_t>(255 - Channel(value, m_masks.alpha)) : 0;
    return SPixel{Channel(value, m_masks.blue), Channel(value, m_masks.green), Channel(value, m_masks.red), alpha};
}

} // namespace zj::misc::imagelib
