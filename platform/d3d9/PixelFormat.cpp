/*
 * Converts between the stored bytes of texture formats and BGRA8 texels, and works out how many
 * bytes a level takes. GetFormatInfo steers the rest: its compressed flag sends decoding either
 * through whole 4 x 4 blocks or pixel by pixel, and its byte counts give the offsets. Encoding
 * exists for uncompressed formats alone, and quantizing is an encode followed by a decode.
 */
#include "platform/d3d9/PixelFormat.h"

#include "platform/d3d9/BlockDecoder.h"
#include "platform/d3d9/ColourMath.h"

#include <climits>

namespace platform::d3d9 {
namespace {

std::uint32_t ReadU16(const BYTE* p)
{
    // Built from single bytes, low byte first, so p needs no alignment: bytes 0x34, 0x12 give
    // 0x1234.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

void WriteU16(BYTE* p, std::uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

std::uint32_t DecodePixel(D3DFORMAT format, const BYTE* p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return PackBgra(p[0], p[1], p[2], p[3]);
    case D3DFMT_X8R8G8B8:
        // The fourth stored byte is ignored, so whatever was written there, the texel is opaque.
        return PackBgra(p[0], p[1], p[2], 255);
    case D3DFMT_R5G6B5: {
        const std::uint32_t v = ReadU16(p);
        return PackBgra(Expand5(v & 0x1F), Expand6((v >> 5) & 0x3F), Expand5((v >> 11) & 0x1F), 255);
    }
    case D3DFMT_A1R5G5B5: {
        const std::uint32_t v = ReadU16(p);
        return PackBgra(Expand5(v & 0x1F), Expand5((v >> 5) & 0x1F), Expand5((v >> 10) & 0x1F), (v & 0x8000) ? 255 : 0);
    }
    case D3DFMT_A4R4G4B4: {
        const std::uint32_t v = ReadU16(p);
        return PackBgra(Expand4(v & 0xF), Expand4((v >> 4) & 0xF), Expand4((v >> 8) & 0xF), Expand4((v >> 12) & 0xF));
    }
    case D3DFMT_A8:
        return PackBgra(0, 0, 0, p[0]);
    default:
        return 0;
    }
}

void EncodePixel(D3DFORMAT format, std::uint32_t c, BYTE* p)
{
    const std::uint32_t b = Channel(c, 0), g = Channel(c, 8), r = Channel(c, 16), a = Channel(c, 24);
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
        p[3] = static_cast<BYTE>(format == D3DFMT_X8R8G8B8 ? 255 : a);
        break;
    case D3DFMT_R5G6B5:
        WriteU16(p, Reduce(b, 31) | (Reduce(g, 63) << 5) | (Reduce(r, 31) << 11));
        break;
    case D3DFMT_A1R5G5B5:
        // One bit of alpha is left, split at the middle: 127 stores 0 and 128 stores 1.
        WriteU16(p, Reduce(b, 31) | (Reduce(g, 31) << 5) | (Reduce(r, 31) << 10) | (a >= 128 ? 0x8000u : 0u));
        break;
    case D3DFMT_A4R4G4B4:
        WriteU16(p, Reduce(b, 15) | (Reduce(g, 15) << 4) | (Reduce(r, 15) << 8) | (Reduce(a, 15) << 12));
        break;
    case D3DFMT_A8:
        p[0] = static_cast<BYTE>(a);
        break;
    // Nothing is written for other formats, so p keeps what the caller put there.
    default:
        break;
    }
}

using BlockDecoder = void (*)(const std::uint8_t*, std::uint32_t*);

BlockDecoder GetBlockDecoder(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1:
        return DecodeDxt1Block;
    case D3DFMT_DXT3:
        return DecodeDxt3Block;
    // DecodePixels comes here for compressed formats alone, which leaves DXT5 for this case.
    default:
        return DecodeDxt5Block;
    }
}

void DecodeBlocks(D3DFORMAT format, const BYTE* level, UINT pitch, UINT width, UINT height, UINT x0, UINT y0, UINT x1,
    UINT y1, std::uint32_t* texels)
{
    const BlockDecoder decode = GetBlockDecoder(format);
    const UINT blockBytes = GetFormatInfo(format).bytesPerBlock;
    std::uint32_t block[16];
    // Rounds down to the block holding y0 and runs until y1 is covered: rows [4, 10) take block
    // rows 1 and 2.
    for (UINT by = y0 / 4; by * 4 < y1; ++by) {
        for (UINT bx = x0 / 4; bx * 4 < x1; ++bx) {
            decode(level + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * blockBytes, block);
            // A block may reach past the level's edge. In a level 6 wide the second block stores
            // columns 4 and 5 and drops the other two, which would otherwise spill into the next
            // row.
            for (UINT j = 0; j < 4 && by * 4 + j < height; ++j) {
                for (UINT i = 0; i < 4 && bx * 4 + i < width; ++i)
                    texels[static_cast<size_t>(by * 4 + j) * width + bx * 4 + i] = block[j * 4 + i];
            }
        }
    }
}

} // namespace

SFormatInfo GetFormatInfo(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return {true, false, 4, 0, true};
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return {true, false, 2, 0, true};
    case D3DFMT_A8:
        return {true, false, 1, 0, false};
    case D3DFMT_DXT1:
        return {true, true, 0, 8, false};
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return {true, true, 0, 16, false};
    default:
        // The zero sizes are no usable layout; ComputeLevelLayout turns the format away through
        // known.
        return {false, false, 0, 0, false};
    }
}

bool ComputeLevelLayout(D3DFORMAT format, UINT width, UINT height, UINT padding, SLevelLayout* layout)
{
    const SFormatInfo info = GetFormatInfo(format);
    std::uint64_t pitch;
    std::uint64_t rows;
    if (info.compressed) {
        // Partial blocks take full space: a DXT1 level 5 wide has (5 + 3) / 4 = 2 blocks, 16 bytes
        // per row of blocks. Padding is not applied to block formats.
        pitch = (static_cast<std::uint64_t>(width) + 3) / 4 * info.bytesPerBlock;
        rows = (static_cast<std::uint64_t>(height) + 3) / 4;
    } else {
        // Rows are rounded up to 16 bytes before the padding is added: 5 pixels of 2 bytes take 10
        // bytes, so 16.
        pitch = (static_cast<std::uint64_t>(width) * info.bytesPerPixel + 15) / 16 * 16 + padding;
        rows = height;
    }
    // The pitch must fit the signed Pitch of a locked rectangle. Testing it first also keeps pitch
    // * rows within 64 bits. On failure layout is left untouched.
    if (!info.known || pitch > INT_MAX || pitch * rows > SIZE_MAX / 2)
        return false;
    layout->pitch = static_cast<UINT>(pitch);
    layout->rows = static_cast<UINT>(rows);
    layout->bytes = static_cast<size_t>(pitch * rows);
    return true;
}

void DecodePixels(D3DFORMAT format, const BYTE* level, UINT pitch, UINT width, UINT height, UINT x0, UINT y0, UINT x1,
    UINT y1, std::uint32_t* texels)
{
    const SFormatInfo info = GetFormatInfo(format);
    if (info.compressed) {
        DecodeBlocks(format, level, pitch, width, height, x0, y0, x1, y1, texels);
        return;
    }
    for (UINT y = y0; y < y1; ++y) {
        const BYTE* row = level + static_cast<size_t>(y) * pitch;
        // Output is addressed by level coordinates, not relative to x0 and y0, so texels must
        // point at the start of the whole level's array.
        std::uint32_t* out = texels + static_cast<size_t>(y) * width;
        for (UINT x = x0; x < x1; ++x)
            out[x] = DecodePixel(format, row + static_cast<size_t>(x) * info.bytesPerPixel);
    }
}

std::uint32_t QuantizeToFormat(D3DFORMAT format, std::uint32_t texel)
{
    // The round trip applies exactly the loss that storing would: A1R5G5B5 turns alpha 100 into 0,
    // and X8R8G8B8 turns any alpha into 255.
    BYTE bytes[4] = {};
    EncodePixel(format, texel, bytes);
    return DecodePixel(format, bytes);
}

void EncodeRow(D3DFORMAT format, const std::uint32_t* texels, UINT count, BYTE* row)
{
    const UINT bytes = GetFormatInfo(format).bytesPerPixel;
    for (UINT x = 0; x < count; ++x)
        EncodePixel(format, texels[x], row + static_cast<size_t>(x) * bytes);
}

} // namespace platform::d3d9
