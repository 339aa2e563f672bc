/*
 * Turns one compressed 4 x 4 block into sixteen BGRA8 texels. The three formats share one colour
 * decoder, which builds a four-entry palette and looks up a 2-bit index per texel, lowest bits
 * first. The formats with separate alpha keep it in the first 8 bytes and the colours in the next
 * 8; their alpha is written over the decoded colours afterwards.
 */
#include "platform/d3d9/BlockDecoder.h"

#include "platform/d3d9/ColourMath.h"

namespace platform::d3d9 {
namespace {

std::uint32_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return ReadU16(p) | (ReadU16(p + 2) << 16);
}

struct SRgb {
    std::uint32_t r, g, b;
};

SRgb Expand565(std::uint32_t c)
{
    return {Expand5((c >> 11) & 0x1F), Expand6((c >> 5) & 0x3F), Expand5(c & 0x1F)};
}

// (wa x a + wb x b) / (wa + wb), rounded to nearest.
SRgb Mix(const SRgb& a, std::uint32_t wa, const SRgb& b, std::uint32_t wb)
{
    const std::uint32_t sum = wa + wb;
    // Adding half the divisor makes the division round to nearest: 255 and 0 weighted 2 to 1 give
    // (510 + 1) / 3 = 170.
    return {(a.r * wa + b.r * wb + sum / 2) / sum, (a.g * wa + b.g * wb + sum / 2) / sum,
        (a.b * wa + b.b * wb + sum / 2) / sum};
}

// Colour part of a block; fourColours forces the four-colour reading.
void DecodeColours(const std::uint8_t* block, bool fourColours, std::uint32_t texels[16])
{
    const std::uint32_t c0 = ReadU16(block);
    const std::uint32_t c1 = ReadU16(block + 2);
    const SRgb e0 = Expand565(c0);
    const SRgb e1 = Expand565(c1);
    std::uint32_t palette[4];
    palette[0] = PackBgra(e0.b, e0.g, e0.r, 255);
    palette[1] = PackBgra(e1.b, e1.g, e1.r, 255);
    // The raw 16-bit end points are compared, not their expanded colours, so their order in the
    // block selects the mode. Equal end points select the three-colour reading.
    if (fourColours || c0 > c1) {
        const SRgb m2 = Mix(e0, 2, e1, 1);
        const SRgb m3 = Mix(e0, 1, e1, 2);
        palette[2] = PackBgra(m2.b, m2.g, m2.r, 255);
        palette[3] = PackBgra(m3.b, m3.g, m3.r, 255);
    } else {
        const SRgb m2 = Mix(e0, 1, e1, 1);
        palette[2] = PackBgra(m2.b, m2.g, m2.r, 255);
        palette[3] = 0;
    }
    const std::uint32_t indices = ReadU32(block + 4);
    for (int i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3u];
}

void ReplaceAlpha(std::uint32_t& texel, std::uint32_t alpha)
{
    texel = (texel & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace

void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t texels[16])
{
    DecodeColours(block, false, texels);
}

void DecodeDxt3Block(const std::uint8_t* block, std::uint32_t texels[16])
{
    // Colours come first because they write whole texels with an alpha of their own, which the
    // loop then replaces.
    DecodeColours(block + 8, true, texels);
    for (int i = 0; i < 16; ++i) {
        // The low nibble belongs to the even texel: byte 0 holds texel 0 in bits 0 to 3 and texel
        // 1 in bits 4 to 7.
        const std::uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 0xFu;
        ReplaceAlpha(texels[i], Expand4(nibble));
    }
}

void DecodeDxt5Block(const std::uint8_t* block, std::uint32_t texels[16])
{
    DecodeColours(block + 8, true, texels);
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    // The last two entries are the fixed 0 and 255 of the six-alpha mode; the eight-alpha loop
    // overwrites them.
    std::uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // With a0 = 255 and a1 = 0, entry 2 is (6 x 255 + 3) / 7 = 219 and entry 7 is 258 / 7 = 36.
    if (a0 > a1) {
        for (std::uint32_t i = 2; i < 8; ++i)
            alphas[i] = ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
    } else {
        for (std::uint32_t i = 2; i < 6; ++i)
            alphas[i] = ((6 - i) * a0 + (i - 1) * a1 + 2) / 5;
    }
    // The sixteen 3-bit indices are gathered into one 48-bit number because some straddle bytes:
    // texel 2 uses bits 6 to 8.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        ReplaceAlpha(texels[i], alphas[(bits >> (3 * i)) & 7u]);
}

} // namespace platform::d3d9
