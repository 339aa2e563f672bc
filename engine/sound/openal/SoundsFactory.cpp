/*
 * Holds the loaded sound types by id and releases the least recently used ones to stay within
 * limits on number and bytes. GetSound finds a type or, after trimming, has the resource manager
 * load it; OnNewResource then files the result. Three structures must agree: the map owns the
 * types, m_recent orders them newest first, and m_index leads from a type's address to its place
 * in that list. Release is the one way out and updates all three.
 */
#include "engine/sound/openal/SoundsFactory.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/SoundAssetDesc.h"

namespace zj::res {

using zj::core::Result;
using zj::sound::CSoundType;

namespace {

std::unique_ptr<CSoundsFactory> g_factory;

CAssetKey KeyOf(const zj::core::CKeyString& key)
{
    CAssetKey copy;
    CopyKey(copy, key);
    return copy;
}

} // namespace

CSoundsFactory::CSoundsFactory() : CResourceFactory(zj::core::kAssetKindSound)
{
    // Installed only when there is no lookup yet, and the destructor withdraws only its own, so a
    // second factory does not displace the first.
    if (zj::sound::GetSoundLookup() == nullptr)
        zj::sound::SetSoundLookup(this);
}

CSoundsFactory::~CSoundsFactory()
{
    ReleaseAll();
    if (zj::sound::GetSoundLookup() == this)
        zj::sound::SetSoundLookup(nullptr);
}

CSoundType* CSoundsFactory::GetSound(const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return nullptr;
    auto found = m_sounds.find(id);
    if (found == m_sounds.end()) {
        // A packaged sound exists only while its package is loaded and cannot be loaded
        // alone; trimming for it would lose sounds that could not come back.
        CResourceManager* manager = GetResourceManager();
        if (manager == nullptr || !manager->IsLive())
            return nullptr;
        // Trimmed before the load, so the new sound cannot be the one released.
        Trim();
        if (manager->LoadAsset(id) != zj::core::kResultOk)
            return nullptr;
        // Searched again because the load adds the entry. A new entry already stands at the front
        // of m_recent and needs no move.
        found = m_sounds.find(id);
        return found != m_sounds.end() ? &found->second : nullptr;
    }
    CSoundType* type = &found->second;
    // A single entry is already at the front. Otherwise splice moves the node itself, so the
    // iterators kept in m_index stay valid.
    if (m_recent.size() != 1) {
        const auto entry = m_index.find(type);
        if (entry != m_index.end())
            m_recent.splice(m_recent.begin(), m_recent, entry->second);
    }
    return type;
}

void CSoundsFactory::VisitSounds(const Visitor& visit)
{
    for (auto& [id, type] : m_sounds) {
        // The visitor must not release the sound it is given, since the loop still stands on that
        // entry.
        if (!visit(id, type))
            return;
    }
}

void CSoundsFactory::Trim()
{
    // Room for one more sound: the list never holds more than the limit.
    while (!m_recent.empty() && (m_index.size() >= m_maxSounds || m_heldBytes > m_maxBytes)) {
        // Releases from the back, the least recently used end. With a limit of 3 and 3 held, one
        // goes and the new sound makes 3 again. Bytes are compared without the sound about to
        // load, whose size is not known yet.
        Release(m_recent.back().sound);
    }
}

Result CSoundsFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

Result CSoundsFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data));
        return zj::core::kErrorNull;
    }
    const auto* sound = dynamic_cast<const CSoundAssetDesc*>(desc);
    Result result = zj::core::kResultOk;
    // Tested first because try_emplace would return the existing entry, and the steps below would
    // overwrite its data.
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (sound == nullptr || !desc->GetType().Equals(kNarrow, zj::core::kAssetKindSound)) {
        zj::core::GetLog().Write("res", 3, "CCSoundsFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    }
    if (result != zj::core::kResultOk) {
        // Both arguments are used up on failure as well, so the caller must not touch them
        // afterwards. The log line above needs the description's id, so it comes before the
        // release.
        DisposeAssetData(std::move(data));
        ReleaseAssetDesc(desc);
        return result;
    }

    // The key is a copy because the description is released below. Entries must keep their address
    // in the map: m_index uses it as a key, and playing sounds point to the type.
    const SoundMap::iterator entry = m_sounds.try_emplace(KeyOf(desc->GetId())).first;
    CSoundType& type = entry->second;
    type.SetGroupCode(sound->GetGroupCode());
    type.SetVolume(sound->GetVolume(), 0, 0);
    type.SetRepeatCount(sound->GetRepeatCount());
    type.SetMaxPlays(sound->GetMaxPlays());
    type.SetPlayDelay(sound->GetPlayDelay());
    // The type keeps the data until it is released, whatever releasing the description
    // answers (a packaged description is never owned, so that answer is a refusal).
    if (data != nullptr)
        type.SetData(*data);
    // Kept with the list entry, so that Release subtracts exactly what was added here.
    const uint64_t bytes = data != nullptr && data->blockCount > 0 ? data->blocks[0].size : 0;
    m_recent.push_front({entry, bytes});
    m_index[&type] = m_recent.begin();
    m_heldBytes += bytes;
    ReleaseAssetDesc(desc);
    return zj::core::kResultOk;
}

bool CSoundsFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return m_sounds.find(id) != m_sounds.end();
}

CXmlAssetDesc* CSoundsFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                 const zj::core::CKeyString&)
{
    return new CSoundAssetDesc(zj::core::kAssetKindSound, id, &profile);
}

void CSoundsFactory::Release(SoundMap::iterator entry)
{
    CSoundType& type = entry->second;
    // Comes first, because playing sounds point to this type and stream from the data disposed of
    // next.
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->StopAllOfType(type);
    // DisposeAssetData takes an owned record, so it gets a copy; the type's own record is then
    // emptied so that it no longer refers to the disposed blocks.
    DisposeAssetData(std::make_unique<CAssetData>(type.GetData()));
    type.SetData(CAssetData{});
    const auto indexed = m_index.find(&type);
    if (indexed != m_index.end()) {
        // The byte count and the list node are reached through the index entry, so that entry is
        // erased last.
        m_heldBytes -= indexed->second->bytes;
        m_recent.erase(indexed->second);
        m_index.erase(indexed);
    }
    m_sounds.erase(entry);
}

Result CSoundsFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto entry = m_sounds.find(id);
    if (entry == m_sounds.end())
        return zj::core::kErrorAssetNotFound;
    Release(entry);
    return zj::core::kResultOk;
}

Result CSoundsFactory::ReleaseAll()
{
    // Takes the first entry afresh each time, because Release erases it and an iterator kept
    // across the call would be invalid.
    while (!m_sounds.empty())
        Release(m_sounds.begin());
    return zj::core::kResultOk;
}

Result CSoundsFactory::PrepareDataForPackaginge(CXmlAssetDesc*, CAssetData*, bool)
{
    return zj::core::kResultOk;
}

std::vector<CAssetKey> CSoundsFactory::GetRecentIds() const
{
    std::vector<CAssetKey> ids;
    ids.reserve(m_recent.size());
    // Most recently used first, the reverse of the order in which Trim releases.
    for (const SRecent& entry : m_recent)
        ids.push_back(KeyOf(entry.sound->first));
    return ids;
}

void CSoundsFactory::SetLimits(size_t maxSounds, uint64_t maxBytes)
{
    // Nothing is released here; lower limits take effect at the next Trim.
    m_maxSounds = maxSounds;
    m_maxBytes = maxBytes;
}

CSoundsFactory* CreateSoundsFactory()
{
    // Later calls return the same factory until DestroySoundsFactory.
    if (!g_factory)
        g_factory = std::make_unique<CSoundsFactory>();
    return g_factory.get();
}

void DestroySoundsFactory()
{
    g_factory.reset();
}

CSoundsFactory* GetSoundsFactory()
{
    return g_factory.get();
}

} // namespace zj::res
