/*
 * Carries out file operations through platform::os for paths that may begin with a virtual root.
 * An operation that takes a path first builds an UnmappedPath, which resolves the root, then has
 * ToNativePath produce the text for the system call. CallOnPath and CallOnPaths wrap these steps
 * and the error record for operations that come down to one call, while AllocateFile hands over to
 * the base class when its own way fails. The constructor fills the root table that these lookups
 * read, so it must finish before another thread uses the object.
 */
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/detail/NativePath.h"
#include "platform/os/DiskSpace.h"
#include "platform/os/File.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Folders.h"
#include "platform/os/System.h"

#include <string>
#include <vector>

namespace gemk::filesystem {

namespace {

using detail::ToNativePath;
using log::Level;
using log::Param;

// The visible entries of a folder, in listing order. A name holding a backslash would
// turn into separators, so it is left out.
std::vector<platform::os::DirEntry> VisibleEntries(const std::string& folder)
{
    std::vector<platform::os::DirEntry> entries;
    platform::os::ListFolderKinds(folder, "*", &entries);
    std::vector<platform::os::DirEntry> visible;
    for (platform::os::DirEntry& entry : entries) {
        // On POSIX a file may be named "a\b"; joined to its folder it would later be taken for "b"
        // inside "a", a different file.
        if (!entry.isHidden && entry.name.find('\\') == std::string::npos)
            visible.push_back(std::move(entry));
    }
    return visible;
}

// A folder entered by a search: a real folder, never a link to one.
bool IsEnterable(const platform::os::DirEntry& entry)
{
    // Leaving links out keeps a recursive search within its tree and stops it from circling
    // through a link to a parent folder.
    return entry.isFolder && !entry.isSymlink;
}

using PathCall = bool (*)(const std::string& path);
using TransferCall = bool (*)(const std::string& source, const std::string& target);

// Makes one call on the native form of a real path; a failure is logged at the caller's
// site with the path, the error number and the result under `resultName`.
bool CallOnPath(const log::Site& site, const FileManagerGeneric::UnmappedPath& real, const char* resultName,
    PathCall call)
{
    std::string native;
    // When ToNativePath refuses the path, `call` is not made and the operation fails like any
    // other.
    const bool result = ToNativePath(real.GetPath(), &native) && call(native);
    // Read straight after the call, because building the log record may itself change the last
    // error. The value means something only when `result` is false.
    const int error = platform::os::GetLastError();
    if (!result) {
        GEMK_LOG_AT(site, Level::Error)
            .AddParam(Param("path", real))
            .AddParam(Param("GetLastError()", error))
            .AddParam(Param(resultName, result));
    }
    return result;
}

// The same for a call from one real path to another.
bool CallOnPaths(const log::Site& site, const FileManagerGeneric::UnmappedPath& src,
    const FileManagerGeneric::UnmappedPath& dst, const char* resultName, TransferCall call)
{
    std::string from;
    std::string to;
    // Both paths must convert before `call` runs, so an unresolved root on either side leaves the
    // files untouched.
    const bool result = ToNativePath(src.GetPath(), &from) && ToNativePath(dst.GetPath(), &to) && call(from, to);
    const int error = platform::os::GetLastError();
    if (!result) {
        GEMK_LOG_AT(site, Level::Error)
            .AddParam(Param("src", src))
            .AddParam(Param("dst", dst))
            .AddParam(Param("GetLastError()", error))
            .AddParam(Param(resultName, result));
    }
    return result;
}

} // namespace

FileManager<1>::FileManager()
{
    const std::string dataRoot = platform::os::GetUserDataRoot();
    if (!dataRoot.empty() && platform::os::CreateFolderChain(dataRoot))
        AddRoot(Path(":win32/appdata"), Path(dataRoot));
    const std::string temporary = platform::os::GetUserTempFolder();
    if (!temporary.empty())
        AddRoot(Path(":win32/tmp"), Path(temporary));
    // The aliases are added even if their target is absent. ":appdata\game" then ends as
    // ":win32\appdata\game", still with its leading ':', which ToNativePath refuses.
    AddRoot(Path(":appdata"), Path(":win32/appdata"));
    AddRoot(Path(":tmp"), Path(":win32/tmp"));
}

FileManager<1>::~FileManager() = default;

bool FileManager<1>::AllocateFile(const Path& path, uint64_t size)
{
    const UnmappedPath real(path, *this);
    std::string native;
    platform::os::CFile file;
    using platform::os::kOpenCreate;
    using platform::os::kOpenTruncate;
    using platform::os::kOpenWrite;
    // Truncating first drops the old content, so setting the length grows an empty file and no
    // earlier bytes remain in it.
    if (!ToNativePath(real.GetPath(), &native) || !file.Open(native, kOpenWrite | kOpenCreate | kOpenTruncate)) {
        const int error = platform::os::GetLastError();
        GEMK_LOG(Level::Error).AddParam(Param("path", real)).AddParam(Param("GetLastError()", error));
        // Passes on the path as requested, since the base operation resolves virtual roots itself.
        return FileManagerGeneric::AllocateFile(path, size);
    }
    const bool setEndOfFileRet = platform::os::SetFileLength(file, size);
    if (!setEndOfFileRet) {
        const int error = platform::os::GetLastError();
        GEMK_LOG(Level::Error)
            .AddParam(Param("path", real))
            .AddParam(Param("GetLastError()", error))
            .AddParam(Param("setEndOfFileRet", setEndOfFileRet));
        // Closed before the fallback, so that this handle is not still open while the base body
        // works on the same file.
        file.Close();
        return FileManagerGeneric::AllocateFile(path, size);
    }
    file.Close();
    return true;
}

uint64_t FileManager<1>::GetDiskFreeSpace(const Path& path)
{
    const UnmappedPath real(path, *this);
    std::string native;
    uint64_t bytes = 0;
    if (!ToNativePath(real.GetPath(), &native))
        return bytes;
    // Kept from the network-path rule: a path from the root ends with a separator.
    const std::string& text = real.GetPath().GetUtf8String();
    // "\data" is asked for as "/data/", while a relative "data" stays as it is.
    if (!text.empty() && text[0] == real.GetPath().GetSlash())
        native += '/';
    if (!platform::os::GetAvailableBytes(native, &bytes))
        bytes = 0;
    return bytes;
}

std::vector<DirEntry> FileManager<1>::Search(const Path& _path, const Path& _mask, bool recursive, bool skipFolders)
{
    // An empty path is reported here but still searched, as the current folder.
    GEMK_CHECK(!_path.IsEmpty() && !_mask.IsEmpty(), "Path and mask must be set");
    const UnmappedPath real(_path, *this);
    // Path("./") normalises to ".", so an entry x comes back as ".\x".
    const Path base = real.GetPath().IsEmpty() ? Path("./") : real.GetPath();
    std::vector<DirEntry> found;
    std::string native;
    // Recursive calls repeat this test, so a folder replaced by a link after it was listed is not
    // entered either.
    if (!ToNativePath(base, &native) || platform::os::GetAttributes(native).isSymlink)
        return found;
    // One listing serves both steps: the matches, then the folders to enter.
    const std::vector<platform::os::DirEntry> entries = VisibleEntries(native);
    for (const platform::os::DirEntry& entry : entries) {
        const bool folder = IsEnterable(entry);
        // The mask decides what is reported, not what is entered: with "*.txt" a folder "sub" is
        // left out of the results but still searched. `skipFolders` drops real folders only; a
        // link to a folder stays, as a FILE.
        if (platform::os::MatchMask(_mask.GetUtf8String(), entry.name) && !(skipFolders && folder))
            found.push_back({base / entry.name, folder ? DirEntry::DIRECTORY : DirEntry::FILE});
    }
    if (!recursive)
        return found;
    // Subfolder results follow the matches of this level, so a reported folder comes before
    // everything below it. Read backwards, the list gives contents before their folder, the order
    // a deletion needs.
    for (const platform::os::DirEntry& entry : entries) {
        if (!IsEnterable(entry))
            continue;
        // `base` has passed ToNativePath and so does not begin with ':', which means the nested
        // call has no virtual root to resolve.
        std::vector<DirEntry> below = Search(base / entry.name, _mask, recursive, skipFolders);
        found.insert(found.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    }
    return found;
}

// An unresolved root gives NONE like a missing path, and neither writes a log record.
DirEntry::Type FileManager<1>::GetPathType(const Path& path)
{
    const UnmappedPath real(path, *this);
    std::string native;
    if (!ToNativePath(real.GetPath(), &native))
        return DirEntry::NONE;
    const platform::os::FileAttributes attributes = platform::os::GetAttributes(native);
    if (!attributes.exists)
        return DirEntry::NONE;
    return attributes.isFolder ? DirEntry::DIRECTORY : DirEntry::FILE;
}

bool FileManager<1>::CreateDir(const Path& path)
{
    // The temporary UnmappedPath refers to `path` and lives until CallOnPath returns, so the
    // record can still use it.
    return CallOnPath(GEMK_LOG_SITE, UnmappedPath(path, *this), "createResult", &platform::os::CreateFolder);
}

bool FileManager<1>::DeleteDir(const Path& path)
{
    return CallOnPath(GEMK_LOG_SITE, UnmappedPath(path, *this), "deleteResult", &platform::os::RemoveFolderOrLink);
}

bool FileManager<1>::DeleteFile(const Path& path)
{
    return CallOnPath(GEMK_LOG_SITE, UnmappedPath(path, *this), "deleteResult", &platform::os::DeleteFile);
}

bool FileManager<1>::CopyFile(const Path& source, const Path& target)
{
    const UnmappedPath src(source, *this);
    // If the source disappears after this check, the copy itself fails and is logged.
    if (!Exists(src.GetPath()))
        return false;
    return CallOnPaths(GEMK_LOG_SITE, src, UnmappedPath(target, *this), "copyResult", &platform::os::CopyFileReplacing);
}

// The source is tested before the target is resolved or touched, so a missing source leaves an
// existing target in place.
bool FileManager<1>::MoveFile(const Path& source, const Path& target)
{
    const UnmappedPath src(source, *this);
    if (!Exists(src.GetPath()))
        return false;
    return CallOnPaths(GEMK_LOG_SITE, src, UnmappedPath(target, *this), "moveResult", &platform::os::MoveFileReplacing);
}

Path FileManager<1>::GetCurrentDir()
{
    // No length limit: Linux paths may be far longer than 260 characters.
    std::string folder = platform::os::GetCurrentFolder();
    const int error = platform::os::GetLastError();
    // The length serves only as the failure test and log value; a failed query returns an empty
    // path.
    const auto ret = static_cast<uint32_t>(folder.size());
    if (ret == 0)
        GEMK_LOG(Level::Error).AddParam(Param("GetLastError()", error)).AddParam(Param("ret", ret));
    return Path(std::move(folder), true);
}

// The current folder belongs to the whole process, so this changes where relative paths lead on
// every thread.
bool FileManager<1>::SetCurrentDir(const Path& path)
{
    return CallOnPath(GEMK_LOG_SITE, UnmappedPath(path, *this), "ret", &platform::os::SetCurrentFolder);
}

} // namespace gemk::filesystem
