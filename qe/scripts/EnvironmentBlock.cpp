/*
 * A tap starts the command tree that belongs to the item used, Update advances it, and its end
 * completes the block through EndReaction. The complete flag serves as the off switch flipped by
 * the input sets, while the blocked flag is set from outside.
 */
#include "qe/scripts/EnvironmentBlock.h"

namespace qe::scripts {

CEnvironmentBlock::CEnvironmentBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user)
    , m_view(record)
    , m_inputs(m_view.Blocking(), m_view.Unblock())
{
    // Without unblock inputs nothing could switch the block on again, so it starts on.
    if (m_inputs.Unblock().GetCount() != 0)
        SetFlag(kFlagComplete);
}

CEnvironmentBlock::~CEnvironmentBlock() = default;

void CEnvironmentBlock::Update()
{
    m_tree.Update();
    if (m_tree.TakeFinished())
        EndReaction();
}

void CEnvironmentBlock::EndReaction()
{
    Complete(false);
    EndCommand();
}

void CEnvironmentBlock::Reset()
{
    m_inputs.Reset();
    ClearFlag(kFlagComplete);
    if (m_inputs.Unblock().GetCount() != 0)
        SetFlag(kFlagComplete);
}

void CEnvironmentBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    const CSwitchInputs::CFired fired = m_inputs.Mark(*block, restoring);
    if (fired.off)
        SetFlag(kFlagComplete);
    // When one input fires both sets, on is applied last and wins.
    if (fired.on)
        ClearFlag(kFlagComplete);
}

bool CEnvironmentBlock::TryTap(CSceneObject* object, const zj::core::CKeyString& item)
{
    if (!IsNamed(object, m_view.Object()) || m_tree.IsRunning() || HasFlag(kFlagComplete | kFlagBlocked))
        return false;
    const uint8_t* commands = dump::FindCommands(m_view.FirstCommands(), m_view.CommandsCount(), item);
    if (commands == nullptr)
        return false;
    // A tree can be over as soon as it starts; the reaction then ends within the tap, not at the
    // next Update.
    if (m_tree.Start(dump::TreeOf(dump::CCommandsRecordView(commands)), *this) && m_tree.TakeFinished())
        EndReaction();
    return true;
}

} // namespace qe::scripts
