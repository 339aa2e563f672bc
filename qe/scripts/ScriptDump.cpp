/*
 * Takes in a level's script dump and later finds the record that belongs to a level. Loading
 * either converts XML text or checks ready bytes, the tag first and the contents after, before it
 * keeps their descriptor. CreateScriptSet then steps through the level records by their stored
 * sizes and compares ids.
 */
#include "qe/scripts/ScriptDump.h"

#include "engine/core/Log.h"
#include "engine/diag/MessageBox.h"
#include "qe/Level.h"
#include "qe/scripts/ScriptDumpFormat.h"
#include "qe/scripts/ScriptDumpValidator.h"
#include "qe/scripts/ScriptDumpWriter.h"
#include "qe/scripts/ScriptSet.h"

namespace qe::scripts {

void CScriptDump::Release()
{
    if (m_block.kind == zj::fs::kBlockCHeap)
        zj::fs::CDataBlock::Release(&m_block);
    m_block = zj::fs::CDataBlock();
}

std::unique_ptr<CScriptSet> CScriptDump::CreateScriptSet(CLevel* level, uint32_t user) const
{
    if (m_block.data == nullptr || level == nullptr)
        return nullptr;
    // Dumps are either converted here or validated on loading, so every size steps on.
    for (uint64_t at = dump::kTagSize; at + dump::kLevelRecordSize <= m_block.size;) {
        const dump::CLevelScriptView record(m_block.data + at);
        if (record.Id().Equals(zj::core::CKeyString::kNarrow, level->GetId()))
            return std::make_unique<CScriptSet>(record.Data(), level, user);
        // A size of 0 would leave the position where it is, and the loop would never end.
        if (record.Size() == 0)
            break;
        at += record.Size();
    }
    return nullptr;
}

bool LoadScriptDump(CScriptDump* out, const zj::fs::CDataBlock& in, bool convert, const std::u16string& folder)
{
    // What out held is let go first, so input refused by the checks below leaves it empty.
    out->Release();
    if (convert)
        return ConvertScriptXml(in, folder, &out->GetBlock());
    if (in.data == nullptr || in.size < dump::kTagSize || dump::ReadU32(in.data) != kScriptDumpTag) {
        // The tag's bytes are 51 53 43 02 in hex, so the version is the fourth one. Input too
        // short to hold a tag is reported as version 0.
        const int version = in.data != nullptr && in.size >= dump::kTagSize ? in.data[3] : 0;
        zj::core::ShowMessageBox(1, "Error",
                                 "quest level script bindump is corrupted or has incompatible version. "
                                 "Supported version %i, version in bindump %i.\n",
                                 2, version);
        return false;
    }
    std::string reason;
    if (!ValidateScriptDump(in.data, in.size, &reason)) {
        zj::core::GetLog().Write("qe", 3, "Script dump is damaged: %s", reason.c_str());
        return false;
    }
    out->GetBlock() = in;
    return true;
}

} // namespace qe::scripts
