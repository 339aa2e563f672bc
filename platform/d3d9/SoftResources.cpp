/*
 * Implements surfaces and textures over CPixelStore. A surface either stands alone with its own
 * store and counts, or is one level of a texture and passes its counts, description and locks on
 * to that texture. A texture owns its level stores and surfaces, so they are freed together.
 * Default-pool textures are also listed in the shared part from creation until destruction.
 */
#include "platform/d3d9/SoftResources.h"

#include "platform/d3d9/TestSettings.h"

#include <new>

namespace platform::d3d9 {
namespace {

// Counts the halvings of the longer side down to 1. For 8 by 3 the sizes are 8, 4, 2 and 1, which
// makes 4 levels.
UINT FullChainLength(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT size = width > height ? width : height; size > 1; size /= 2)
        ++levels;
    return levels;
}

// The return value is not needed: result starts as D3D_OK, so callers simply go on if it still
// says success.
HRESULT TakeLockFailure()
{
    HRESULT result = D3D_OK;
    TakeInjectedFailure(d3d9test::ECall::LockRect, &result);
    return result;
}

} // namespace

void DescribeStore(const CPixelStore& store, DWORD usage, D3DPOOL pool, D3DSURFACE_DESC* desc)
{
    desc->Format = store.GetFormat();
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = store.GetWidth();
    desc->Height = store.GetHeight();
}

CSoftSurface::CSoftSurface(std::shared_ptr<SDeviceShared> shared, DWORD usage, D3DPOOL pool)
    : m_shared(std::move(shared)), m_usage(usage), m_pool(pool)
{
}

// A level surface has no shared part and never initialises its own store. Methods must therefore
// test m_container before they use m_shared or m_store. The container is a plain pointer, as the
// texture owns this surface and outlives it.
CSoftSurface::CSoftSurface(CSoftTexture* container, UINT level) : m_container(container), m_level(level) {}

CSoftSurface* CSoftSurface::Create(std::shared_ptr<SDeviceShared> shared, D3DFORMAT format, UINT width, UINT height,
    DWORD usage, D3DPOOL pool, EStoreKind kind, UINT pitchPadding)
{
    std::unique_ptr<CSoftSurface> surface(new (std::nothrow) CSoftSurface(std::move(shared), usage, pool));
    // Null covers both a failed allocation and a store that refuses its format or size. The
    // unique_ptr frees the surface in the second case.
    if (!surface || !surface->m_store.Init(format, width, height, kind, pitchPadding))
        return nullptr;
    return surface.release();
}

// Counting on the texture gives it and its levels one lifetime: a caller who holds only a level
// surface keeps the whole texture alive. The internal counts are forwarded for the same reason.
ULONG CSoftSurface::AddRef()
{
    return m_container ? m_container->AddRef() : CRefCounted::AddRef();
}

ULONG CSoftSurface::Release()
{
    return m_container ? m_container->Release() : CRefCounted::Release();
}

void CSoftSurface::AddInternalRef()
{
    if (m_container)
        m_container->AddInternalRef();
    else
        CRefCounted::AddInternalRef();
}

void CSoftSurface::ReleaseInternalRef()
{
    if (m_container)
        m_container->ReleaseInternalRef();
    else
        CRefCounted::ReleaseInternalRef();
}

ULONG CSoftSurface::GetExternalCount() const
{
    return m_container ? m_container->GetExternalCount() : CRefCounted::GetExternalCount();
}

// The store is looked up by level on each call, so a level surface and its texture work on the
// same pixels.
CPixelStore& CSoftSurface::GetStore()
{
    return m_container ? m_container->GetLevelStore(m_level) : m_store;
}

DWORD CSoftSurface::GetUsage() const
{
    return m_container ? m_container->GetUsage() : m_usage;
}

D3DPOOL CSoftSurface::GetPool() const
{
    return m_container ? m_container->GetPool() : m_pool;
}

const SDeviceShared* CSoftSurface::GetShared() const
{
    return m_container ? m_container->GetShared() : m_shared.get();
}

HRESULT CSoftSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    DescribeStore(GetStore(), GetUsage(), GetPool(), desc);
    return D3D_OK;
}

HRESULT CSoftSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // The texture does the locking and the recording for a level, so the call is recorded once and
    // with its level number.
    if (m_container)
        return m_container->LockRect(m_level, locked, rect, flags);
    HRESULT result = TakeLockFailure();
    if (SUCCEEDED(result))
        result = m_pool == D3DPOOL_DEFAULT ? D3DERR_INVALIDCALL : m_store.Lock(rect, flags, locked);
    return m_shared->recorder.Record("LockRect", result, rect, flags);
}

HRESULT CSoftSurface::UnlockRect()
{
    if (m_container)
        return m_container->UnlockRect(m_level);
    return m_shared->recorder.Record("UnlockRect", m_store.Unlock());
}

CSoftTexture::CSoftTexture(std::shared_ptr<SDeviceShared> shared, DWORD usage, D3DPOOL pool)
    : m_shared(std::move(shared)), m_usage(usage), m_pool(pool)
{
}

// The shared list holds plain pointers, so the texture has to leave it before its memory goes. If
// creation failed before the texture was listed, Forget finds nothing to remove.
CSoftTexture::~CSoftTexture()
{
    if (m_pool == D3DPOOL_DEFAULT)
        m_shared->Forget(this);
}

HRESULT CSoftTexture::Create(std::shared_ptr<SDeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
    D3DFORMAT format, D3DPOOL pool, CSoftTexture** texture)
{
    const STestSettings& settings = GetTestSettings();
    const SFormatInfo info = GetFormatInfo(format);
    // The pool test refuses values above SYSTEMMEM, such as SCRATCH, and the usage test refuses
    // each flag except RENDERTARGET.
    if (!texture || width == 0 || height == 0 || width > settings.maxTextureWidth ||
        height > settings.maxTextureHeight || !info.known || pool > D3DPOOL_SYSTEMMEM ||
        (usage & ~D3DUSAGE_RENDERTARGET) != 0)
        return D3DERR_INVALIDCALL;
    const UINT fullChain = FullChainLength(width, height);
    // Zero levels asks for the full chain, so 8 by 3 gets 4. A request for 5 is refused below.
    const UINT count = levels == 0 ? fullChain : levels;
    if (count > fullChain)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || count != 1 || !info.renderTarget))
        return D3DERR_INVALIDCALL;
    // Room in the list is made before the texture exists, so the later push_back cannot throw and
    // each failure from here on is a plain return code.
    try {
        shared->defaultPoolTextures.reserve(shared->defaultPoolTextures.size() + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<CSoftTexture> created(new (std::nothrow) CSoftTexture(shared, usage, pool));
    if (!created || !created->InitLevels(format, width, height, count))
        return E_OUTOFMEMORY;
    if (pool == D3DPOOL_DEFAULT)
        shared->defaultPoolTextures.push_back(created.get()); // room reserved above
    *texture = created.release();
    return D3D_OK;
}

bool CSoftTexture::InitLevels(D3DFORMAT format, UINT width, UINT height, UINT levels)
{
    const UINT padding = GetTestSettings().pitchPadding;
    try {
        m_levels.resize(levels);
        for (UINT i = 0; i < levels; ++i) {
            const EStoreKind kind = (m_usage & D3DUSAGE_RENDERTARGET) ? EStoreKind::Target
                : i == 0                                              ? EStoreKind::Sampled
                                                                      : EStoreKind::Plain;
            // The shorter side reaches 0 before the longer one reaches 1, so it is held at 1: 8 by
            // 2 gives 8x2, 4x1, 2x1 and 1x1.
            const UINT w = width >> i ? width >> i : 1;
            const UINT h = height >> i ? height >> i : 1;
            if (!m_levels[i].Init(format, w, h, kind, padding))
                return false;
            m_surfaces.push_back(std::make_unique<CSoftSurface>(this, i));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT CSoftTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    DescribeStore(m_levels[level], m_usage, m_pool, desc);
    return D3D_OK;
}

HRESULT CSoftTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (!surface || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    // The level surface keeps no count of its own, so the caller's reference is added to the
    // texture. Releasing the surface takes it off again.
    AddRef();
    *surface = m_surfaces[level].get();
    return D3D_OK;
}

HRESULT CSoftTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // Queued draws may still use these pixels, so they are drawn before the caller can change
    // them. This happens even if the lock then fails.
    m_shared->FlushDraws();
    HRESULT result = TakeLockFailure();
    if (SUCCEEDED(result)) {
        // The level is tested first, so m_levels is indexed only within its range. Default-pool
        // textures cannot be locked at any level.
        result = level >= m_levels.size() || m_pool == D3DPOOL_DEFAULT ? D3DERR_INVALIDCALL
                                                                       : m_levels[level].Lock(rect, flags, locked);
    }
    return m_shared->recorder.Record("LockRect", result, level, rect, flags);
}

HRESULT CSoftTexture::UnlockRect(UINT level)
{
    const HRESULT result = level >= m_levels.size() ? D3DERR_INVALIDCALL : m_levels[level].Unlock();
    return m_shared->recorder.Record("UnlockRect", result, level);
}

} // namespace platform::d3d9
