#pragma once

#include "engine/core/KeyString.h"
#include "engine/fs/DataBlock.h"
#include "qe/scripts/ScriptDump.h"

#include <memory>

namespace qe {

// The two dumps of one level file. Scenes and objects point into them, so the entry and
// every level made from it share this holder: the bytes stay until the last one is gone.
class CLevelDumps {
public:
    CLevelDumps() = default;
    ~CLevelDumps();
    CLevelDumps(const CLevelDumps&) = delete;
    CLevelDumps& operator=(const CLevelDumps&) = delete;

    // Releases the script dump, then the level dump when owned (freed or unmapped by kind).
    void Release();

    zj::fs::CDataBlock levelDump;
    bool owned = false;
    scripts::CScriptDump scriptDump;
};

// One level file that loaded; its id is the one in its dump's level record.
class CLevelEntry {
public:
    CLevelEntry() : dumps(std::make_shared<CLevelDumps>()) {}

    // The level record's id; only for an entry whose dump loaded.
    const zj::core::CKeyString& GetId() const;

    std::shared_ptr<CLevelDumps> dumps;
};

} // namespace qe
