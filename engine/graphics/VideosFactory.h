#pragma once

// Turns "Video" assets into playable videos and keeps them, with the asset data they
// play from, until they are released. Videos are found by asset id with GetVideo,
// which loads on demand and rewinds. A least-recently-used list bounds what idle
// videos hold; a video that a caller still holds is never released by the limits, and
// one released explicitly while held stops and draws nothing. Main thread only.
#include "engine/graphics/Video.h"
#include "engine/res/ResourceFactory.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace zj::res {

class CVideosFactory : public CResourceFactory {
public:
    static constexpr size_t kMaxVideos = 1000;
    static constexpr uint64_t kMaxBytes = 0x40000000;

    CVideosFactory();
    ~CVideosFactory() override;

    // Videos need no other assets.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    // Always a "Video" description, whatever type is asked for.
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // Video files are played as they are: nothing to prepare.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override {}

    // The video of the asset, loaded on demand, made most recently used and rewound to
    // 0; null when it cannot be had.
    std::shared_ptr<zj::graphics::CVideo> GetVideo(const zj::core::CKeyString& id);

    size_t GetHeldVideoCount() const { return m_recent.size(); }
    uint64_t GetHeldBytes() const { return m_heldBytes; }
    // Lowers the limits (tests).
    void SetLimits(size_t maxVideos, uint64_t maxBytes);

private:
    struct SRecent {
        CAssetKey id;
        uint64_t bytes;
    };
    struct SEntry {
        std::shared_ptr<zj::graphics::CVideo> video;
        std::unique_ptr<CAssetData> data;
        std::list<SRecent>::iterator recent;
    };
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(zj::core::CKeyString::kNarrow, b) < 0;
        }
    };
    using Entries = std::map<CAssetKey, SEntry, KeyOrder>;

    // Releases least recently used videos that no caller holds until the limits hold.
    void EnforceLimits();
    bool OverLimits() const;
    // Stops the video, frees its data and forgets the entry.
    void Release(Entries::iterator entry);

    Entries m_entries;
    std::list<SRecent> m_recent; // most recently used first
    uint64_t m_heldBytes = 0;
    size_t m_maxVideos = kMaxVideos;
    uint64_t m_maxBytes = kMaxBytes;
};

CVideosFactory* CreateVideosFactory();
CVideosFactory* GetVideosFactory();
void DestroyVideosFactory();

} // namespace zj::res
