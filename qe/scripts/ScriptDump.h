#pragma once

#include "engine/fs/DataBlock.h"

#include <cstdint>
#include <string>

namespace qe::scripts {

// The tag every script dump begins with: "QSC" and version 2.
inline constexpr uint32_t kScriptDumpTag = 0x02435351;

// A level's script dump as its registry entry keeps it: the block's descriptor as
// LoadScriptDump handed it over.
class CScriptDump {
public:
    CScriptDump() = default;
    ~CScriptDump() { Release(); }
    CScriptDump(const CScriptDump&) = delete;
    CScriptDump& operator=(const CScriptDump&) = delete;

    // Frees bytes the converter built (kind 4); a view into a dump file (kind 3) is left
    // to the file's mapping. The descriptor becomes empty.
    void Release();

    const zj::fs::CDataBlock& GetBlock() const { return m_block; }
    zj::fs::CDataBlock& GetBlock() { return m_block; }

private:
    zj::fs::CDataBlock m_block;
};

// convert false: in must begin with the tag; its descriptor is then taken over as out
// unchanged. A block without the tag is reported and gives false.
// convert true: in is the text of a level XML file, whose scene files are below
// folder. Until scripts are converted this gives a dump holding the tag alone, so the
// level has no scripts.
bool LoadScriptDump(CScriptDump* out, const zj::fs::CDataBlock& in, bool convert, const std::u16string& folder);

} // namespace qe::scripts
