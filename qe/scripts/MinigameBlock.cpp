/*
 * Turns readiness into a running minigame and the minigame's end into the block's completion.
 * Evaluate, Unblock and OnInputComplete lead to BecomeReady, which asks the registry; Run only
 * marks the end, and the next Update completes the block.
 */
#include "qe/scripts/MinigameBlock.h"

#include "qe/scripts/Minigame.h"
#include "qe/scripts/SceneScript.h"

#include <algorithm>

namespace qe::scripts {

CMinigameBlock::CMinigameBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user)
    , m_conditions(dump::CMinigameRecord(record).Conditions())
    , m_unblock(dump::CMinigameRecord(record).Unblock())
    , m_view(record)
{
}

CMinigameBlock::~CMinigameBlock()
{
    // SetOwner calls back into ForgetMinigame, which erases from m_adopted, so the loop walks a
    // list of its own.
    const std::vector<IMinigame*> adopted = std::move(m_adopted);
    m_adopted.clear();
    for (IMinigame* minigame : adopted)
        minigame->SetOwner(nullptr);
}

void CMinigameBlock::ForgetMinigame(IMinigame* minigame)
{
    const auto found = std::find(m_adopted.begin(), m_adopted.end(), minigame);
    if (found != m_adopted.end())
        m_adopted.erase(found);
    if (m_minigame == minigame)
        m_minigame = nullptr;
}

void CMinigameBlock::Report(bool ready)
{
    if (GetContext() != nullptr)
        GetContext()->ReportReadiness(this, ready);
}

void CMinigameBlock::BecomeReady()
{
    Report(true);
    // Each call asks for a new minigame; earlier ones stay in m_adopted while m_minigame moves to
    // the newest.
    m_minigame = CMinigameRegistry::GetInstance().Create(this, m_view.Minigame());
}

void CMinigameBlock::Update()
{
    // kFlagComplete makes this run once, however often Run is called.
    if (HasFlag(kFlagFinished) && !HasFlag(kFlagComplete)) {
        SetFlag(kFlagComplete);
        Complete(false);
        m_minigame = nullptr;
        Report(false);
    }
    m_tree.Update();
    if (m_tree.TakeFinished())
        EndCommand();
}

void CMinigameBlock::Evaluate()
{
    if (HasFlag(kFlagComplete))
        return;
    if (IsReady())
        BecomeReady();
    else
        Report(false);
}

void CMinigameBlock::Run()
{
    if (m_minigame != nullptr)
        m_minigame->Stop();
    SetFlag(kFlagFinished);
}

void CMinigameBlock::AppendInputLists(std::vector<dump::CGuidListView>* lists) const
{
    lists->push_back(m_conditions.List());
    lists->push_back(m_unblock.List());
}

void CMinigameBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    // Both sets are marked even while restoring; only the start of a minigame is held back then.
    const bool unblocked = m_unblock.MarkDone(*block);
    m_conditions.MarkDone(*block);
    if (!restoring && unblocked && IsReady())
        BecomeReady();
}

void CMinigameBlock::Block()
{
    // Asked before the flag is set, since IsReady is false for a blocked block and the withdrawal
    // would go unreported.
    if (IsReady())
        Report(false);
    SetFlag(kFlagBlocked);
}

void CMinigameBlock::Unblock()
{
    ClearFlag(kFlagBlocked);
    if (IsReady())
        BecomeReady();
}

} // namespace qe::scripts
