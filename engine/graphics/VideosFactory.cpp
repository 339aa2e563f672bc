/*
 * Maps asset ids to videos built from loaded asset data. GetVideo looks an id up; on a miss it
 * trims the store, asks the resource manager to load, and looks again for the entry that
 * OnNewResource adds. The map and the recency list are kept in step: an entry with a video owns
 * one list node, whose bytes are counted in m_heldBytes. Removal goes through Release, which
 * undoes all three.
 */
#include "engine/graphics/VideosFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/VideoAssetDesc.h"

namespace zj::res {

namespace {

using zj::core::Result;

std::unique_ptr<CVideosFactory> g_factory;

CAssetKey KeyOf(const zj::core::CKeyString& key)
{
    CAssetKey copy;
    CopyKey(copy, key);
    return copy;
}

const zj::fs::CDataBlock* Block(const CAssetData* data, uint32_t index)
{
    return data != nullptr && data->blockCount > index ? &data->blocks[index] : nullptr;
}

} // namespace

CVideosFactory::CVideosFactory() : CResourceFactory(zj::core::kAssetKindVideo) {}

// Videos that callers still hold are unloaded here too, because the data they read goes with the
// factory.
CVideosFactory::~CVideosFactory()
{
    ReleaseAll();
}

Result CVideosFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

bool CVideosFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return m_entries.find(id) != m_entries.end();
}

CXmlAssetDesc* CVideosFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                 const zj::core::CKeyString&)
{
    return new CVideoAssetDesc(zj::core::kAssetKindVideo, id, &profile);
}

Result CVideosFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    Result result = zj::core::kResultOk;
    // A null desc casts to null, so the cast can come before the null check.
    const auto* video = dynamic_cast<CVideoAssetDesc*>(desc);
    if (desc == nullptr) {
        result = zj::core::kErrorNull;
    } else if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (video == nullptr || !desc->GetType().Equals(kNarrow, zj::core::kAssetKindVideo)) {
        zj::core::GetLog().Write("res", 3, "CCVideosFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    } else {
        // Block 0 is the colour stream and block 1 the mask; a missing block is passed on as null
        // with size 0.
        const zj::fs::CDataBlock* colour = Block(data.get(), 0);
        const zj::fs::CDataBlock* mask = Block(data.get(), 1);
        bool success = false;
        std::shared_ptr<zj::graphics::CVideo> made = zj::graphics::CreateVideo(
            video->GetVideoFile(), colour != nullptr ? colour->data : nullptr, colour != nullptr ? colour->size : 0,
            mask != nullptr ? mask->data : nullptr, mask != nullptr ? mask->size : 0, &success);
        // The entry is stored even when no video was made. IsLoaded is then true, and GetVideo
        // returns null at once instead of loading again on each call.
        SEntry& entry = m_entries[KeyOf(desc->GetId())];
        entry.video = std::move(made);
        // The video was given pointers into these blocks, so they must live as long as it plays;
        // moving the unique_ptr does not move the blocks.
        entry.data = std::move(data);
        if (entry.video != nullptr) {
            const uint64_t bytes = uint64_t{colour != nullptr ? colour->size : 0u} + (mask != nullptr ? mask->size : 0u);
            m_recent.push_front({KeyOf(desc->GetId()), bytes});
            entry.recent = m_recent.begin();
            m_heldBytes += bytes;
        } else {
            // end() marks an entry that has no list node and adds nothing to m_heldBytes.
            entry.recent = m_recent.end();
        }
    }
    // The id and the file name are read from desc above, so it is given up only here.
    ReleaseAssetDesc(desc);
    if (result != zj::core::kResultOk)
        DisposeAssetData(std::move(data));
    return result;
}

std::shared_ptr<zj::graphics::CVideo> CVideosFactory::GetVideo(const zj::core::CKeyString& id)
{
    auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        // Trimming comes before the load, so the new video is not counted yet: with a limit of 2
        // and 2 held, 2 > 2 is false, the load makes 3, and the next miss releases one if it is
        // idle.
        EnforceLimits();
        if (CResourceManager* manager = GetResourceManager())
            manager->LoadAsset(id);
        found = m_entries.find(id);
        if (found == m_entries.end())
            return nullptr;
    }
    SEntry& entry = found->second;
    if (entry.video == nullptr)
        return nullptr;
    // splice relinks the node without invalidating iterators, so entry.recent stays correct.
    if (entry.recent != m_recent.begin())
        m_recent.splice(m_recent.begin(), m_recent, entry.recent);
    // The video is shared, so this also rewinds it for callers that already hold it.
    entry.video->Seek(0);
    return entry.video;
}

bool CVideosFactory::OverLimits() const
{
    return m_recent.size() > m_maxVideos || m_heldBytes > m_maxBytes;
}

void CVideosFactory::EnforceLimits()
{
    if (!OverLimits())
        return;
    // From the least recently used on, passing over videos that callers still hold.
    std::vector<CAssetKey> order;
    // The ids are copied first because Release erases list nodes, which would break a walk over
    // m_recent itself.
    order.reserve(m_recent.size());
    for (auto node = m_recent.rbegin(); node != m_recent.rend(); ++node)
        order.push_back(KeyOf(node->id));
    for (const CAssetKey& id : order) {
        if (!OverLimits())
            break;
        auto entry = m_entries.find(id);
        // A count of 1 means the entry has the only reference. When the remaining videos are all
        // held, the store stays over its limits.
        if (entry != m_entries.end() && entry->second.video.use_count() == 1)
            Release(entry);
    }
}

void CVideosFactory::Release(Entries::iterator entry)
{
    SEntry& held = entry->second;
    if (held.video != nullptr) {
        if (held.recent != m_recent.end()) {
            // The bytes are read before erase destroys the node that holds them.
            m_heldBytes -= held.recent->bytes;
            m_recent.erase(held.recent);
        }
        // A caller may still hold the video: stop it before its data goes.
        held.video->Unload();
        held.video.reset();
    }
    DisposeAssetData(std::move(held.data));
    m_entries.erase(entry);
}

Result CVideosFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return zj::core::kErrorAssetNotFound;
    Release(entry);
    return zj::core::kResultOk;
}

Result CVideosFactory::ReleaseAll()
{
    // Release erases the entry, so begin() is fetched anew each round and the loop ends.
    while (!m_entries.empty())
        Release(m_entries.begin());
    return zj::core::kResultOk;
}

Result CVideosFactory::PrepareDataForPackaginge(CXmlAssetDesc*, CAssetData*, bool)
{
    return zj::core::kResultOk;
}

// Releases nothing by itself; the new limits take effect at the next GetVideo that misses.
void CVideosFactory::SetLimits(size_t maxVideos, uint64_t maxBytes)
{
    m_maxVideos = maxVideos;
    m_maxBytes = maxBytes;
}

// A second call returns the existing factory with its videos.
CVideosFactory* CreateVideosFactory()
{
    if (!g_factory)
        g_factory = std::make_unique<CVideosFactory>();
    return g_factory.get();
}

// Null before CreateVideosFactory and after DestroyVideosFactory.
CVideosFactory* GetVideosFactory()
{
    return g_factory.get();
}

void DestroyVideosFactory()
{
    g_factory.reset();
}

} // namespace zj::res
