#pragma once

#include "engine/fs/Path.h"
#include "qe/Level.h"
#include "qe/LevelEntry.h"

#include <cstdint>
#include <map>
#include <memory>

namespace qe {

class CSavableState;

// The levels of the folder "levels", by level id: ready dumps ("_b_" files at the top)
// or, when there are none, every "level.xml" below it converted at load.
class CLevelRegistry {
public:
    CLevelRegistry() = default;
    CLevelRegistry(const CLevelRegistry&) = delete;
    CLevelRegistry& operator=(const CLevelRegistry&) = delete;

    // Loads the level files; nothing when levels are held and force is false.
    void ReloadLevels(bool force);
    // Fills entry from one file: a dump when its name begins with "_b_", else level XML.
    // Every dump is validated before it is kept. False (and logged) on a failure.
    bool LoadLevelData(CLevelEntry* entry, const zj::fs::CPath& path);
    // A new level of that id, or null when no level has it. The first call registers the
    // object types "mask_begin" and "mask_end".
    std::unique_ptr<CLevel> CreateLevel(const char* id, uint32_t user = 0, CSavableState* owner = nullptr);

    size_t GetLevelCount() const { return m_levels.size(); }
    // Null when no level has the id.
    const CLevelEntry* FindEntry(const zj::core::CKeyString& id) const;

private:
    bool LoadDumpFile(CLevelEntry* entry, const zj::fs::CPath& path, const std::string& name);
    bool LoadXmlFile(CLevelEntry* entry, const zj::fs::CPath& path, const std::string& name);

    std::map<zj::res::CAssetKey, std::unique_ptr<CLevelEntry>, CKeyOrder> m_levels;
    bool m_masksRegistered = false;
};

// The process's registry, created on first use. Each call makes sure the time manager
// has the clock "qe_actions" (under the root), the clock of actions of no level.
CLevelRegistry& GetLevelRegistry();

} // namespace qe
