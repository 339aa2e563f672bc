#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/PackageRegistry.h"
#include "engine/fs/Path.h"
#include "engine/res/AssetData.h"
#include "engine/res/HeldPackages.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/Package.h"
#include "engine/res/PackageHost.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace zj::res {

class CCollection;
class CPackage;
class CPackagesHolder;
class CResourceFactory;
class CXmlAssetDesc;

// The registry of the resource system: the active profile and its chain, the asset
// collections (live mode), every registered package, the factory of every asset type
// and the package holders waiting for their packages. Live mode reads XML collections
// and XML packages and loads single assets on demand; binary mode reads ".pkg" packages,
// whose assets exist only while a package holding them is loaded. Results are the codes
// of engine/core/ResultCodes.h; messages go to channel "res". Main thread only.
//
// While it exists it is the packages' host and the game packs' package registry.
class CResourceManager : public IPackageHost, public zj::fs::IPackageRegistry {
public:
    using Packages = std::vector<std::shared_ptr<CPackage>>;
    using Collections = std::vector<std::shared_ptr<CCollection>>;

    CResourceManager();
    // Releases everything, then frees collections and packages.
    ~CResourceManager() override;
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Releases every resource, takes the profile (the project's current one, else the
    // settings' default, for an empty profile or "__default_profile") and its chain, and
    // searches for collections and packages, or switches the registered packages to the
    // profile. Search failures are logged, never returned: 0 unless the release fails.
    zj::core::Result Init(const zj::core::CKeyString& profile, bool live);

    // Loads one asset by id through its collection and its type's factory (live mode).
    zj::core::Result LoadAsset(const zj::core::CKeyString& id);

    // Registers the binary package in block and copies its id to *outId. A parsed package
    // keeps the block (releasing it by its kind when it goes), also when it is then
    // refused as a duplicate; a block that does not parse stays the caller's. With load
    // the package is loaded: incrementally into list, or at once without a list.
    zj::core::Result RegisterPackage(const zj::fs::CDataBlock& block, zj::core::CKeyString* outId, bool load,
                                     CHeldPackages* list);
    // The same for a package file.
    zj::core::Result LoadPackageFromFile(const zj::fs::CPath& path, zj::core::CKeyString* outId, bool load,
                                         CHeldPackages* list);
    // Starts loading a registered package incrementally for the owner of list.
    zj::core::Result LoadPackage(const zj::core::CKeyString& id, CHeldPackages* list);
    // Removes a package: a loaded one is released first (a refusal keeps it registered),
    // a loading or unloading one finishes that first. Not forced, a package loaded more
    // than once is refused (kNoticeStillInUse) with its loads untouched.
    zj::core::Result UnregisterPackage(const zj::core::CKeyString& id, bool force);

    // Once per frame: one step of every package, each factory's deferred releases, the
    // holders entering and leaving tracking, and a poll of the tracked holders.
    void Update();
    // Stops the sounds, unloads every package and empties every factory; the packages stay
    // registered. Always 0.
    zj::core::Result ReleaseAllResources();
    // The tracked holders let go of their packages, then every package is released. 0.
    zj::core::Result UnloadAll(bool force, bool incremental);

    // The position of the registered (with loadedOnly: loaded) package id, or the end.
    Packages::const_iterator FindPackage(const zj::core::CKeyString& id, bool loadedOnly) const;
    std::shared_ptr<CCollection> FindCollection(const zj::core::CKeyString& id) override;
    // The id of the first collection holding the asset (live mode).
    zj::core::Result FindAssetCollection(const zj::core::CKeyString& assetId, zj::core::CKeyString* outCollection) const;
    // The ids of every registered package, in registration order.
    void GetPackageIds(std::vector<CAssetKey>* out) const;

    // A new description by the factory of type for profile (the active one when empty);
    // null without a factory.
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& type, const zj::core::CKeyString& profile) override;
    // The packages' create callback: the factory of desc's type makes the resource.
    // kErrorAssetNotFound without a factory (desc and data are freed then).
    zj::core::Result CreateResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data);
    // The factory releases its resource id; kErrorNull for a null factory.
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id, CResourceFactory* factory);
    zj::core::Result ReleaseResource(const zj::core::CKeyString& type, const zj::core::CKeyString& id) override;
    // Reads an asset's data again from the collection (live) or loaded package (binary)
    // its description names in its collection field; kErrorOwnerNotFound when none has it.
    zj::core::Result ReadAssetData(CXmlAssetDesc* desc, std::unique_ptr<CAssetData>* out);
    // Frees asset data, releasing its blocks first when release is set; kErrorNull for none.
    zj::core::Result FreeAssetData(std::unique_ptr<CAssetData> data, bool release);

    // Holder bookkeeping: a tracked holder is polled every frame; changes take effect at
    // the next Update, apart from a destroyed holder, which is forgotten at once.
    void TrackHolder(CPackagesHolder* holder);
    void ForgetHolder(CPackagesHolder* holder, bool destroyed);
    bool IsTracked(const CPackagesHolder* holder) const { return m_tracked.count(holder) != 0; }

    // The factories' registrations: a later factory of a name takes it over.
    void RegisterFactory(const zj::core::CKeyString& type, CResourceFactory* factory);
    void UnregisterFactory(const zj::core::CKeyString& type);
    CResourceFactory* FindFactory(const zj::core::CKeyString& type) const;

    const std::vector<CAssetKey>& GetProfileChain() const override { return m_chain; }
    // Raised whenever every load was dropped (each Init does so); a holder list's load of
    // an older generation gives nothing back.
    uint32_t GetLoadGeneration() const override { return m_generation; }
    const zj::core::CKeyString& GetProfile() const { return m_profile; }
    // Overwrites the active profile without Init (the chain stays).
    void SetProfile(const zj::core::CKeyString& profile);
    bool IsLive() const { return m_live; }
    const Collections& GetCollections() const { return m_collections; }
    const Packages& GetPackages() const { return m_packages; }

    // The game packs' side: register a package held in memory, unregister it again; the
    // unregistration is refused (kNoticeStillInUse) while any load is held.
    zj::core::Result RegisterPackageData(const zj::fs::CDataBlock& block, zj::core::CKeyString* outId) override;
    zj::core::Result UnregisterPackageId(const zj::core::CKeyString& id) override;

private:
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };
    using Holders = std::set<CPackagesHolder*, std::less<>>;

    CreateCallback MakeCreateCallback();
    // Appends a parsed package, or logs duplicateMessage (with name) and drops it.
    zj::core::Result Adopt(std::unique_ptr<CPackage> package, const char* duplicateMessage, const std::string& name,
                           zj::core::CKeyString* outId, bool load, CHeldPackages* list);
    void ChooseProfile(const zj::core::CKeyString& profile);
    zj::core::Result SearchForCollections();
    zj::core::Result SearchForPackages();
    zj::core::Result SwitchPackageProfiles();
    zj::core::Result SearchForXmlPackages();
    zj::core::Result SearchForBinPackages();
    bool IsRegistered(const zj::core::CKeyString& id) const;
    void MoveTrackedHolders();
    // Each registered factory once, at the place of its first name; a copy, because the
    // factories' work may change the registrations.
    std::vector<CResourceFactory*> FactoriesInTypeOrder() const;

    bool m_live = false;
    CAssetKey m_profile;
    std::vector<CAssetKey> m_chain;
    Collections m_collections;
    Packages m_packages;
    std::map<CAssetKey, CResourceFactory*, KeyOrder> m_factories;
    Holders m_tracked;
    Holders m_toAdd;
    Holders m_toRemove;
    uint32_t m_generation = 0;
};

// Loads each id of text, split at every single space (two spaces give an empty id,
// reported as not registered), into list; results are ignored. kErrorNotAvailable
// without a list or without a resource manager.
zj::core::Result LoadPackageList(std::string_view ids, CHeldPackages* list);
zj::core::Result LoadPackageIds(const std::vector<CAssetKey>& ids, CHeldPackages* list);
// Finishes the pending work of every package of list at once; a package that has been
// deleted is logged on the channel "res".
void CompleteHeldPackages(const CHeldPackages& list);
// The log line for a held package that has been deleted.
void LogDeadPackage();

// The process's resource manager: made once at start-up, null before and after.
CResourceManager* CreateResourceManager();
CResourceManager* GetResourceManager();
void DestroyResourceManager();

// Frees what a factory no longer needs of a description: through the process's resource
// manager, or by itself once there is none. `release` also frees the data's blocks.
void DisposeAssetData(std::unique_ptr<CAssetData> data, bool release = true);

} // namespace zj::res
