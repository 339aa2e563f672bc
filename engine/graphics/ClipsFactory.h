#pragma once

#include "engine/misc/anim/ClipData.h"
#include "engine/res/ResourceFactory.h"

#include <map>
#include <memory>

namespace zj::res {

// Keeps the binary clip data of every loaded "Clip" asset under its id, compiled from
// clip XML or taken from a package ("_b_" files) once it passed the validator. Each
// buffer is owned, 4-aligned and shared: clips hold a share, so a clip keeps playing
// after its asset is released and its package unloaded.
class CClipsFactory : public CResourceFactory {
public:
    CClipsFactory();
    ~CClipsFactory() override;

    // The clip data of id, loading the asset on demand; null when it cannot be loaded.
    std::shared_ptr<const zj::misc::anim::ClipDataHeader> GetResource(const zj::core::CKeyString& id);

    // What a clip of the asset needs: images, nested clips with theirs, particle systems
    // with their textures, fonts and sounds. kErrorNotAvailable for an empty id.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // Compiles the clip XML and names the file "_b_" followed by its name; clip data that
    // is compiled already ("_b_" files) is checked and left as it is.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override;

private:
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };

    std::map<CAssetKey, std::shared_ptr<const zj::misc::anim::ClipDataHeader>, KeyOrder> m_clips;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
// GetClipsFactory also answers a factory that a tool or test made itself.
CClipsFactory* CreateClipsFactory();
void DestroyClipsFactory();
CClipsFactory* GetClipsFactory();

} // namespace zj::res
