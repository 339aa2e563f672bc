/*
 * Builds, checks and reads the binary font block. BuildFontData lays out header, glyph records and
 * pair area in one zeroed allocation and trusts its caller for the sort order. CheckFontData tests
 * the same layout, order included, on bytes of any origin and alignment, so it reads each field
 * through ReadAt. ReadFontDataMetrics views the header in place and therefore needs an aligned
 * block that has passed the check or was built here.
 */
#include "engine/fonts/FontData.h"

#include <cstdlib>
#include <cstring>

namespace zj::fonts {

namespace {

// Copies the value out, since a direct load through a cast pointer would need alignment the bytes
// may not have. The caller must have checked that offset + sizeof(T) lies within the data.
template <class T>
T ReadAt(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

} // namespace

int32_t WrappingSubtract(int32_t a, int32_t b)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined: INT32_MIN - 1 gives
    // INT32_MAX.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

uint8_t* BuildFontData(const CFontMetrics& metrics, const std::vector<CFontGlyphEntry>& glyphs, uint32_t pairBytes)
{
    // Computed in 64 bits so that the limit test below sees the true sum. Two glyphs and 12 pair
    // bytes give pairStart 48 + 2 * 36 = 120 and total 132.
    const uint64_t pairStart = kFontDataHeaderSize + uint64_t{sizeof(FontGlyph)} * glyphs.size();
    const uint64_t total = pairStart + pairBytes;
    uint64_t used = 0;
    for (const CFontGlyphEntry& entry : glyphs)
        used += uint64_t{sizeof(FontKernPair)} * entry.pairs.size();
    // More pairs than pairBytes has room for would be copied past the end of the block.
    if (total > UINT32_MAX || used > pairBytes)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(total)));
    if (block == nullptr)
        return nullptr;
    const FontDataHeader header{kFontDataMagic, static_cast<uint32_t>(total), metrics.pixelHeight, metrics.spaceWidth,
        metrics.lineGap, metrics.symbolGap, metrics.descent, metrics.paddingLeft, metrics.paddingRight,
        metrics.paddingTop, metrics.paddingBottom, static_cast<uint32_t>(glyphs.size())};
    std::memcpy(block, &header, sizeof(header));
    auto offset = static_cast<uint32_t>(pairStart);
    uint8_t* glyphAt = block + kFontDataHeaderSize;
    for (const CFontGlyphEntry& entry : glyphs) {
        FontGlyph glyph = entry.glyph;
        glyph.pairCount = static_cast<uint32_t>(entry.pairs.size());
        glyph.pairOffset = offset;
        std::memcpy(glyphAt, &glyph, sizeof(glyph));
        glyphAt += sizeof(glyph);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!entry.pairs.empty())
            std::memcpy(block + offset, entry.pairs.data(), entry.pairs.size() * sizeof(FontKernPair));
        offset += glyph.pairCount * static_cast<uint32_t>(sizeof(FontKernPair));
    }
    return block;
}

bool CheckFontData(const void* data, size_t size)
{
    if (data == nullptr || size < kFontDataHeaderSize)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto total = ReadAt<uint32_t>(bytes, offsetof(FontDataHeader, totalSize));
    const auto count = ReadAt<uint32_t>(bytes, offsetof(FontDataHeader, glyphCount));
    // A total below size is accepted; the bytes after it are not looked at.
    if (ReadAt<uint32_t>(bytes, 0) != kFontDataMagic || total < kFontDataHeaderSize || total > size)
        return false;
    const uint64_t pairStart = kFontDataHeaderSize + uint64_t{sizeof(FontGlyph)} * count;
    if (pairStart > total || (total - pairStart) % sizeof(FontKernPair) != 0)
        return false;
    // Each glyph's pairs begin at or after the end of the pairs before, so every pair is
    // checked once however the ranges are laid out.
    uint64_t previousEnd = pairStart;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kFontDataHeaderSize + size_t{i} * sizeof(FontGlyph);
        const auto code = ReadAt<uint16_t>(bytes, at + offsetof(FontGlyph, code));
        // Strictly ascending also rules out two records with the same code.
        if (i > 0 && code <= ReadAt<uint16_t>(bytes, at - sizeof(FontGlyph) + offsetof(FontGlyph, code)))
            return false;
        // Widened to 64 bits so that first + pairs * 4 cannot wrap and slip under total.
        const uint64_t pairs = ReadAt<uint32_t>(bytes, at + offsetof(FontGlyph, pairCount));
        const uint64_t first = ReadAt<uint32_t>(bytes, at + offsetof(FontGlyph, pairOffset));
        if (pairs == 0)
            continue; // nothing is read through the offset of a glyph without pairs
        if (first < previousEnd || first + pairs * sizeof(FontKernPair) > total)
            return false;
        previousEnd = first + pairs * sizeof(FontKernPair);
        for (uint64_t p = 1; p < pairs; ++p) {
            const size_t pair = static_cast<size_t>(first + p * sizeof(FontKernPair));
            if (ReadAt<uint16_t>(bytes, pair) < ReadAt<uint16_t>(bytes, pair - sizeof(FontKernPair)))
                return false;
        }
    }
    return true;
}

CFontMetrics ReadFontDataMetrics(const uint8_t* block)
{
    const FontDataHeader* header = FontDataHeaderOf(block);
    CFontMetrics metrics;
    metrics.pixelHeight = header->pixelHeight;
    metrics.spaceWidth = header->spaceWidth;
    metrics.lineGap = header->lineGap;
    metrics.symbolGap = header->symbolGap;
    metrics.descent = header->descent;
    // The block does not store the ascent: pixel height 40 and descent 10 give 30.
    metrics.ascent = WrappingSubtract(header->pixelHeight, header->descent);
    metrics.paddingLeft = header->paddingLeft;
    metrics.paddingRight = header->paddingRight;
    metrics.paddingTop = header->paddingTop;
    metrics.paddingBottom = header->paddingBottom;
    return metrics;
}

} // namespace zj::fonts
