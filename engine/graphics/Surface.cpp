#include "engine/graphics/Surface.h"

#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/res/ImageAssetDesc.h"

namespace zj::graphics {

using namespace platform;

namespace {

CSurface* g_drawOrderHead = nullptr;
CSurface* g_drawOrderTail = nullptr;

struct CMaximumSize {
    bool known = false;
    uint32_t width = 0;
    uint32_t height = 0;
};

CMaximumSize g_maximumSize;

// Read from the device's capabilities once, the first time a device is there to ask.
const CMaximumSize& MaximumSize()
{
    if (!g_maximumSize.known) {
        const D3DCAPS9& caps = GetD3D9Device().GetCaps();
        g_maximumSize = {true, caps.MaxTextureWidth, caps.MaxTextureHeight};
        zj::core::GetLog().Write("graphics", 1, "Max surface width: %d", static_cast<int>(caps.MaxTextureWidth));
        zj::core::GetLog().Write("graphics", 1, "Max surface height: %d", static_cast<int>(caps.MaxTextureHeight));
    }
    return g_maximumSize;
}

uint32_t TimeManagerFrameStamp() { return static_cast<uint32_t>(zj::core::GetTimeManager().GetCurrentTime()); }

CSurface::FrameStampSource g_frameStamp = TimeManagerFrameStamp;

} // namespace

uint32_t PixelFormatBits(int32_t format)
{
    static constexpr uint32_t kBits[] = {0, 32, 32, 16, 16, 16, 16, 16, 4, 2, 4, 4, 8, 8, 8, 8, 8};
    return format >= 0 && format <= PixelFormatA8 ? kBits[format] : 0;
}

D3DFORMAT PixelFormatToDevice(int32_t format)
{
    switch (format) {
    case PixelFormatBGRA8:
        return D3DFMT_A8R8G8B8;
    case PixelFormatBGRA4:
        return D3DFMT_A4R4G4B4;
    case PixelFormatRGB565:
        return D3DFMT_R5G6B5;
    case PixelFormatBGRA5551:
        return D3DFMT_A1R5G5B5;
    case PixelFormatDXT1:
        return D3DFMT_DXT1;
    case PixelFormatDXT3:
        return D3DFMT_DXT3;
    case PixelFormatDXT5:
        return D3DFMT_DXT5;
    case PixelFormatA8:
        return D3DFMT_A8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

CSurface::CSurface(uint16_t width, uint16_t height, uint8_t flags, int32_t format)
    : m_width(width)
    , m_height(height)
    , m_flags(static_cast<uint8_t>(flags & ~(kFlagRestorable | kFlagKeepPixels)))
    , m_format(format == PixelFormatUnknown ? PixelFormatBGRA8 : format)
    , m_dataFormat(m_format)
{
}

CSurface::~CSurface()
{
    if (m_texture != nullptr)
        Unload();
    m_flags = static_cast<uint8_t>(m_flags & ~(kFlagRestorable | kFlagKeepPixels));
    m_pixels.reset();
    m_name.clear();
}

bool CSurface::IsSizeSupported(uint32_t width, uint32_t height)
{
    if (GetD3D9Device().GetDevice() == nullptr)
        return true;
    const CMaximumSize& maximum = MaximumSize();
    return width <= maximum.width && height <= maximum.height;
}

void CSurface::ForgetMaximumSize()
{
    g_maximumSize = CMaximumSize{};
}

zj::core::Result CSurface::Create()
{
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    if (device != nullptr && !IsSizeSupported(m_width, m_height)) {
        zj::core::GetLog().Write("CSurface", 3, "Invalid surface '%s' parameters: width = %d, height = %d, format = %d, flags = %d",
            GetFileText(), m_width, m_height, m_format, m_flags);
        m_creationFailed = true;
        return zj::core::kErrorInvalidData;
    }
    if (!IsDrawableFormat(m_format)) {
        // Compressed formats of other platforms: their data cannot be turned into texels here.
        zj::core::GetLog().Write("CSurface", 3, "Surface '%s' has format %d, which cannot be drawn here", GetFileText(),
            m_format);
        m_creationFailed = true;
        return zj::core::kErrorInvalidData;
    }
    Unload();
    D3DFORMAT deviceFormat = PixelFormatToDevice(m_format);
    if (deviceFormat == D3DFMT_UNKNOWN) {
        zj::core::GetLog().Write("graphics", 3, "unknown format for windows texture: %d, using ARGB8 by default", m_format);
        deviceFormat = D3DFMT_A8R8G8B8;
        m_format = PixelFormatBGRA8;
    }
    if (device == nullptr)
        return zj::core::kResultOk;
    const bool target = (m_flags & kFlagRenderTarget) != 0;
    IDirect3DTexture9* texture = nullptr;
    if (CheckD3DResult(device->CreateTexture(m_width, m_height, 1, target ? D3DUSAGE_RENDERTARGET : 0, deviceFormat,
                           target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr),
            "Create texture", 3))
        return zj::core::kErrorGeneral;
    m_texture = texture;
    m_textureBytes = static_cast<uint32_t>(m_height) * PixelFormatBits(m_format) * m_width / 8;
    if (IGraphicsFactoryService* factory = GetGraphicsFactoryService())
        factory->AddTextureBytes(m_textureBytes);
    Touch();
    return zj::core::kResultOk;
}

IDirect3DTexture9* CSurface::GetTexture()
{
    RestoreIfMissing();
    Touch();
    return m_texture;
}

void CSurface::RestoreIfMissing()
{
    if (m_texture != nullptr || m_busy)
        return;
    m_busy = true;
    IGraphicsFactoryService* factory = GetGraphicsFactoryService();
    if (!m_creationFailed && factory != nullptr)
        factory->RestoreSurface(this);
    Touch();
    m_busy = false;
}

void CSurface::Unload()
{
    if (m_texture == nullptr)
        return;
    m_texture->Release();
    m_texture = nullptr;
    if (IGraphicsFactoryService* factory = GetGraphicsFactoryService())
        factory->SubtractTextureBytes(m_textureBytes);
    m_textureBytes = 0;
    Unlink();
    FreePixelsUnlessKept();
}

void CSurface::Release()
{
    if (--m_useCount > 0)
        return;
    m_description = nullptr;
    if (IGraphicsFactoryService* factory = GetGraphicsFactoryService())
        factory->QueueSurfaceForRelease(this);
}

void CSurface::Touch()
{
    if (m_texture == nullptr)
        return;
    const uint32_t stamp = g_frameStamp();
    if (stamp != 0 && m_lastUse == stamp)
        return;
    m_lastUse = stamp;
    if (g_drawOrderHead == this)
        return;
    Unlink();
    m_next = g_drawOrderHead;
    if (g_drawOrderHead != nullptr)
        g_drawOrderHead->m_previous = this;
    g_drawOrderHead = this;
    if (g_drawOrderTail == nullptr)
        g_drawOrderTail = this;
}

void CSurface::Unlink()
{
    const bool linked = m_previous != nullptr || m_next != nullptr || g_drawOrderHead == this;
    if (!linked)
        return;
    (m_previous != nullptr ? m_previous->m_next : g_drawOrderHead) = m_next;
    (m_next != nullptr ? m_next->m_previous : g_drawOrderTail) = m_previous;
    m_previous = nullptr;
    m_next = nullptr;
}

void CSurface::SetFrameStampSource(FrameStampSource source)
{
    g_frameStamp = source != nullptr ? source : TimeManagerFrameStamp;
}

CSurface* CSurface::GetDrawOrderHead() { return g_drawOrderHead; }

CSurface* CSurface::GetDrawOrderTail() { return g_drawOrderTail; }

void CSurface::FreePixelsUnlessKept()
{
    if ((m_flags & kFlagKeepPixels) == 0)
        m_pixels.reset();
}

const char* CSurface::GetFileText() const { return m_description != nullptr ? m_description->GetFile(0).GetText() : ""; }

} // namespace zj::graphics
