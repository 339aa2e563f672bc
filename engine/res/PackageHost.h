#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::res {

class CCollection;
class CXmlAssetDesc;

// What packages and collections need of the resource manager, which sits above them:
// collections by id, descriptions made by the factory of a type, resources released by
// that factory, and the chain of the active profile. The resource manager installs
// itself; tests install a fake.
class IPackageHost {
public:
    virtual ~IPackageHost() = default;

    // Null when no collection has the id.
    virtual std::shared_ptr<CCollection> FindCollection(const zj::core::CKeyString& id) = 0;
    // A new owned description made by the factory of type for profile (the active profile
    // when empty), or null when no factory has the type. Freed with ReleaseAssetDesc.
    virtual CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& type,
                                             const zj::core::CKeyString& profile) = 0;
    // The factory of type releases its resource id.
    virtual zj::core::Result ReleaseResource(const zj::core::CKeyString& type, const zj::core::CKeyString& id) = 0;
    // The active profile and the profiles it falls back to, in order.
    virtual const std::vector<CAssetKey>& GetProfileChain() const = 0;
    // The number of times every package load was dropped at once; loads made before the
    // last time are no longer anyone's to give back.
    virtual uint32_t GetLoadGeneration() const { return 0; }
};

// The process-wide host; null while none is installed.
void SetPackageHost(IPackageHost* host);
IPackageHost* GetPackageHost();

} // namespace zj::res
