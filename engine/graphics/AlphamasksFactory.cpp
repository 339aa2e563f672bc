/*
 * Holds loaded alpha bindumps by asset id and tells from them whether a texture's pixel is opaque.
 * OnNewResource checks a block and moves it into m_bindumps, which keeps it until ReleaseResource,
 * ReleaseAll or the destructor lets it go. HitTest builds line indexes on demand and keys them by
 * record address, so they have to be dropped together with their block. PrepareDataForPackaginge
 * works the other way and turns an XML list of images into a bindump.
 */
#include "engine/graphics/AlphamasksFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/TexturesAlphaMask.h"
#include "engine/res/Collection.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/XmlAlphamasks.h"

#include <string>

namespace zj::res {

using zj::core::Result;

namespace {

std::unique_ptr<CAlphamasksFactory> g_factory;
// The first living factory, whoever created it; g_factory owns only the one made by
// CreateAlphamasksFactory.
CAlphamasksFactory* g_current = nullptr;

bool IsAlphamasks(const CXmlAssetDesc& desc)
{
    return desc.GetType().Equals(kNarrow, zj::core::kAssetKindAlphamasks);
}

void LogInvalidAsset(const CXmlAssetDesc& desc)
{
    zj::core::GetLog().Write("res", 3, "CAlphamasksFactory::OnNewResource called with invalid asset: %s",
                             desc.GetId().GetText());
}

// 0 for a block fit to be kept, else the answer for it (logged).
Result CheckBindump(const CXmlAssetDesc& desc, const CAssetData* data)
{
    // Missing data or an empty block list becomes a null pointer of size 0, which fails the magic
    // test below and is logged with revision 0.
    const zj::fs::CDataBlock* block = data != nullptr && data->blockCount > 0 ? &data->blocks[0] : nullptr;
    const uint8_t* bytes = block != nullptr ? block->data : nullptr;
    const uint32_t size = block != nullptr ? block->size : 0;
    uint8_t revision = 0;
    // The size is tested too, as four bytes are enough for the magic and revision, while the
    // record count needs eight.
    if (!HasAlphaBindumpMagic(bytes, size, &revision) || revision != kAlphaBindumpRevision ||
        size < kAlphaBindumpHeaderSize) {
        zj::core::GetLog().Write("res", 3,
                                 "Textures alpha bindump is corrupted or has another version. Current revision: %u, "
                                 "bindump's revision%u",
                                 unsigned{kAlphaBindumpRevision}, unsigned{revision});
        return zj::core::kErrorAssetNotFound;
    }
    // Every later lookup relies on this single check at load time.
    const std::string fault = FindAlphaBindumpFault(bytes, size);
    if (!fault.empty()) {
        zj::core::GetLog().Write("res", 3, "Alpha bindump '%s' is damaged: %s", desc.GetId().GetText(),
                                 fault.c_str());
        return zj::core::kErrorInvalidData;
    }
    return zj::core::kResultOk;
}

} // namespace

CAlphamasksFactory::CAlphamasksFactory() : CResourceFactory(zj::core::kAssetKindAlphamasks)
{
    if (g_current == nullptr)
        g_current = this;
}

CAlphamasksFactory::~CAlphamasksFactory()
{
    ReleaseAll();
    // A further instance never became the current one, so its end leaves the pointer alone.
    if (g_current == this)
        g_current = nullptr;
}

Result CAlphamasksFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

// Takes over both desc and data whatever the result, so the caller must not use either afterwards.
Result CAlphamasksFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data), true);
        return zj::core::kErrorNull;
    }
    Result result = zj::core::kResultOk;
    // Asked first, because storing under an id already held would overwrite its block without
    // releasing it.
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (!IsAlphamasks(*desc)) {
        LogInvalidAsset(*desc);
        result = zj::core::kErrorAssetNotFound;
    } else if (!IsBinDumpName(desc->GetFile(0))) {
        result = zj::core::kErrorAssetNotFound;
    } else {
        result = CheckBindump(*desc, data.get());
    }
    // This result means CheckBindump ran and passed, so data is not null and has a block 0.
    if (result == zj::core::kResultOk) {
        // The map needs a key of its own, as desc is released below.
        CAssetKey id;
        CopyKey(id, desc->GetId());
        m_bindumps[id] = data->blocks[0];
        // The map owns block 0 now; a second block has no use.
        if (data->blockCount > 1)
            zj::fs::CDataBlock::Release(&data->blocks[1]);
        // With the count at zero, disposing of the container no longer reaches the block that the
        // map holds.
        data->blockCount = 0;
        DisposeAssetData(std::move(data), false);
    } else {
        DisposeAssetData(std::move(data), true);
    }
    ReleaseAssetDesc(desc);
    return result;
}

bool CAlphamasksFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return m_bindumps.find(id) != m_bindumps.end();
}

CXmlAssetDesc* CAlphamasksFactory::CreateDescription(const zj::core::CKeyString& id,
                                                     const zj::core::CKeyString& profile,
                                                     const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindAlphamasks))
        return nullptr;
    return new CCommonAssetDesc(zj::core::kAssetKindAlphamasks, id, &profile);
}

Result CAlphamasksFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto found = m_bindumps.find(id);
    if (found == m_bindumps.end())
        return zj::core::kErrorAssetNotFound;
    // Must come before the release, since it finds the indexes through the block's address range.
    ForgetLines(found->second);
    zj::fs::CDataBlock::Release(&found->second);
    m_bindumps.erase(found);
    return zj::core::kResultOk;
}

Result CAlphamasksFactory::ReleaseAll()
{
    // The indexes and the pointers into them go before the blocks whose addresses they are keyed
    // by.
    m_lines.clear();
    m_lastRecord = nullptr;
    m_lastLines = nullptr;
    for (auto& [id, block] : m_bindumps)
        zj::fs::CDataBlock::Release(&block);
    m_bindumps.clear();
    return zj::core::kResultOk;
}

Result CAlphamasksFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool)
{
    if (desc == nullptr || data == nullptr)
        return zj::core::kErrorNull;
    if (!IsAlphamasks(*desc)) {
        LogInvalidAsset(*desc);
        return zj::core::kErrorAssetNotFound;
    }
    // A document that breaks off names no images, whatever it read before the fault.
    CXmlAlphamasks masks;
    if (data->blockCount == 0 || masks.Load(data->blocks[0]) != zj::core::kResultOk)
        return zj::core::kErrorAssetNotFound;
    masks.SortImageIds();
    if (masks.GetImageIds().empty())
        return zj::core::kErrorAssetNotFound;
    // The images that fail are logged by the build and simply left out.
    CTexturesAlphaMask::BuildInformationFile(*this, masks, data);
    // OnNewResource turns away files whose name fails IsBinDumpName, so the packaged asset needs
    // the new name.
    desc->SetFile(0, MakeBinDumpName(desc->GetFile(0)));
    return zj::core::kResultOk;
}

// Nothing is ever queued: ReleaseResource frees its block at once.
void CAlphamasksFactory::ProcessPendingReleases()
{
}

// The first bindump with a record for the texture's id answers; later ones are not asked. Though
// const, the call fills m_lines and the last-record pair.
int CAlphamasksFactory::HitTest(const zj::graphics::CTexture* texture, int32_t x, int32_t y) const
{
    if (texture == nullptr)
        return kAlphaNoMask;
    const zj::core::CKeyString& id = texture->GetId();
    for (const auto& [asset, block] : m_bindumps) {
        const uint8_t* record = FindAlphaMaskRecord(block.data, block.size, id);
        if (record == nullptr)
            continue;
        const CAlphaRecordFields fields = DecodeAlphaRecordFields(record);
        // A uniform mask has no runs, so it needs neither an index nor a cache entry.
        if (fields.uniform != 0)
            return HitTestAlphaRecord(fields, nullptr, x, y);
        const uint8_t* runs = block.data + fields.runOffset;
        // Repeated tests on one image skip the map lookup. Otherwise the index is looked up, or
        // built on the record's first test, and remembered.
        if (record != m_lastRecord) {
            auto lines = m_lines.find(record);
            if (lines == m_lines.end())
                lines = m_lines.emplace(record, BuildAlphaLineIndex(fields, runs)).first;
            m_lastRecord = record;
            m_lastLines = &lines->second;
        }
        return HitTestAlphaRecord(fields, runs, x, y, m_lastLines);
    }
    return kAlphaNoMask;
}

void CAlphamasksFactory::ForgetLines(const zj::fs::CDataBlock& block)
{
    m_lastRecord = nullptr;
    m_lastLines = nullptr;
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        // Keys are addresses inside the block. If they stayed, a later block at the same address
        // could be answered with the old mask's lines.
        if (it->first >= block.data && it->first < block.data + block.size)
            it = m_lines.erase(it);
        else
            ++it;
    }
}

// An image ship under profile hd gives ship_hd.alphabindump in the folder of its collection. The
// path is empty without a manager or when the collection cannot be found.
zj::fs::CPath CAlphamasksFactory::GetCacheFilePath(const zj::core::CKeyString& imageId) const
{
    CResourceManager* manager = GetResourceManager();
    CAssetKey collectionId;
    if (manager == nullptr || manager->FindAssetCollection(imageId, &collectionId) != zj::core::kResultOk)
        return {};
    const std::shared_ptr<CCollection> collection = manager->FindCollection(collectionId);
    if (collection == nullptr)
        return {};
    const std::string name = std::string(KeyText(imageId)) + "_" + std::string(KeyText(manager->GetProfile())) +
                             ".alphabindump";
    return collection->GetFolder().Join(zj::core::Utf8ToWide(name));
}

// Points into the map, so it must not be used after the id is released.
const zj::fs::CDataBlock* CAlphamasksFactory::FindBlock(const zj::core::CKeyString& id) const
{
    const auto found = m_bindumps.find(id);
    return found != m_bindumps.end() ? &found->second : nullptr;
}

// Repeated calls return the same factory until DestroyAlphamasksFactory.
CAlphamasksFactory* CreateAlphamasksFactory()
{
    if (!g_factory)
        g_factory = std::make_unique<CAlphamasksFactory>();
    return g_factory.get();
}

void DestroyAlphamasksFactory()
{
    g_factory.reset();
}

// Null before the first factory exists and after the current one is destroyed.
CAlphamasksFactory* GetAlphamasksFactory()
{
    return g_current;
}

} // namespace zj::res
