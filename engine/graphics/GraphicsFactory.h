#pragma once

// The resource factory of every image asset ("Image", "AnimatedImage", "AnimatedImage.2",
// "AnimatedImage.3", "Atlas"): it turns descriptions into surfaces and shared textures
// without reading pixels, reads them at first use (and again after an unload) through
// the PVR containers and the image decoders, owns the surfaces made at run time and
// keeps the texture-memory budget. One instance, made by CreateGraphicsFactory after
// the resource manager. Main thread only.
#include "engine/graphics/FactoryServices.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/ResourceFactory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zj::graphics {
class CSurface;
class CTexture;
} // namespace zj::graphics

namespace zj::res {

class CGraphicsFactory : public CResourceFactory, public zj::graphics::IGraphicsFactoryService {
public:
    static constexpr uint32_t kDefaultSoftLimit = 0x6000000;
    static constexpr uint32_t kDefaultHardLimit = 0x8000000;

    // Registers the type names, the renderer's factory service and the image lookup of
    // the animated descriptions.
    CGraphicsFactory();
    // Releases the textures; surfaces whose last user went are destroyed, run-time
    // surfaces still in use stay with their owners.
    ~CGraphicsFactory() override;

    // Resource factory.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override;

    // The renderer's and the surfaces' side.
    void ReleaseRenderTargetTextures() override;
    void ReleaseAllTextures() override;
    zj::graphics::CSurface* FindSurfaceByTexture(const platform::IDirect3DTexture9* texture) override;
    void AddTextureBytes(uint32_t bytes) override;
    void SubtractTextureBytes(uint32_t bytes) override;
    zj::core::Result RestoreSurface(zj::graphics::CSurface* surface) override;
    void QueueSurfaceForRelease(zj::graphics::CSurface* surface) override;

    // The texture of an image asset, loaded on demand; null for an empty or unknown id.
    std::shared_ptr<zj::graphics::CTexture> GetImage(const zj::core::CKeyString& id);
    // Run-time surfaces, kept in the own surfaces; null when Create refuses them.
    zj::graphics::CSurface* CreateSurface(uint16_t width, uint16_t height, bool renderTarget, int32_t format);
    zj::graphics::CSurface* CreateSurfaceFromDesc(const CImageAssetDesc& desc);

    // The budget: at the hard limit the least recently drawn restorable surfaces are
    // unloaded until the count is under the soft limit.
    void SetTextureMemoryLimits(uint32_t soft, uint32_t hard);
    void UnloadSurfacesOverBudget();
    uint32_t GetTextureBytesInUse() const { return m_bytesInUse; }
    uint32_t GetSoftLimit() const { return m_softLimit; }
    uint32_t GetHardLimit() const { return m_hardLimit; }

    const std::vector<std::shared_ptr<zj::graphics::CTexture>>& GetTextures() const { return m_textures; }
    const std::vector<zj::graphics::CSurface*>& GetOwnSurfaces() const { return m_ownSurfaces; }

private:
    using TexturePtr = std::shared_ptr<zj::graphics::CTexture>;

    // The asset kinds and their creation.
    zj::core::Result CreateTexture(CXmlAssetDesc* desc, CAssetData* data, TexturePtr* out);
    // A texture over a new surface from block 0, its size and format read when unknown.
    zj::core::Result CreateFromData(CImageAssetDesc* desc, CAssetData* data, CAnimImageAssetDescV3* frames,
                                    TexturePtr* out);
    // A texture sharing the surface of the image asset named by id.
    zj::core::Result CreateShared(CImageAssetDesc* desc, const zj::core::CKeyString& id, CAnimImageAssetDescV3* frames,
                                  TexturePtr* out);
    // Size and format of block 0 into desc when one of them is unknown.
    zj::core::Result ReadImageSize(CImageAssetDesc* desc, const CAssetData& data);
    zj::core::Result RestoreFromAssetData(zj::graphics::CSurface* surface);
    TexturePtr FindTexture(const zj::core::CKeyString& id, bool fromBack) const;
    void RemoveOwnSurface(const zj::graphics::CSurface* surface);

    std::vector<TexturePtr> m_textures;
    std::vector<zj::graphics::CSurface*> m_ownSurfaces;
    std::vector<zj::graphics::CSurface*> m_pending;
    uint32_t m_softLimit = kDefaultSoftLimit;
    uint32_t m_hardLimit = kDefaultHardLimit;
    uint32_t m_bytesInUse = 0;
};

// The single factory: made when there is none, destroyed and cleared. GetGraphicsFactory
// also answers a factory that a tool made itself.
CGraphicsFactory* CreateGraphicsFactory();
CGraphicsFactory* GetGraphicsFactory();
void DestroyGraphicsFactory();

// The renderer's surface size test.
bool IsSurfaceSizeSupported(uint32_t width, uint32_t height);
// New owned descriptions for images made at run time, with empty id.
CImageAssetDesc* MakeEmptyImageDesc();
CAnimImageAssetDescV3* MakeEmptyAnimImageDesc();
// An "Image" description over a part of a surface: its size and format, the part's
// size as the logical size and its corner as the logical position.
CImageAssetDesc* MakeImageDescForSurface(const zj::graphics::CSurface& surface, const int32_t rect[4]);
// The text after the last '.', or the whole path without one.
std::u16string GetFileExtension(std::u16string_view path);

} // namespace zj::res
