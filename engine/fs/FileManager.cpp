/*
 * Wraps the platform's file calls in a manager that works on CPath, reports failures through
 * return values and, if enabled, logs them. Open files and mappings live in two record pools: a
 * record is taken on open or map and must be given back through Close or UnmapFile. A mapping
 * keeps its file record until it is unmapped, and the view's address is the key that leads from a
 * block back to its mapping. Paths become UTF-8 on the way to the system and UTF-16 on the way
 * back.
 */
#include "engine/fs/FileManager.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "platform/os/Descriptors.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Folders.h"
#include "platform/os/SharedDataRoot.h"
#include "platform/os/System.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace zj::fs {

namespace {

constexpr const char* kChannel = "CFileManager";
constexpr int kLevelWarning = 2;
constexpr int kLevelError = 3;

std::unique_ptr<CFileManager> g_fileManager;

std::string Utf8(const CPath& path)
{
    return core::ToUtf8(path);
}

CPath FromUtf8(const std::string& text)
{
    return CPath(core::Utf8ToWide(text), 0);
}

// Every "\" of the path's own text becomes "/".
void UseForwardSlashes(CPath& path)
{
    std::u16string text = path.GetText();
    for (char16_t& c : text) {
        if (c == u'\\')
            c = u'/';
    }
    path = CPath(text, path.GetKind());
}

bool EndsWithSeparator(const std::u16string& text)
{
    return !text.empty() && (text.back() == u'/' || text.back() == u'\\');
}

// A name that is not valid UTF-8 could not be reopened through a UTF-16 path.
bool IsValidUtf8(const std::string& name)
{
    // The round trip changes any name whose bytes do not survive conversion, so comparing the
    // result with the original finds such names.
    return core::WideToUtf8(core::Utf8ToWide(name)) == name;
}

// The folder as the caller gave it, with one separator before a mask: "./" stays
// "./", "data" becomes "data/".
std::string FolderText(const CPath& folder)
{
    std::string text = Utf8(folder);
    if (!text.empty() && text.back() != '/' && text.back() != '\\')
        text += '/';
    return text;
}

// Every folder holds "." and "..", which a search finds but never lists, so a search
// whose mask matches them is not a failure in a folder that exists.
bool MatchesDotEntries(const std::string& mask)
{
    return platform::os::MatchMask(mask, ".") || platform::os::MatchMask(mask, "..");
}

// An empty answer is a failure unless the folder exists and the dot entries matched.
bool SearchFailed(const std::string& folder, const std::string& mask, int error)
{
    // For example, "*" finding nothing in an existing empty folder is no failure, while a mask
    // that matches neither dot entry is reported when it finds nothing.
    return !(error == ENOENT && MatchesDotEntries(mask) && platform::os::IsFolder(folder));
}

// Removes everything inside a folder, links as links; failures are left to the caller's
// final removal of the folder itself.
void RemoveContents(const std::string& folder)
{
    std::vector<platform::os::DirEntry> entries;
    if (!platform::os::ListFolder(folder, "*", &entries))
        return;
    for (const platform::os::DirEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        // A link to a folder takes the DeleteFile branch, so the recursion never reaches into the
        // tree it points to. Real folders are emptied first because only an empty one can be
        // removed.
        if (entry.isFolder && !entry.isSymlink) {
            RemoveContents(path);
            platform::os::RemoveFolder(path);
        } else {
            platform::os::DeleteFile(path);
        }
    }
}

platform::os::SeekOrigin ToSeekOrigin(uint32_t origin)
{
    if (origin == kSeekCurrent)
        return platform::os::SeekOrigin::Current;
    if (origin == kSeekEnd)
        return platform::os::SeekOrigin::End;
    return platform::os::SeekOrigin::Begin;
}

} // namespace

CFileManager::CFileManager()
    : m_files(kFileRecordCount, "zj::fs::FileDescription"),
      m_mappings(kMappingRecordCount, "zj::fs::MemMappingDescription")
{
}

CFileManager::~CFileManager() = default;

void CFileManager::LogFailure(const char* format, ...) const
{
    if (!m_logFailures)
        return;
    // Formatted whole, so that a long path is never cut inside a character.
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the real formatting.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length means the format failed, and leaves an empty text.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is for the terminating null, which the string already keeps room for past its
    // last character.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    // The finished text goes in as an argument, not as the format, so a percent sign in a path is
    // not interpreted.
    core::GetLog().Write(kChannel, kLevelError, "%s", text.c_str());
}

FileDescription* CFileManager::Open(const CPath& path, uint32_t flags)
{
    unsigned osFlags = platform::os::kOpenRead;
    if (flags & kFileReadWrite)
        osFlags |= platform::os::kOpenWrite;
    // Truncation comes with creation: opening an existing file this way discards its contents.
    if (flags & kFileCreate)
        osFlags |= platform::os::kOpenCreate | platform::os::kOpenTruncate;
    platform::os::CFile opened;
    const std::string name = Utf8(path);
    if (!opened.Open(name, osFlags)) {
        LogFailure("open \"%s\". GetLastError = %d", name.c_str(), platform::os::GetLastError());
        return nullptr;
    }
    // The record is taken only after the open has succeeded, so the failure path above has nothing
    // to give back. The move hands the open file over to the record.
    FileDescription* file = m_files.Take();
    file->file = std::move(opened);
    return file;
}

void CFileManager::Close(FileDescription* file)
{
    if (file == nullptr)
        return;
    // The file is closed before its record returns to the pool, so the pool does not keep it open.
    // The pointer must not be used after this call.
    file->file.Close();
    m_files.Give(file);
}

uint32_t CFileManager::Read(FileDescription* file, void* buffer, uint32_t count)
{
    if (file == nullptr || buffer == nullptr)
        return 0;
    // A result of 0 can mean a failure, a null argument or the end of the file; only the failure
    // is logged. A short read is returned as its actual count.
    const int64_t done = file->file.Read(buffer, count);
    if (done < 0) {
        LogFailure("read. GetLastError = %d", platform::os::GetLastError());
        return 0;
    }
    return static_cast<uint32_t>(done);
}

uint32_t CFileManager::Write(FileDescription* file, const void* buffer, uint32_t count)
{
    if (file == nullptr || buffer == nullptr)
        return 0;
    // The count may be smaller than asked for, so a caller that needs everything written must
    // compare it with count.
    const int64_t done = file->file.Write(buffer, count);
    if (done < 0) {
        LogFailure("write. GetLastError = %d", platform::os::GetLastError());
        return 0;
    }
    return static_cast<uint32_t>(done);
}

bool CFileManager::Seek(FileDescription* file, int32_t distance, uint32_t origin)
{
    if (file == nullptr)
        return false;
    // ToSeekOrigin treats values it does not know as the beginning, so bad origins have to be
    // stopped here. No system call has failed yet, which is why EINVAL is logged directly.
    if (origin > kSeekEnd) {
        LogFailure("seek. GetLastError = %d", EINVAL);
        return false;
    }
    // The distance is a signed 32-bit value, so one call moves at most 2147483647 bytes forward.
    if (file->file.Seek(distance, ToSeekOrigin(origin)) < 0) {
        LogFailure("seek. GetLastError = %d", platform::os::GetLastError());
        return false;
    }
    return true;
}

uint32_t CFileManager::GetFileSizeByPath(const CPath& path)
{
    FileDescription* file = Open(path, kFileRead);
    // A file that cannot be opened reports 0, the same as an empty one.
    if (file == nullptr)
        return 0;
    const uint32_t size = GetFileSize(file);
    Close(file);
    return size;
}

uint32_t CFileManager::GetFileSize(FileDescription* file)
{
    if (file == nullptr)
        return 0;
    const int64_t size = file->file.GetSize();
    if (size < 0) {
        LogFailure("getFileSize. GetLastError = %d", platform::os::GetLastError());
        return 0;
    }
    // Only the low 32 bits are kept: a file of 4294967301 bytes reports 5. MapFile therefore
    // checks the 64-bit size itself.
    return static_cast<uint32_t>(static_cast<uint64_t>(size) & 0xFFFFFFFFu);
}

bool CFileManager::Exists(CPath& path)
{
    // This changes the caller's own path, which keeps its forward slashes after the call.
    UseForwardSlashes(path);
    return !path.GetText().empty() && platform::os::Exists(Utf8(path));
}

bool CFileManager::IsDirectory(CPath& path)
{
    UseForwardSlashes(path);
    return !path.GetText().empty() && platform::os::IsFolder(Utf8(path));
}

bool CFileManager::MapFile(const CPath& path, CDataBlock* block)
{
    if (block == nullptr)
        return false;
    // The mapping record is taken before the file is opened, so each failure exit below must give
    // it back, and after a successful open must close the file too. The block is written only on
    // success.
    MemMappingDescription* mapping = m_mappings.Take();
    FileDescription* file = Open(path, kFileRead);
    if (file == nullptr) {
        m_mappings.Give(mapping);
        return false;
    }
    // What the mapping would cover: an empty file, or one whose size a block cannot
    // hold, cannot be mapped.
    const int64_t size = file->file.GetSize();
    // 4294967295 bytes is the largest size accepted; one more gives EFBIG. An empty file gives
    // EINVAL, and a negative size means the query itself failed, so the system's error is logged.
    if (size <= 0 || size > int64_t{UINT32_MAX}) {
        const int error = size < 0 ? platform::os::GetLastError() : (size == 0 ? EINVAL : EFBIG);
        LogFailure("mmap CreateFileMapping. GetLastError = %d", error);
        Close(file);
        m_mappings.Give(mapping);
        return false;
    }
    const uint8_t* view = platform::os::MapDescriptor(file->file.Descriptor(), static_cast<uint64_t>(size));
    if (view == nullptr) {
        LogFailure("mmap MapViewOfFile. GetLastError = %d", platform::os::GetLastError());
        Close(file);
        m_mappings.Give(mapping);
        return false;
    }
    // UnmapFile later searches for this address and needs the full length and the file record, so
    // all three are stored together.
    mapping->view = view;
    mapping->length = static_cast<uint64_t>(size);
    mapping->file = file;
    block->data = view;
    block->size = static_cast<uint32_t>(size);
    block->kind = kBlockMappedFile;
    return true;
}

void CFileManager::UnmapFile(CDataBlock* block)
{
    if (block == nullptr || block->kind != kBlockMappedFile || block->data == nullptr)
        return;
    const uint8_t* view = block->data;
    // The search compares exact addresses, so the block must still hold the pointer MapFile
    // stored. If no record matches, the block is left unchanged.
    MemMappingDescription* mapping =
        m_mappings.FindUsed([view](const MemMappingDescription& m) { return m.view == view; });
    if (mapping == nullptr)
        return;
    platform::os::UnmapView(mapping->view, mapping->length);
    // The file must be closed before the record is reset, since the record holds the only pointer
    // to it used here.
    Close(mapping->file);
    *mapping = MemMappingDescription();
    m_mappings.Give(mapping);
    *block = CDataBlock();
}

void CFileManager::ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                             bool recursive, bool filesOnly)
{
    if (out == nullptr)
        return;
    // An empty folder is searched as "./" and "data" as "data/". The folder as given travels along
    // only for the log messages.
    std::u16string searchText = folder.GetText();
    if (searchText.empty())
        searchText = u"./";
    else if (!EndsWithSeparator(searchText))
        searchText += u'/';
    const CPath searchFolder(searchText, folder.GetKind());
    // A folder's own matches come before those of its subfolders, so the result is in depth-first
    // order.
    ListMatches(out, searchFolder, folder, mask, filesOnly);
    if (recursive)
        ListSubfolders(out, searchFolder, folder, mask, filesOnly);
}

void CFileManager::ListMatches(std::vector<FileEntry>* out, const CPath& searchFolder, const CPath& folder,
                               const std::u16string& mask, bool filesOnly)
{
    CPath maskPath(mask, 0);
    // The mask gets the same separator treatment as paths, on a copy; the log below shows it as
    // the caller wrote it.
    UseForwardSlashes(maskPath);
    const std::string search = Utf8(searchFolder);
    const std::string maskText = Utf8(maskPath);
    std::vector<platform::os::DirEntry> entries;
    if (!platform::os::ListFolder(search, maskText, &entries)) {
        // The error is saved at once because SearchFailed makes further system calls, which may
        // overwrite it.
        const int error = platform::os::GetLastError();
        if (SearchFailed(search, maskText, error))
            LogFailure("FindFirstFileW for path and mask \"%s%s\". GetLastError = %d", FolderText(folder).c_str(),
                       core::WideToUtf8(mask).c_str(), error);
        return;
    }
    for (const platform::os::DirEntry& entry : entries) {
        // Hidden entries are left out whatever the mask says. Folders that match are added only
        // when filesOnly is false, and then carry kFileEntryFolder.
        if (entry.isHidden || (filesOnly && entry.isFolder) || !IsValidUtf8(entry.name))
            continue;
        FileEntry found;
        found.path = searchFolder.Append(core::Utf8ToWide(entry.name));
        found.flags = entry.isFolder ? kFileEntryFolder : 0;
        out->push_back(found);
    }
}

void CFileManager::ListSubfolders(std::vector<FileEntry>* out, const CPath& searchFolder, const CPath& folder,
                                  const std::u16string& mask, bool filesOnly)
{
    const std::string search = Utf8(searchFolder);
    std::vector<platform::os::DirEntry> entries;
    // Subfolders are searched for with "*" and not the caller's mask, because a folder's name need
    // not match for files inside it to match.
    if (!platform::os::ListFolder(search, "*", &entries)) {
        const int error = platform::os::GetLastError();
        if (SearchFailed(search, "*", error))
            LogFailure("FindFirstFileW for path and mask \"%s*\". GetLastError = %d", FolderText(folder).c_str(), error);
        return;
    }
    for (const platform::os::DirEntry& entry : entries) {
        // A linked folder is never entered: it may lead out of the tree or back up it.
        if (!entry.isFolder || entry.isHidden || entry.isSymlink || !IsValidUtf8(entry.name))
            continue;
        // Going back through ListFiles adds the separator to the subfolder's path, lists its
        // matches and then descends further.
        ListFiles(out, searchFolder.Append(core::Utf8ToWide(entry.name)), mask, true, filesOnly);
    }
}

bool CFileManager::SetCurrentFolder(const CPath& path)
{
    if (platform::os::SetCurrentFolder(Utf8(path)))
        return true;
    // The path is logged as UTF-16 through WriteW, so this case checks the logging switch itself
    // instead of calling LogFailure.
    if (m_logFailures)
        core::GetLog().WriteW(kChannel, kLevelError, u"SetCurrentDirectoryW for path \"%s\". GetLastError = %d",
                              path.GetText().c_str(), platform::os::GetLastError());
    return false;
}

CPath CFileManager::GetCurrentFolder()
{
    const std::string folder = platform::os::GetCurrentFolder();
    // A folder name of PATH_MAX bytes or more yields an empty path, not a shortened one that would
    // name another place.
    return folder.size() < PATH_MAX ? FromUtf8(folder) : CPath();
}

CPath CFileManager::GetAppDataFolder()
{
    return FromUtf8(platform::os::GetUserDataRoot());
}

CPath CFileManager::GetCommonAppDataFolder()
{
    const std::string root = platform::os::GetSharedDataRoot();
    // The flag is set only when a requested folder was actually refused. With no request nothing
    // is logged, and a later refusal can still be reported, once per manager.
    if (root.empty() && !m_warnedSharedRoot) {
        const std::string requested = platform::os::GetRequestedSharedDataRoot();
        if (!requested.empty()) {
            m_warnedSharedRoot = true;
            core::GetLog().Write(kChannel, kLevelWarning,
                                 "shared data folder \"%s\" refused: it must be an absolute folder owned by root or "
                                 "the user and not writable by group or others",
                                 requested.c_str());
        }
    }
    return FromUtf8(root);
}

CPath CFileManager::GetTempFolder()
{
    return FromUtf8(platform::os::GetUserTempFolder());
}

bool CFileManager::CreateFolders(CPath& path)
{
    CPath target;
    // A relative path is completed on a local copy and the caller's stays unchanged; any other
    // path has its separators rewritten in place.
    if (path.IsRelative()) {
        target = GetCurrentFolder().Join(path.GetText());
    } else {
        UseForwardSlashes(path);
        target = path;
    }
    const std::string folder = Utf8(target);
    // The second test confirms that a folder really stands at the final path before success is
    // reported.
    return platform::os::CreateFolderChain(folder) && platform::os::IsFolder(folder);
}

void CFileManager::CreateSharedFolder(const CPath&, bool)
{
    // Opening a folder to every local account would let any of them replace the
    // settings, packages and logs that another user's game loads, so the folder keeps
    // the owner-only permissions it was created with.
}

CPath CFileManager::GetModuleFolder()
{
    const std::string module = platform::os::GetModulePath();
    const size_t cut = module.find_last_of("/\\");
    // Without a separator there is no folder part to cut out, so the current folder is the
    // fallback, as it is for an empty or overlong module path.
    if (module.empty() || module.size() >= PATH_MAX || cut == std::string::npos)
        return GetCurrentFolder();
    // The separator is kept: "/opt/game/bin" has its last one at position 9, so the first 10
    // characters, "/opt/game/", are returned.
    return FromUtf8(module.substr(0, cut + 1));
}

// Adds nothing to the list. The archive calls here ignore the archive number, so the proxies for
// kinds 6, 7 and 8 all come back with no files.
void CFileManager::ListArchiveFiles(std::vector<FileEntry>*, const CPath&, const std::u16string&, bool, int32_t)
{
}

void CFileManager::GetArchiveFolder(CPath* out, int32_t)
{
    // The output is cleared so that a caller does not go on with an old value.
    if (out != nullptr)
        *out = CPath();
}

bool CFileManager::ExistsInArchive(const CPath&, int32_t)
{
    return false;
}

bool CFileManager::ReservedQuery1(const void*, const void*, const void*, const void*)
{
    return false;
}

bool CFileManager::ReservedQuery2(const void*, const void*, const void*, const void*)
{
    return false;
}

bool CFileManager::ReservedQuery3(const void*, const void*, const void*, const void*, const void*)
{
    return false;
}

bool CFileManager::MapFromArchive(const CPath&, CDataBlock*, int32_t)
{
    // The block is not touched, so a caller must check the result before using it.
    return false;
}

bool CFileManager::UnmapArchiveData(CDataBlock*)
{
    // CDataBlock::Release ignores this result and resets the block afterwards.
    return false;
}

uint32_t CFileManager::ReservedCount()
{
    return 0;
}

bool CFileManager::ReservedQuery4(const void*, const void*, const void*, const void*, const void*, const void*)
{
    return false;
}

void CFileManager::ReservedHook(const void*, const void*)
{
}

bool CFileManager::ReservedQuery5(const void*, const void*)
{
    return false;
}

bool CFileManager::DeletePath(const CPath& path)
{
    const std::string target = Utf8(path);
    if (target.empty())
        return false;
    // The entry itself decides, not what a link points to: a link is removed as a link.
    const platform::os::FileAttributes attributes = platform::os::GetAttributes(target);
    // A link to a folder is deleted like a file, which leaves the folder behind it and its
    // contents alone.
    if (!attributes.isFolder || attributes.isSymlink)
        return platform::os::DeleteFile(target);
    RemoveContents(target);
    // Failures while emptying show up here, because a folder that still holds something cannot be
    // removed. A false result may therefore leave a partly emptied folder.
    return platform::os::RemoveFolder(target);
}

bool CFileManager::Rename(const CPath& newPath, const CPath& oldPath)
{
    // The new path comes first in this method's parameters but second in the platform call, so the
    // two are swapped here.
    return platform::os::RenameFile(Utf8(oldPath), Utf8(newPath));
}

CFileManager& GetFileManager()
{
    // Made on first use, and again on the first call after DestroyFileManager.
    if (!g_fileManager)
        g_fileManager = std::make_unique<CFileManager>();
    return *g_fileManager;
}

void DestroyFileManager()
{
    // References to the manager dangle from here on. A new manager starts with fresh pools, so its
    // UnmapFile finds no record for a block mapped by the old one.
    g_fileManager.reset();
}

} // namespace zj::fs
