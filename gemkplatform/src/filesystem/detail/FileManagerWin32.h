#pragma once

#include "gemkplatform/src/filesystem/FileManager.h"

namespace gemk::filesystem {

// The desktop file manager, on POSIX calls. Its roots: ":win32\appdata", the user data
// root (created 0700 when missing); ":win32\tmp", the per-user temporary folder; and the
// aliases ":appdata" and ":tmp" of the two. A root whose folder cannot be had is left
// out, and paths below it then fail.
//
// Symbolic links: GetPathType and Exists follow them, but a search reports a link as a
// FILE and never enters it, not even when it is the searched folder itself, and DeleteDir
// of a link to a folder removes the link. A tree deletion therefore stays inside its tree.
template <>
class FileManager<1> : public FileManagerGeneric {
public:
    FileManager();
    ~FileManager() override;

    // Sets the file's length; on failure falls back to the generic zero-writing body.
    bool AllocateFile(const Path& path, uint64_t size) override;
    // The bytes available to the calling user; 0 when they cannot be read.
    uint64_t GetDiskFreeSpace(const Path& path) override;
    // The matches of the folder (names in ASCII case-insensitive order, hidden entries left
    // out), then, when recursive, each visible subfolder's results. An empty path searches
    // the current folder and gives paths beginning ".\". Names that hold a "\" cannot be
    // told apart from separators and are left out.
    std::vector<DirEntry> Search(const Path& path, const Path& mask, bool recursive, bool skipFolders) override;
    DirEntry::Type GetPathType(const Path& path) override;
    // One folder, mode 0700: an existing folder or a missing parent fails.
    bool CreateDir(const Path& path) override;
    bool DeleteDir(const Path& path) override;
    bool DeleteFile(const Path& path) override;
    // Both replace an existing target; a missing source fails without a record.
    bool CopyFile(const Path& source, const Path& target) override;
    bool MoveFile(const Path& source, const Path& target) override;
    Path GetCurrentDir() override;
    bool SetCurrentDir(const Path& path) override;
};

} // namespace gemk::filesystem
