#pragma once

// Surfaces and textures of the software device.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/PixelStore.h"
#include "platform/d3d9/SoftObject.h"

#include <memory>
#include <vector>

namespace platform::d3d9 {

class CSoftTexture;

// Either a standalone surface (back buffer, off-screen plain surface) with its own
// pixels and count, or a level of a texture, which shares the texture's count.
class CSoftSurface : public CRefCounted<IDirect3DSurface9> {
public:
    // A standalone surface; null when the memory is not available.
    static CSoftSurface* Create(std::shared_ptr<SDeviceShared> shared, D3DFORMAT format, UINT width, UINT height,
        DWORD usage, D3DPOOL pool, EStoreKind kind, UINT pitchPadding);
    CSoftSurface(CSoftTexture* container, UINT level);
    ~CSoftSurface() override = default;

    ULONG AddRef() override;
    ULONG Release() override;
    void AddInternalRef() override;
    void ReleaseInternalRef() override;
    ULONG GetExternalCount() const override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    CPixelStore& GetStore();
    DWORD GetUsage() const;
    D3DPOOL GetPool() const;
    const SDeviceShared* GetShared() const;

private:
    CSoftSurface(std::shared_ptr<SDeviceShared> shared, DWORD usage, D3DPOOL pool);

    std::shared_ptr<SDeviceShared> m_shared;
    CSoftTexture* m_container = nullptr;
    UINT m_level = 0;
    DWORD m_usage = 0;
    D3DPOOL m_pool = D3DPOOL_DEFAULT;
    CPixelStore m_store;
};

class CSoftTexture : public CRefCounted<IDirect3DTexture9> {
public:
    // Validates the arguments as CreateTexture does.
    static HRESULT Create(std::shared_ptr<SDeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
        D3DFORMAT format, D3DPOOL pool, CSoftTexture** texture);
    ~CSoftTexture() override;

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    CPixelStore& GetLevelStore(UINT level) { return m_levels[level]; }
    // Level 0, which is the one sampling reads.
    const CPixelStore& GetSampledStore() const { return m_levels[0]; }
    DWORD GetUsage() const { return m_usage; }
    D3DPOOL GetPool() const { return m_pool; }
    const SDeviceShared* GetShared() const { return m_shared.get(); }
    SDeviceShared& GetSharedState() { return *m_shared; }

private:
    CSoftTexture(std::shared_ptr<SDeviceShared> shared, DWORD usage, D3DPOOL pool);
    bool InitLevels(D3DFORMAT format, UINT width, UINT height, UINT levels);

    std::shared_ptr<SDeviceShared> m_shared;
    DWORD m_usage;
    D3DPOOL m_pool;
    std::vector<CPixelStore> m_levels;
    std::vector<std::unique_ptr<CSoftSurface>> m_surfaces;
};

// Fills a surface description from a store.
void DescribeStore(const CPixelStore& store, DWORD usage, D3DPOOL pool, D3DSURFACE_DESC* desc);

} // namespace platform::d3d9
