/*
 * Keeps one fixed-size particle record per asset id and hands out its bytes. Asset data arrive in
 * OnNewResource, which either parses XML into a heap copy or keeps a view of an already packaged
 * record; the kind stored in the block tells the two apart. PrepareDataForPackaginge makes the
 * same record ahead of time and renames the file, so that a later load takes the view path.
 * Releases happen at once, and addresses handed out for an id end with them.
 */
#include "engine/graphics/ParticlesFactory.h"

#include "engine/core/Clock.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/ParticleParams.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ResourceLookup.h"
#include "engine/res/ResourceManager.h"

#include <cstring>

namespace zj::res {

using zj::core::Result;
using zj::graphics::SParticleParams;

namespace {

std::unique_ptr<CParticlesFactory> g_factory;
// The first instance constructed, which need not be the one g_factory owns; its destructor clears
// this.
CParticlesFactory* g_current = nullptr;

// The record of the XML in block 0, with the asset id set and both key strings' tails
// zeroed and hashed so that its bytes are stable; null when the XML gives none.
uint8_t* ParseRecord(const CAssetData* data, const zj::core::CKeyString& id)
{
    if (data == nullptr || data->blockCount == 0 || data->blocks[0].data == nullptr)
        return nullptr;
    const zj::fs::CDataBlock& block = data->blocks[0];
    std::unique_ptr<SParticleParams> params =
        zj::graphics::ParseParticleXml(reinterpret_cast<const char*>(block.data), block.size);
    if (!params)
        return nullptr;
    params->assetId.Assign(id);
    params->assetId.Normalise();
    params->texId.Normalise();
    // The caller owns this array and stores it in a block marked kBlockHeapArray; the parsed
    // object itself is freed on return.
    auto* bytes = new uint8_t[SParticleParams::kSize];
    std::memcpy(bytes, params.get(), SParticleParams::kSize);
    return bytes;
}

} // namespace

CParticlesFactory::CParticlesFactory() : CResourceFactory(zj::core::kAssetKindParticlesSystem)
{
    if (g_current == nullptr)
        g_current = this;
}

CParticlesFactory::~CParticlesFactory()
{
    ReleaseAll();
    if (g_current == this)
        g_current = nullptr;
}

const void* CParticlesFactory::GetResource(const zj::core::CKeyString& id)
{
    const zj::fs::CDataBlock* block = FindOrLoadResource(m_records, id);
    return block != nullptr ? block->data : nullptr;
}

// Looks up without loading. The pointer goes to the map's own node, so it survives other
// insertions but ends with the release of this id.
const zj::fs::CDataBlock* CParticlesFactory::FindBlock(const zj::core::CKeyString& id) const
{
    const auto found = m_records.find(id);
    return found != m_records.end() ? &found->second : nullptr;
}

Result CParticlesFactory::GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorNotAvailable;
    zj::graphics::CParticleSystem system(zj::core::GetTimeManager().CreateTimer(nullptr));
    system.Load(id);
    return system.GetDependencies(list, id);
}

// Takes over both arguments: on each path data is disposed of once and a non-null desc released,
// whatever the result.
Result CParticlesFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data), true);
        return zj::core::kErrorNull;
    }
    Result result = zj::core::kResultOk;
    zj::fs::CDataBlock stored;
    // An id already held keeps its old record, since overwriting the entry would lose the old
    // block without a release.
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (!desc->GetType().Equals(kNarrow, zj::core::kAssetKindParticlesSystem)) {
        zj::core::GetLog().Write("res", 3, "CCParticlesFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    } else if (IsBinDumpName(desc->GetFile(0))) {
        // A packaged record is the block itself; systems check its key strings when they copy it.
        if (data == nullptr || data->blockCount == 0 || data->blocks[0].size < SParticleParams::kSize) {
            zj::core::GetLog().Write("res", 3, "packaged particle record of %s is too short", desc->GetId().GetText());
            result = zj::core::kErrorInvalidData;
        } else {
            // The record stays where the loader put it, so the disposal below must pass false: the
            // stored view still needs those bytes.
            stored = {data->blocks[0].data, SParticleParams::kSize, zj::fs::kBlockMappingView};
            DisposeAssetData(std::move(data), false);
        }
    } else if (uint8_t* record = ParseRecord(data.get(), desc->GetId())) {
        stored = {record, SParticleParams::kSize, zj::fs::kBlockHeapArray};
        DisposeAssetData(std::move(data), true);
    } else {
        result = zj::core::kErrorInvalidData;
    }
    if (result == zj::core::kResultOk) {
        // The key is copied into the map before desc, which holds the id, is released.
        CAssetKey id;
        CopyKey(id, desc->GetId());
        m_records[id] = stored;
    } else {
        DisposeAssetData(std::move(data), true);
    }
    // The data was freed once above, whatever the release answers.
    ReleaseAssetDesc(desc);
    return result;
}

bool CParticlesFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return FindBlock(id) != nullptr;
}

CXmlAssetDesc* CParticlesFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                    const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindParticlesSystem))
        return nullptr;
    return new CCommonAssetDesc(zj::core::kAssetKindParticlesSystem, id, &profile);
}

Result CParticlesFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return zj::core::kErrorAssetNotFound;
    // Release goes first because erasing the entry destroys the block description it needs.
    zj::fs::CDataBlock::Release(&found->second);
    m_records.erase(found);
    return zj::core::kResultOk;
}

Result CParticlesFactory::ReleaseAll()
{
    for (auto& [id, block] : m_records)
        zj::fs::CDataBlock::Release(&block);
    m_records.clear();
    return zj::core::kResultOk;
}

Result CParticlesFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool)
{
    if (desc == nullptr || data == nullptr)
        return zj::core::kErrorNull;
    // Parsing reads block 0, so it has to precede the release of that block; a failure leaves data
    // and desc unchanged.
    uint8_t* record = ParseRecord(data, desc->GetId());
    if (record == nullptr)
        return zj::core::kErrorInvalidData;
    zj::fs::CDataBlock::Release(&data->blocks[0]);
    data->blocks[0] = {record, SParticleParams::kSize, zj::fs::kBlockHeapArray};
    // OnNewResource picks the packaged path by this name alone, so record and name must change
    // together.
    desc->SetFile(0, MakeBinDumpName(desc->GetFile(0)));
    return zj::core::kResultOk;
}

// Empty because ReleaseResource and ReleaseAll free at once and leave nothing pending.
void CParticlesFactory::ProcessPendingReleases()
{
}

CParticlesFactory* CreateParticlesFactory()
{
    if (!g_factory)
        g_factory = std::make_unique<CParticlesFactory>();
    return g_factory.get();
}

void DestroyParticlesFactory()
{
    g_factory.reset();
}

CParticlesFactory* GetParticlesFactory()
{
    return g_current;
}

} // namespace zj::res
