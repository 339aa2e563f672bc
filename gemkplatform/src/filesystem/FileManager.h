#pragma once

#include "gemkplatform/src/filesystem/File.h"
#include "gemkplatform/src/filesystem/Path.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gemk::filesystem {

// One search result: the searched folder joined with the entry's name, and its type.
struct DirEntry {
    enum Type : int32_t {
        NONE = 0, // nothing there, or its type cannot be read
        DIRECTORY = 1,
        FILE = 2, // anything that exists and is not a folder
    };

    Path path;
    Type type = NONE;
};

// The platform library's file manager: the operations on files and folders, with paths
// that may begin with a virtual root (":appdata\game\x"), which every operation resolves
// through the root table first. The operations that need the operating system log "Not
// implemented" here and give their empty result; a platform's manager fills the root table
// in its constructor and overrides them. The bodies that build on other operations call
// them virtually. After construction the table is read-only, so the operations may run on
// several threads at once.
class FileManagerGeneric {
public:
    // A path resolved at the start of an operation: the real path is `unmapped` when a
    // virtual root applied, else the requested path itself.
    class UnmappedPath {
    public:
        UnmappedPath(const Path& path, const FileManagerGeneric& manager);
        UnmappedPath(const UnmappedPath&) = delete;
        UnmappedPath& operator=(const UnmappedPath&) = delete;

        const Path& GetPath() const { return unmapped.IsEmpty() ? requested : unmapped; }

        const Path& requested;
        Path unmapped;
    };

    FileManagerGeneric() = default;
    virtual ~FileManagerGeneric();
    FileManagerGeneric(const FileManagerGeneric&) = delete;
    FileManagerGeneric& operator=(const FileManagerGeneric&) = delete;

    // Opens with a combination of OpenMode flags; empty on failure (a missing file without
    // CREATE, a missing folder on the way, a folder). Missing folders are never created.
    virtual std::shared_ptr<File> Open(const Path& path, int mode);
    // The whole file; empty when it cannot be opened or is empty.
    virtual std::vector<uint8_t> ReadFile(const Path& path);
    // The whole file when it holds at most `maxBytes`; false, with nothing read, when it
    // cannot be opened or is larger.
    bool ReadFileUpTo(const Path& path, uint64_t maxBytes, std::vector<uint8_t>* bytes);
    // Replaces the file with the bytes through platform::os::WriteFileDurably (mode 0600):
    // after a crash at any moment it holds the old content or the new, whole.
    virtual bool WriteFileDurably(const Path& path, const void* data, size_t size);
    // Creates or truncates the file and gives it `size` zero bytes.
    virtual bool AllocateFile(const Path& path, uint64_t size);
    // 0 for a missing path, a folder, or a file that cannot be opened.
    virtual uint64_t GetFileSize(const Path& path);
    virtual uint64_t GetDiskFreeSpace(const Path& path);
    virtual std::vector<DirEntry> Search(const Path& path, const Path& mask, bool recursive, bool skipFolders);
    virtual bool Exists(const Path& path);
    // True for a folder without visible entries, and for a missing one.
    virtual bool IsDirEmpty(const Path& path);
    virtual DirEntry::Type GetPathType(const Path& path);
    virtual bool CreateDir(const Path& path);
    // Creates every missing folder of the chain. A file in the way fails, or is replaced by
    // a folder when `replaceFiles` is set.
    virtual bool CreateDirRecursively(const Path& path, bool replaceFiles);
    virtual bool DeleteDir(const Path& path);
    virtual bool DeleteFile(const Path& path);
    // Deletes the files of the tree, then its folders deepest first, then the folder.
    // Hidden entries are not listed, so a tree that holds one is not removed (false).
    virtual bool DeleteDirRecursively(const Path& path);
    virtual bool CopyFile(const Path& source, const Path& target);
    virtual bool MoveFile(const Path& source, const Path& target);
    virtual Path GetCurrentDir();
    virtual bool SetCurrentDir(const Path& path);

    // The real path that the operations use for `path`.
    Path UnmapPath(const Path& path) const;

protected:
    // Maps a virtual root (normalised, such as ":appdata") onto its target, which may begin
    // with another root. Only constructors of derived managers add roots.
    void AddRoot(const Path& root, const Path& target);

private:
    Path Resolve(const Path& path) const;

    std::map<Path, Path> m_roots;
};

// The real path of a resolved path, as it appears in log records.
const std::string& LogText(const FileManagerGeneric::UnmappedPath& path);

// The file manager of one platform (1: the desktop one, defined in detail/).
template <int PlatformId>
class FileManager;

} // namespace gemk::filesystem
