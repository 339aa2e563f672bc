/*
 * Turns image, atlas and animated image assets into shared textures found by id, and looks after
 * the surfaces below them. OnNewResource builds a texture either from the asset's own data block
 * or on the surface of another image, which GetImage loads on demand. Surfaces no longer used are
 * queued and deleted in ProcessPendingReleases. When the counted texture bytes reach the hard
 * limit, surfaces whose pixels can be brought back are unloaded until the soft limit is met, and
 * RestoreSurface fills them again from kept pixels, asset data or a file.
 */
#include "engine/graphics/GraphicsFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/ImageDescTools.h"
#include "engine/graphics/PvrContainer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/TextureBuilder.h"
#include "engine/misc/imagelib/ImageLib.h"
#include "engine/res/ResourceManager.h"

#include <algorithm>

namespace zj::res {

using zj::core::Result;
using zj::graphics::CSurface;
using zj::graphics::CTexture;

namespace {

// Owns the factory made by CreateGraphicsFactory. Lookups go through g_current instead, which can
// also point to a factory that this pointer does not own.
std::unique_ptr<CGraphicsFactory> g_factory;
// The factory that exists (made by CreateGraphicsFactory or by a tool for one run).
CGraphicsFactory* g_current = nullptr;

std::vector<CAssetKey> TypeNames()
{
    std::vector<CAssetKey> names;
    // The casts give the entries of the braced list one common pointer type, whatever the
    // constants' own types are.
    for (const zj::core::CKeyString* type : {static_cast<const zj::core::CKeyString*>(&zj::core::kAssetKindImage),
                                             static_cast<const zj::core::CKeyString*>(&zj::core::kAssetKindAnimatedImage),
                                             static_cast<const zj::core::CKeyString*>(&zj::core::kAssetKindAnimatedImage2),
                                             static_cast<const zj::core::CKeyString*>(&zj::core::kAssetKindAnimatedImage3),
                                             static_cast<const zj::core::CKeyString*>(&zj::core::kAssetKindAtlas)}) {
        CAssetKey name;
        CopyKey(name, *type);
        names.push_back(name);
    }
    return names;
}

bool IsType(const CXmlAssetDesc& desc, const zj::core::CKeyString& type) { return desc.GetType().Equals(kNarrow, type); }

// File slot 0 names the asset's own data file. Slot 1, where the code below reads it, holds the id
// of another image whose surface is shared.
zj::fs::CPath FilePath(const CXmlAssetDesc& desc) { return zj::fs::CPath(zj::core::Utf8ToWide(KeyText(desc.GetFile(0)))); }

bool HasFile(const CXmlAssetDesc& desc) { return desc.GetFile(0).GetLength() != 0; }

// The image descriptions of loaded assets, for animated images that take their geometry
// from another image.
const CImageAssetDesc* LookupImageDesc(const zj::core::CKeyString& id)
{
    // GetImage may load the asset here. The local reference to the texture ends on return, so the
    // description pointer relies on the factory's list or another holder keeping that texture
    // alive.
    CGraphicsFactory* factory = GetGraphicsFactory();
    const std::shared_ptr<CTexture> texture = factory != nullptr ? factory->GetImage(id) : nullptr;
    return texture != nullptr ? texture->GetImageDesc() : nullptr;
}

void LogInvalidAsset(const char* operation, const CXmlAssetDesc& desc)
{
    zj::core::GetLog().Write("res", 3, "CGraphicsFactory::%s called with invalid asset: %s", operation,
                             desc.GetId().GetText());
}

bool NeedsImageSize(const CImageAssetDesc& desc)
{
    // A known size is not enough: 256 x 128 with internal format 0 still counts as incomplete and
    // sends the caller to ReadImageSize.
    return desc.GetImageSize().width == 0 || desc.GetImageSize().height == 0 || desc.GetInternalFormat() == 0;
}

} // namespace

CGraphicsFactory::CGraphicsFactory() : CResourceFactory(TypeNames())
{
    // The first factory stays current while it lives. The service registration and the description
    // lookup below are set by each constructor call.
    if (g_current == nullptr)
        g_current = this;
    zj::graphics::RegisterGraphicsFactoryService(this);
    SetImageDescLookup(LookupImageDesc);
}

CGraphicsFactory::~CGraphicsFactory()
{
    // The order matters: surfaces that get queued while the textures go are still deleted by the
    // ProcessPendingReleases that follows. Clearing m_ownSurfaces afterwards only forgets plain
    // pointers and deletes nothing.
    m_textures.clear();
    ProcessPendingReleases();
    m_ownSurfaces.clear();
    SetImageDescLookup(nullptr);
    // This check and the one for g_current keep a factory from withdrawing an entry that belongs
    // to another one.
    if (zj::graphics::GetGraphicsFactoryService() == this)
        zj::graphics::RegisterGraphicsFactoryService(nullptr);
    if (g_current == this)
        g_current = nullptr;
}

// ---- Assets ----

CXmlAssetDesc* CGraphicsFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                   const zj::core::CKeyString& type)
{
    if (type.Equals(kNarrow, zj::core::kAssetKindImage) || type.Equals(kNarrow, zj::core::kAssetKindAtlas))
        return new CImageAssetDesc(type, id, &profile);
    // The three animated kinds all get a V3 description made with the third kind, the one animated
    // kind that CreateTexture and PrepareDataForPackaginge test for.
    if (type.Equals(kNarrow, zj::core::kAssetKindAnimatedImage) ||
        type.Equals(kNarrow, zj::core::kAssetKindAnimatedImage2) ||
        type.Equals(kNarrow, zj::core::kAssetKindAnimatedImage3))
        return new CAnimImageAssetDescV3(zj::core::kAssetKindAnimatedImage3, id, &profile);
    return nullptr;
}

Result CGraphicsFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    TexturePtr texture;
    Result result = zj::core::kErrorNull;
    // The id is checked before anything is built: a second asset with a loaded id gives
    // kErrorIdNotUnique and leaves the list as it was. CreateTexture may itself load another
    // image, so the texture is appended only after it returns.
    if (desc != nullptr)
        result = IsLoaded(desc->GetId()) ? zj::core::kErrorIdNotUnique : CreateTexture(desc, data.get(), &texture);
    if (result == zj::core::kResultOk)
        m_textures.push_back(std::move(texture));
    // The blocks are needed only while the texture is built, so they go back on success and
    // failure alike. Without a manager their memory is released directly.
    if (data != nullptr) {
        if (CResourceManager* manager = GetResourceManager())
            manager->FreeAssetData(std::move(data), true);
        else
            data->ReleaseBlocks();
    }
    // Only an owned description goes; a package's stays with its package.
    if (result != zj::core::kResultOk)
        ReleaseAssetDesc(desc);
    return result;
}

Result CGraphicsFactory::CreateTexture(CXmlAssetDesc* desc, CAssetData* data, TexturePtr* out)
{
    // Stands in for missing data, so that the branches below can test blockCount without a null
    // check.
    static const CAssetData kNoData;
    const CAssetData& blocks = data != nullptr ? *data : kNoData;
    if (IsType(*desc, zj::core::kAssetKindImage)) {
        auto* image = static_cast<CImageAssetDesc*>(desc);
        // An image without a block is a part of another image: slot 1 names the one whose surface
        // it uses.
        if (blocks.blockCount == 0)
            return CreateShared(image, image->GetFile(1), nullptr, out);
        return CreateFromData(image, data, nullptr, out);
    }
    if (IsType(*desc, zj::core::kAssetKindAnimatedImage3)) {
        // The kind is only a string, so the class is checked by the cast before animation members
        // are used.
        auto* anim = dynamic_cast<CAnimImageAssetDescV3*>(desc);
        if (anim == nullptr) {
            LogInvalidAsset("OnNewResource", *desc);
            return zj::core::kErrorAssetNotFound;
        }
        // Without an image reference the animated asset brings its own picture. With one it brings
        // only frame data and is shown from the referenced image's surface.
        if (anim->GetImageReference().GetLength() == 0)
            return CreateFromData(anim, data, anim, out);
        // Packed assets carry their animation data in the description and no block.
        if (blocks.blockCount > 0 ? !anim->LoadAnimationData(blocks.blocks[0]) : anim->GetFrameParts().count == 0)
            return zj::core::kErrorInvalidData;
        return CreateShared(anim, anim->GetImageReference(), anim, out);
    }
    // An atlas needs exactly one block; with 0 or 2 it falls through to the invalid asset report.
    if (IsType(*desc, zj::core::kAssetKindAtlas) && blocks.blockCount == 1)
        return CreateFromData(static_cast<CImageAssetDesc*>(desc), data, nullptr, out);
    LogInvalidAsset("OnNewResource", *desc);
    return zj::core::kErrorAssetNotFound;
}

Result CGraphicsFactory::CreateFromData(CImageAssetDesc* desc, CAssetData* data, CAnimImageAssetDescV3* frames,
                                        TexturePtr* out)
{
    if (data == nullptr || data->blockCount == 0)
        return zj::core::kErrorAssetNotFound;
    // A package's description is not changed: the size goes into a copy.
    std::unique_ptr<CImageAssetDesc> copy;
    if (NeedsImageSize(*desc) && !desc->IsOwned()) {
        copy = zj::graphics::CloneImageDesc(*desc);
        desc = copy.get();
        // The callers pass frames either as null or as the same object as desc, so both have to
        // move to the copy together. Otherwise the texture would read its frames from a
        // description without the new size.
        frames = frames != nullptr ? static_cast<CAnimImageAssetDescV3*>(desc) : nullptr;
    }
    const Result sized = NeedsImageSize(*desc) ? ReadImageSize(desc, *data) : zj::core::kResultOk;
    if (sized != zj::core::kResultOk)
        return sized;
    // Create is not called here. RestoreFromAssetData does that and fills in the pixels, reading
    // the asset data anew.
    auto* surface = new CSurface(*desc);
    // Given up only after the early return for a failed size read, where the unique_ptr still has
    // to delete the copy.
    copy.release();
    *out = std::make_shared<CTexture>(surface, frames != nullptr ? nullptr : desc, frames);
    return zj::core::kResultOk;
}

Result CGraphicsFactory::CreateShared(CImageAssetDesc* desc, const zj::core::CKeyString& id,
                                      CAnimImageAssetDescV3* frames, TexturePtr* out)
{
    // GetImage loads the named image when it is not in the list, so a part can arrive before its
    // atlas. If that load fails, the part fails too.
    const TexturePtr shared = GetImage(id);
    if (shared == nullptr || shared->GetSurface() == nullptr)
        return zj::core::kErrorAssetNotFound;
    CSurface* surface = shared->GetSurface();
    std::unique_ptr<CImageAssetDesc> copy;
    // A finalized description is left as it is, even with an empty size.
    if (desc->GetImageSize().IsEmpty() && !desc->IsFinalized()) {
        // A part of an atlas is measured against the atlas surface.
        if (!desc->IsOwned()) {
            copy = zj::graphics::CloneImageDesc(*desc);
            desc = copy.get();
            frames = frames != nullptr ? static_cast<CAnimImageAssetDescV3*>(desc) : nullptr;
        }
        // This is the size of the whole surface, not of the part: any part of a 1024 x 512 atlas
        // gets the image size 1024 x 512.
        desc->SetImageSize(CXmlSize(surface->GetWidth(), surface->GetHeight()));
    }
    copy.release();
    *out = std::make_shared<CTexture>(surface, frames != nullptr ? nullptr : desc, frames);
    return zj::core::kResultOk;
}

Result CGraphicsFactory::ReadImageSize(CImageAssetDesc* desc, const CAssetData& data)
{
    // Both callers have made sure that there is at least one block. The file name alone decides
    // which of the two readers gets it.
    const zj::fs::CDataBlock& block = data.blocks[0];
    const zj::fs::CPath path = FilePath(*desc);
    if (zj::graphics::IsPvrContainerName(path)) {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t format = 0;
        if (!zj::graphics::ReadImageInfo(path, &width, &height, &format, block.data, block.size)) {
            desc->LogError("Cannot get image info with pvrimagecontainer: \"%s\"");
            return zj::core::kErrorAssetNotFound;
        }
        desc->SetImageSize(CXmlSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
        zj::graphics::SetInternalFormat(*desc, format);
        return zj::core::kResultOk;
    }
    int width = 0;
    int height = 0;
    if (!zj::misc::imagelib::GetImageFileInfo(path, &width, &height, block)) {
        desc->LogError("Cannot get image info with imagelib: \"%s\"");
        return zj::core::kErrorAssetNotFound;
    }
    // The description takes 16-bit sizes: a width of 65536 would become 0 in the casts below, so
    // it is refused here.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        desc->LogError("Invalid image: \"%s\"");
        return zj::core::kErrorAssetNotFound;
    }
    desc->SetImageSize(CXmlSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
    // For files read by imagelib the format is set to BGRA8 without looking at the file's own
    // format.
    zj::graphics::SetInternalFormat(*desc, zj::graphics::PixelFormatBGRA8);
    return zj::core::kResultOk;
}

bool CGraphicsFactory::IsLoaded(const zj::core::CKeyString& id) const { return FindTexture(id, false) != nullptr; }

// A linear search by id. Searching from the back finds a texture that was just appended without
// walking the whole list.
CGraphicsFactory::TexturePtr CGraphicsFactory::FindTexture(const zj::core::CKeyString& id, bool fromBack) const
{
    const auto matches = [&](const TexturePtr& texture) { return texture->GetId().Equals(kNarrow, id); };
    if (fromBack) {
        const auto found = std::find_if(m_textures.rbegin(), m_textures.rend(), matches);
        return found != m_textures.rend() ? *found : nullptr;
    }
    const auto found = std::find_if(m_textures.begin(), m_textures.end(), matches);
    return found != m_textures.end() ? *found : nullptr;
}

std::shared_ptr<CTexture> CGraphicsFactory::GetImage(const zj::core::CKeyString& id)
{
    // An empty id means no image; it is turned away before it could match a texture without an id
    // or start a load.
    if (id.GetLength() == 0)
        return nullptr;
    if (TexturePtr found = FindTexture(id, false))
        return found;
    CResourceManager* manager = GetResourceManager();
    if (manager == nullptr || manager->LoadAsset(id) != zj::core::kResultOk)
        return nullptr;
    // OnNewResource appends to the end of the list, so the search after a load starts there.
    return FindTexture(id, true);
}

Result CGraphicsFactory::GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorNotAvailable;
    // Asking for the dependencies loads the asset if it is not in the list yet. The ids found are
    // appended to the caller's list, which is not cleared first: at most one from slot 1 and one
    // from the animation's image reference.
    const TexturePtr texture = GetImage(id);
    if (texture == nullptr || texture->GetImageDesc() == nullptr)
        return zj::core::kErrorAssetNotFound;
    const CImageAssetDesc& desc = *texture->GetImageDesc();
    if (desc.GetFile(1).GetLength() != 0)
        list->push_back(MakeKey(KeyText(desc.GetFile(1))));
    if (IsType(desc, zj::core::kAssetKindAnimatedImage3) && texture->GetAnimDesc() != nullptr &&
        texture->GetAnimDesc()->GetImageReference().GetLength() != 0)
        list->push_back(MakeKey(KeyText(texture->GetAnimDesc()->GetImageReference())));
    return zj::core::kResultOk;
}

Result CGraphicsFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto found = std::find_if(m_textures.begin(), m_textures.end(),
                                    [&](const TexturePtr& texture) { return texture->GetId().Equals(kNarrow, id); });
    if (found == m_textures.end())
        return zj::core::kErrorAssetNotFound;
    // Images that still hold the texture keep it alive.
    m_textures.erase(found);
    return zj::core::kResultOk;
}

Result CGraphicsFactory::ReleaseAll()
{
    // Drops only the factory's own references. Surfaces made by CreateSurface or
    // CreateSurfaceFromDesc stay listed in m_ownSurfaces.
    m_textures.clear();
    return zj::core::kResultOk;
}

Result CGraphicsFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool)
{
    if (desc == nullptr)
        return zj::core::kErrorNull;
    const bool animated = IsType(*desc, zj::core::kAssetKindAnimatedImage3);
    auto* image = dynamic_cast<CImageAssetDesc*>(desc);
    if (image == nullptr || (!animated && !IsType(*desc, zj::core::kAssetKindImage) &&
                             !IsType(*desc, zj::core::kAssetKindAtlas))) {
        LogInvalidAsset("PrepareDataForPackaginge", *desc);
        return zj::core::kErrorAssetNotFound;
    }
    auto* anim = animated ? dynamic_cast<CAnimImageAssetDescV3*>(desc) : nullptr;
    if (animated && anim == nullptr) {
        LogInvalidAsset("PrepareDataForPackaginge", *desc);
        return zj::core::kErrorAssetNotFound;
    }
    // Three cases follow: an animated image on another image's surface moves its data into the
    // description, an image with a single block gets size and format from that block, and a part
    // without a block takes the size of its atlas.
    if (anim != nullptr && anim->GetImageReference().GetLength() != 0) {
        if (data == nullptr || data->blockCount == 0 || !anim->LoadAnimationData(data->blocks[0]))
            return zj::core::kErrorInvalidData;
        // The packed asset keeps its animation data in the description only.
        data->ReleaseBlocks();
        // With a count of 0, CreateTexture later takes the frame parts from the description
        // instead of trying to load a block.
        data->blockCount = 0;
    } else if (NeedsImageSize(*image) && data != nullptr && data->blockCount == 1) {
        const Result sized = ReadImageSize(image, *data);
        if (sized != zj::core::kResultOk)
            return sized;
    } else if (image->GetImageSize().IsEmpty() && image->GetFile(1).GetLength() != 0 &&
               (data == nullptr || data->blockCount == 0)) {
        // A part of an atlas is measured against the atlas before it is finalized for good.
        const TexturePtr atlas = GetImage(image->GetFile(1));
        if (atlas != nullptr && atlas->GetSurface() != nullptr)
            image->SetImageSize(CXmlSize(atlas->GetSurface()->GetWidth(), atlas->GetSurface()->GetHeight()));
    }
    // Finalizing comes last, because CreateShared no longer fills in the size of a finalized
    // description.
    image->Finalize();
    return zj::core::kResultOk;
}

// ---- Surfaces ----

CSurface* CGraphicsFactory::CreateSurface(uint16_t width, uint16_t height, bool renderTarget, int32_t format)
{
    auto surface = std::make_unique<CSurface>(width, height, renderTarget ? CSurface::kFlagRenderTarget : 0, format);
    if (surface->Create() != zj::core::kResultOk)
        return nullptr;
    // Only surfaces that were really created are listed; a failed one is deleted by the
    // unique_ptr. The list holds plain pointers and does not own the surfaces.
    m_ownSurfaces.push_back(surface.get());
    return surface.release();
}

CSurface* CGraphicsFactory::CreateSurfaceFromDesc(const CImageAssetDesc& desc)
{
    auto surface = std::make_unique<CSurface>(desc);
    if (surface->Create() != zj::core::kResultOk)
        return nullptr;
    // Listed because such a surface need not have a texture in m_textures through which the search
    // and unload loops could reach it.
    m_ownSurfaces.push_back(surface.get());
    return surface.release();
}

CSurface* CGraphicsFactory::FindSurfaceByTexture(const platform::IDirect3DTexture9* texture)
{
    // Without this check a null argument would match the first surface whose PeekTexture gives
    // null.
    if (texture == nullptr)
        return nullptr;
    for (const TexturePtr& each : m_textures) {
        if (each->GetSurface() != nullptr && each->GetSurface()->PeekTexture() == texture)
            return each->GetSurface();
    }
    for (CSurface* surface : m_ownSurfaces) {
        if (surface->PeekTexture() == texture)
            return surface;
    }
    return nullptr;
}

void CGraphicsFactory::ReleaseAllTextures()
{
    // Textures made by CreateShared have the same surface, so Unload can be called several times
    // for one surface. The surface objects and both lists stay.
    for (const TexturePtr& texture : m_textures) {
        if (texture->GetSurface() != nullptr)
            texture->GetSurface()->Unload();
    }
    for (CSurface* surface : m_ownSurfaces)
        surface->Unload();
}

void CGraphicsFactory::ReleaseRenderTargetTextures()
{
    const auto unload = [](CSurface* surface) {
        // Direct3D 9 keeps render targets in the default pool, whose resources must be released
        // before a device reset. Other surfaces are left loaded.
        if (surface != nullptr && (surface->GetFlags() & CSurface::kFlagRenderTarget) != 0)
            surface->Unload();
    };
    for (const TexturePtr& texture : m_textures)
        unload(texture->GetSurface());
    for (CSurface* surface : m_ownSurfaces)
        unload(surface);
}

void CGraphicsFactory::QueueSurfaceForRelease(CSurface* surface)
{
    // A surface is queued once at most, since a second entry would make ProcessPendingReleases
    // delete it twice.
    if (surface != nullptr && std::find(m_pending.begin(), m_pending.end(), surface) == m_pending.end())
        m_pending.push_back(surface);
}

void CGraphicsFactory::ProcessPendingReleases()
{
    std::vector<CSurface*> pending;
    // The queue is swapped out first, so that a surface queued while others are deleted goes into
    // the new m_pending and not into the vector being walked. It then waits for the next call.
    pending.swap(m_pending);
    for (CSurface* surface : pending) {
        // A surface that found a new user since it was queued stays.
        if (surface->GetUseCount() > 0)
            continue;
        // Has to come before the delete, or the loops over m_ownSurfaces would meet a dangling
        // pointer.
        RemoveOwnSurface(surface);
        delete surface;
    }
}

void CGraphicsFactory::RemoveOwnSurface(const CSurface* surface)
{
    const auto found = std::find(m_ownSurfaces.begin(), m_ownSurfaces.end(), surface);
    if (found != m_ownSurfaces.end())
        m_ownSurfaces.erase(found);
}

// ---- Budget ----

void CGraphicsFactory::SetTextureMemoryLimits(uint32_t soft, uint32_t hard)
{
    m_softLimit = soft;
    m_hardLimit = hard;
}

void CGraphicsFactory::AddTextureBytes(uint32_t bytes)
{
    m_bytesInUse += bytes;
    // The two limits keep unloading from starting again with each new texture. With soft 100 and
    // hard 150, adding 30 to 130 gives 160 and starts it, and it goes on until at most 100 are in
    // use or the list ends.
    if (m_bytesInUse >= m_hardLimit)
        UnloadSurfacesOverBudget();
}

// Capped at the current count: taking 50 from 30 gives 0 instead of wrapping round to a huge
// unsigned number.
void CGraphicsFactory::SubtractTextureBytes(uint32_t bytes) { m_bytesInUse -= std::min(bytes, m_bytesInUse); }

void CGraphicsFactory::UnloadSurfacesOverBudget()
{
    // Surfaces waiting for deletion go first, before any that are still in use have to be
    // unloaded.
    ProcessPendingReleases();
    CSurface* surface = CSurface::GetDrawOrderTail();
    // The count moves only through AddTextureBytes and SubtractTextureBytes, so the loop can stop
    // early only if unloading reports its bytes there.
    while (surface != nullptr && m_bytesInUse > m_softLimit) {
        // Read before Unload, so that the walk does not depend on links that unloading might
        // change.
        CSurface* previous = surface->GetPrevious();
        const uint8_t flags = surface->GetFlags();
        const bool known = (flags & CSurface::kFlagRestorable) != 0;
        // These match the sources RestoreSurface draws on: the asset's file, pixels kept by the
        // surface, or a named file. The flag stores a positive answer, so later passes need not
        // work it out again.
        const bool restorable = known || (surface->GetDescription() != nullptr && HasFile(*surface->GetDescription())) ||
                                (flags & CSurface::kFlagKeepPixels) != 0 || !surface->GetName().empty();
        if (restorable) {
            surface->SetFlags(static_cast<uint8_t>(flags | CSurface::kFlagRestorable));
            surface->Unload();
        } else {
            // Its pixels could not be brought back.
            surface->SetFlags(static_cast<uint8_t>(flags & ~CSurface::kFlagRestorable));
        }
        surface = previous;
    }
}

// ---- Restore ----

Result CGraphicsFactory::RestoreSurface(CSurface* surface)
{
    if (surface == nullptr)
        return zj::core::kErrorNull;
    // Kept pixels take precedence over a file: the texture is created and refreshed from the
    // surface itself, without reading asset data.
    if ((surface->GetFlags() & CSurface::kFlagKeepPixels) != 0) {
        const Result created = surface->Create();
        if (created != zj::core::kResultOk)
            return created;
        return surface->Refresh() ? zj::core::kResultOk : zj::core::kErrorGeneral;
    }
    // Has to return before the Create below, because RestoreFromAssetData makes its own Create
    // call.
    if (surface->GetDescription() != nullptr && HasFile(*surface->GetDescription()))
        return RestoreFromAssetData(surface);
    const Result created = surface->Create();
    if (created != zj::core::kResultOk)
        return created;
    if (surface->GetDescription() == nullptr || surface->GetName().empty())
        return zj::core::kResultOk; // an empty texture that its owner fills
    return zj::misc::imagelib::RestoreSurfaceFromFile(surface) ? zj::core::kResultOk : zj::core::kErrorGeneral;
}

Result CGraphicsFactory::RestoreFromAssetData(CSurface* surface)
{
    // RestoreSurface has checked that there is a description with a file; the error path below
    // uses it without a null check.
    CImageAssetDesc* desc = surface->GetDescription();
    CResourceManager* manager = GetResourceManager();
    std::unique_ptr<CAssetData> data;
    if (manager == nullptr || manager->ReadAssetData(desc, &data) != zj::core::kResultOk || data == nullptr ||
        data->blockCount == 0) {
        desc->LogError("Cannot restore surface data: \"%s\"");
        // A data object can exist even though the read failed or gave no blocks, so it is handed
        // back here as well.
        if (manager != nullptr && data != nullptr)
            manager->FreeAssetData(std::move(data), true);
        return zj::core::kErrorInvalidData;
    }
    Result result = surface->Create();
    const zj::fs::CDataBlock& block = data->blocks[0];
    const zj::fs::CPath path = FilePath(*desc);
    // A failed Create skips both loaders but still runs on to the FreeAssetData at the end.
    if (result != zj::core::kResultOk) {
        // Create's own code.
    } else if (zj::graphics::IsPvrContainerName(path)) {
        if (!zj::graphics::LoadImageFile(path, surface, block.data, block.size)) {
            desc->LogError("Cannot load surface data with pvrimagecontainer: \"%s\"");
            result = zj::core::kErrorAssetNotFound;
        }
    } else {
        zj::misc::imagelib::CDecodedImage image;
        // The decoded picture must have exactly the surface's size: a 128 x 128 file for a 256 x
        // 256 surface counts as a failed load, and its pixels are not copied.
        if (!zj::misc::imagelib::DecodeImageFile(path, &image, block) || image.width != surface->GetWidth() ||
            image.height != surface->GetHeight()) {
            desc->LogError("Cannot load surface data with imagelib: \"%s\"");
            result = zj::core::kErrorAssetNotFound;
        } else if (!surface->SetPixels(image.pixels)) {
            // The texture holds nothing: it goes again, so that its next use retries.
            desc->LogError("Cannot restore surface data: \"%s\"");
            surface->Unload();
            result = zj::core::kErrorGeneral;
        }
    }
    // Block refers into the data, so the data can go back only after the loaders are done with it.
    manager->FreeAssetData(std::move(data), true);
    return result;
}

// ---- The single factory and the helpers ----

CGraphicsFactory* CreateGraphicsFactory()
{
    // Later calls return the same factory. The constructor sets g_current, but only if no other
    // factory was current at that time.
    if (!g_factory)
        g_factory = std::make_unique<CGraphicsFactory>();
    return g_factory.get();
}

// Null while no factory is current.
CGraphicsFactory* GetGraphicsFactory() { return g_current; }

// The destructor clears g_current if it points to this factory, so GetGraphicsFactory gives null
// afterwards. Without an owned factory the call does nothing.
void DestroyGraphicsFactory() { g_factory.reset(); }

bool IsSurfaceSizeSupported(uint32_t width, uint32_t height) { return CSurface::IsSizeSupported(width, height); }

// The description is made with new and not kept here, so the caller has to take it over. The same
// holds for the two functions that follow.
CImageAssetDesc* MakeEmptyImageDesc() { return new CImageAssetDesc(zj::core::kAssetKindImage, EmptyKey(), nullptr); }

CAnimImageAssetDescV3* MakeEmptyAnimImageDesc()
{
    return new CAnimImageAssetDescV3(zj::core::kAssetKindAnimatedImage3, EmptyKey(), nullptr);
}

CImageAssetDesc* MakeImageDescForSurface(const CSurface& surface, const int32_t rect[4])
{
    // The rectangle is read as x, y, width, height. For {16, 8, 64, 32} on a 256 x 256 surface the
    // image size is 256 x 256, the logical size 64 x 32 and the logical position 16, 8. Width and
    // height must fit 16 unsigned bits, x and y 16 signed bits.
    CImageAssetDesc* desc = MakeEmptyImageDesc();
    desc->SetImageSize(CXmlSize(surface.GetWidth(), surface.GetHeight()));
    zj::graphics::SetInternalFormat(*desc, surface.GetFormat());
    desc->SetLogicalSize(CXmlSize(static_cast<uint16_t>(rect[2]), static_cast<uint16_t>(rect[3])));
    desc->SetLogicalPos(CXmlPos(static_cast<int16_t>(rect[0]), static_cast<int16_t>(rect[1])));
    return desc;
}

std::u16string GetFileExtension(std::u16string_view path) { return zj::misc::imagelib::GetFileExtension(path); }

} // namespace zj::res
