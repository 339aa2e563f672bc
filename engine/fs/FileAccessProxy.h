#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/fs/FileRecords.h"
#include "engine/fs/Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zj::fs {

// Location kinds: the position of each proxy in the process-wide proxy table.
enum FileLocationKind : int32_t {
    kLocationUnspecified = 0,
    kLocationWorkingDir = 1,
    kLocationGamePacks = 2,
    kLocationAppData = 3,
    kLocationCommonAppData = 4,
    kLocationUnspecifiedSecond = 5,
    kLocationApk = 6,
    kLocationMainObb = 7,
    kLocationPatchObb = 8,
    kLocationCount = 9,
};

// Answers, for paths relative to one location, whether a file exists, maps it, and lists a folder.
class CFileAccessProxy {
public:
    explicit CFileAccessProxy(int32_t kind) : m_kind(kind) {}
    virtual ~CFileAccessProxy() = default;

    virtual bool Exists(const CPath& path) = 0;
    virtual bool MapFile(const CPath& path, CDataBlock* block) = 0;
    // Appends the files (never folders) of folder that match mask.
    virtual void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                           bool recursive) = 0;

    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};

// A proxy over the file manager that joins a base folder to every path.
class CFapFileManager : public CFileAccessProxy {
public:
    CFapFileManager(int32_t kind, const CPath& base) : CFileAccessProxy(kind), m_base(base) {}

    bool Exists(const CPath& path) override;
    bool MapFile(const CPath& path, CDataBlock* block) override;
    void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                   bool recursive) override;

    const CPath& GetBase() const { return m_base; }

private:
    // A data folder that could not be found must not turn into a second working folder
    // (the empty base joins to the bare relative path).
    bool AnswersNothing() const;

    CPath m_base;
};

// Absolute paths, used unchanged (kinds 0 and 5).
class CFapUnspecified : public CFapFileManager {
public:
    explicit CFapUnspecified(int32_t kind) : CFapFileManager(kind, CPath()) {}
};

// The current (installation) folder, "./".
class CFapWorkingDir : public CFapFileManager {
public:
    CFapWorkingDir();
};

// The per-user data folder.
class CFapAppDataDir : public CFapFileManager {
public:
    explicit CFapAppDataDir(const CPath& base) : CFapFileManager(kLocationAppData, base) {}
};

// The folder of data shared by all users.
class CFapCommonAppDataDir : public CFapFileManager {
public:
    explicit CFapCommonAppDataDir(const CPath& base) : CFapFileManager(kLocationCommonAppData, base) {}
};

// Files inside the package archives of other platforms; the file manager answers nothing here.
class CFapAndroid : public CFileAccessProxy {
public:
    explicit CFapAndroid(int32_t kind);

    bool Exists(const CPath& path) override;
    bool MapFile(const CPath& path, CDataBlock* block) override;
    void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                   bool recursive) override;

    int32_t GetArchiveNumber() const { return m_archive; }

private:
    int32_t m_archive;
};

class CFapApk : public CFapAndroid {
public:
    CFapApk() : CFapAndroid(kLocationApk) {}
};

class CFapMainObb : public CFapAndroid {
public:
    CFapMainObb() : CFapAndroid(kLocationMainObb) {}
};

class CFapPatchObb : public CFapAndroid {
public:
    CFapPatchObb() : CFapAndroid(kLocationPatchObb) {}
};

// Creates the process-wide proxy table once; later calls do nothing. The data-folder
// proxies copy their bases from the application settings (GetAppSettings); an empty
// folder there makes its proxy answer nothing. The game-pack proxy (kind 2) stands in no
// list; it answers for the files of the mapped game packs.
void CreateFileAccessProxies();
// The table's proxy of a location kind (creating the table first); empty for a kind
// outside the table or an empty slot.
std::shared_ptr<CFileAccessProxy> GetFileAccessProxy(int32_t kind);

} // namespace zj::fs
