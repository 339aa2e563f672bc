/*
 * Finds game packs through the default file access list, keeps them by id and answers file queries
 * from the mapped ones. Init only opens packs; RegisterPackages maps one and hands its packages to
 * the registry, and UnregisterPackages unmaps it once none of them stays behind. The two share the
 * queue of ids kept in the pack itself. Queries first turn the path into the stored name form,
 * then walk the packs in id order. CFapGamePackManager forwards to the one process-wide manager,
 * so packed files can be reached through the proxy interface.
 */
#include "engine/fs/GamePackManager.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/PackageRegistry.h"

#include <optional>
#include <utility>

namespace zj::fs {

namespace {

constexpr const char* kChannel = "GamePackManager";
constexpr int kLevelError = 3;
constexpr int kWide = core::CKeyString::kWide;

std::unique_ptr<CGamePackManager> g_manager;

// The stored form of a relative path as a pack name, or nothing when it cannot fit one.
std::optional<CGamePackName> NameOfPath(const CPath& path)
{
    // A name of 111 units fits beside its terminator, one of 112 does not. Normalising swaps
    // characters one for one, so the length tested here is also the length assigned below.
    if (path.GetText().size() >= kGamePackNameCapacity)
        return std::nullopt;
    const std::u16string text = NormaliseGamePackName(path.GetText());
    CGamePackName name;
    name.AssignN(kWide, text.data(), text.size());
    // Taken last, over the normalised text, because pack entries carry the hash of their stored
    // text.
    name.ComputeHash(kWide);
    return name;
}

// The folder part of a stored name: up to its last "/", without it; empty when it has none.
std::u16string_view FolderOf(std::u16string_view name)
{
    // "ui/menu/main.pkg" gives "ui/menu" and "main.pkg" gives an empty view. The result points
    // into name, which has to outlive it.
    const size_t slash = name.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string_view() : name.substr(0, slash);
}

} // namespace

void CGamePackManager::Init()
{
    const CFileAccessList& list = GetDefaultFileAccessList();
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < list.GetSize(); ++i) {
        const auto proxy = list.GetProxy(i);
        // The game-pack proxy lists files through this manager, so asking it would search packs
        // for packs. Positions are collected, not kinds, because ListFilesIn selects by position.
        if (proxy && proxy->GetKind() != kLocationGamePacks)
            indices.push_back(i);
    }
    // Game packs are optional and every folder of the installation is searched: a folder
    // without any is the normal case, not a failure to log.
    CFileManager& fileManager = GetFileManager();
    // The earlier setting is put back right after the listing, so a caller that had logging off
    // keeps it off and only the search itself is silent.
    const bool logging = fileManager.IsFailureLogging();
    fileManager.SetFailureLogging(false);
    std::vector<FileEntry> files;
    // Matches arrive in the order of indices, and that order decides which pack keeps an id found
    // twice.
    list.ListFilesIn(&files, CPath(), u"*.pack", true, indices);
    fileManager.SetFailureLogging(logging);
    for (const FileEntry& file : files) {
        auto pack = std::make_unique<CGamePack>();
        // A pack that does not open is dropped at the end of its pass, and the remaining files are
        // still tried.
        if (pack->Open(file.path, false))
            Adopt(std::move(pack));
        else
            core::GetLog().Write(kChannel, kLevelError, "can't init gamepack %s",
                                 core::WideToAnsi(file.path.GetText()).c_str());
    }
}

// Takes ownership either way: a pack whose id is taken is logged and destroyed on return, and the
// one already in the map stays untouched.
void CGamePackManager::Adopt(std::unique_ptr<CGamePack> pack)
{
    CGamePackId id = CGamePack::MakeId(pack->GetPath());
    if (m_packs.count(id) != 0) {
        core::GetLog().Write("res", kLevelError, "Gamepack '%s' has non unique id", id.GetText());
        return;
    }
    m_packs.emplace(std::move(id), std::move(pack));
}

bool CGamePackManager::Contains(const core::CKeyString& packId) const
{
    return GetPack(packId) != nullptr;
}

CGamePack* CGamePackManager::GetPack(const core::CKeyString& packId) const
{
    // IdOrder is transparent, so the lookup compares packId directly without building a
    // CGamePackId. Packs are not erased one by one, so the pointer returned stays good until the
    // manager is destroyed.
    const auto found = m_packs.find(packId);
    return found != m_packs.end() ? found->second.get() : nullptr;
}

bool CGamePackManager::RegisterPackages(const core::CKeyString& packId)
{
    // Checked before the pack is touched, so that a missing registry does not leave it mapped with
    // nothing registered.
    IPackageRegistry* registry = GetPackageRegistry();
    if (registry == nullptr) {
        core::GetLog().Write(kChannel, kLevelError, "no package registry to take the packages of '%.*s'",
                             static_cast<int>(packId.GetLength()), packId.GetText());
        return false;
    }
    CGamePack* pack = GetPack(packId);
    if (pack == nullptr || !pack->Map())
        return false;
    std::vector<FileEntry> packages;
    pack->FindFiles(&packages, u"*.pkg");
    for (const FileEntry& package : packages) {
        const std::optional<CGamePackName> name = NameOfPath(package.path);
        CDataBlock block;
        // A package that cannot be named or mapped is passed over without queuing an id, and the
        // call still returns true.
        if (!name || !pack->MapFile(*name, &block))
            continue;
        CGamePackId id;
        // Clearing keeps anything the refused call left in id from being taken for a registered
        // package; UnregisterPackages drops empty ids.
        if (registry->RegisterPackageData(block, &id) != core::kResultOk)
            id.Clear(core::CKeyString::kNarrow);
        pack->GetRegisteredIds().push_back(id);
    }
    return true;
}

core::Result CGamePackManager::UnregisterPackages(const core::CKeyString& packId)
{
    CGamePack* pack = GetPack(packId);
    if (pack == nullptr)
        return core::kResultOk;
    IPackageRegistry* registry = GetPackageRegistry();
    std::deque<CGamePackId>& queue = pack->GetRegisteredIds();
    std::deque<CGamePackId> stayed;
    core::Result first = core::kResultOk;
    // The pop sits in the loop header so that it also runs after a continue, and the reference to
    // the front stays valid through the body.
    for (; !queue.empty(); queue.pop_front()) {
        const CGamePackId& id = queue.front();
        // An empty id was never registered; without a registry nothing is registered.
        if (id.GetLength() == 0 || registry == nullptr)
            continue;
        const core::Result result = registry->UnregisterPackageId(id);
        if (result == core::kResultOk || result == core::kErrorPackageNotRegistered)
            continue;
        if (first == core::kResultOk)
            first = result;
        // With a, b and c queued and b in use, a and c leave, b's result is returned and b alone
        // is tried by the next call.
        stayed.push_back(id);
    }
    queue = std::move(stayed);
    if (!queue.empty()) {
        core::GetLog().Write(kChannel, kLevelError,
                             "gamepack '%s' stays mapped: %zu of its packages are still in use (0x%08X)",
                             pack->GetId().GetText(), queue.size(), first);
        return first;
    }
    pack->Unmap();
    return core::kResultOk;
}

CGamePack* CGamePackManager::FindPack(const core::CKeyString& name) const
{
    for (const auto& [id, pack] : m_packs) {
        if (pack->IsMapped() && pack->Contains(name))
            return pack.get();
    }
    return nullptr;
}

bool CGamePackManager::Exists(const CPath& path) const
{
    const std::optional<CGamePackName> name = NameOfPath(path);
    return name && FindPack(*name) != nullptr;
}

bool CGamePackManager::MapFile(const CPath& path, CDataBlock* out) const
{
    const std::optional<CGamePackName> name = NameOfPath(path);
    // Only the first pack holding the name is tried; if it cannot map the file, later packs with
    // the same name are not asked.
    const CGamePack* pack = name ? FindPack(*name) : nullptr;
    return pack != nullptr && pack->MapFile(*name, out);
}

void CGamePackManager::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                 bool recursive) const
{
    // Such a folder cannot give a usable pattern even after losing a trailing separator: 111 units
    // and the "/" before the mask already make 112.
    if (out == nullptr || folder.GetText().size() >= kGamePackNameCapacity)
        return;
    for (const auto& [id, pack] : m_packs) {
        if (pack->IsMapped())
            ListPackFiles(*pack, out, folder, mask, recursive);
    }
}

void CGamePackManager::ListPackFiles(const CGamePack& pack, std::vector<FileEntry>* out, const CPath& folder,
                                     const std::u16string& mask, bool recursive)
{
    std::u16string prefix = folder.GetText();
    if (!prefix.empty() && (prefix.back() == u'/' || prefix.back() == u'\\'))
        prefix.pop_back();
    if (prefix == u".")
        prefix.clear();
    prefix = NormaliseGamePackName(prefix);
    const std::u16string pattern = NormaliseGamePackName(prefix.empty() ? mask : prefix + u"/" + mask);
    if (pattern.size() > kGamePackMaxNameLength || out == nullptr)
        return;
    std::vector<FileEntry> matches;
    pack.FindFiles(&matches, pattern);
    for (FileEntry& match : matches) {
        if (recursive || FolderOf(match.path.GetText()) == prefix)
            out->push_back(std::move(match));
    }
}

CGamePackManager& GetGamePackManager()
{
    if (!g_manager)
        g_manager = std::make_unique<CGamePackManager>();
    return *g_manager;
}

void DestroyGamePackManager()
{
    // Registered packages read from the mappings released here, so they have to be unregistered
    // first. References from GetGamePackManager end here too.
    g_manager.reset();
}

bool CFapGamePackManager::Exists(const CPath& path)
{
    return GetGamePackManager().Exists(path);
}

bool CFapGamePackManager::MapFile(const CPath& path, CDataBlock* block)
{
    return GetGamePackManager().MapFile(path, block);
}

void CFapGamePackManager::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                    bool recursive)
{
    GetGamePackManager().ListFiles(out, folder, mask, recursive);
}

} // namespace zj::fs
