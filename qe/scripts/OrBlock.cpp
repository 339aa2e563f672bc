/*
 * Completes on the first finished input, or later if something holds it back.
 */
#include "qe/scripts/OrBlock.h"

namespace qe::scripts {

COrBlock::COrBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user), m_inputs(dump::OrInputs(record))
{
}

void COrBlock::CompleteWhenDue()
{
    if (!HasFlag(kFlagInputDone) || HasFlag(kFlagComplete | kFlagBlocked))
        return;
    SetFlag(kFlagComplete);
    Complete(false);
}

void COrBlock::OnInputComplete(CBlockBase*, bool restoring)
{
    // Recorded even while blocked or restoring, so a later Unblock or Evaluate can still complete
    // the block.
    SetFlag(kFlagInputDone);
    if (!restoring)
        CompleteWhenDue();
}

void COrBlock::Unblock()
{
    ClearFlag(kFlagBlocked);
    CompleteWhenDue();
}

} // namespace qe::scripts
