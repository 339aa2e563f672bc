/*
 * Keeps the first data block of each "File" asset in a map by id and hands out views of it. A miss
 * in GetFile goes to the resource manager, whose load is expected to come back through
 * OnNewResource and fill the map. Blocks leave the map through ReleaseResource or ReleaseAll,
 * which the destructor also runs. One owned instance and a separate pointer to the current one
 * serve the free functions.
 */
#include "engine/res/FilesFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ResourceManager.h"

namespace zj::res {

using zj::core::Result;

namespace {

std::unique_ptr<CFilesFactory> g_factory;
CFilesFactory* g_current = nullptr;

} // namespace

CFilesFactory::CFilesFactory() : CResourceFactory(zj::core::kAssetKindFile)
{
    // The first instance alive becomes the current one; later ones leave it in place.
    if (g_current == nullptr)
        g_current = this;
}

CFilesFactory::~CFilesFactory()
{
    ReleaseAll();
    if (g_current == this)
        g_current = nullptr;
}

Result CFilesFactory::GetFile(const zj::core::CKeyString& id, SFileRecord* out)
{
    auto found = m_files.find(id);
    if (found == m_files.end()) {
        if (CResourceManager* manager = GetResourceManager())
            manager->LoadAsset(id);
        // The outcome of the load is judged by the map alone, so a failed load and one that added
        // nothing give the same error.
        found = m_files.find(id);
        if (found == m_files.end())
            return zj::core::kErrorAssetNotFound;
    }
    if (out != nullptr)
        *out = found->second;
    return zj::core::kResultOk;
}

Result CFilesFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data), true);
        return zj::core::kErrorNull;
    }
    Result result = zj::core::kResultOk;
    // A duplicate id keeps the stored record; the new data is disposed of below.
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (!desc->GetType().Equals(kNarrow, zj::core::kAssetKindFile)) {
        zj::core::GetLog().Write("res", 3, "CFilesFactory::OnNewResource called with invalid asset: %s", desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    }
    if (result == zj::core::kResultOk) {
        SFileRecord record;
        if (data != nullptr && data->blockCount > 0)
            record.data = data->blocks[0];
        // The name must be copied before ReleaseAssetDesc below gives up the description it comes
        // from.
        CopyKey(record.fileName, desc->GetFile(0));
        CAssetKey id;
        CopyKey(id, desc->GetId());
        m_files[id] = record;
        // The record keeps the blocks; only the holder goes.
        if (data != nullptr)
            data->blocks[0] = zj::fs::CDataBlock{};
        DisposeAssetData(std::move(data), true);
    } else {
        DisposeAssetData(std::move(data), true);
    }
    // desc and data are used up on success and failure alike, so the caller must not touch either
    // afterwards.
    ReleaseAssetDesc(desc);
    return result;
}

bool CFilesFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return m_files.find(id) != m_files.end();
}

CXmlAssetDesc* CFilesFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindFile))
        return nullptr;
    return new CCommonAssetDesc(zj::core::kAssetKindFile, id, &profile);
}

Result CFilesFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto found = m_files.find(id);
    if (found == m_files.end())
        return zj::core::kErrorAssetNotFound;
    // The block is given back first, since erasing the entry loses the factory's pointer to it.
    zj::fs::CDataBlock::Release(&found->second.data);
    m_files.erase(found);
    return zj::core::kResultOk;
}

Result CFilesFactory::ReleaseAll()
{
    for (auto& [id, record] : m_files)
        zj::fs::CDataBlock::Release(&record.data);
    m_files.clear();
    return zj::core::kResultOk;
}

Result CFilesFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

CFilesFactory* CreateFilesFactory()
{
    if (!g_factory)
        g_factory = std::make_unique<CFilesFactory>();
    return g_factory.get();
}

void DestroyFilesFactory()
{
    g_factory.reset();
}

CFilesFactory* GetFilesFactory()
{
    return g_current;
}

} // namespace zj::res
