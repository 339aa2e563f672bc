#include "qe/scripts/ScriptDump.h"

#include "engine/diag/MessageBox.h"
#include "qe/LevelDump.h"

#include <cstdlib>

namespace qe::scripts {

void CScriptDump::Release()
{
    if (m_block.kind == zj::fs::kBlockCHeap)
        zj::fs::CDataBlock::Release(&m_block);
    m_block = zj::fs::CDataBlock();
}

bool LoadScriptDump(CScriptDump* out, const zj::fs::CDataBlock& in, bool convert, const std::u16string&)
{
    out->Release();
    if (!convert) {
        if (in.data == nullptr || in.size < 4 || dump::ReadU32(in.data) != kScriptDumpTag) {
            const int version = in.data != nullptr && in.size >= 4 ? in.data[3] : 0;
            zj::core::ShowMessageBox(1, "Error",
                                     "quest level script bindump is corrupted or has incompatible version. "
                                     "Supported version %i, version in bindump %i.\n",
                                     2, version);
            return false;
        }
        out->GetBlock() = in;
        return true;
    }
    auto* tag = static_cast<uint8_t*>(std::malloc(4));
    if (tag == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        tag[i] = static_cast<uint8_t>(kScriptDumpTag >> (8 * i));
    out->GetBlock() = zj::fs::CDataBlock{tag, 4, zj::fs::kBlockCHeap};
    return true;
}

} // namespace qe::scripts
