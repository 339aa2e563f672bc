#pragma once

#include "engine/fs/DataBlock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qe {
class CLevel;
}

namespace qe::scripts {

class CScriptSet;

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

    // The set of the first level record whose id is the level's; null for an empty dump
    // or when no record has the id. user goes to every block.
    std::unique_ptr<CScriptSet> CreateScriptSet(CLevel* level, uint32_t user) const;

    const zj::fs::CDataBlock& GetBlock() const { return m_block; }
    zj::fs::CDataBlock& GetBlock() { return m_block; }

private:
    zj::fs::CDataBlock m_block;
};

// convert false: in must begin with the tag and pass the validator; its descriptor is
// then taken over as out unchanged. A block without the tag is reported, a damaged one
// logged ("Script dump is damaged: ..."), and both give false.
// convert true: in is the text of a level XML file, whose scene files are below folder;
// out receives the converted dump (kind 4). False when the text does not parse or a
// script cannot be written.
bool LoadScriptDump(CScriptDump* out, const zj::fs::CDataBlock& in, bool convert, const std::u16string& folder);

} // namespace qe::scripts
