/*
 * Maps virtual paths, which begin with a colon, onto real ones and carries out file operations on
 * the result. Most operations first build an UnmappedPath, which asks Resolve to look through the
 * table of roots, and then work on its path. Opening goes through Open, which turns the path into
 * native form and wraps the buffer in a File. Larger operations are composed of smaller ones:
 * existence rests on GetPathType, and recursive deletion on Search, DeleteFile and DeleteDir.
 */
#include "gemkplatform/src/filesystem/FileManager.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/detail/NativePath.h"
#include "platform/os/FileOperations.h"
#include "platform/os/FileStream.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <utility>

namespace gemk::filesystem {

namespace {

using log::Level;
using log::Param;

// Each flag is carried over on its own and no combination is refused here: WRITE | CREATE becomes
// binary, out and trunc. Binary is always set, so line ends are not translated.
std::ios_base::openmode ToStreamMode(int mode)
{
    std::ios_base::openmode streamMode = std::ios_base::binary;
    if (mode & READ)
        streamMode |= std::ios_base::in;
    if (mode & WRITE)
        streamMode |= std::ios_base::out;
    if (mode & APPEND)
        streamMode |= std::ios_base::app;
    if (mode & CREATE)
        streamMode |= std::ios_base::trunc;
    return streamMode;
}

// The real path of `resolved` followed by the rest of `path` after the root's key,
// normalised from the junction.
Path AppendRest(const Path& resolved, const Path& path, size_t keyLength)
{
    // The rest takes on the slash of the resolved path. Normalising starts at text.size(), so the
    // target's own part stays as it was given.
    const std::string& text = resolved.GetUtf8String();
    Path joined(text + path.GetUtf8String().substr(keyLength), false);
    joined.SetValidSlash(resolved.GetSlash(), false);
    joined.NormalizeSlashes(text.size());
    return joined;
}

} // namespace

// Resolve gives an empty path when no root applies, so the path as requested is needed beside the
// resolved one.
FileManagerGeneric::UnmappedPath::UnmappedPath(const Path& path, const FileManagerGeneric& manager)
    : requested(path), unmapped(manager.Resolve(path))
{
}

FileManagerGeneric::~FileManagerGeneric() = default;

// Adding a root again replaces its target. A chain of targets must not lead back to a root already
// in it, because Resolve follows targets until one matches no root.
void FileManagerGeneric::AddRoot(const Path& root, const Path& target)
{
    m_roots[root] = target;
}

Path FileManagerGeneric::UnmapPath(const Path& path) const
{
    const UnmappedPath real(path, *this);
    return real.GetPath();
}

// The real path for a path that begins with a virtual root; empty when none applies.
Path FileManagerGeneric::Resolve(const Path& path) const
{
    const std::string& text = path.GetUtf8String();
    // An already resolved path without a leading colon stops here, so methods can pass such paths
    // to each other and have them unmapped again without change.
    if (text.empty() || text[0] != ':')
        return Path();
    // The longest key that is a byte prefix wins; of equal ones the first in key order.
    const std::pair<const Path, Path>* found = nullptr;
    size_t foundMappedPathLength = 0;
    for (const auto& root : m_roots) {
        const size_t length = root.first.GetUtf8String().size();
        // With roots ":a" to "/x" and ":a/b" to "/y", the path ":a/b/c" matches both. The key of
        // length 4 wins over that of length 2, and the rest "/c" gives "/y/c". The strict
        // comparison also keeps an empty key from ever matching.
        if (length > foundMappedPathLength && path.StartsWith(root.first)) {
            found = &root;
            foundMappedPathLength = length;
        }
    }
    GEMK_CHECK_NE(foundMappedPathLength, 0,
        (std::string("Not found any appliable mapped path for: ") + path.GetAnsiString()).c_str());
    if (found == nullptr)
        return Path();
    // A target may itself begin with a root.
    const Path target = Resolve(found->second);
    // An empty `target` means that the root's target is itself a real path and is used as it
    // stands.
    return AppendRest(target.IsEmpty() ? found->second : target, path, foundMappedPathLength);
}

std::shared_ptr<File> FileManagerGeneric::Open(const Path& path, int mode)
{
    const UnmappedPath real(path, *this);
    std::string native;
    std::unique_ptr<std::filebuf> buffer;
    // A path that cannot be converted leaves the buffer null, so it ends in the same error branch
    // as a file that cannot be opened.
    if (detail::ToNativePath(real.GetPath(), &native))
        buffer = platform::os::OpenFileBuffer(native, ToStreamMode(mode));
    if (buffer == nullptr) {
        GEMK_LOG(Level::Error).AddParam(Param("path", real)).AddParam(Param("mode", GetOpenModeText(mode)));
        return nullptr;
    }
    // File's constructor is private and open only to this class as a friend, which
    // std::make_shared is not; hence the plain new.
    return std::shared_ptr<File>(new File(std::move(buffer)));
}

std::vector<uint8_t> FileManagerGeneric::ReadFile(const Path& path)
{
    std::vector<uint8_t> bytes;
    // The largest possible bound refuses no file. The result is dropped, so a file that cannot be
    // opened and an empty one both give an empty vector.
    ReadFileUpTo(path, std::numeric_limits<uint64_t>::max(), &bytes);
    return bytes;
}

bool FileManagerGeneric::ReadFileUpTo(const Path& path, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    // Cleared before anything can fail, so a false result comes with no old bytes.
    bytes->clear();
    const UnmappedPath real(path, *this);
    const std::shared_ptr<File> file = Open(real.GetPath(), READ);
    if (file == nullptr)
        return false;
    // The size of the open file is the one read, so a file grown since cannot pass the bound.
    const uint64_t length = file->GetSize();
    // The bound is inclusive: with maxBytes 10 a file of 10 bytes is read and one of 11 is refused
    // before any memory is set aside for it.
    if (length > maxBytes)
        return false;
    // Read fills this storage before the second resize takes effect: with a length of 100 and only
    // 60 bytes read, the vector ends at 60.
    bytes->resize(length);
    // A file that shrank meanwhile gives fewer bytes; only those are the file's.
    bytes->resize(file->Read(bytes->data(), length));
    return true;
}

bool FileManagerGeneric::WriteFileDurably(const Path& path, const void* data, size_t size)
{
    const UnmappedPath real(path, *this);
    std::string native;
    // Goes straight to the platform's durable write and not through Open; if the path has no
    // native form, nothing is written.
    return detail::ToNativePath(real.GetPath(), &native) && platform::os::WriteFileDurably(native, data, size);
}

bool FileManagerGeneric::AllocateFile(const Path& path, uint64_t size)
{
    static const uint8_t kZeros[16384] = {};
    const UnmappedPath real(path, *this);
    GEMK_LOG(Level::Warning)
        .Message("Using generic AllocateFile. May be slower than possible platform-specific implementation");
    // CREATE truncates, so earlier content is lost even if the allocation fails later.
    const std::shared_ptr<File> file = Open(real.GetPath(), WRITE | CREATE);
    if (file == nullptr) {
        GEMK_LOG(Level::Error).Message("Can't open file to allocate");
        return false;
    }
    // A size of 40000 is written as 16384, 16384 and 7232 zero bytes. A size of 0 skips the loop
    // and leaves an empty file.
    for (uint64_t left = size; left > 0;) {
        const uint64_t sizeToWrite = std::min<uint64_t>(left, sizeof(kZeros));
        const int64_t written = file->Write(kZeros, sizeToWrite);
        // Write reports a failure as zero or a negative number, so only an exact match counts. The
        // part already written stays on disk when this returns false.
        if (written != static_cast<int64_t>(sizeToWrite)) {
            GEMK_LOG(Level::Error)
                .Message("Can't write null data. Allocate file failed")
                .AddParam(Param("sizeToWrite", sizeToWrite))
                .AddParam(Param("written", written));
            return false;
        }
        left -= sizeToWrite;
    }
    return true;
}

uint64_t FileManagerGeneric::GetFileSize(const Path& path)
{
    const UnmappedPath real(path, *this);
    // A path of type NONE returns 0 here, without the error that Open would log for a missing
    // file.
    if (!Exists(real.GetPath()))
        return 0;
    const std::shared_ptr<File> file = Open(real.GetPath(), READ);
    if (file == nullptr) {
        GEMK_LOG(Level::Error).AddParam(Param("path", real));
        return 0;
    }
    return file->GetSize();
}

uint64_t FileManagerGeneric::GetDiskFreeSpace(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return 0;
}

std::vector<DirEntry> FileManagerGeneric::Search(const Path&, const Path&, bool, bool)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return {};
}

bool FileManagerGeneric::Exists(const Path& path)
{
    const UnmappedPath real(path, *this);
    // Folders count as existing too, not only files.
    return GetPathType(real.GetPath()) != DirEntry::NONE;
}

bool FileManagerGeneric::IsDirEmpty(const Path& path)
{
    // True whenever Search returns nothing, whatever the reason for that was.
    return Search(path, Path("*.*"), false, false).empty();
}

DirEntry::Type FileManagerGeneric::GetPathType(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return DirEntry::NONE;
}

bool FileManagerGeneric::CreateDir(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

bool FileManagerGeneric::CreateDirRecursively(const Path& path, bool replaceFiles)
{
    if (GetPathType(path) == DirEntry::DIRECTORY)
        return true;
    const UnmappedPath real(path, *this);
    // The folders are built from the top down: "a/b/c" is tried as "a", "a/b" and "a/b/c", since a
    // folder can only be made inside an existing one.
    const std::vector<Path> components = real.GetPath().Split(real.GetPath().GetSlash());
    Path built;
    built.SetValidSlash(real.GetPath().GetSlash(), false);
    bool result = true;
    for (auto component = components.begin(); result && component != components.end(); ++component) {
        built /= component->GetUtf8String();
        // A file in the place of a folder ends the call unless replaceFiles allows deleting it.
        // Folders made before a failure are not removed again.
        if (GetPathType(built) == DirEntry::FILE) {
            if (!replaceFiles) {
                GEMK_LOG(Level::Error)
                    .Message("Can't create directory because file exists on path")
                    .AddParam(Param("path", built));
                return false;
            }
            if (!DeleteFile(built)) {
                GEMK_LOG(Level::Error)
                    .Message("Can't delete file to replace with directory")
                    .AddParam(Param("path", built));
                return false;
            }
        }
        // Asked anew because the file may just have been deleted. A failed CreateDir ends the loop
        // through `result`.
        if (GetPathType(built) != DirEntry::DIRECTORY)
            result = CreateDir(built);
    }
    return result;
}

bool FileManagerGeneric::DeleteDir(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

bool FileManagerGeneric::DeleteFile(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

bool FileManagerGeneric::DeleteDirRecursively(const Path& path)
{
    const UnmappedPath real(path, *this);
    // The whole listing is taken before the first deletion, so deleting cannot disturb the search.
    std::vector<DirEntry> entries = Search(real.GetPath(), Path("*"), true, false);
    bool deleted = true;
    std::vector<DirEntry> folders;
    for (DirEntry& entry : entries) {
        // The delete call stands before `deleted` in the expression, so it is made even after an
        // earlier failure. Whatever is not a file is kept for the folder pass.
        if (entry.type == DirEntry::FILE)
            deleted = DeleteFile(entry.path) && deleted;
        else
            folders.push_back(std::move(entry));
    }
    // Deeper folders have longer paths, so they go before their parents.
    std::stable_sort(folders.begin(), folders.end(), [](const DirEntry& a, const DirEntry& b) {
        // "/t/a/b" with 6 bytes sorts before "/t/a" with 4, so a folder's subfolders are gone when
        // its own turn comes.
        return a.path.GetUtf8String().size() > b.path.GetUtf8String().size();
    });
    for (const DirEntry& folder : folders)
        deleted = DeleteDir(folder.path) && deleted;
    // The folder itself goes last and is tried even if something inside it could not be deleted;
    // the result is true only when every step worked.
    const bool removed = DeleteDir(real.GetPath());
    return deleted && removed;
}

bool FileManagerGeneric::CopyFile(const Path&, const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

bool FileManagerGeneric::MoveFile(const Path&, const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

Path FileManagerGeneric::GetCurrentDir()
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return Path();
}

bool FileManagerGeneric::SetCurrentDir(const Path&)
{
    GEMK_LOG(Level::Check).Message("Not implemented");
    return false;
}

// Gives the text of the path actually used, after roots are replaced. It is a reference, so the
// UnmappedPath must outlive its use.
const std::string& LogText(const FileManagerGeneric::UnmappedPath& path)
{
    return path.GetPath().GetAnsiString();
}

} // namespace gemk::filesystem
