#pragma once

// The texture containers of the packages: the legacy PowerVR file with its 52-byte
// header ("pvr") and the same file compressed with LZO1X behind an 8-byte trailer
// ("pvrlzo", "lzo"). Every length is checked against the data before it is used.
#include "engine/fs/Path.h"

#include <cstdint>
#include <memory>

namespace zj::graphics {

class CSurface;

inline constexpr uint32_t kPvrHeaderSize = 52;
// Decompressed containers up to this size go into one shared buffer (main thread only).
inline constexpr uint32_t kLzoStaticBufferSize = 0x40000;
// Larger stated sizes than this are refused.
inline constexpr uint32_t kLzoMaxSize = 256u << 20;

// The engine format of a PVR pixel type, 0 for a type outside the table.
int32_t PvrPixelTypeToFormat(uint32_t pixelType);

struct CPvrInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    // Bytes of the top level's pixel data after the header.
    uint32_t dataSize = 0;
};

// Reads the header: the tag "PVR!", the size, the pixel type and the data size (the
// header's, or for PVRTC computed from the size), which must fit in the data.
bool ParsePvrInfo(const uint8_t* data, uint32_t size, CPvrInfo* info);

// The result of unwrapping an LZO container: a view of the decompressed PVR file, in
// the shared buffer or in a heap buffer of its own.
struct CLzoOutput {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> heap;
};

// Decompresses an LZO container. Refused: files of 8 bytes or less, stated sizes under
// the PVR header or over kLzoMaxSize, and streams that do not decompress to exactly the
// stated size.
bool DecompressLzoContainer(const uint8_t* data, uint32_t size, CLzoOutput* out);
// How often the shared and the heap buffer were used (for tests).
struct CLzoBufferUse {
    uint32_t shared = 0;
    uint32_t heap = 0;
};
const CLzoBufferUse& GetLzoBufferUse();

// Whether a file name names an LZO container ("pvrlzo" or "lzo"), or any PVR container.
bool IsLzoContainerName(const zj::fs::CPath& path);
bool IsPvrContainerName(const zj::fs::CPath& path);

// Size and format of a container; without data the file is mapped through the default
// file access list.
bool ReadImageInfo(const zj::fs::CPath& path, uint32_t* width, uint32_t* height, int32_t* format, const uint8_t* data,
                   uint32_t size);
// The top level's pixels of a container into the surface; false when the data are
// refused or the surface does not take them.
bool LoadImageFile(const zj::fs::CPath& path, CSurface* surface, const uint8_t* data, uint32_t size);
// The pixels of an unwrapped PVR file into the surface.
bool WritePvrPixels(CSurface* surface, const uint8_t* data, uint32_t size);

} // namespace zj::graphics
