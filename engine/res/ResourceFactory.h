#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/res/AssetData.h"
#include "engine/res/AssetDependencies.h"
#include "engine/res/KeyStringValue.h"

#include <memory>
#include <vector>

namespace zj::res {

class CXmlAssetDesc;

// The base of the asset factories. A factory registers itself with the resource manager
// under the type names it serves (a later factory of a name takes it over), receives the
// descriptions of those types with their data, releases its assets by id and may do
// deferred work once per frame. Its destruction removes every one of its names.
class CResourceFactory : public IAssetDependencies {
public:
    explicit CResourceFactory(const zj::core::CKeyString& typeName);
    // Registers under each name in list order.
    explicit CResourceFactory(const std::vector<CAssetKey>& typeNames);
    ~CResourceFactory() override;
    CResourceFactory(const CResourceFactory&) = delete;
    CResourceFactory& operator=(const CResourceFactory&) = delete;

    // Makes and keeps the resource of desc; desc goes to ReleaseAssetDesc afterwards in
    // every case, and data is freed on failure (kept with the resource on success).
    // kErrorIdNotUnique for an id already loaded, kErrorAssetNotFound for a type the
    // factory does not serve.
    virtual zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) = 0;
    virtual bool IsLoaded(const zj::core::CKeyString& id) const = 0;
    // A new, owned description of the class for type.
    virtual CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                             const zj::core::CKeyString& type) = 0;
    // kErrorAssetNotFound when no resource has the id.
    virtual zj::core::Result ReleaseResource(const zj::core::CKeyString& id) = 0;
    virtual zj::core::Result ReleaseAll() = 0;
    // Turns an asset's description and data into the form stored in binary packages;
    // utf32 tells whether stored strings use 4-byte characters. The base changes nothing.
    virtual zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32);
    // Work deferred to the frame. The base has none.
    virtual void ProcessPendingReleases();

    const std::vector<CAssetKey>& GetTypeNames() const { return m_typeNames; }

private:
    void Register();

    std::vector<CAssetKey> m_typeNames;
};

} // namespace zj::res
