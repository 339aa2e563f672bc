/*
 * Carries one command tree from start to block completion. Evaluate, Reset, Unblock and live input
 * reports all go through RunWhenDue, while Run itself checks no conditions. Whichever of Run or
 * Update sees the tree finished calls EndTree.
 */
#include "qe/scripts/AutoActionBlock.h"

namespace qe::scripts {

CAutoActionBlock::CAutoActionBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user), m_view(record), m_unblock(m_view.Unblock())
{
}

CAutoActionBlock::~CAutoActionBlock() = default;

void CAutoActionBlock::RunWhenDue()
{
    if (!HasFlag(kFlagComplete | kFlagBlocked) && !m_tree.IsRunning() && m_unblock.IsComplete())
        Run();
}

void CAutoActionBlock::Run()
{
    if (m_tree.Start(m_view.Tree(), *this) && m_tree.TakeFinished())
        EndTree();
}

void CAutoActionBlock::Update()
{
    m_tree.Update();
    if (m_tree.TakeFinished())
        EndTree();
}

void CAutoActionBlock::EndTree()
{
    // The flag is set before the dependents are told, so one that leads back into RunWhenDue finds
    // the block complete and starts nothing, unless it was Reset on the way.
    SetFlag(kFlagComplete);
    Complete(false);
    EndCommand();
}

void CAutoActionBlock::Reset()
{
    m_unblock.Reset();
    ClearFlag(kFlagComplete);
    RunWhenDue();
}

void CAutoActionBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    m_unblock.MarkDone(*block);
    if (!restoring)
        RunWhenDue();
}

void CAutoActionBlock::Unblock()
{
    ClearFlag(kFlagBlocked);
    RunWhenDue();
}

} // namespace qe::scripts
