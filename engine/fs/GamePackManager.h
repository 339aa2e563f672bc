#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/FileAccessProxy.h"
#include "engine/fs/FileRecords.h"
#include "engine/fs/GamePack.h"
#include "engine/fs/Path.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::fs {

// The game packs of the installation and the shared folder, by id (their file name).
// On request a pack is mapped and the binary packages inside it are registered with the
// package registry (the resource manager), which then reads them from the mapping; the
// pack stays mapped until every one of them has left the registry again. Files inside
// mapped packs can be tested, mapped and listed. Log channel "GamePackManager".
class CGamePackManager {
public:
    CGamePackManager() = default;
    CGamePackManager(const CGamePackManager&) = delete;
    CGamePackManager& operator=(const CGamePackManager&) = delete;

    // Opens every "*.pack" below the folders of the default access list (the game-pack
    // proxy aside); the first pack of an id wins, so the shared folder shadows the
    // working folder.
    void Init();
    bool Contains(const core::CKeyString& packId) const;
    // The pack of id (width 1), or null.
    CGamePack* GetPack(const core::CKeyString& packId) const;

    // Maps the pack and registers every "*.pkg" inside it, in entry order, queuing the
    // ids (an empty one for a refused package). False for an unknown pack, one that
    // cannot be mapped, or when no registry is installed.
    bool RegisterPackages(const core::CKeyString& packId);
    // Unregisters the queued ids, oldest first, then unmaps the pack. A package that
    // refuses to leave (still held elsewhere) keeps its id queued and the pack mapped,
    // because it still reads from the mapping; the first such result is returned and
    // the pack is unmapped by a later call once all have gone. 0 for an unknown pack.
    core::Result UnregisterPackages(const core::CKeyString& packId);

    // Files in the mapped packs, by relative path; paths of 112 characters or more are
    // never found. The caller's path is left as it is.
    bool Exists(const CPath& path) const;
    bool MapFile(const CPath& path, CDataBlock* out) const;
    // Files of folder that match mask, from every mapped pack in id order.
    void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                   bool recursive) const;

    // The first mapped pack, in id order, that holds name (width 2).
    CGamePack* FindPack(const core::CKeyString& name) const;
    // The files of one pack below folder that match mask (folder and mask compared in the
    // packs' lower-case form); a pattern that does not fit a stored name lists nothing.
    static void ListPackFiles(const CGamePack& pack, std::vector<FileEntry>* out, const CPath& folder,
                              const std::u16string& mask, bool recursive);

private:
    struct IdOrder {
        using is_transparent = void;
        bool operator()(const core::CKeyString& a, const core::CKeyString& b) const
        {
            return a.Compare(core::CKeyString::kNarrow, b) < 0;
        }
    };

    // Keeps a pack that opened, unless its id is taken already.
    void Adopt(std::unique_ptr<CGamePack> pack);

    std::map<CGamePackId, std::unique_ptr<CGamePack>, IdOrder> m_packs;
};

// The game pack manager, created on first use.
CGamePackManager& GetGamePackManager();
// Deletes the manager and every pack (releasing its mapping); the next call makes a new one.
void DestroyGamePackManager();

// The access proxy of the files inside the mapped game packs (location kind 2).
class CFapGamePackManager : public CFileAccessProxy {
public:
    CFapGamePackManager() : CFileAccessProxy(kLocationGamePacks) {}

    bool Exists(const CPath& path) override;
    bool MapFile(const CPath& path, CDataBlock* block) override;
    void ListFiles(std::vector<FileEntry>* out, const CPath& folder, const std::u16string& mask,
                   bool recursive) override;
};

} // namespace zj::fs
