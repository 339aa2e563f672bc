/*
 * Gives out the record's argument texts and tracks which unblock inputs have completed, without
 * acting on them.
 */
#include "qe/scripts/ExternalEventBlock.h"

namespace qe::scripts {

CExternalEventBlock::CExternalEventBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user), m_view(record), m_unblock(m_view.Unblock())
{
}

void CExternalEventBlock::Reset()
{
    m_unblock.Reset();
    ClearFlag(kFlagComplete);
}

std::string_view CExternalEventBlock::GetArgumentName(uint32_t index) const
{
    return dump::KeyTextAt(m_view.Arguments() + dump::kArgumentSize * index);
}

std::string_view CExternalEventBlock::GetArgumentValue(uint32_t index) const
{
    // An argument is a name key followed by its value key, so the value starts kKeySize bytes in.
    return dump::KeyTextAt(m_view.Arguments() + dump::kArgumentSize * index + dump::kKeySize);
}

} // namespace qe::scripts
