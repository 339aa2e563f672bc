/*
 * Implements the device's life cycle, resource creation, presentation and render target calls.
 * Many public calls share one pattern: a test may inject a result in place of the work, otherwise
 * a Do method does it, and either result goes through the recorder. Drawing is deferred in a
 * queue, so a call that shows, copies or retargets pixels flushes it first. Lose moves the device
 * to Lost and MakeResettable from there to NotReset; a Reset that fails on a device that is not
 * Lost also leaves it NotReset, and a successful one makes it Operational again.
 */
#include "platform/d3d9/SoftDevice.h"

#include "platform/d3d9/DeviceCaps.h"
#include "platform/d3d9/SoftQuery.h"
#include "platform/d3d9/TestSettings.h"
#include "platform/d3d9/WindowBridge.h"

#include <new>

namespace platform::d3d9 {
namespace {

using d3d9test::ECall;

// Callers start with D3D_OK in result and skip their real work when this returns true, so the
// injected value is the one recorded and returned.
bool Injected(ECall call, HRESULT* result)
{
    return TakeInjectedFailure(call, result);
}

// Needs an exact match, and without a bridge no mode is listed, so a fullscreen device can then be
// neither created nor reset. A zero size is not filled in here as it is for a window.
bool IsListedMode(UINT width, UINT height)
{
    IWindowBridge* bridge = GetWindowBridge();
    if (!bridge)
        return false;
    for (const D3DDISPLAYMODE& mode : bridge->GetDisplayModes()) {
        if (mode.Width == width && mode.Height == height)
            return true;
    }
    return false;
}

// Fills a zero width or height of a windowed back buffer from the window's client size.
bool TakeClientSize(HWND window, D3DPRESENT_PARAMETERS* p)
{
    IWindowBridge* bridge = GetWindowBridge();
    UINT width = 0;
    UINT height = 0;
    // Both client dimensions must be nonzero, even when just one of them is needed.
    if (!bridge || !bridge->GetClientSize(window, &width, &height) || width == 0 || height == 0)
        return false;
    // A size the caller did give is kept: 0 x 600 in a window with an 800 x 500 client area
    // becomes 800 x 600.
    if (p->BackBufferWidth == 0)
        p->BackBufferWidth = width;
    if (p->BackBufferHeight == 0)
        p->BackBufferHeight = height;
    return true;
}

// A back buffer count of 0 passes as well as 1, because ApplyParameters stores 1 in either case.
// Both accepted formats take four bytes per pixel, which DoPresent relies on for its row pitch.
bool AreParametersSupported(const D3DPRESENT_PARAMETERS& p)
{
    const bool format = p.BackBufferFormat == D3DFMT_X8R8G8B8 || p.BackBufferFormat == D3DFMT_A8R8G8B8;
    const bool interval = p.PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT ||
        p.PresentationInterval == D3DPRESENT_INTERVAL_ONE || p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    return format && interval && p.BackBufferCount <= 1 && p.MultiSampleType == D3DMULTISAMPLE_NONE &&
        p.SwapEffect == D3DSWAPEFFECT_DISCARD && !p.EnableAutoDepthStencil;
}

} // namespace

CSoftDevice::CSoftDevice() : m_shared(std::make_shared<SDeviceShared>())
{
    m_states.SetDefaults();
    // The callback holds a bare this pointer, so the destructor has to clear it: the shared block
    // can live longer than the device.
    m_shared->flushDraws = [this] { FlushDraws(); };
}

// The device's objects may outlive it: they no longer reach its queue.
CSoftDevice::~CSoftDevice()
{
    m_shared->flushDraws = nullptr;
    // Done in the destructor body, while the bindings to the target, textures and shaders still
    // exist.
    m_queue.Drop();
}

// Also reached through flushDraws in the shared block, which lets the device's objects ask for a
// flush without holding the device itself.
void CSoftDevice::FlushDraws()
{
    m_queue.Flush();
}

// The new device stays in a unique_ptr until its parameters are accepted, so a refusal destroys it
// and leaves *device unwritten.
HRESULT CSoftDevice::Create(HWND focusWindow, D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    std::unique_ptr<CSoftDevice> created;
    // Turns a failed allocation into a result code, since callers of a COM style interface do not
    // expect exceptions.
    try {
        created.reset(new CSoftDevice());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Reset is not given a focus window, so it uses this one again.
    created->m_focusWindow = focusWindow;
    const HRESULT result = created->ApplyParameters(focusWindow, parameters);
    if (FAILED(result))
        return result;
    *device = created.release();
    return D3D_OK;
}

// Checks the parameters and makes the back buffer they describe the target; on a
// failure the device keeps what it had.
HRESULT CSoftDevice::ApplyParameters(HWND focusWindow, D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters || !AreParametersSupported(*parameters))
        return D3DERR_INVALIDCALL;
    // Changes go to a copy; the caller's structure is written only once everything has succeeded.
    D3DPRESENT_PARAMETERS p = *parameters;
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window)
        return D3DERR_INVALIDCALL;
    // A window may leave its size to the client area, while fullscreen needs a size the bridge
    // lists.
    if (p.Windowed) {
        if ((p.BackBufferWidth == 0 || p.BackBufferHeight == 0) && !TakeClientSize(window, &p))
            return D3DERR_INVALIDCALL;
    } else if (!IsListedMode(p.BackBufferWidth, p.BackBufferHeight)) {
        return D3DERR_INVALIDCALL;
    }
    // Checked after the client size is filled in, so that a size taken from the window is bounded
    // too.
    if (p.BackBufferWidth > kMaxBackBufferSize || p.BackBufferHeight > kMaxBackBufferSize)
        return D3DERR_INVALIDCALL;
    p.BackBufferCount = 1;
    CSoftSurface* backBuffer = CSoftSurface::Create(m_shared, p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight,
        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, EStoreKind::Target, 0);
    if (!backBuffer)
        return E_OUTOFMEMORY;
    // Nothing of the old device setup is replaced before this point, which is what lets a failure
    // above keep the former back buffer and target.
    m_renderTarget.Set(backBuffer);
    m_backBuffer.Set(backBuffer);
    backBuffer->Release(); // the device keeps only its bindings
    m_presentWindow = window;
    // The stored and returned parameters carry the final size and a back buffer count of 1, not
    // the values as requested.
    m_parameters = p;
    *parameters = p;
    return D3D_OK;
}

// Must follow ApplyParameters in a reset, since the render target returns to whatever m_backBuffer
// holds by then. The windows and present parameters are left alone.
void CSoftDevice::RestoreDefaults()
{
    m_states.SetDefaults();
    for (CBinding<CSoftTexture>& texture : m_textures)
        texture.Set(nullptr);
    m_vertexShader.Set(nullptr);
    m_pixelShader.Set(nullptr);
    m_renderTarget.Set(m_backBuffer.Get());
    m_inScene = false;
}

// Asks for external counts, so a resource that is merely bound to the device does not block a
// reset; one the caller still holds does.
bool CSoftDevice::HoldsDefaultPoolResources() const
{
    if (m_backBuffer.Get() && m_backBuffer.Get()->GetExternalCount() > 0)
        return true;
    for (const CSoftTexture* texture : m_shared->defaultPoolTextures) {
        if (texture->GetExternalCount() > 0)
            return true;
    }
    return false;
}

// Lets a caller poll the cycle: after Lose it reads D3DERR_DEVICELOST, after MakeResettable
// D3DERR_DEVICENOTRESET, and after a successful Reset D3D_OK.
HRESULT CSoftDevice::TestCooperativeLevel()
{
    const HRESULT result = m_state == EState::Operational ? D3D_OK
        : m_state == EState::Lost                         ? D3DERR_DEVICELOST
                                                          : D3DERR_DEVICENOTRESET;
    return m_shared->recorder.Record("TestCooperativeLevel", result);
}

HRESULT CSoftDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::GetDeviceCaps, &result)) {
        if (caps)
            FillDeviceCaps(caps);
        else
            result = D3DERR_INVALIDCALL;
    }
    return m_shared->recorder.Record("GetDeviceCaps", result);
}

HRESULT CSoftDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    HRESULT result = D3D_OK;
    // An injected failure leaves the same state as a real one: NotReset, unless the device is
    // Lost, which a reset cannot end.
    if (!Injected(ECall::Reset, &result))
        result = DoReset(parameters);
    else if (m_state != EState::Lost)
        m_state = EState::NotReset;
    // Read after the reset, so a windowed request of 0 x 0 that took an 800 x 600 client area is
    // recorded as 800 x 600. Null parameters are recorded as 0 x 0.
    return m_shared->recorder.Record("Reset", result, parameters ? parameters->BackBufferWidth : 0,
        parameters ? parameters->BackBufferHeight : 0);
}

// A reset needs every default-pool resource released by the caller; a failed one
// leaves the device waiting for another.
HRESULT CSoftDevice::DoReset(D3DPRESENT_PARAMETERS* parameters)
{
    // Pending draws are finished while the old target and textures are still bound.
    FlushDraws();
    if (m_state == EState::Lost)
        return D3DERR_DEVICELOST;
    // Set ahead of the checks so that each failing return below leaves the device NotReset, even
    // if it was Operational before.
    m_state = EState::NotReset;
    if (HoldsDefaultPoolResources())
        return D3DERR_INVALIDCALL;
    const HRESULT result = ApplyParameters(m_focusWindow, parameters);
    if (FAILED(result))
        return result;
    // Reached only on success, so a failed reset keeps the caller's states, textures and shaders.
    RestoreDefaults();
    m_state = EState::Operational;
    return D3D_OK;
}

HRESULT CSoftDevice::Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::Present, &result))
        result = DoPresent(source, dest, destWindow, dirty);
    return m_shared->recorder.Record("Present", result, source, dest, destWindow, dirty);
}

// The whole back buffer goes to the window; with the discard swap effect it keeps the
// presented frame.
HRESULT CSoftDevice::DoPresent(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty)
{
    // Partial presents and another destination window are not supported, and presenting inside a
    // scene is refused.
    if (source || dest || destWindow || dirty || m_inScene)
        return D3DERR_INVALIDCALL;
    // NotReset is reported as lost here too; TestCooperativeLevel tells the two apart.
    if (m_state != EState::Operational)
        return D3DERR_DEVICELOST;
    // Must come before the capture and the bridge read the frame, or the queued draws would not be
    // in it.
    FlushDraws();
    m_capture.OnPresent();
    IWindowBridge* bridge = GetWindowBridge();
    // With no window to show the frame in, presenting still succeeds, so the device can run
    // without a bridge.
    if (!bridge)
        return D3D_OK;
    // The back buffer is shown even when another render target is set.
    CPixelStore& store = m_backBuffer.Get()->GetStore();
    const auto* bytes = reinterpret_cast<const BYTE*>(store.GetTexels());
    // The last argument is the row pitch at four bytes per pixel: 800 pixels give 3200 bytes.
    return bridge->Present(m_presentWindow, bytes, store.GetWidth(), store.GetHeight(), store.GetWidth() * 4) ? D3D_OK
                                                                                                          : E_FAIL;
}

HRESULT CSoftDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
    IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::CreateTexture, &result))
        result = DoCreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle);
    return m_shared->recorder.Record("CreateTexture", result, width, height, levels, usage, format, pool);
}

HRESULT CSoftDevice::DoCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
    IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // These two are checked here; the size, format, usage and pool go to CSoftTexture::Create,
    // whose result is passed on. On a failure *texture is not written.
    if (sharedHandle || !texture)
        return D3DERR_INVALIDCALL;
    CSoftTexture* created = nullptr;
    const HRESULT result = CSoftTexture::Create(m_shared, width, height, levels, usage, format, pool, &created);
    if (SUCCEEDED(result))
        *texture = created;
    return result;
}

HRESULT CSoftDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
    IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::CreateOffscreenPlainSurface, &result))
        result = DoCreateOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle);
    return m_shared->recorder.Record("CreateOffscreenPlainSurface", result, width, height, format, pool);
}

HRESULT CSoftDevice::DoCreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
    IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    // Only system memory surfaces are made, which is also the pool GetRenderTargetData demands of
    // its destination.
    if (sharedHandle || !surface || pool != D3DPOOL_SYSTEMMEM || width == 0 || height == 0 ||
        width > kMaxBackBufferSize || height > kMaxBackBufferSize || !GetFormatInfo(format).known)
        return D3DERR_INVALIDCALL;
    // The back buffer is created with 0 as the last argument, but here the padding comes from the
    // test settings, so callers must not derive the pitch from the width.
    CSoftSurface* created =
        CSoftSurface::Create(m_shared, format, width, height, 0, pool, EStoreKind::Plain, GetTestSettings().pitchPadding);
    if (!created)
        return E_OUTOFMEMORY;
    *surface = created;
    return D3D_OK;
}

HRESULT CSoftDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::GetRenderTargetData, &result))
        result = DoGetRenderTargetData(renderTarget, destSurface);
    return m_shared->recorder.Record("GetRenderTargetData", result, renderTarget, destSurface);
}

HRESULT CSoftDevice::DoGetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    // The copy has to include draws still waiting in the queue.
    FlushDraws();
    CSoftSurface* source = OwnSurface(renderTarget);
    CSoftSurface* dest = OwnSurface(destSurface);
    if (!source || !dest || !(source->GetUsage() & D3DUSAGE_RENDERTARGET) || dest->GetPool() != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    const CPixelStore& from = source->GetStore();
    CPixelStore& to = dest->GetStore();
    // The copy neither converts nor scales, so format and size must match exactly, and a
    // destination the caller has locked is refused.
    if (from.GetFormat() != to.GetFormat() || from.GetWidth() != to.GetWidth() || from.GetHeight() != to.GetHeight() ||
        to.IsLocked())
        return D3DERR_INVALIDCALL;
    from.CopyTargetTo(to); // also while lost: the contents are simply those of before the loss
    return D3D_OK;
}

HRESULT CSoftDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::CreateQuery, &result))
        result = DoCreateQuery(type, query);
    return m_shared->recorder.Record("CreateQuery", result, type, query);
}

HRESULT CSoftDevice::DoCreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    if (type != D3DQUERYTYPE_EVENT)
        return D3DERR_NOTAVAILABLE;
    if (!query)
        return D3D_OK; // only asks whether the type is supported
    // The nothrow form gives null on failure, so it can be reported as a result code instead of an
    // exception.
    CSoftQuery* created = new (std::nothrow) CSoftQuery(m_shared);
    if (!created)
        return E_OUTOFMEMORY;
    *query = created;
    return D3D_OK;
}

HRESULT CSoftDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    return m_shared->recorder.Record("SetRenderTarget", DoSetRenderTarget(index, surface), index, surface);
}

HRESULT CSoftDevice::DoSetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    // A null surface gives null here and is refused, so once Create has succeeded m_renderTarget
    // is never null and its users need no check.
    CSoftSurface* own = OwnSurface(surface);
    if (index != 0 || !own || !(own->GetUsage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    // Queued commands belong to the old target and are drawn before the switch; setting the same
    // target again keeps the batch going.
    if (own != m_renderTarget.Get())
        FlushDraws();
    m_renderTarget.Set(own); // the viewport is always the whole target
    return D3D_OK;
}

HRESULT CSoftDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    HRESULT result = D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it; one kept on the back buffer
    // makes Reset fail.
    if (index == 0 && surface) {
        *surface = m_renderTarget.Get();
        (*surface)->AddRef();
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetRenderTarget", result, index);
}

HRESULT CSoftDevice::BeginScene()
{
    HRESULT result = D3D_OK;
    if (!Injected(ECall::BeginScene, &result)) {
        // A second BeginScene fails but leaves the scene open. An injected failure skips both
        // lines, so a scene that was closed stays closed and draws are refused.
        result = m_inScene ? D3DERR_INVALIDCALL : D3D_OK;
        m_inScene = true;
    }
    return m_shared->recorder.Record("BeginScene", result);
}

HRESULT CSoftDevice::EndScene()
{
    const HRESULT result = m_inScene ? D3D_OK : D3DERR_INVALIDCALL;
    // Runs even when no scene was open and the call reports an error.
    FlushDraws(); // a scene's end is a frame's end for a caller that never presents
    m_inScene = false;
    return m_shared->recorder.Record("EndScene", result);
}

void CSoftDevice::Lose()
{
    FlushDraws(); // what was drawn before the loss stays drawn
    // From now on valid clears and draws return D3D_OK without queueing anything, and Present
    // reports the loss.
    m_state = EState::Lost;
}

void CSoftDevice::MakeResettable()
{
    // Has no effect unless the device is Lost, so an Operational device is not forced into a
    // reset.
    if (m_state == EState::Lost)
        m_state = EState::NotReset;
}

CSoftSurface* CSoftDevice::OwnSurface(IDirect3DSurface9* surface) const
{
    // The cast gives null for a null pointer or another implementation's surface; comparing the
    // shared block then rejects surfaces made by a different device.
    auto* own = dynamic_cast<CSoftSurface*>(surface);
    return own && own->GetShared() == m_shared.get() ? own : nullptr;
}

CSoftTexture* CSoftDevice::OwnTexture(IDirect3DBaseTexture9* texture) const
{
    // Same test as OwnSurface; a base texture of another class also ends as null.
    auto* own = dynamic_cast<CSoftTexture*>(texture);
    return own && own->GetShared() == m_shared.get() ? own : nullptr;
}

} // namespace platform::d3d9
