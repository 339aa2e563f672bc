/*
 * Turns PVR texture files into pixels for a surface, or into just their size and format. The bytes
 * come from the caller or from a file mapped for the length of the call; a name with an LZO
 * extension has them decompressed first, and ParsePvrInfo then checks the header before a pixel is
 * touched. Small containers share one static buffer with counters beside it, so unwrapping is not
 * for several threads, and a later small container overwrites the earlier view.
 */
#include "engine/graphics/PvrContainer.h"

#include "engine/fs/FileAccessList.h"
#include "engine/graphics/Surface.h"
#include "engine/misc/imagelib/ImageLib.h"

#include <lzo1x.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace zj::graphics {

namespace {

// The last four of these bytes hold the decompressed size; the first four are not read.
constexpr uint32_t kLzoTrailerSize = 8;

enum : uint32_t {
    kPvrTypePvrtc2 = 24,
    kPvrTypePvrtc4 = 25,
};

uint32_t U32(const uint8_t* p)
{
    // Built byte by byte, so p needs no alignment: 34 00 00 00 (hex) gives 52.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

CLzoBufferUse g_lzoUse;

uint8_t* SharedLzoBuffer()
{
    static uint8_t buffer[kLzoStaticBufferSize];
    return buffer;
}

// PVRTC data: 8-byte blocks of 8 x 4 (2 bits per pixel) or 4 x 4 pixels, at least 2 x 2 blocks.
uint64_t PvrtcDataSize(uint32_t pixelType, uint32_t width, uint32_t height)
{
    // A 64 x 64 image takes 16 x 16 x 8 = 2048 bytes at 4 bits per pixel and 8 x 16 x 8 = 1024 at
    // 2; a 4 x 4 one is raised to 2 x 2 blocks, 32 bytes.
    const uint64_t across = std::max<uint64_t>(pixelType == kPvrTypePvrtc2 ? width / 8 : width / 4, 2);
    const uint64_t down = std::max<uint64_t>(height / 4, 2);
    return across * down * 8;
}

// The PVR file behind data: the data themselves, or the unwrapped LZO container.
bool Unwrap(const zj::fs::CPath& path, const uint8_t* data, uint32_t size, CLzoOutput* out)
{
    if (IsLzoContainerName(path))
        return DecompressLzoContainer(data, size, out);
    out->data = data;
    out->size = size;
    return data != nullptr;
}

// Runs read over the data, or over the mapped file when there are none.
template <class Read>
bool WithData(const zj::fs::CPath& path, const uint8_t* data, uint32_t size, Read read)
{
    if (data != nullptr)
        return read(data, size);
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &block))
        return false;
    // The mapping ends right after this call, so read must not leave pointers into it behind.
    const bool done = read(block.data, block.size);
    zj::fs::CDataBlock::Release(&block);
    return done;
}

} // namespace

// Types 16 to 18 yield the formats that NeedsConversionToBgra8 names; an unknown type makes
// ParsePvrInfo refuse the file.
int32_t PvrPixelTypeToFormat(uint32_t pixelType)
{
    switch (pixelType) {
    case 0:
        return PixelFormatBGRA4;
    case 1:
        return PixelFormatBGRA5551;
    case 2:
    case 19:
        return PixelFormatRGB565;
    case 5:
        return PixelFormatBGRA8;
    case 16:
        return PixelFormatRGBA4;
    case 17:
        return PixelFormatRGBA5551;
    case 18:
        return PixelFormatRGBA8;
    case kPvrTypePvrtc2:
        return PixelFormatPVRTC2;
    case kPvrTypePvrtc4:
        return PixelFormatPVRTC4;
    case 32:
        return PixelFormatDXT1;
    case 34:
        return PixelFormatDXT3;
    case 36:
        return PixelFormatDXT5;
    case 54:
        return PixelFormatETC1;
    case 64:
        return PixelFormatA8;
    default:
        return PixelFormatUnknown;
    }
}

bool ParsePvrInfo(const uint8_t* data, uint32_t size, CPvrInfo* info)
{
    // The length test comes first, as the tag lies at offset 44 and the later subtraction of the
    // header size must not wrap.
    if (data == nullptr || size < kPvrHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    const uint32_t height = U32(data + 4);
    const uint32_t width = U32(data + 8);
    // Only the low byte is the pixel type; the bits above it are ignored.
    const uint32_t pixelType = U32(data + 16) & 0xFF;
    const int32_t format = PvrPixelTypeToFormat(pixelType);
    if (format == PixelFormatUnknown || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    const bool pvrtc = pixelType == kPvrTypePvrtc2 || pixelType == kPvrTypePvrtc4;
    const uint64_t dataSize = pvrtc ? PvrtcDataSize(pixelType, width, height) : U32(data + 20);
    if (dataSize > size - kPvrHeaderSize)
        return false;
    *info = CPvrInfo{width, height, format, static_cast<uint32_t>(dataSize)};
    return true;
}

bool DecompressLzoContainer(const uint8_t* data, uint32_t size, CLzoOutput* out)
{
    // Runs once, on the first call; after a failed start each container is refused.
    static const bool initialised = lzo_init() == LZO_E_OK;
    if (!initialised || data == nullptr || size <= kLzoTrailerSize)
        return false;
    const uint32_t stated = U32(data + size - 4);
    if (stated < kPvrHeaderSize || stated > kLzoMaxSize)
        return false;
    uint8_t* buffer = nullptr;
    out->heap.reset();
    if (stated <= kLzoStaticBufferSize) {
        buffer = SharedLzoBuffer();
        ++g_lzoUse.shared;
    } else {
        out->heap.reset(new (std::nothrow) uint8_t[stated]);
        buffer = out->heap.get();
        ++g_lzoUse.heap;
        if (buffer == nullptr)
            return false;
    }
    // In: the room in buffer. Out: the bytes written, which must match the stated size.
    lzo_uint length = stated;
    const int result = lzo1x_decompress_safe(data, size - kLzoTrailerSize, buffer, &length, nullptr);
    if (result != LZO_E_OK || length != stated) {
        out->heap.reset();
        return false;
    }
    out->data = buffer;
    out->size = stated;
    return true;
}

const CLzoBufferUse& GetLzoBufferUse() { return g_lzoUse; }

bool IsLzoContainerName(const zj::fs::CPath& path)
{
    const std::u16string extension = zj::misc::imagelib::GetFileExtension(path.GetText());
    return zj::misc::imagelib::IsExtension(extension, "pvrlzo") || zj::misc::imagelib::IsExtension(extension, "lzo");
}

bool IsPvrContainerName(const zj::fs::CPath& path)
{
    return IsLzoContainerName(path) ||
           zj::misc::imagelib::IsExtension(zj::misc::imagelib::GetFileExtension(path.GetText()), "pvr");
}

bool ReadImageInfo(const zj::fs::CPath& path, uint32_t* width, uint32_t* height, int32_t* format, const uint8_t* data,
                   uint32_t size)
{
    return WithData(path, data, size, [&](const uint8_t* bytes, uint32_t count) {
        CLzoOutput file;
        CPvrInfo info;
        if (!Unwrap(path, bytes, count, &file) || !ParsePvrInfo(file.data, file.size, &info))
            return false;
        *width = info.width;
        *height = info.height;
        *format = info.format;
        return true;
    });
}

bool LoadImageFile(const zj::fs::CPath& path, CSurface* surface, const uint8_t* data, uint32_t size)
{
    if (surface == nullptr)
        return false;
    return WithData(path, data, size, [&](const uint8_t* bytes, uint32_t count) {
        // The heap buffer, if one was needed, lives until the surface has taken the pixels.
        CLzoOutput file;
        return Unwrap(path, bytes, count, &file) && WritePvrPixels(surface, file.data, file.size);
    });
}

bool WritePvrPixels(CSurface* surface, const uint8_t* data, uint32_t size)
{
    CPvrInfo info;
    if (surface == nullptr || !ParsePvrInfo(data, size, &info))
        return false;
    // Bytes beyond the top level, such as smaller mip levels, are not passed on.
    return surface->WritePixels(data + kPvrHeaderSize, info.dataSize, info.width, info.height, info.format);
}

} // namespace zj::graphics
