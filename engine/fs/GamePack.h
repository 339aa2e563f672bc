#pragma once

#include "engine/core/KeyString.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/FileRecords.h"
#include "engine/fs/GamePackFormat.h"
#include "engine/fs/Path.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zj::fs {

// A pack id: the pack's file name as a width-1 key string.
using CGamePackId = core::CKeyStringStorage<88>;

// One game pack file: verified when opened, mapped whole while its files are in use, and
// read only through views into that mapping. Every count, offset, size and name of the
// pack is checked before anything is looked up in it, so a damaged pack is refused
// instead of being read past its end. Main thread only.
class CGamePack {
public:
    CGamePack() = default;
    // Releases the mapping.
    ~CGamePack();
    CGamePack(const CGamePack&) = delete;
    CGamePack& operator=(const CGamePack&) = delete;

    // Maps the file and checks it; a sound pack keeps its path and id, and stays mapped
    // only when keepMapped is set. A damaged one is logged on channel "gamepack".
    bool Open(const CPath& path, bool keepMapped);
    // Maps the opened file again (and checks it again); true when mapped afterwards.
    bool Map();
    void Unmap();
    bool IsMapped() const { return m_mapping.data != nullptr; }

    // The entry of name (width 2; A to Z are folded), when the pack is mapped and holds it.
    std::optional<GamePackEntry> FindEntry(const core::CKeyString& name) const;
    bool Contains(const core::CKeyString& name) const { return FindEntry(name).has_value(); }
    // The file's bytes as a view into the mapping (kind kBlockMappingView), valid while
    // the pack stays mapped.
    bool MapFile(const core::CKeyString& name, CDataBlock* out) const;
    // Appends every entry whose name matches pattern (MatchWildcard, "\" read as "/"),
    // in entry order, as kind-0 paths.
    void FindFiles(std::vector<FileEntry>* out, std::u16string_view pattern) const;

    // The file name of path after its last separator, in UTF-8.
    static CGamePackId MakeId(const CPath& path);

    const core::CKeyString& GetId() const { return m_id; }
    const CPath& GetPath() const { return m_path; }
    // Entries of the mapped pack; 0 while not mapped.
    uint32_t GetEntryCount() const { return m_entryCount; }
    GamePackEntry GetEntry(uint32_t index) const { return GamePackEntry(m_entries + GamePackEntry::kSize * index); }
    // The ids of the packages registered from this pack, oldest first.
    std::deque<CGamePackId>& GetRegisteredIds() { return m_registeredIds; }

private:
    // Checks the mapped bytes; on success sets the entry range. Logs the faults.
    bool Attach(const CPath& path);

    CGamePackId m_id;
    CPath m_path;
    CDataBlock m_mapping;
    std::deque<CGamePackId> m_registeredIds;
    const uint8_t* m_entries = nullptr;
    uint32_t m_entryCount = 0;
};

} // namespace zj::fs
