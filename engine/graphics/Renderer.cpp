/*
 * Keeps the screen mode, the Direct3D device and the scale from source size to window in step, and
 * opens and closes each frame. SetScreenMode stores its values, then InitGraphics releases
 * resources, makes or resets the device and recomputes the scale. BeginFrame runs CheckDevice,
 * which acts on m_needsReset or a missing device; drawing belongs between a BeginFrame that
 * answered true and EndFrame. A requested mode switch waits in m_switchPending until CheckDevice
 * takes it in fullscreen or ApplyPendingScreenMode in a window, and the host is then asked to
 * change the mode.
 */
#include "engine/graphics/Renderer.h"

#include "engine/core/Log.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/graphics/FillStatistics.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

namespace zj::graphics {

using namespace platform;

namespace {

bool HasDevice() { return GetD3D9Device().GetDevice() != nullptr; }

} // namespace

namespace {
CRenderer* g_current = nullptr;
} // namespace

CRenderer::CRenderer()
{
    g_current = this;
}

CRenderer::~CRenderer()
{
    // A renderer made later may already have taken the pointer; destroying an older one must not
    // clear it.
    if (g_current == this)
        g_current = nullptr;
}

CRenderer* CRenderer::GetCurrent()
{
    return g_current;
}

void CRenderer::Init()
{
    m_displayModes.clear();
    m_batch.ListDisplayModes(m_displayModes);
}

bool CRenderer::SetScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height)
{
    // In a window the stored size is the one InitGraphics measured, so the request is compared
    // with that and not with the size last asked for.
    if (fullscreen == m_isFullscreen && colorFlag == m_colorFlag && width == m_width && height == m_height)
        return true;
    if (fullscreen != m_isFullscreen && m_switchUnderWay) {
        m_switchUnderWay = false;
        ResetDeviceResources(false); // the device is made anew for the other kind of mode
    }
    m_isFullscreen = fullscreen;
    m_colorFlag = colorFlag;
    m_width = width;
    m_height = height;
    return InitGraphics();
}

void CRenderer::SetKeepAspect(bool keepAspect)
{
    m_keepAspect = keepAspect;
    ApplyAspect();
    // Hashed after ApplyAspect because the record holds the computed scale and offset as well as
    // the sizes.
    m_modeHash = HashModeRecord(MakeModeRecord());
}

void CRenderer::SetSourceSize(uint32_t width, uint32_t height)
{
    m_sourceWidth = width;
    m_sourceHeight = height;
    ApplyAspect();
    m_modeHash = HashModeRecord(MakeModeRecord());
}

// Answers true even when no device could be made, so the result says nothing about the device;
// BeginFrame checks that itself.
bool CRenderer::InitGraphics()
{
    m_stack.Reset();
    // Direct3D 9 refuses to reset a device while resources in the default pool, such as render
    // targets, still exist, so they go before the device is touched.
    if (IGraphicsFactoryService* graphics = GetGraphicsFactoryService())
        graphics->ReleaseRenderTargetTextures();
    if (IShadersFactoryService* shaders = GetShadersFactoryService())
        shaders->ResetShaders(true);
    GetD3D9Device().ReleaseDevice(true);
    // A window's size comes from the host's client area and replaces what SetScreenMode stored; a
    // missing host or a negative edge gives 0.
    if (!m_isFullscreen) {
        const RECT client = m_host != nullptr ? m_host->GetShellClientRect() : RECT{0, 0, 0, 0};
        m_width = static_cast<uint32_t>(client.right > 0 ? client.right : 0);
        m_height = static_cast<uint32_t>(client.bottom > 0 ? client.bottom : 0);
    }
    zj::core::GetLog().Write("renderer", 1,
        "CRenderer::InitGraphics called with m_SourceWidth=%i m_SourceHeight=%i m_Width=%i m_Height=%i m_IsFullscreen=%i",
        static_cast<int>(m_sourceWidth), static_cast<int>(m_sourceHeight), static_cast<int>(m_width),
        static_cast<int>(m_height), m_isFullscreen ? 1 : 0);
    m_needsReset = true;
    // A failure shows on the next frame, where CheckDevice tries again.
    GetD3D9Device().CreateOrResetDevice(m_host != nullptr ? m_host->GetShellWindow() : nullptr, m_width, m_height,
        m_isFullscreen);
    ApplyAspect();
    zj::core::GetLog().Write("renderer", 1,
        "CRenderer::InitGraphics calculated aspect: m_AspectK.X=%f m_AspectK.Y=%f m_AspectOffset.Y=%f m_AspectOffset.X=%f",
        static_cast<double>(m_aspect.scale.x), static_cast<double>(m_aspect.scale.y),
        static_cast<double>(m_aspect.offset.y), static_cast<double>(m_aspect.offset.x));
    if (HasDevice())
        m_batch.InitRenderStates();
    m_modeHash = HashModeRecord(MakeModeRecord());
    // Cleared whether or not creation worked: CheckDevice finds a missing device by itself, and
    // TestCooperativeLevel reports one that is still lost.
    m_needsReset = false;
    return true;
}

// The scale and view matrix for the stored sizes, handed on to the widget manager.
void CRenderer::ApplyAspect()
{
    m_aspect = ComputeAspect(m_sourceWidth, m_sourceHeight, m_width, m_height, m_keepAspect);
    m_stack.SetViewFromScale(m_aspect.scale, m_aspect.offset);
    if (m_host != nullptr)
        m_host->SetScreenTransform(GetViewportRect(), m_aspect.scale);
}

CModeRecord CRenderer::MakeModeRecord() const
{
    return {m_keepAspect, m_isFullscreen, m_width, m_height, m_sourceWidth, m_sourceHeight, m_aspect};
}

bool CRenderer::CheckDevice()
{
    if (IDirect3DDevice9* device = GetD3D9Device().GetDevice()) {
        const HRESULT result = device->TestCooperativeLevel();
        if (CheckD3DResult(result, "Test cooperative level", 0)) {
            m_needsReset = true;
            // D3DERR_DEVICENOTRESET means that the device can be reset now, so control falls
            // through to the reset below; after another failure the next call asks again.
            if (result != D3DERR_DEVICENOTRESET)
                return false; // still lost
        }
    }
    if (m_needsReset) {
        // A fullscreen switch is served only here, in place of the plain reset; the request is
        // cleared before the host is called, so it is handed over once.
        if (m_switchPending && m_isFullscreen) {
            m_switchPending = false;
            m_switchUnderWay = true;
            ResetDeviceResources(false);
            if (m_host != nullptr)
                m_host->ChangeScreenMode(true, m_pendingColorFlag != 0, 0, 0);
            return true;
        }
        InitGraphics();
        return true;
    }
    if (!HasDevice())
        InitGraphics();
    return true;
}

void CRenderer::ApplyPendingScreenMode()
{
    if (!m_switchPending || m_isFullscreen)
        return;
    m_switchPending = false;
    m_switchUnderWay = true;
    if (m_host == nullptr)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    m_host->GetWindowSize(width, height);
    m_host->ChangeScreenMode(false, m_pendingColorFlag != 0, width, height);
}

void CRenderer::RequestScreenModeSwitch(bool colorFlag)
{
    m_switchPending = true;
    m_pendingColorFlag = colorFlag ? 1 : 0;
}

bool CRenderer::BeginFrame()
{
    m_renderTarget = nullptr;
    // CheckDevice has to run first, since it may create the device; its true does not promise one,
    // hence the second test.
    if (!CheckDevice() || !HasDevice())
        return false;
    if (!m_batch.BeginScene()) {
        m_needsReset = true;
        return false;
    }
    m_stack.Reset();
    IShadersFactoryService* shaders = GetShadersFactoryService();
    m_stack.SetShader(shaders != nullptr ? shaders->GetDefaultTexturedShader() : nullptr);
    GetFillStatistics().NextFrame();
    return true;
}

bool CRenderer::EndFrame()
{
    m_batch.EndScene();
    GetFillStatistics();
    return true;
}

void CRenderer::ResetDeviceResources(bool keepDevice)
{
    m_stack.Reset();
    if (IGraphicsFactoryService* graphics = GetGraphicsFactoryService()) {
        if (keepDevice)
            graphics->ReleaseRenderTargetTextures();
        else
            graphics->ReleaseAllTextures();
    }
    if (IShadersFactoryService* shaders = GetShadersFactoryService())
        shaders->ResetShaders(keepDevice);
    GetD3D9Device().ReleaseDevice(keepDevice);
}

void CRenderer::ResetState()
{
    m_stack.Reset();
    m_batch.SetWantedShader(nullptr);
    m_batch.SetWantedTexture(1, nullptr);
}

CRectF CRenderer::GetViewportRect() const
{
    // The bars lie on both sides, so the offset comes off twice: a width of 1920 with an offset of
    // 240 leaves 1440.
    return {m_aspect.offset.x, m_aspect.offset.y, static_cast<float>(m_width) - 2 * m_aspect.offset.x,
        static_cast<float>(m_height) - 2 * m_aspect.offset.y};
}

void CRenderer::MultiplyTransform(const zj::misc::CMatrix3& matrix)
{
    // The product goes to a local because the right operand is the stack's own matrix, still being
    // read.
    zj::misc::CMatrix3 product;
    matrix.Multiply(product, m_stack.GetTransform());
    m_stack.SetTransform(product);
}

void CRenderer::SetTextureSlot(const CTexture* texture, int slot)
{
    if (slot != 0 && slot != 1)
        return;
    // The whole entry is copied and written back so that the other slot keeps its surface.
    CRenderStateEntry entry = m_stack.GetTextureSlots();
    (slot == 0 ? entry.slot0 : entry.slot1) = texture != nullptr ? texture->GetSurface() : nullptr;
    m_stack.SetTextureSlots(entry);
}

void CRenderer::SetRenderTarget(CSurface* surface)
{
    if (surface == nullptr)
        m_batch.SetWantedRenderTarget(nullptr);
    else if ((surface->GetFlags() & CSurface::kFlagRenderTarget) != 0)
        m_batch.SetWantedRenderTarget(surface->GetTexture());
    m_renderTarget = surface;
}

} // namespace zj::graphics
