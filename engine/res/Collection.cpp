/*
 * Serves assets from a folder where each asset has an XML description named after its id, with its
 * data files in the same folder. Index must run first: it lists the entries and opens each
 * description once for type and profiles, and until then the lookups report an empty collection.
 * Type and profile questions are answered from that index, while LoadAssetData goes to the files
 * by id and passes the mapped data to the caller.
 */
#include "engine/res/Collection.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "engine/res/PackageHost.h"
#include "engine/res/XmlAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include <algorithm>

namespace zj::res {

namespace {

using zj::core::CKeyString;
using zj::core::Result;

void LogAsset(int level, const char* message, const CKeyString& id)
{
    zj::core::GetLog().Write("res", level, message, id.GetText());
}

std::u16string WideText(const CKeyString& key)
{
    return zj::core::Utf8ToWide(KeyText(key));
}

} // namespace

// Null data leaves an earlier index in place. Otherwise the old content is replaced before
// parsing, so entry pointers obtained from Find no longer hold.
Result CCollection::Index(const zj::fs::CDataBlock* data)
{
    static const CAssetKey kRoot("collection");
    if (data == nullptr)
        return zj::core::kErrorNull;
    m_content = std::make_unique<CXmlCollection>();
    CXmlSelfLoadedData::Load(*m_content, kRoot, *data);
    if (m_content->entries.empty())
        return zj::core::kNoticeEmpty;
    m_content->entries.sort([](const CXmlAssetCollectionEntry& a, const CXmlAssetCollectionEntry& b) {
        return a.id.Compare(kNarrow, b.id) < 0;
    });
    Result result = zj::core::kResultOk;
    for (CXmlAssetCollectionEntry& entry : m_content->entries) {
        zj::fs::CDataBlock block;
        // A description that cannot be mapped ends indexing at once, and later entries keep no
        // indexed type or profiles. One that maps but does not load is logged, and the loop goes
        // on with an error as the final result.
        if (!zj::fs::GetFileManager().MapFile(DescriptionPath(entry.id), &block)) {
            LogAsset(2, "Can not index type for asset '%s'", entry.id);
            return zj::core::kErrorGeneral;
        }
        CXmlAssetInfo info;
        if (info.Load(block) != zj::core::kResultOk) {
            result = zj::core::kErrorGeneral;
            LogAsset(2, "Can not index type for asset '%s'", entry.id);
        }
        // Reached after a failed load too, so the mapping is released on both paths.
        zj::fs::GetFileManager().UnmapFile(&block);
        entry.type = info.type;
        entry.profiles = info.profiles;
    }
    return result;
}

// Needs m_content to be set, which the callers check first. The returned pointer refers to the
// entry inside the index.
const CXmlAssetCollectionEntry* CCollection::Find(const CKeyString& id) const
{
    for (const CXmlAssetCollectionEntry& entry : m_content->entries) {
        if (entry.id.Equals(kNarrow, id))
            return &entry;
    }
    return nullptr;
}

Result CCollection::GetAssetType(const CKeyString& id, CAssetKey* type) const
{
    if (m_content == nullptr)
        return zj::core::kNoticeEmpty;
    const CXmlAssetCollectionEntry* entry = Find(id);
    if (entry == nullptr)
        return zj::core::kErrorAssetNotFound;
    *type = entry->type;
    return zj::core::kResultOk;
}

Result CCollection::GetAssetTypeAndProfile(const CKeyString& id, CAssetKey* type, CAssetKey* profile) const
{
    const Result result = GetAssetType(id, type);
    // GetAssetType has just found this id, so Find cannot return null here. On failure neither
    // output is written.
    if (result == zj::core::kResultOk)
        *profile = ChooseProfile(Find(id)->profiles, id);
    return result;
}

bool CCollection::OffersProfile(const CKeyString& profile) const
{
    if (m_content == nullptr)
        return false;
    return std::any_of(m_content->entries.begin(), m_content->entries.end(), [&](const CXmlAssetCollectionEntry& e) {
        return std::any_of(e.profiles.begin(), e.profiles.end(),
                           [&](const CAssetKey& offered) { return offered.Equals(kNarrow, profile); });
    });
}

const CKeyString& CCollection::GetName() const
{
    return m_content != nullptr ? m_content->name : EmptyKey();
}

// The id "hero" leads to "hero.xml" in the collection's folder.
zj::fs::CPath CCollection::DescriptionPath(const CKeyString& id) const
{
    return m_folder.Join(WideText(id)).Append(u".xml");
}

zj::fs::CPath CCollection::FilePath(const CKeyString& name) const
{
    return m_folder.Join(WideText(name));
}

// The file is mapped only while it is parsed and is unmapped whether or not parsing succeeds.
Result CCollection::ReadDescription(const CKeyString& id, CXmlAssetDesc* desc) const
{
    zj::fs::CDataBlock block;
    if (!zj::fs::GetFileManager().MapFile(DescriptionPath(id), &block)) {
        LogAsset(3, "Can not load asset desc '%s'", id);
        return zj::core::kErrorOwnerNotFound;
    }
    const Result result = CXmlAssetLoader::Load(block, desc);
    zj::fs::GetFileManager().UnmapFile(&block);
    if (result != zj::core::kResultOk)
        LogAsset(3, "Can not load asset desc '%s'", id);
    return result;
}

Result CCollection::LoadAssetData(const CKeyString& id, std::unique_ptr<CAssetData>* out, CXmlAssetDesc* desc) const
{
    if (m_content == nullptr)
        return zj::core::kNoticeEmpty;
    if (desc == nullptr)
        return zj::core::kErrorNull;
    // A description that was already found is used as it is, without reading its file again.
    if (!desc->IsFound()) {
        const Result result = ReadDescription(id, desc);
        if (result != zj::core::kResultOk)
            return result;
    }
    auto data = std::make_unique<CAssetData>();
    // With independent slots a gap is allowed: slot 0 unnamed and slot 1 named gives blockCount 2
    // with an empty first block. Otherwise the first unnamed slot ends the list.
    const bool independent = desc->HasIndependentSlots();
    for (uint32_t slot = 0; slot < CAssetData::kMaxBlocks; ++slot) {
        if (desc->GetFile(slot).GetLength() == 0) {
            if (independent)
                continue; // an empty block, counted only when a later slot is named
            break;
        }
        if (!zj::fs::GetFileManager().MapFile(FilePath(desc->GetFile(slot)), &data->blocks[slot])) {
            // Gives back a block mapped in an earlier round; the caller's pointer stays untouched.
            data->ReleaseBlocks();
            LogAsset(3, "Can not load asset data '%s'", id);
            return zj::core::kErrorOwnerNotFound;
        }
        data->blockCount = slot + 1;
    }
    // Set only after all files are mapped, so a failed load does not change the description's
    // collection.
    desc->SetCollection(GetName());
    *out = std::move(data);
    return zj::core::kResultOk;
}

// The order of the host's chain decides, not the order offered: with "low" and "high" offered and
// a chain of "high", "low", the result is "high". Without a host or a chain the first offered
// profile is taken, and an empty offer gives an empty key.
CAssetKey ChooseProfile(const std::vector<CAssetKey>& offered, const CKeyString& assetId)
{
    if (offered.empty())
        return CAssetKey();
    const IPackageHost* host = GetPackageHost();
    if (host == nullptr || host->GetProfileChain().empty())
        return offered.front();
    for (const CAssetKey& profile : host->GetProfileChain()) {
        const auto match = std::find_if(offered.begin(), offered.end(),
                                        [&](const CAssetKey& name) { return name.Equals(kNarrow, profile); });
        if (match != offered.end())
            return *match;
    }
    // No match is logged but not treated as a failure; the first offered profile still serves.
    LogAsset(3, "Can not find suitable profile for asset '%s'", assetId);
    return offered.front();
}

} // namespace zj::res
