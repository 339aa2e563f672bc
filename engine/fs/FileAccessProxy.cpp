/*
 * Turns location-relative requests into file manager calls, by joining a base folder to the path
 * or by passing an archive number. One table indexed by location kind holds the shared proxies,
 * and GetFileAccessProxy fills it before reading a slot. The data folders' bases are copied at
 * that moment, so later changes to the settings do not reach the proxies.
 */
#include "engine/fs/FileAccessProxy.h"

#include "engine/core/AppSettings.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/GamePackManager.h"

#include <array>

namespace zj::fs {

namespace {

// The proxies live until the process ends.
std::array<std::shared_ptr<CFileAccessProxy>, kLocationCount>& ProxyTable()
{
    // A function-local static is constructed on first use, so code running during static
    // initialization can reach the table too.
    static std::array<std::shared_ptr<CFileAccessProxy>, kLocationCount> table;
    return table;
}

int32_t ArchiveNumberOf(int32_t kind)
{
    if (kind == kLocationMainObb)
        return 1;
    if (kind == kLocationPatchObb)
        return 2;
    // Other kinds, the apk's among them, use archive 0.
    return 0;
}

} // namespace

bool CFapFileManager::AnswersNothing() const
{
    const int32_t kind = GetKind();
    // The kind test matters because CFapUnspecified has an empty base as well and must go on
    // answering.
    return m_base.GetText().empty() && (kind == kLocationAppData || kind == kLocationCommonAppData);
}

bool CFapFileManager::Exists(const CPath& path)
{
    if (AnswersNothing())
        return false;
    // The file manager's Exists rewrites separators in the path it is given, so it needs a named
    // copy and the caller's path stays as it was.
    CPath joined = m_base.Join(path.GetText());
    return GetFileManager().Exists(joined);
}

bool CFapFileManager::MapFile(const CPath& path, CDataBlock* block)
{
    if (AnswersNothing())
        return false;
    return GetFileManager().MapFile(m_base.Join(path.GetText()), block);
}

void CFapFileManager::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                bool recursive)
{
    if (AnswersNothing())
        return;
    GetFileManager().ListFiles(out, m_base.Join(folder.GetText()), mask, recursive, true);
}

CFapWorkingDir::CFapWorkingDir() : CFapFileManager(kLocationWorkingDir, CPath(u"./", 0))
{
}

CFapAndroid::CFapAndroid(int32_t kind) : CFileAccessProxy(kind), m_archive(ArchiveNumberOf(kind))
{
}

bool CFapAndroid::Exists(const CPath& path)
{
    return GetFileManager().ExistsInArchive(path, m_archive);
}

bool CFapAndroid::MapFile(const CPath& path, CDataBlock* block)
{
    return GetFileManager().MapFromArchive(path, block, m_archive);
}

void CFapAndroid::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                            bool recursive)
{
    GetFileManager().ListArchiveFiles(out, folder, mask, recursive, m_archive);
}

void CreateFileAccessProxies()
{
    auto& table = ProxyTable();
    // Slot 0 doubles as the "already made" mark. It is filled before the settings are fetched, so
    // a nested call during that fetch returns here instead of building the table twice.
    if (table[kLocationUnspecified])
        return;
    table[kLocationUnspecified] = std::make_shared<CFapUnspecified>(kLocationUnspecified);
    table[kLocationWorkingDir] = std::make_shared<CFapWorkingDir>();
    table[kLocationGamePacks] = std::make_shared<CFapGamePackManager>();
    // The data-folder proxies take their bases from the application settings, made on demand.
    const core::CAppSettings& settings = *core::GetAppSettings();
    table[kLocationAppData] = std::make_shared<CFapAppDataDir>(settings.GetUserDataFolder());
    table[kLocationCommonAppData] = std::make_shared<CFapCommonAppDataDir>(settings.GetSharedDataFolder());
    table[kLocationUnspecifiedSecond] = std::make_shared<CFapUnspecified>(kLocationUnspecifiedSecond);
    table[kLocationApk] = std::make_shared<CFapApk>();
    table[kLocationMainObb] = std::make_shared<CFapMainObb>();
    table[kLocationPatchObb] = std::make_shared<CFapPatchObb>();
}

std::shared_ptr<CFileAccessProxy> GetFileAccessProxy(int32_t kind)
{
    if (kind < 0 || kind >= kLocationCount)
        return nullptr;
    CreateFileAccessProxies();
    return ProxyTable()[static_cast<size_t>(kind)];
}

} // namespace zj::fs
