// The pixel side of surfaces: the CPU copy, uploads into the device texture and reading
// the device texture back.
#include "engine/graphics/Surface.h"

#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/ImageDescTools.h"
#include "engine/graphics/PixelConversion.h"
#include "engine/res/ImageAssetDesc.h"

#include <algorithm>
#include <cstring>

namespace zj::graphics {

using namespace platform;

namespace {

// PVRTC, ETC1, DXT2 and DXT4 are block formats too, but IsDrawableFormat refuses them, so the
// block-row arithmetic below covers these three.
bool IsBlockFormat(int32_t format)
{
    return format == PixelFormatDXT1 || format == PixelFormatDXT3 || format == PixelFormatDXT5;
}

// Copies rows of rowBytes source bytes to rows pitch apart, reading at most size bytes.
void CopyRows(uint8_t* destination, uint32_t pitch, const uint8_t* source, uint64_t rowBytes, uint32_t rows,
              uint64_t size)
{
    // Without padding between rows one copy does the whole picture. The byte count is cut to size,
    // so short data leaves the tail of the destination unwritten.
    if (pitch == rowBytes) {
        std::memcpy(destination, source, static_cast<size_t>(std::min(rowBytes * rows, size)));
        return;
    }
    for (uint32_t row = 0; row < rows; ++row) {
        // A short source still fills part of a row. With rowBytes 12, 4 rows and size 30, rows 0
        // and 1 are copied whole, row 2 gets 6 bytes, and row 3 would start at 36, which ends the
        // loop.
        const uint64_t at = rowBytes * row;
        if (at >= size)
            return;
        std::memcpy(destination + static_cast<size_t>(pitch) * row, source + at,
                    static_cast<size_t>(std::min(rowBytes, size - at)));
    }
}

// Converts whole rows of a source format into BGRA8 rows pitch apart, reading at most
// size bytes; a row that is only partly there is left unwritten.
void ConvertRows(uint8_t* destination, uint32_t pitch, const uint8_t* source, int32_t format, uint32_t width,
                 uint32_t rows, uint64_t size)
{
    const uint64_t rowBytes = static_cast<uint64_t>(width) * PixelFormatBits(format) / 8;
    // The end of the row is tested, not its start, because ConvertRowToBgra8 is given no byte
    // limit. At 8 bytes a row and size 20, two rows are converted and the 4 spare bytes are
    // ignored.
    for (uint32_t row = 0; row < rows && rowBytes * (row + 1) <= size; ++row)
        ConvertRowToBgra8(source + rowBytes * row, format, width, destination + static_cast<size_t>(pitch) * row);
}

} // namespace

bool IsDrawableFormat(int32_t format)
{
    return format != PixelFormatPVRTC4 && format != PixelFormatPVRTC2 && format != PixelFormatETC1 &&
           format != PixelFormatDXT2 && format != PixelFormatDXT4 && PixelFormatBits(format) != 0;
}

CSurface::CSurface(const zj::res::CImageAssetDesc& description)
    : CSurface(description.GetImageSize().width, description.GetImageSize().height, 0,
               description.GetInternalFormat())
{
    // Set after the delegated constructor has run, because that one clears bits 6 and 7 and the
    // description's restorable and keep-pixels bits would be lost.
    m_flags = static_cast<uint8_t>(description.GetSurfaceFlags());
    m_description = CloneImageDesc(description);
}

void CSurface::SetDescription(const zj::res::CImageAssetDesc* description)
{
    // The clone is made before the old description is freed, so passing the surface's own
    // description works.
    m_description = description != nullptr ? CloneImageDesc(*description) : nullptr;
}

uint32_t CSurface::GetByteSize() const
{
    // Multiplied in 64 bits: 16384 x 16384 at 32 bits per pixel is 2^33 bits, too much for 32
    // bits, although the 2^30 bytes fit.
    return static_cast<uint32_t>(static_cast<uint64_t>(m_width) * m_height * PixelFormatBits(m_format) / 8);
}

uint8_t* CSurface::AllocatePixels()
{
    if (m_pixels == nullptr) {
        const uint32_t bytes = GetByteSize();
        // A failed allocation gives null instead of an exception, and a surface of zero bytes
        // still gets one byte, so null tells callers of a failure.
        m_pixels.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
        m_dataFormat = m_format;
    }
    return m_pixels.get();
}

void CSurface::FreePixels() { FreePixelsUnlessKept(); }

void CSurface::SetKeepPixels(bool keep, const zj::fs::CDataBlock& block)
{
    if (!keep) {
        // Clearing the bits frees nothing by itself; it lets a later FreePixels drop the copy.
        m_flags = static_cast<uint8_t>(m_flags & ~(kFlagRestorable | kFlagKeepPixels));
        return;
    }
    if (m_format == PixelFormatUnknown)
        return;
    m_flags = static_cast<uint8_t>(m_flags | kFlagKeepPixels);
    // A block of another size is ignored, yet the keep bit set above stays.
    if (block.data != nullptr && block.size == GetByteSize() && AllocatePixels() != nullptr)
        std::memcpy(m_pixels.get(), block.data, block.size);
}

bool CSurface::Refresh()
{
    RestoreIfMissing();
    if (m_texture == nullptr || m_pixels == nullptr)
        return false;
    // Counted in the format of the copy, not of the texture: 100 x 50 pixels in a 16-bit format
    // are 10000 bytes, where BGRA8 would count 20000.
    const uint32_t bytes = static_cast<uint32_t>(static_cast<uint64_t>(m_width) * m_height * PixelFormatBits(m_dataFormat) / 8);
    return WritePixels(m_pixels.get(), bytes, m_width, m_height, m_dataFormat);
}

bool CSurface::SetPixels(const uint8_t* pixels)
{
    RestoreIfMissing();
    return WritePixels(pixels, static_cast<uint32_t>(static_cast<uint64_t>(m_width) * m_height * 4), m_width, m_height,
                       PixelFormatBGRA8);
}

bool CSurface::WritePixels(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, int32_t format)
{
    if (width != m_width || height != m_height || data == nullptr)
        return false;
    RestoreIfMissing();
    if (m_texture == nullptr) {
        // Kept for the next upload; never more than the copy holds.
        if (data != m_pixels.get() && AllocatePixels() != nullptr) {
            std::memcpy(m_pixels.get(), data, std::min(size, GetByteSize()));
            // Remembers what the stored bytes are, so that Refresh can hand them back with the
            // right format once there is a texture.
            m_dataFormat = format == PixelFormatUnknown ? m_format : format;
        }
        return false;
    }
    if (GetD3D9Device().GetDevice() == nullptr)
        return false;
    D3DLOCKED_RECT locked{};
    // D3DLOCK_DISCARD gives up the old content of the level, so a caller has to supply every row
    // it wants to see.
    if (CheckD3DResult(m_texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK), "LockRect", 3))
        return false;
    auto* destination = static_cast<uint8_t*>(locked.pBits);
    const uint32_t pitch = static_cast<uint32_t>(locked.Pitch);
    if (m_format == PixelFormatBGRA8 && NeedsConversionToBgra8(format)) {
        ConvertRows(destination, pitch, data, format, m_width, m_height, size);
    } else if (IsBlockFormat(m_format)) {
        // One block row covers four pixel rows, hence bits / 8 * 4. A DXT1 surface of 256 x 10 at
        // 4 bits per pixel has 512 bytes per block row, and its 10 pixel rows round up to 3 block
        // rows.
        const uint64_t blockRowBytes = static_cast<uint64_t>(m_width) * PixelFormatBits(m_format) / 2;
        CopyRows(destination, pitch, data, blockRowBytes, (m_height + 3u) / 4u, size);
    } else {
        const uint64_t rowBytes = static_cast<uint64_t>(m_width) * PixelFormatBits(m_format) / 8;
        CopyRows(destination, pitch, data, rowBytes, m_height, size);
    }
    CheckD3DResult(m_texture->UnlockRect(0), "UnlockRect", 3);
    return true;
}

void CSurface::ReadBack(bool force)
{
    RestoreIfMissing();
    // No copy is allocated here, so a caller that wants the pixels calls AllocatePixels first.
    if (m_texture == nullptr || m_pixels == nullptr || (!force && (m_flags & kFlagKeepPixels) != 0))
        return;
    D3DSURFACE_DESC desc{};
    if (FAILED(m_texture->GetLevelDesc(0, &desc)) || desc.Width == 0)
        return;
    // A block format's level holds one row of 4 x 4 blocks per four pixel rows.
    const bool blocks = IsBlockFormat(m_format);
    const uint64_t rowBytes = static_cast<uint64_t>(m_width) * PixelFormatBits(m_format) / (blocks ? 2 : 8);
    const uint32_t height = std::min<uint32_t>(m_height, desc.Height);
    const uint32_t rows = blocks ? (height + 3u) / 4u : height;
    const uint64_t capacity = GetByteSize();
    auto copy = [&](const D3DLOCKED_RECT& locked) {
        // The level may be wider than the surface, so the surface's share of the pitch is taken:
        // 300 pixels of a 512-wide level with pitch 2048 give 1200 bytes. The cap at rowBytes
        // keeps pitch padding out of the next row of the packed copy.
        const uint64_t taken =
            std::min<uint64_t>(static_cast<uint64_t>(locked.Pitch) * m_width / desc.Width, rowBytes);
        for (uint32_t row = 0; row < rows && rowBytes * row + taken <= capacity; ++row)
            std::memcpy(m_pixels.get() + rowBytes * row,
                        static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * row, taken);
    };
    // Textures outside the default pool are locked for reading directly; default-pool ones go
    // through a system-memory surface below.
    if (desc.Pool != D3DPOOL_DEFAULT) {
        D3DLOCKED_RECT locked{};
        if (FAILED(m_texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return;
        copy(locked);
        m_texture->UnlockRect(0);
        m_dataFormat = m_format;
        return;
    }
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    IDirect3DSurface9* level = nullptr;
    if (device == nullptr || FAILED(m_texture->GetSurfaceLevel(0, &level)))
        return;
    IDirect3DSurface9* staging = nullptr;
    // GetRenderTargetData requires a system-memory target with the size and format of the source,
    // so both come from the level's own description.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &staging,
                                                      nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->GetRenderTargetData(level, staging)) &&
            SUCCEEDED(staging->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            copy(locked);
            staging->UnlockRect();
            // Changed once the new bytes are in place; after a failure the old bytes keep their
            // old format.
            m_dataFormat = m_format;
        }
        staging->Release();
    }
    // GetSurfaceLevel added a reference, which would otherwise keep the texture alive.
    level->Release();
}

} // namespace zj::graphics
