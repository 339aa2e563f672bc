/*
 * Waits for a scene event, runs its tree and completes. OnSceneEvent is the gate to Run, and an
 * event that fails its test is dropped, not kept for later.
 */
#include "qe/scripts/SceneEventBlock.h"

namespace qe::scripts {

CSceneEventBlock::CSceneEventBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user), m_view(record), m_unblock(m_view.Unblock())
{
}

CSceneEventBlock::~CSceneEventBlock() = default;

void CSceneEventBlock::Update()
{
    m_tree.Update();
    if (m_tree.TakeFinished())
        EndTree();
}

void CSceneEventBlock::EndTree()
{
    // Set only after a tree has ended, so the block then ignores events until Reset.
    SetFlag(kFlagComplete);
    Complete(false);
    EndCommand();
}

void CSceneEventBlock::Reset()
{
    m_unblock.Reset();
    ClearFlag(kFlagComplete);
}

void CSceneEventBlock::Run()
{
    const uint8_t* tree = m_view.Tree();
    if (tree == nullptr) {
        Complete(false);
        return;
    }
    // A tree that is finished on creation completes the block in this same call.
    if (m_tree.Start(tree, *this) && m_tree.TakeFinished())
        EndTree();
}

void CSceneEventBlock::OnSceneEvent(bool opened)
{
    if (!HasFlag(kFlagComplete | kFlagBlocked) && opened == m_view.OnOpening() && m_unblock.IsComplete() &&
        !m_tree.IsRunning())
        Run();
}

} // namespace qe::scripts
