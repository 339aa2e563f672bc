/*
 * Decides when a script block may run and answers taps on its object. Finished blocks arrive
 * through OnInputComplete and are marked in two input lists; when both are complete and nothing
 * else holds the block back, it reports itself ready to its context. A correct tap runs the main
 * tree and completes the block, whereas the other two kinds run a side tree and leave it open.
 * Update has to be called while a tree runs, as it notices the end.
 */
#include "qe/scripts/ActionBlock.h"

#include "qe/scripts/SceneScript.h"

namespace qe::scripts {

CActionBlock::CActionBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user)
    , m_conditions(dump::CActionRecord(record).Conditions())
    , m_unblock(dump::CActionRecord(record).Unblock())
    , m_view(record)
{
}

CActionBlock::~CActionBlock() = default;

bool CActionBlock::IsReady() const
{
    return m_conditions.IsComplete() && m_unblock.IsComplete() && !m_tree.IsRunning() && !m_triggered &&
           !HasFlag(kFlagComplete | kFlagBlocked);
}

CSceneObject* CActionBlock::FindObject() const
{
    return FindSceneObject(m_view.Object());
}

bool CActionBlock::Matches(const CSceneObject* object) const
{
    return IsNamed(object, m_view.Object());
}

bool CActionBlock::IsActiveItem(const zj::core::CKeyString& item) const
{
    return m_view.ActiveObject().CompareText(zj::core::CKeyString::kNarrow, item.GetText()) == 0;
}

void CActionBlock::Report(bool ready)
{
    if (GetContext() != nullptr)
        GetContext()->ReportReadiness(this, ready);
}

void CActionBlock::Update()
{
    m_tree.Update();
    if (!m_tree.TakeFinished())
        return;
    // Side trees are refused once m_triggered is set, so the flag tells that the finished tree was
    // the main one.
    if (m_triggered)
        EndCorrectTree();
    EndCommand();
}

void CActionBlock::Evaluate()
{
    Report(IsReady());
}

void CActionBlock::Reset()
{
    m_conditions.Reset();
    m_unblock.Reset();
    // The blocked flag is left alone, so a blocked block still reports not ready after a reset.
    ClearFlag(kFlagComplete);
    m_triggered = false;
    Report(IsReady());
}

void CActionBlock::Run()
{
    if (!m_tree.Start(m_view.CorrectTree(), *this))
        return;
    m_triggered = true;
    // A tree that is already over when Start returns is wrapped up here, without waiting for an
    // Update.
    if (!m_tree.TakeFinished())
        return;
    EndCorrectTree();
    EndCommand();
}

void CActionBlock::EndCorrectTree()
{
    SetFlag(kFlagComplete);
    // False marks a completion in play; LoadState passes true for one that is restored.
    Complete(false);
}

void CActionBlock::AppendInputLists(std::vector<dump::CGuidListView>* lists) const
{
    lists->push_back(m_conditions.List());
    lists->push_back(m_unblock.List());
}

void CActionBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    m_unblock.MarkDone(*block);
    m_conditions.MarkDone(*block);
    // While restoring, inputs are marked without a report; Evaluate reports the current state on
    // request.
    if (!restoring && IsReady())
        Report(true);
}

void CActionBlock::Block()
{
    // IsReady reads the blocked flag, so it must be asked before the flag is set; afterwards it is
    // false and the withdrawal would not be reported.
    if (IsReady())
        Report(false);
    SetFlag(kFlagBlocked);
}

void CActionBlock::Unblock()
{
    // Here the flag goes first, for the same reason: IsReady is false while it is set.
    ClearFlag(kFlagBlocked);
    if (IsReady())
        Report(true);
}

bool CActionBlock::LoadState(CSceneObjectState& state)
{
    CBlockBase::LoadState(state);
    if (HasFlag(kFlagComplete)) {
        // A block restored as complete counts as triggered, so later taps are refused, and its
        // tree is not run again.
        m_triggered = true;
        Complete(true);
    }
    return true;
}

bool CActionBlock::TryCorrectTap(CSceneObject* object, const zj::core::CKeyString& item)
{
    if (!Matches(object) || m_view.CorrectTree() == nullptr || !IsReady() || !IsActiveItem(item))
        return false;
    // Readiness is withdrawn before Run because Run can complete the block and end the command
    // within the same call.
    Report(false);
    Run();
    return true;
}

bool CActionBlock::TryIncorrectTap(CSceneObject* object, const zj::core::CKeyString& item)
{
    // This is the right item used too early: the unblock list is complete but the conditions are
    // not. TryCorrectTap needs both complete, so one state never suits both.
    if (!Matches(object) || !m_unblock.IsComplete() || m_conditions.IsComplete() || m_tree.IsRunning() ||
        m_triggered || HasFlag(kFlagBlocked) || m_view.IncorrectTree() == nullptr || !IsActiveItem(item))
        return false;
    RunSideTree(m_view.IncorrectTree());
    return true;
}

bool CActionBlock::TryAlternativeTap(CSceneObject* object, const zj::core::CKeyString& item)
{
    // This covers items other than the active one, whether or not the conditions are complete. The
    // item selects its own commands, and without a match the tap is not taken.
    if (m_view.CommandsCount() == 0 || !m_unblock.IsComplete() || m_tree.IsRunning() || m_triggered ||
        HasFlag(kFlagBlocked) || !Matches(object) || IsActiveItem(item))
        return false;
    const uint8_t* commands = dump::FindCommands(m_view.FirstCommands(), m_view.CommandsCount(), item);
    if (commands == nullptr)
        return false;
    RunSideTree(dump::TreeOf(dump::CCommandsRecordView(commands)));
    return true;
}

void CActionBlock::RunSideTree(const uint8_t* tree)
{
    // m_triggered stays false here, so the block can take another tap after a side tree ends.
    if (m_tree.Start(tree, *this) && m_tree.TakeFinished())
        EndCommand();
}

} // namespace qe::scripts
