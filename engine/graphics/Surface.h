#pragma once

// One texture image of the engine: its size, pixel format and flags, the device
// texture while it is loaded, and optionally a copy of its pixels in CPU memory. The
// device texture is created and filled on first use, may be unloaded under memory
// pressure or lost with the device, and comes back on the next use. Main thread only.
#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zj::res {
class CImageAssetDesc;
}

namespace zj::graphics {

// Engine pixel format codes.
enum EPixelFormat : int32_t {
    PixelFormatUnknown = 0,
    PixelFormatBGRA8 = 1,
    PixelFormatRGBA8 = 2,
    PixelFormatBGRA4 = 3,
    PixelFormatRGBA4 = 4,
    PixelFormatRGB565 = 5,
    PixelFormatBGRA5551 = 6,
    PixelFormatRGBA5551 = 7,
    PixelFormatPVRTC4 = 8,
    PixelFormatPVRTC2 = 9,
    PixelFormatETC1 = 10,
    PixelFormatDXT1 = 11,
    PixelFormatDXT2 = 12,
    PixelFormatDXT3 = 13,
    PixelFormatDXT4 = 14,
    PixelFormatDXT5 = 15,
    PixelFormatA8 = 16,
};

// Bits per pixel of a format code; 0 for codes outside the table.
uint32_t PixelFormatBits(int32_t format);
// The device format a texture of the code is made in, D3DFMT_UNKNOWN when there is none.
platform::D3DFORMAT PixelFormatToDevice(int32_t format);
// Formats whose data this platform can upload, directly or converted to BGRA8: not the
// PVRTC, ETC1, DXT2 and DXT4 ones.
bool IsDrawableFormat(int32_t format);

class CSurface {
public:
    // Flag bits.
    static constexpr uint8_t kFlagRenderTarget = 0x08;
    static constexpr uint8_t kFlagRestorable = 0x40;
    static constexpr uint8_t kFlagKeepPixels = 0x80;

    // No texture, no pixels, no name, no description; bits 6 and 7 of flags are
    // cleared and format 0 becomes 1.
    CSurface(uint16_t width, uint16_t height, uint8_t flags, int32_t format);
    // Size ("image_size"), flags and format ("internal_format", 0 becomes 1) from a
    // description, of which the surface keeps a copy of its own.
    explicit CSurface(const zj::res::CImageAssetDesc& description);
    virtual ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // True without a device; otherwise within the device's maximum texture size, which
    // is read (and logged) the first time a size is tested with a device present.
    static bool IsSizeSupported(uint32_t width, uint32_t height);
    // The maximum size is read again from the next device asked (tests that change it).
    static void ForgetMaximumSize();

    // Makes the device texture, replacing any earlier one: 0, 0x80000006 for a size the
    // device refuses (never tried again), 0x80000000 when the device fails to make it
    // (tried again on the next use).
    zj::core::Result Create();
    // The device texture, restored through the graphics factory when it is missing;
    // records the use. Null when it cannot be had.
    platform::IDirect3DTexture9* GetTexture();
    // The device texture as it is, without restoring or recording anything.
    platform::IDirect3DTexture9* PeekTexture() const { return m_texture; }
    // Releases the device texture and its budget bytes, leaves the draw-order list and
    // frees the CPU pixels unless they are to be kept.
    void Unload();
    // Lowers the use count; at 0 the surface goes to the graphics factory to be destroyed.
    void Release();
    void AddUse() { ++m_useCount; }
    int16_t GetUseCount() const { return m_useCount; }

    // Restores a missing texture, then writes the CPU pixels into it; false when either
    // is missing.
    bool Refresh();
    // Writes pixels of the surface's size into the device texture, reading no more than
    // size bytes. Data of format 2, 4 or 7 is converted to BGRA8 on the way. Without a
    // device texture the data goes into the CPU copy (at most its size) and the result
    // is false; data of another size is refused.
    bool WritePixels(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, int32_t format);
    // 32-bit BGRA pixels of the surface's size (video and other run-time pictures).
    bool SetPixels(const uint8_t* pixels);
    // Copies the device texture into the existing CPU copy; without force a copy that is
    // kept (bit 7) is left alone. Failures are silent.
    void ReadBack(bool force);
    // A zeroed CPU copy of the surface's byte size, when there is none; null when it
    // cannot be had.
    uint8_t* AllocatePixels();
    // Frees the CPU copy unless it is to be kept (bit 7).
    void FreePixels();
    // keep false clears bits 6 and 7; keep true sets bit 7 and, for a block of exactly
    // the surface's byte size, makes the CPU copy from it.
    void SetKeepPixels(bool keep, const zj::fs::CDataBlock& block);
    // Bytes of the surface's pixels in its format.
    uint32_t GetByteSize() const;

    // Moves the surface to the head of the draw-order list, once per frame stamp (a
    // stamp of 0 counts every use).
    void Touch();
    // Where the frame stamp comes from: the time manager's frame time unless replaced
    // (tests); null puts the time manager back.
    using FrameStampSource = uint32_t (*)();
    static void SetFrameStampSource(FrameStampSource source);
    void Unlink();
    // The draw-order list of surfaces with a device texture, most recently used first.
    static CSurface* GetDrawOrderHead();
    static CSurface* GetDrawOrderTail();
    CSurface* GetPrevious() const { return m_previous; }
    CSurface* GetNext() const { return m_next; }

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    int32_t GetFormat() const { return m_format; }
    uint32_t GetTextureBytes() const { return m_textureBytes; }
    uint32_t GetLastUse() const { return m_lastUse; }
    bool HasCreationFailed() const { return m_creationFailed; }
    const std::u16string& GetName() const { return m_name; }
    void SetName(std::u16string name) { m_name = std::move(name); }
    const zj::res::CImageAssetDesc* GetDescription() const { return m_description.get(); }
    zj::res::CImageAssetDesc* GetDescription() { return m_description.get(); }
    // The surface keeps a copy of the description (none for null).
    void SetDescription(const zj::res::CImageAssetDesc* description);
    uint8_t* GetPixels() const { return m_pixels.get(); }

protected:
    // Asks the graphics factory for the texture when it is missing and no restore is
    // already running for this surface.
    void RestoreIfMissing();
    void FreePixelsUnlessKept();
    // The text of the description's first file slot, or empty.
    const char* GetFileText() const;

    platform::IDirect3DTexture9* m_texture = nullptr;
    std::unique_ptr<uint8_t[]> m_pixels;
    uint16_t m_width;
    uint16_t m_height;
    int16_t m_useCount = 0;
    uint8_t m_flags;
    int32_t m_format;
    uint32_t m_textureBytes = 0;
    uint32_t m_lastUse = 0;
    bool m_busy = false;
    std::u16string m_name;
    bool m_creationFailed = false;
    std::unique_ptr<zj::res::CImageAssetDesc> m_description;
    // The format of the bytes the CPU copy holds: the one the surface was made for,
    // kept when Create replaces an unconvertible one.
    int32_t m_dataFormat;
    CSurface* m_previous = nullptr;
    CSurface* m_next = nullptr;
};

} // namespace zj::graphics
