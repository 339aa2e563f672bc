/*
 * Keeps the registry that ties asset collections, packages, type factories and package holders
 * together, and moves assets from disk into factories. Init drops every load, settles the profile
 * and its chain, then fills the registry from the asset folders or switches the packages already
 * there to the new profile. A single asset goes from a collection through a description made by
 * its type's factory to CreateResource, and packages reach that same point through the create
 * callback handed to their Load. Update drives incremental loads, deferred releases and holder
 * polling, while the generation counter tells holder lists whether their loads still count.
 * Factory and holder code can call back into the manager, so loops that run such code walk copies
 * of the shared containers.
 */
#include "engine/res/ResourceManager.h"

#include "engine/core/AppSettings.h"
#include "engine/core/BaseAudioManager.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/res/Collection.h"
#include "engine/res/Package.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/XmlAssetDesc.h"
#include "platform/os/FileSystem.h"

#include <algorithm>

namespace zj::res {

namespace {

using zj::core::CKeyString;
using zj::core::Result;

constexpr const char* kChannel = "res";
constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

// Sole owner of the process's manager. It is still null while the constructor runs, because it is
// assigned only after make_unique returns.
std::unique_ptr<CResourceManager> g_manager;

// The arguments reach a printf-style format by value, so strings must be passed as character
// pointers, through c_str() or GetText(), and never as string objects. A call with only a text
// picks the plain overload below, since a non-template wins over a template that matches equally
// well.
template <typename... Args>
void Log(int level, const char* format, Args... args)
{
    zj::core::GetLog().Write(kChannel, level, format, args...);
}

// A line without arguments is written as it stands, never read as a format.
void Log(int level, const char* text)
{
    zj::core::GetLog().Write(kChannel, level, "%s", text);
}

// The path of a message in UTF-8.
std::string PathText(const zj::fs::CPath& path)
{
    // The result is a temporary at the call sites. Its c_str() stays valid until the end of the
    // full Log statement, which is long enough, but the pointer must not be stored.
    return zj::core::ToUtf8(path);
}

// Rebuilds the key from its characters and length as a CAssetKey, the type that the profile
// member, the factory map and the id lists store.
CAssetKey CopyOf(const CKeyString& key)
{
    CAssetKey copy;
    copy.AssignN(kNarrow, key.GetData(), key.GetLength());
    return copy;
}

// The entries matching mask in folder and, recursively, in every folder below it, in the
// order a recursive ListFiles gives them. Each folder is listed whole and filtered here:
// a folder where nothing matches is no failure, and is not logged as one.
void ListBelow(const zj::fs::CPath& folder, const std::u16string& mask, std::vector<zj::fs::FileEntry>* out)
{
    std::vector<zj::fs::FileEntry> entries;
    zj::fs::GetFileManager().ListFiles(&entries, folder, u"*", false, false);
    const std::string maskText = zj::core::WideToUtf8(mask);
    for (const zj::fs::FileEntry& entry : entries) {
        // The mask is tested against the file name alone, so the folders leading to an entry play
        // no part in the match.
        if (platform::os::MatchMask(maskText, zj::core::ToUtf8(entry.path.GetFileName())))
            out->push_back(entry);
    }
    // A second pass over the same entries puts every match of a folder ahead of the matches below
    // it. Folders are entered whether or not they matched: with the mask *.col, a folder a.col is
    // reported and then searched as well, so a nested a.col/b.col is found too.
    for (const zj::fs::FileEntry& entry : entries) {
        if ((entry.flags & zj::fs::kFileEntryFolder) != 0)
            ListBelow(entry.path, mask, out);
    }
}

} // namespace

// Both globals point at this object from here on, so packages created later can reach their host.
// The destructor takes the pointers back.
CResourceManager::CResourceManager()
{
    SetPackageHost(this);
    zj::fs::SetPackageRegistry(this);
}

CResourceManager::~CResourceManager()
{
    // Runs while this object is still the package host and the collections and packages still
    // exist, because releasing loads works through all of them.
    ReleaseAllResources();
    m_collections.clear();
    // Packages give back their loads while they go, which still needs this host.
    m_packages.clear();
    m_tracked.clear();
    m_toAdd.clear();
    m_toRemove.clear();
    m_chain.clear();
    // The globals are cleared only if they still name this object, so a host or registry set by
    // someone else in the meantime survives.
    if (GetPackageHost() == this)
        SetPackageHost(nullptr);
    if (zj::fs::GetPackageRegistry() == this)
        zj::fs::SetPackageRegistry(nullptr);
}

CreateCallback CResourceManager::MakeCreateCallback()
{
    // The callback captures this, so it must not be called once the manager is gone. It passes on
    // ownership of the data and returns the factory's result to the package.
    return [this](CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) {
        return CreateResource(desc, std::move(data));
    };
}

Result CResourceManager::Init(const CKeyString& profile, bool live)
{
    // The release comes before the profile changes, so everything loaded under the old profile is
    // gone before m_profile and m_chain are replaced.
    if (ReleaseAllResources() != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    ChooseProfile(profile);
    // The chain is derived from m_profile, so it has to follow ChooseProfile.
    m_chain = GetProjectProfiles().GetProfileChain(m_profile);
    m_live = live;
    Log(kInfo, "Init resource system for profile '%s'.", m_profile.GetText());
    if (m_live) {
        Log(kInfo, "CResourceManager::SearchForCollections()");
        // Collections are searched for only while none are known. A later live Init keeps the ones
        // it has and does not look at the folder again.
        const Result found = m_collections.empty() ? SearchForCollections() : zj::core::kResultOk;
        Log(kInfo, "SearchForCollections returned: 0x%08X", found);
    }
    Log(kInfo, "CResourceManager::SearchForPackages()");
    const Result found = SearchForPackages();
    Log(kInfo, "SearchForPackages returned: 0x%08X", found);
    return zj::core::kResultOk;
}

void CResourceManager::ChooseProfile(const CKeyString& profile)
{
    // Only a real profile name is taken as given. An empty one or the default name falls through
    // to the project's current profile if the project profiles have been read, and otherwise to
    // the default from the settings.
    if (profile.GetLength() != 0 && !profile.Equals(kNarrow, zj::core::kDefaultProfileName)) {
        m_profile = CopyOf(profile);
        return;
    }
    const CProjectProfiles& profiles = GetProjectProfiles();
    if (profiles.IsRead())
        m_profile = CopyOf(profiles.GetCurrentProfile());
    else
        m_profile = zj::core::GetAppSettings()->GetDefaultResourceProfile();
}

Result CResourceManager::SearchForCollections()
{
    std::vector<zj::fs::FileEntry> entries;
    ListBelow(zj::core::GetAssetsFolder(), u"*.col", &entries);
    for (const zj::fs::FileEntry& entry : entries) {
        // A collection is a folder whose name ends in .col and which holds a collection.xml. A
        // plain file with that ending is passed over without a message.
        if ((entry.flags & zj::fs::kFileEntryFolder) == 0)
            continue;
        zj::fs::CDataBlock block;
        if (!zj::fs::GetFileManager().MapFile(entry.path.Join(u"collection.xml"), &block)) {
            Log(kError, "Can not load collection from '%s'", PathText(entry.path).c_str());
            continue;
        }
        auto collection = std::make_shared<CCollection>(entry.path);
        const Result indexed = collection->Index(&block);
        // The block is unmapped whatever Index returned, before the result is judged, so each
        // early exit below leaves nothing mapped.
        zj::fs::GetFileManager().UnmapFile(&block);
        // An incomplete index keeps the assets indexed before the gap; the ones after it
        // fail later as assets of no known type.
        if (indexed != zj::core::kResultOk && indexed != zj::core::kErrorGeneral) {
            Log(kError, "Can not load collection from '%s'", PathText(entry.path).c_str());
            continue;
        }
        // A repeated name ends the whole search. The collections added so far stay registered,
        // those later in the listing are not read, and Init logs the code without failing.
        if (FindCollection(collection->GetName()) != nullptr) {
            Log(kError, "Collection '%s' has non unique id", collection->GetName().GetText());
            return zj::core::kErrorIdNotUnique;
        }
        m_collections.push_back(std::move(collection));
    }
    return zj::core::kResultOk;
}

Result CResourceManager::SearchForPackages()
{
    // The test looks only at whether any package is registered. One package added through
    // RegisterPackage before the first Init is therefore enough to switch profiles instead of
    // searching the folders.
    if (!m_packages.empty())
        return SwitchPackageProfiles();
    return m_live ? SearchForXmlPackages() : SearchForBinPackages();
}

Result CResourceManager::SwitchPackageProfiles()
{
    for (const auto& package : m_packages) {
        // The first refusal ends the loop, so the packages before it already have the new profile
        // while it and the later ones have not been switched.
        if (package->SetProfile(m_profile) != zj::core::kResultOk) {
            Log(kError, "Can not change profile for package '%s'", package->GetId().GetText());
            return zj::core::kErrorGeneral;
        }
    }
    return zj::core::kResultOk;
}

Result CResourceManager::SearchForXmlPackages()
{
    Log(kInfo, "CResourceManager::SearchForXmlPackages()");
    std::vector<zj::fs::FileEntry> entries;
    ListBelow(zj::core::GetXmlPackagesFolder(), u"*.xml", &entries);
    for (const zj::fs::FileEntry& entry : entries) {
        std::unique_ptr<CPackage> package = CreatePackage(m_profile, zj::fs::CPath());
        zj::fs::CDataBlock block;
        // Starts as a failure so that a file which cannot be mapped takes the same log-and-skip
        // path as one that does not parse.
        Result parsed = zj::core::kErrorNotMapped;
        if (zj::fs::GetFileManager().MapFile(entry.path, &block)) {
            parsed = package->ParseXml(&block);
            zj::fs::GetFileManager().UnmapFile(&block);
        }
        if (parsed != zj::core::kResultOk) {
            Log(kError, "Can not load package from '%s'", PathText(entry.path).c_str());
            continue;
        }
        // Unlike the binary search, a repeated id ends this search with an error. Packages
        // registered before it remain.
        if (IsRegistered(package->GetId())) {
            Log(kError, "Package '%s' has non unique id", package->GetId().GetText());
            return zj::core::kErrorIdNotUnique;
        }
        m_packages.push_back(std::move(package));
    }
    return zj::core::kResultOk;
}

Result CResourceManager::SearchForBinPackages()
{
    Log(kInfo, "CResourceManager::SearchForBinPackages()");
    std::vector<zj::fs::FileEntry> files;
    // The mask is a star followed by the package suffix, so a suffix of .pkg gives *.pkg.
    const std::u16string mask = u"*" + zj::core::GetPackageSuffix().GetText();
    zj::fs::GetDefaultFileAccessList().ListFiles(&files, zj::core::GetBinPackagesFolder(), mask, true);
    for (const zj::fs::FileEntry& file : files) {
        std::unique_ptr<CPackage> package = CreatePackage(m_profile, zj::fs::CPath());
        if (package->LoadFromFile(file.path) != zj::core::kResultOk) {
            Log(kError, "Can not load package from '%s'", PathText(file.path).c_str());
            continue;
        }
        // The search goes on: the first package of an id (the shared folder's) wins.
        if (IsRegistered(package->GetId())) {
            Log(kError, "Package '%s' has non unique id", package->GetId().GetText());
            continue;
        }
        m_packages.push_back(std::move(package));
    }
    return zj::core::kResultOk;
}

bool CResourceManager::IsRegistered(const CKeyString& id) const
{
    return FindPackage(id, false) != m_packages.end();
}

// Asks the collections in order and takes the first that knows the id, so an earlier collection
// hides a later one with the same asset. The type found there selects the factory, which makes an
// empty description; the collection fills it and reads the data, and CreateResource hands both to
// the factory. FindOrLoadResource ignores the result and looks in its map again instead.
Result CResourceManager::LoadAsset(const CKeyString& id)
{
    if (!m_live)
        return zj::core::kErrorNotAvailable;
    if (id.GetLength() == 0)
        return zj::core::kErrorEmptyId;
    std::shared_ptr<CCollection> collection;
    CAssetKey type;
    CAssetKey profile;
    for (const auto& candidate : m_collections) {
        if (candidate->GetAssetTypeAndProfile(id, &type, &profile) == zj::core::kResultOk) {
            collection = candidate;
            break;
        }
    }
    if (collection == nullptr) {
        Log(kWarning, "Can not find asset '%s'", id.GetText());
        return zj::core::kErrorAssetNotFound;
    }
    // The description is a raw pointer owned here until CreateResource takes it, so a failure in
    // between must release it.
    CXmlAssetDesc* desc = CreateDescription(type, profile);
    if (desc == nullptr) {
        Log(kError, "Error loading asset '%s', unknown type '%s'", id.GetText(), type.GetText());
        return zj::core::kErrorAssetNotFound;
    }
    Log(kInfo, "<res id=\"%s\" collection =\"%s\" />", id.GetText(), collection->GetName().GetText());
    std::unique_ptr<CAssetData> data;
    if (collection->LoadAssetData(id, &data, desc) != zj::core::kResultOk) {
        Log(kError, "Error loading asset '%s'", id.GetText());
        ReleaseAssetDesc(desc);
        return zj::core::kErrorAssetNotFound;
    }
    // A different id in the loaded description is only reported. The load goes on with the id the
    // description carries, not the one asked for.
    if (!desc->GetId().Equals(kNarrow, id))
        Log(kWarning, "Asset name mismatch: wanted - \"%s\", got - \"%s\"", id.GetText(), desc->GetId().GetText());
    return CreateResource(desc, std::move(data));
}

Result CResourceManager::RegisterPackage(const zj::fs::CDataBlock& block, CKeyString* outId, bool load,
                                         CHeldPackages* list)
{
    std::unique_ptr<CPackage> package = CreatePackage(m_profile, zj::fs::CPath());
    if (package->Parse(block) != zj::core::kResultOk) {
        Log(kError, "Can not register package");
        return zj::core::kErrorInvalidData;
    }
    // The id is copied out first because the next statement moves the package away. Read inside
    // the same argument list, it could be evaluated after the pointer had already become null.
    const std::string id(KeyText(package->GetId()));
    return Adopt(std::move(package), "Package '%s' has non unique id", id, outId, load, list);
}

Result CResourceManager::LoadPackageFromFile(const zj::fs::CPath& path, CKeyString* outId, bool load,
                                             CHeldPackages* list)
{
    std::unique_ptr<CPackage> package = CreatePackage(m_profile, zj::fs::CPath());
    if (package == nullptr) {
        Log(kError, "Can not find package from '%s'", PathText(path).c_str());
        return zj::core::kErrorNotMapped;
    }
    if (package->LoadFromFile(path) != zj::core::kResultOk) {
        Log(kError, "Can not load package from '%s'", PathText(path).c_str());
        return zj::core::kErrorInvalidData;
    }
    return Adopt(std::move(package), "Package from '%s' has non unique id", PathText(path), outId, load, list);
}

// The common end of both ways to register a package. A duplicate is refused before anything
// changes: outId and list stay untouched and the package is destroyed on return.
Result CResourceManager::Adopt(std::unique_ptr<CPackage> package, const char* duplicateMessage,
                               const std::string& name, CKeyString* outId, bool load, CHeldPackages* list)
{
    if (IsRegistered(package->GetId())) {
        Log(kError, duplicateMessage, name.c_str());
        return zj::core::kErrorIdNotUnique;
    }
    // Shared ownership starts here, which lets holder lists refer to the package weakly while
    // m_packages keeps it alive.
    std::shared_ptr<CPackage> registered(std::move(package));
    m_packages.push_back(registered);
    // The id is handed out before the load, so a caller whose load fails still knows which package
    // is now registered and can unregister it.
    if (outId != nullptr)
        outId->AssignN(kNarrow, registered->GetId().GetData(), registered->GetId().GetLength());
    if (!load)
        return zj::core::kResultOk;
    // Having a list decides the way of loading: with one the load is incremental, without one it
    // is done at once. A failed load is not added to the list, and the package stays registered
    // either way.
    const Result loaded = registered->Load(MakeCreateCallback(), list != nullptr);
    if (list != nullptr && loaded == zj::core::kResultOk)
        list->Add(registered, m_generation);
    return loaded;
}

Result CResourceManager::LoadPackage(const CKeyString& id, CHeldPackages* list)
{
    if (list == nullptr)
        return zj::core::kErrorNotAvailable;
    const auto found = FindPackage(id, false);
    if (found == m_packages.end()) {
        Log(kError, "Package '%s' is not registered", id.GetText());
        return zj::core::kErrorPackageNotRegistered;
    }
    // A shared copy is kept instead of the iterator, because a change to m_packages during the
    // load would invalidate the iterator and could drop the registry's own reference.
    const std::shared_ptr<CPackage> package = *found;
    const Result loaded = package->Load(MakeCreateCallback(), true);
    if (loaded != zj::core::kResultOk)
        return loaded;
    // The load is recorded with the current generation. If it is added at generation 3 and
    // ReleaseAllResources then raises the counter to 4, the list gives nothing back for it.
    list->Add(package, m_generation);
    return zj::core::kResultOk;
}

Result CResourceManager::UnregisterPackage(const CKeyString& id, bool force)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorPackageNotRegistered;
    const auto found = FindPackage(id, false);
    if (found == m_packages.end()) {
        Log(kError, "Package '%s' is not registered", id.GetText());
        return zj::core::kErrorPackageNotRegistered;
    }
    // This reference keeps the package alive through the release and the erase below, even if
    // factory code removes it from the vector first.
    const std::shared_ptr<CPackage> package = *found;
    // Releasing would take a load away from a holder that still needs the package and
    // then refuse anyway: a package held more than once stays as it is.
    if (!force && package->GetLoadCount() > 1) {
        Log(kError, "Can not unregister package '%s'", id.GetText());
        return zj::core::kNoticeStillInUse;
    }
    // A loaded package is released at once, not in steps, and a refusal leaves it registered. In
    // any other state it first finishes whatever it was doing, so that it does not leave the
    // registry halfway through a load or unload.
    if (package->GetState() == CPackage::kStateLoaded) {
        const Result released = package->Release(force, false);
        if (released != zj::core::kResultOk) {
            Log(kError, "Can not unregister package '%s'", id.GetText());
            return released;
        }
    } else {
        package->CompletePendingOperation();
    }
    // Finishing the pending work may have run factory code that changed the vector.
    m_packages.erase(std::remove(m_packages.begin(), m_packages.end(), package), m_packages.end());
    return zj::core::kResultOk;
}

// The order within a frame matters: packages advance first, factories then work off their pending
// releases, and holders are polled last, so a holder sees the package states this frame has
// produced.
void CResourceManager::Update()
{
    // Factory releases may change the registry during a step, so copies are walked.
    const Packages packages = m_packages;
    for (const auto& package : packages)
        package->UpdateStep();
    for (CResourceFactory* factory : FactoriesInTypeOrder())
        factory->ProcessPendingReleases();
    MoveTrackedHolders();
    // Walks a copy because a holder's Update may track or forget holders. The membership test
    // before each call keeps a holder destroyed earlier in the loop from being touched.
    const Holders polled = m_tracked;
    for (CPackagesHolder* holder : polled) {
        if (m_tracked.count(holder) != 0) // skip a holder forgotten meanwhile
            holder->Update(false);
    }
}

std::vector<CResourceFactory*> CResourceManager::FactoriesInTypeOrder() const
{
    std::vector<CResourceFactory*> factories;
    // The map is ordered by type name. If A and C belong to factory 1 and B to factory 2, the
    // result is factory 1, then factory 2.
    for (const auto& [type, factory] : m_factories) {
        if (std::find(factories.begin(), factories.end(), factory) == factories.end())
            factories.push_back(factory);
    }
    return factories;
}

void CResourceManager::MoveTrackedHolders()
{
    // Hooks may queue holders again; they wait for the next update.
    const Holders toAdd = std::move(m_toAdd);
    const Holders toRemove = std::move(m_toRemove);
    // A moved-from set has no guaranteed content, so both queues are emptied explicitly before the
    // hooks can fill them again.
    m_toAdd.clear();
    m_toRemove.clear();
    for (CPackagesHolder* holder : toAdd) {
        // The hook runs only when membership really changes. A holder queued again while still
        // tracked gets no second OnTracked, and one that was never tracked gets no OnUntracked.
        if (m_tracked.insert(holder).second)
            holder->OnTracked();
    }
    for (CPackagesHolder* holder : toRemove) {
        if (m_tracked.erase(holder) != 0)
            holder->OnUntracked();
    }
}

Result CResourceManager::ReleaseAllResources()
{
    Log(kInfo, "CResourceManager::ReleaseAllResources()");
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->StopAllAndClear();
    // Must run while m_tracked is still filled, because UnloadAll walks it to let the holders give
    // up their packages. The set is emptied only afterwards.
    UnloadAll(true, false);
    const Holders untracked = std::move(m_tracked);
    m_tracked.clear();
    m_toAdd.clear();
    // The sets are cleared before the hooks run, so a holder that asks for tracking again from
    // OnUntracked stays queued for the next Update.
    for (CPackagesHolder* holder : untracked)
        holder->OnUntracked();
    for (CResourceFactory* factory : FactoriesInTypeOrder())
        factory->ReleaseAll();
    // Every load is gone now, also those of holders that were not tracked: their lists
    // must not give back loads made after this point.
    ++m_generation;
    return zj::core::kResultOk;
}

Result CResourceManager::UnloadAll(bool force, bool incremental)
{
    // Holders let go first, then the packages themselves are released. Both loops walk copies, and
    // the results of the single releases are dropped, so the caller has to check package states if
    // it needs to know.
    const Holders tracked = m_tracked;
    for (CPackagesHolder* holder : tracked) {
        if (m_tracked.count(holder) != 0)
            holder->ReleasePackages();
    }
    const Packages packages = m_packages;
    for (const auto& package : packages)
        package->Release(force, incremental);
    return zj::core::kResultOk;
}

// A linear search that returns the first match. The iterator is good only until m_packages
// changes, so callers that go on to run package code copy the shared pointer out first.
CResourceManager::Packages::const_iterator CResourceManager::FindPackage(const CKeyString& id, bool loadedOnly) const
{
    return std::find_if(m_packages.begin(), m_packages.end(), [&](const std::shared_ptr<CPackage>& package) {
        return package->GetId().Equals(kNarrow, id) &&
               (!loadedOnly || package->GetState() == CPackage::kStateLoaded);
    });
}

std::shared_ptr<CCollection> CResourceManager::FindCollection(const CKeyString& id)
{
    for (const auto& collection : m_collections) {
        if (collection->GetName().Equals(kNarrow, id))
            return collection;
    }
    return nullptr;
}

Result CResourceManager::FindAssetCollection(const CKeyString& assetId, CKeyString* outCollection) const
{
    if (!m_live)
        return zj::core::kErrorNotAvailable;
    if (assetId.GetLength() == 0)
        return zj::core::kErrorEmptyId;
    for (const auto& collection : m_collections) {
        CAssetKey type;
        if (collection->GetAssetType(assetId, &type) == zj::core::kResultOk) {
            // The output may be null, which turns the call into a plain test of whether some
            // collection holds the asset.
            if (outCollection != nullptr)
                outCollection->AssignN(kNarrow, collection->GetName().GetData(), collection->GetName().GetLength());
            return zj::core::kResultOk;
        }
    }
    return zj::core::kErrorAssetNotFound;
}

void CResourceManager::GetPackageIds(std::vector<CAssetKey>* out) const
{
    out->clear();
    for (const auto& package : m_packages)
        out->push_back(CopyOf(package->GetId()));
}

CXmlAssetDesc* CResourceManager::CreateDescription(const CKeyString& type, const CKeyString& profile)
{
    CResourceFactory* factory = FindFactory(type);
    if (factory == nullptr)
        return nullptr;
    // The description starts without an id; in LoadAsset the collection supplies it while reading
    // the data. The caller owns the result and must pass it on or release it.
    return factory->CreateDescription(EmptyKey(), profile.GetLength() != 0 ? profile : m_profile, type);
}

// Takes over desc and data in every case, so callers must not use or free either afterwards, even
// when an error comes back.
Result CResourceManager::CreateResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    CResourceFactory* factory = desc != nullptr ? FindFactory(desc->GetType()) : nullptr;
    if (factory == nullptr) {
        ReleaseAssetDesc(desc);
        FreeAssetData(std::move(data), true);
        return zj::core::kErrorAssetNotFound;
    }
    return factory->OnNewResource(desc, std::move(data));
}

Result CResourceManager::ReleaseResource(const CKeyString& id, CResourceFactory* factory)
{
    if (factory == nullptr)
        return zj::core::kErrorNull;
    return factory->ReleaseResource(id);
}

Result CResourceManager::ReleaseResource(const CKeyString& type, const CKeyString& id)
{
    // A type without a factory gives a null pointer here, so the caller gets kErrorNull and not a
    // not-found code.
    return ReleaseResource(id, FindFactory(type));
}

Result CResourceManager::ReadAssetData(CXmlAssetDesc* desc, std::unique_ptr<CAssetData>* out)
{
    if (out == nullptr || desc == nullptr)
        return zj::core::kErrorNull;
    // Cleared before the lookup, so a missing owner never leaves the caller with data from an
    // earlier read.
    out->reset();
    if (m_live) {
        const std::shared_ptr<CCollection> collection = FindCollection(desc->GetCollection());
        if (collection == nullptr)
            return zj::core::kErrorOwnerNotFound;
        return collection->LoadAssetData(desc->GetId(), out, desc);
    }
    // Only a loaded package counts. One that is registered but not loaded, or still loading, gives
    // kErrorOwnerNotFound.
    const auto found = FindPackage(desc->GetCollection(), true);
    if (found == m_packages.end())
        return zj::core::kErrorOwnerNotFound;
    return (*found)->GetAssetData(desc->GetId(), out, desc);
}

Result CResourceManager::FreeAssetData(std::unique_ptr<CAssetData> data, bool release)
{
    if (data == nullptr)
        return zj::core::kErrorNull;
    // The blocks go first because data is destroyed when this function returns.
    if (release)
        data->ReleaseBlocks();
    return zj::core::kResultOk;
}

void CResourceManager::TrackHolder(CPackagesHolder* holder)
{
    // Cancels a removal still waiting. After ForgetHolder and TrackHolder in the same frame the
    // holder is still in m_tracked, so the next Update finds it already there and calls neither
    // hook.
    m_toRemove.erase(holder);
    m_toAdd.insert(holder);
}

void CResourceManager::ForgetHolder(CPackagesHolder* holder, bool destroyed)
{
    m_toAdd.erase(holder);
    if (destroyed) {
        // The pointer must leave all three sets now, since Update would otherwise call into a
        // destroyed object. No OnUntracked is sent for the same reason.
        m_tracked.erase(holder);
        m_toRemove.erase(holder);
    } else {
        m_toRemove.insert(holder);
    }
}

void CResourceManager::RegisterFactory(const CKeyString& type, CResourceFactory* factory)
{
    // The map stores a plain pointer and does not own the factory, so a factory has to be
    // unregistered before it is destroyed.
    m_factories[CopyOf(type)] = factory;
}

void CResourceManager::UnregisterFactory(const CKeyString& type)
{
    const auto found = m_factories.find(type);
    if (found != m_factories.end())
        m_factories.erase(found);
}

CResourceFactory* CResourceManager::FindFactory(const CKeyString& type) const
{
    // KeyOrder is transparent, so the map is searched with the caller's key directly and no
    // CAssetKey is built for the lookup.
    const auto found = m_factories.find(type);
    return found != m_factories.end() ? found->second : nullptr;
}

void CResourceManager::SetProfile(const CKeyString& profile)
{
    // Packages and descriptions created from now on use this profile. Packages already registered
    // keep theirs until an Init switches them.
    m_profile = CopyOf(profile);
}

Result CResourceManager::RegisterPackageData(const zj::fs::CDataBlock& block, CKeyString* outId)
{
    return RegisterPackage(block, outId, false, nullptr);
}

Result CResourceManager::UnregisterPackageId(const CKeyString& id)
{
    // The game packs register their packages without a load and own none, so every load
    // belongs to a holder: the package stays until the last one is given back.
    const auto found = FindPackage(id, false);
    if (found != m_packages.end() && (*found)->GetLoadCount() != 0) {
        Log(kError, "Can not unregister package '%s'", id.GetText());
        return zj::core::kNoticeStillInUse;
    }
    // An empty or unknown id also arrives here and gets its error from UnregisterPackage. That
    // function alone would let a package with one load go, which is why the stricter count is
    // tested above.
    return UnregisterPackage(id, false);
}

Result LoadPackageList(std::string_view ids, CHeldPackages* list)
{
    CResourceManager* manager = GetResourceManager();
    if (list == nullptr || manager == nullptr)
        return zj::core::kErrorNotAvailable;
    // For "a b" the first pass finds the space at 1 and loads "a"; the second starts at 2, finds
    // no space and takes the rest, "b". A trailing space starts a last pass at the end of the text
    // and yields an empty id, as does an empty text.
    for (size_t at = 0;;) {
        const size_t space = ids.find(' ', at);
        const size_t count = space == std::string_view::npos ? std::string_view::npos : space - at;
        manager->LoadPackage(MakeKey(ids.substr(at, count)), list);
        if (space == std::string_view::npos)
            break;
        at = space + 1;
    }
    return zj::core::kResultOk;
}

void CompleteHeldPackages(const CHeldPackages& list)
{
    for (const std::weak_ptr<CPackage>& held : list.GetPackages()) {
        // Locking gives a temporary shared owner, so the package cannot be deleted while it
        // finishes its work.
        if (const std::shared_ptr<CPackage> package = held.lock())
            package->CompletePendingOperation();
        else
            LogDeadPackage();
    }
}

void LogDeadPackage()
{
    zj::core::GetLog().Write("res", 3,
                             "Abnormal usage of resources subsystem. One of your objects has link to the package "
                             "which had been deleted");
}

Result LoadPackageIds(const std::vector<CAssetKey>& ids, CHeldPackages* list)
{
    CResourceManager* manager = GetResourceManager();
    if (list == nullptr || manager == nullptr)
        return zj::core::kErrorNotAvailable;
    // A failing id does not stop the ones after it. LoadPackage logs an unregistered id, and its
    // result is dropped here.
    for (const CAssetKey& id : ids)
        manager->LoadPackage(id, list);
    return zj::core::kResultOk;
}

CResourceManager* CreateResourceManager()
{
    // A second call returns the existing manager unchanged.
    if (!g_manager)
        g_manager = std::make_unique<CResourceManager>();
    return g_manager.get();
}

CResourceManager* GetResourceManager()
{
    return g_manager.get();
}

void DestroyResourceManager()
{
    // reset clears the pointer before it deletes the object, so GetResourceManager already returns
    // null while the destructor releases the resources. Code running then must cope without a
    // manager.
    g_manager.reset();
}

void DisposeAssetData(std::unique_ptr<CAssetData> data, bool release)
{
    if (data == nullptr)
        return;
    // The second branch covers calls made while the manager is being destroyed or after it is
    // gone, so the blocks are released then too. The object itself goes when data leaves scope.
    if (g_manager)
        g_manager->FreeAssetData(std::move(data), release);
    else if (release)
        data->ReleaseBlocks();
}

} // namespace zj::res
