#pragma once

// Turns "Sound" assets into the sound types the audio manager plays, keeping each asset's
// data (mapped, or in its package) with its type until the type is released. A list of
// recently used sounds bounds how many are held and the bytes they keep: asking for a
// sound that is not loaded first releases the least recently used ones. While it exists
// the factory is the audio manager's table of sound types. Main thread only.
#include "engine/res/ResourceFactory.h"
#include "engine/sound/openal/SoundLookup.h"
#include "engine/sound/openal/SoundType.h"

#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace zj::res {

class CSoundsFactory : public CResourceFactory, public zj::sound::ISoundLookup {
public:
    static constexpr size_t kMaxSounds = 1000;
    static constexpr uint64_t kMaxBytes = 0x40000000;

    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };
    // The sound types by asset id, in key order.
    using SoundMap = std::map<CAssetKey, zj::sound::CSoundType, KeyOrder>;

    // Becomes the process's table of sound types when there is none.
    CSoundsFactory();
    // Stops and releases every sound, and stops being the table.
    ~CSoundsFactory() override;

    // The sound type of the asset, loaded on demand (live mode only: a packaged sound
    // exists while its package is loaded), and made the most recently used; null for an
    // empty id or when there is no such sound. Valid until the sound is released.
    zj::sound::CSoundType* GetSound(const zj::core::CKeyString& id) override;
    // Every (id, type) in key order, without loading anything.
    void VisitSounds(const Visitor& visit) override;
    const SoundMap& GetSounds() const { return m_sounds; }

    // Sounds need no other assets.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    // Always a "Sound" description, whatever type is asked for.
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    // Stops the sound's playing instances, then frees its data and forgets it.
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // Sound files are packed as they are.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override {}

    // The recently-used list, most recent first.
    std::vector<CAssetKey> GetRecentIds() const;
    size_t GetIndexedCount() const { return m_index.size(); }
    uint64_t GetHeldBytes() const { return m_heldBytes; }
    // Lowers the limits (tests).
    void SetLimits(size_t maxSounds, uint64_t maxBytes);

private:
    // A sound of the map and the byte size of its data's first block.
    struct SRecent {
        SoundMap::iterator sound;
        uint64_t bytes;
    };
    using RecentList = std::list<SRecent>;

    // Releases the least recently used sounds until a new one fits the limits.
    void Trim();
    void Release(SoundMap::iterator entry);

    SoundMap m_sounds;
    RecentList m_recent; // most recently used first
    std::unordered_map<const zj::sound::CSoundType*, RecentList::iterator> m_index;
    uint64_t m_heldBytes = 0;
    size_t m_maxSounds = kMaxSounds;
    uint64_t m_maxBytes = kMaxBytes;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
CSoundsFactory* CreateSoundsFactory();
void DestroySoundsFactory();
CSoundsFactory* GetSoundsFactory();

} // namespace zj::res
