/*
 * Turns the XML packages of a content folder into binary package files that hold several profiles.
 * A run enters the content folder, drops settings cached from earlier content and settles the list
 * of profiles. For each profile it then initialises the resource manager anew, and loads, prepares
 * and appends the assets of each package to that package's writer. The writers live across the
 * profile passes and are saved only after the last one, so a failing pass writes no package file.
 * The current folder, the settings and the manager are shared state, which makes the order of
 * these steps matter.
 */
#include "tools/pack/PackPipeline.h"

#include "engine/core/AppSettings.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/res/Collection.h"
#include "engine/res/Package.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceFactory.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/XmlAssetDesc.h"
#include "tools/pack/PackageWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace zj::tools {

namespace {

using zj::core::Result;
using zj::res::CAssetData;
using zj::res::CAssetKey;
using zj::res::KeyText;
using zj::res::MakeKey;

std::string Hex(Result result)
{
    // A 32-bit code needs 11 characters with its terminator; the value 5 becomes "0x00000005".
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", result);
    return text;
}

std::string Quoted(const zj::core::CKeyString& key)
{
    return "'" + std::string(KeyText(key)) + "'";
}

// Puts the current folder back when the run ends, however it ends.
class CCurrentFolderScope {
public:
    // The folder is saved on construction, so the scope has to be created before the current
    // folder is changed.
    CCurrentFolderScope() : m_saved(zj::fs::GetFileManager().GetCurrentFolder()) {}
    ~CCurrentFolderScope() { zj::fs::GetFileManager().SetCurrentFolder(m_saved); }
    // A copy would put the folder back a second time, when it is itself destroyed.
    CCurrentFolderScope(const CCurrentFolderScope&) = delete;
    CCurrentFolderScope& operator=(const CCurrentFolderScope&) = delete;

private:
    zj::fs::CPath m_saved;
};

// A path that stays valid when the current folder changes.
zj::fs::CPath Absolute(const zj::fs::CPath& path)
{
    // With the current folder "/work", "out" becomes "/work/out", while an absolute path comes
    // back unchanged. The result depends on the folder at the time of the call.
    return path.IsRelative() ? zj::fs::GetFileManager().GetCurrentFolder().Join(path.GetText()) : path;
}

// Makes a copy, so the bytes handed to the writer outlive the asset data, which is freed at the
// end of the asset's turn.
std::vector<uint8_t> BytesOf(const zj::fs::CDataBlock& block)
{
    return std::vector<uint8_t>(block.data, block.data + block.size);
}

// One profile's pass: describes, loads and prepares each asset of each XML package.
class CProfilePass {
public:
    CProfilePass(zj::res::CResourceManager& manager, const std::string& profile)
        : m_manager(manager), m_profile(profile)
    {
    }

    // Appends the profile and its assets to writer; false with *error set on a failure.
    bool PackPackage(const zj::res::CPackage& package, CPackageWriter& writer, std::string* error)
    {
        // The profile goes in before its assets, as AddAsset is passed no profile name.
        writer.AddProfile(m_profile);
        // The first asset that fails ends the package. PackAsset gives the bare reason, and the
        // package, profile and asset are put in front of it here.
        for (const auto& entry : package.GetEntries()->GetEntries()) {
            std::string why;
            if (!PackAsset(*entry, writer, &why)) {
                *error = "package " + Quoted(package.GetId()) + ", profile '" + m_profile + "', asset " +
                         Quoted(entry->GetId()) + ": " + why;
                return false;
            }
        }
        return true;
    }

private:
    bool PackAsset(const zj::res::IAssetPackageEntry& entry, CPackageWriter& writer, std::string* why)
    {
        const auto collection = m_manager.FindCollection(entry.GetCollection());
        if (collection == nullptr) {
            *why = "no collection " + Quoted(entry.GetCollection());
            return false;
        }
        CAssetKey type;
        CAssetKey profile;
        // The profile found for the asset can differ from m_profile when the asset falls back to
        // another one; the description is created for the profile found.
        const Result typed = collection->GetAssetTypeAndProfile(entry.GetId(), &type, &profile);
        if (typed != zj::core::kResultOk) {
            *why = "not indexed in collection " + Quoted(entry.GetCollection()) + " (" + Hex(typed) + ")";
            return false;
        }
        if (type.GetLength() == 0) {
            // Indexing read no type: the description file is missing or unreadable.
            *why = "Can not index type for asset " + Quoted(entry.GetId()) + " from \"" +
                   zj::core::ToUtf8(collection->DescriptionPath(entry.GetId())) + "\"";
            return false;
        }
        zj::res::CResourceFactory* factory = m_manager.FindFactory(type);
        zj::res::CXmlAssetDesc* desc = m_manager.CreateDescription(type, profile);
        // A description may exist even though the factory is missing. It is released here because
        // this return bypasses the release at the end.
        if (factory == nullptr || desc == nullptr) {
            zj::res::ReleaseAssetDesc(desc);
            *why = "no factory for type " + Quoted(type);
            return false;
        }
        std::unique_ptr<CAssetData> data;
        // From here on a failure is carried in result instead of returned, so that the data and
        // the description are released at the end in each case.
        Result result = collection->LoadAssetData(entry.GetId(), &data, desc);
        if (result != zj::core::kResultOk)
            *why = "cannot load its description and data (" + Hex(result) + ")";
        if (result == zj::core::kResultOk) {
            // Preparation comes before the blocks are copied, so the writer receives them as the
            // factory left them.
            result = factory->PrepareDataForPackaginge(desc, data.get(), false);
            if (result != zj::core::kResultOk)
                *why = "the factory of type " + Quoted(type) + " cannot prepare it (" + Hex(result) + ")";
        }
        if (result == zj::core::kResultOk) {
            std::vector<std::vector<uint8_t>> blobs;
            // The loop stops at kMaxBlocks even if blockCount claims more.
            for (uint32_t i = 0; i < data->blockCount && i < CAssetData::kMaxBlocks; ++i)
                blobs.push_back(BytesOf(data->blocks[i]));
            writer.AddAsset(*desc, std::move(blobs));
        }
        m_manager.FreeAssetData(std::move(data), true);
        zj::res::ReleaseAssetDesc(desc);
        return result == zj::core::kResultOk;
    }

    zj::res::CResourceManager& m_manager;
    std::string m_profile;
};

// The writers of the packages found by the first pass, in registration order.
struct CWriters {
    // The map sorts by id, so this list is what preserves the order in which the files are
    // written.
    std::vector<std::string> ids;
    std::map<std::string, CPackageWriter> byId;
};

// The distinct profile names of "project/assetprofiles.xml" in file order; *found tells
// whether the file exists.
std::vector<std::string> ProfilesOfFile(bool* found)
{
    static const CAssetKey kRoot("Profiles");
    std::vector<std::string> profiles;
    zj::fs::CDataBlock block;
    *found = zj::fs::GetDefaultFileAccessList().MapFile(zj::core::GetAssetProfilesPath(), &block);
    // A missing file and a file without names both give an empty list; *found is what lets
    // PackContent tell them apart.
    if (!*found)
        return profiles;
    zj::res::CProjectProfiles::CProjectProfilesImpl content;
    zj::res::CXmlSelfLoadedData::Load(content, kRoot, block);
    zj::fs::CDataBlock::Release(&block);
    for (const zj::res::CXmlProfile& profile : content.profiles) {
        const std::string name(KeyText(profile.name));
        // Unnamed profiles are dropped and repeats keep their first place: "high", "low", "high"
        // gives "high", "low".
        if (!name.empty() && std::find(profiles.begin(), profiles.end(), name) == profiles.end())
            profiles.push_back(name);
    }
    return profiles;
}

// A profile that neither the profiles file nor any asset names would make every asset
// fall back to its first profile: the package would claim a profile it does not hold.
bool IsKnownProfile(const zj::res::CResourceManager& manager, const std::vector<std::string>& named,
                    const std::string& profile)
{
    // The names from the file are tried first; the collections are asked only for a profile that
    // is not among them.
    if (std::find(named.begin(), named.end(), profile) != named.end())
        return true;
    const CAssetKey key = MakeKey(profile);
    const auto& collections = manager.GetCollections();
    return std::any_of(collections.begin(), collections.end(),
                       [&](const auto& collection) { return collection->OffersProfile(key); });
}

bool PackProfile(zj::res::CResourceManager& manager, const std::string& profile,
                 const std::vector<std::string>& named, CWriters& writers, std::string* error)
{
    // Comes before the check and the loop, because both read the manager: the check its
    // collections, the loop its packages.
    manager.Init(MakeKey(profile), true);
    if (!IsKnownProfile(manager, named, profile)) {
        *error = "unknown profile '" + profile + "': neither \"" + zj::core::ToUtf8(zj::core::GetAssetProfilesPath()) +
                 "\" nor any asset names it";
        return false;
    }
    // Taken once before the loop, because ids grows inside it. Testing ids.empty() there instead
    // would register the first package and reject the second.
    const bool first = writers.ids.empty();
    for (const auto& package : manager.GetPackages()) {
        const std::string id(KeyText(package->GetId()));
        if (first) {
            writers.ids.push_back(id);
            writers.byId.emplace(id, CPackageWriter(id));
        }
        const auto writer = writers.byId.find(id);
        // The first pass fixes the set of packages. If it saw A and B, a C that turns up in the
        // second pass is an error, since its file would lack the first profile. The test for
        // missing entries protects PackPackage, which dereferences them.
        if (writer == writers.byId.end() || package->GetEntries() == nullptr) {
            *error = "package '" + id + "' appeared only for profile '" + profile + "'";
            return false;
        }
        if (!CProfilePass(manager, profile).PackPackage(*package, writer->second, error))
            return false;
    }
    // Without this a content folder with no packages would count as a success that wrote nothing.
    if (writers.ids.empty()) {
        *error = "no XML package found below \"packages\"";
        return false;
    }
    return true;
}

bool CheckRequest(const CPackRequest& request, std::string* error)
{
    if (request.profiles.empty()) {
        *error = "no profile to pack: \"project/assetprofiles.xml\" names none and the settings have no default";
        return false;
    }
    for (const auto& [alias, profile] : request.aliases) {
        // An alias has to lead to a profile being packed: with only "high" requested, low=high
        // passes and low=medium is refused. The check runs before assets are loaded, so a mistyped
        // alias fails early.
        if (std::find(request.profiles.begin(), request.profiles.end(), profile) == request.profiles.end()) {
            *error = "alias '" + alias + "' stands for profile '" + profile + "', which is not packed";
            return false;
        }
    }
    return true;
}

bool WritePackages(CWriters& writers, const CPackRequest& request, const zj::fs::CPath& output, std::string* error)
{
    zj::fs::CPath folder = output.Join(u"packages");
    if (!zj::fs::GetFileManager().CreateFolders(folder)) {
        *error = "cannot create the folder \"" + zj::core::ToUtf8(folder) + "\"";
        return false;
    }
    for (const std::string& id : writers.ids) {
        CPackageWriter& writer = writers.byId.at(id);
        // Aliases hold for the whole package, so they are added once here and not in the profile
        // passes, which would repeat them for each profile.
        for (const auto& [alias, profile] : request.aliases)
            writer.AddAlias(alias, profile);
        std::string why;
        const zj::fs::CPath path = folder.Join(zj::core::Utf8ToWide(id + ".pkg"));
        // A failure stops the run, but packages written before it stay on disk.
        if (!writer.WriteFile(path, &why)) {
            *error = "package '" + id + "': " + why;
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> DefaultPackProfiles()
{
    bool found = false;
    std::vector<std::string> profiles = ProfilesOfFile(&found);
    // The settings' default is used both when the profiles file is missing and when it names
    // nothing. The result can still be empty, which CheckRequest then reports.
    if (profiles.empty()) {
        const std::string fallback(KeyText(zj::core::GetAppSettings()->GetDefaultResourceProfile()));
        if (!fallback.empty())
            profiles.push_back(fallback);
    }
    return profiles;
}

bool PackContent(zj::res::CResourceManager& manager, const zj::fs::CPath& content, const zj::fs::CPath& output,
                 const CPackRequest& request, std::string* error)
{
    // Must be resolved before the current folder changes, or a relative output path would end up
    // below the content folder.
    const zj::fs::CPath outputFolder = Absolute(output);
    CCurrentFolderScope scope;
    if (!zj::fs::GetFileManager().SetCurrentFolder(content)) {
        *error = "cannot enter the content folder \"" + zj::core::ToUtf8(content) + "\"";
        return false;
    }
    // The content's own settings and profiles, not those of an earlier folder.
    zj::res::DestroyProjectProfiles();
    zj::core::DestroyAppSettings();
    // A copy, because the caller's request is constant and the defaults may have to be filled in.
    // They are looked up only now, after the content folder was entered and the old settings were
    // dropped.
    CPackRequest wanted = request;
    if (wanted.profiles.empty())
        wanted.profiles = DefaultPackProfiles();
    if (!CheckRequest(wanted, error))
        return false;
    bool haveProfilesFile = false;
    // Read even when the caller named the profiles, since the names are needed to recognise them
    // in each pass.
    const std::vector<std::string> named = ProfilesOfFile(&haveProfilesFile);
    if (!haveProfilesFile) {
        // Without it no profile has a fallback chain and every asset would be packed with
        // its first profile, whatever profile the package claims.
        *error = "cannot pack profile '" + wanted.profiles.front() + "': the content has no \"" +
                 zj::core::ToUtf8(zj::core::GetAssetProfilesPath()) + "\"";
        return false;
    }
    // One set of writers collects the passes in request order: for "high" and "low" each package
    // receives its "high" assets first and then its "low" ones.
    CWriters writers;
    for (const std::string& profile : wanted.profiles) {
        if (!PackProfile(manager, profile, named, writers, error))
            return false;
    }
    return WritePackages(writers, wanted, outputFolder, error);
}

} // namespace zj::tools
