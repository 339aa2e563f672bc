#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/res/ResourceFactory.h"

#include <map>

namespace zj::res {

// Keeps the parameter record of every loaded "ParticlesSystem" asset under its id: a
// record parsed from particle XML (owned), or a view of a packaged record. Particle
// systems copy the record at their load, so releasing an asset leaves them running.
class CParticlesFactory : public CResourceFactory {
public:
    CParticlesFactory();
    ~CParticlesFactory() override;

    // The record's address (not aligned: copy it out), loading the asset on demand; null
    // when it cannot be loaded.
    const void* GetResource(const zj::core::CKeyString& id);

    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override;

    // The stored block of id, or null (for tests and tools).
    const zj::fs::CDataBlock* FindBlock(const zj::core::CKeyString& id) const;

private:
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };

    std::map<CAssetKey, zj::fs::CDataBlock, KeyOrder> m_records;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
CParticlesFactory* CreateParticlesFactory();
void DestroyParticlesFactory();
CParticlesFactory* GetParticlesFactory();

} // namespace zj::res
