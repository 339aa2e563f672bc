#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/fs/FileRecords.h"
#include "engine/fs/Path.h"
#include "engine/fs/StaticElementContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zj::fs {

// Open flags of CFileManager::Open.
enum FileOpenFlags : uint32_t {
    kFileRead = 1,      // what every reader passes
    kFileReadWrite = 2, // read and write access
    kFileCreate = 4,    // create anew, truncating an existing file
};

// Origins of CFileManager::Seek.
enum FileSeekOrigin : uint32_t {
    kSeekBegin = 0,
    kSeekCurrent = 1,
    kSeekEnd = 2,
};

inline constexpr std::size_t kFileRecordCount = 1024;
inline constexpr std::size_t kMappingRecordCount = 256;

// The engine's gateway to the file system: files, whole-file mappings, listings,
// folders. Failures are answered with null, false, 0 or an empty list and, while
// failure logging is on, logged on channel "CFileManager" at level 3 with errno.
// The archive operations belong to platforms whose files sit in package archives;
// here they answer nothing.
class CFileManager {
public:
    CFileManager();
    virtual ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    // Opens for reading (and writing with kFileReadWrite); kFileCreate creates or truncates,
    // otherwise the file must exist. Null on failure.
    virtual FileDescription* Open(const CPath& path, uint32_t flags);
    virtual void Close(FileDescription* file);
    // One transfer of at most count bytes; the bytes transferred, 0 on failure.
    virtual uint32_t Read(FileDescription* file, void* buffer, uint32_t count);
    virtual uint32_t Write(FileDescription* file, const void* buffer, uint32_t count);
    // Moves by a signed 32-bit distance from an origin (FileSeekOrigin).
    virtual bool Seek(FileDescription* file, int32_t distance, uint32_t origin);
    virtual uint32_t GetFileSizeByPath(const CPath& path);
    // The low 32 bits of the size; 0 on failure.
    virtual uint32_t GetFileSize(FileDescription* file);
    // Both turn every "\" of the caller's path into "/" first.
    virtual bool Exists(CPath& path);
    virtual bool IsDirectory(CPath& path);
    // Maps a whole non-empty file read-only into a block of kind kBlockMappedFile.
    virtual bool MapFile(const CPath& path, CDataBlock* block);
    // Unmaps and zeroes a block this manager mapped; any other block is left as it is.
    virtual void UnmapFile(CDataBlock* block);
    // Appends the folder's entries that match mask, then, when recursive, those of each
    // subfolder, depth first. Hidden entries are skipped; linked folders are never entered.
    virtual void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                           bool recursive, bool filesOnly);
    virtual bool SetCurrentFolder(const CPath& path);
    virtual CPath GetCurrentFolder();
    // The user data root, without a trailing "/".
    virtual CPath GetAppDataFolder();
    // The accepted shared data root without a trailing "/", or empty when there is none.
    virtual CPath GetCommonAppDataFolder();
    // The per-user temporary folder, with its trailing "/".
    virtual CPath GetTempFolder();
    // Creates the folder with its missing parents (mode 0700); true when it is a folder
    // afterwards. A relative path is taken from the current folder; the "\" of an
    // absolute one become "/" in the caller's path.
    virtual bool CreateFolders(CPath& path);
    // Leaves the folder's permissions as they are: nothing is opened to other users.
    virtual void CreateSharedFolder(const CPath& path, bool inherit);
    // The running program's folder with its trailing "/"; the current folder when unknown.
    virtual CPath GetModuleFolder();

    virtual void ListArchiveFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                                  bool recursive, int32_t archive);
    virtual void GetArchiveFolder(CPath* out, int32_t archive);
    virtual bool ExistsInArchive(const CPath& path, int32_t archive);
    virtual bool ReservedQuery1(const void* a, const void* b, const void* c, const void* d);
    virtual bool ReservedQuery2(const void* a, const void* b, const void* c, const void* d);
    virtual bool ReservedQuery3(const void* a, const void* b, const void* c, const void* d, const void* e);
    virtual bool MapFromArchive(const CPath& path, CDataBlock* block, int32_t archive);
    virtual bool UnmapArchiveData(CDataBlock* block);
    virtual uint32_t ReservedCount();
    virtual bool ReservedQuery4(const void* a, const void* b, const void* c, const void* d, const void* e,
                                const void* f);
    virtual void ReservedHook(const void* a, const void* b);
    virtual bool ReservedQuery5(const void* a, const void* b);

    // Deletes a file, a link (never what it points to) or a folder with everything in it.
    bool DeletePath(const CPath& path);
    // Renames oldPath to newPath, replacing an existing file there.
    bool Rename(const CPath& newPath, const CPath& oldPath);

    void SetFailureLogging(bool on) { m_logFailures = on; }
    bool IsFailureLogging() const { return m_logFailures; }

    const StaticElementContainer<FileDescription>& GetFilePool() const { return m_files; }
    const StaticElementContainer<MemMappingDescription>& GetMappingPool() const { return m_mappings; }

private:
    void LogFailure(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The search folder's own matches, then (ListSubfolders) each subfolder's listing.
    void ListMatches(std::vector<FileEntry>* out, const CPath& searchFolder, const CPath& folder,
                     const std::u16string& mask, bool filesOnly);
    void ListSubfolders(std::vector<FileEntry>* out, const CPath& searchFolder, const CPath& folder,
                        const std::u16string& mask, bool filesOnly);

    bool m_logFailures = true;
    bool m_warnedSharedRoot = false;
    StaticElementContainer<FileDescription> m_files;
    StaticElementContainer<MemMappingDescription> m_mappings;
};

// The file manager, created on first use.
CFileManager& GetFileManager();
// Deletes the file manager; the next GetFileManager makes a new one.
void DestroyFileManager();

} // namespace zj::fs
