/*
 * Switches member blocks off and on as input sets complete. WireMembers must run first, because
 * the member list is empty until then and Disable and Enable just walk it. A cycle also completes
 * when evaluated, reset or switched on, and a further input set makes it reset its members and
 * start over.
 */
#include "qe/scripts/GroupBlocks.h"

#include "engine/core/Log.h"
#include "qe/scripts/ScriptWiring.h"

#include <algorithm>

namespace qe::scripts {

CMembersBlock::CMembersBlock(const uint8_t* record, CSceneScript* context, uint32_t user, bool cycle)
    : CBlockBase(record, context, user), m_view(record, cycle), m_inputs(m_view.Blocking(), m_view.Unblock())
{
}

CMembersBlock::~CMembersBlock() = default;

void CMembersBlock::WireMembers(const CBlockIndex& blocks)
{
    const dump::CGuidListView list = m_view.Members();
    std::vector<int32_t> positions;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const CBlockIndex::CRange range = blocks.Find(list.Guid(i));
        // One guid can match several blocks, so its whole range is taken.
        for (auto entry = range.begin; entry != range.end; ++entry)
            positions.push_back(entry->second);
    }
    // Positions found as 7, 2, 2 become 2, 2, 7: set order replaces list order and repeats stay.
    std::sort(positions.begin(), positions.end());
    m_members.clear();
    m_members.reserve(positions.size());
    for (const int32_t position : positions)
        m_members.push_back(blocks.At(position));
    // An empty unblock list counts as complete, so such a group starts on.
    if (!m_inputs.Unblock().IsComplete())
        Disable();
}

void CMembersBlock::Disable()
{
    SetFlag(kFlagComplete);
    for (CBlockBase* member : m_members)
        member->Block();
}

void CMembersBlock::Enable()
{
    ClearFlag(kFlagComplete);
    for (CBlockBase* member : m_members)
        member->Unblock();
}

CGroupBlock::CGroupBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CMembersBlock(record, context, user, false)
{
}

void CGroupBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    const CSwitchInputs::CFired fired = m_inputs.Mark(*block, restoring);
    if (fired.off)
        Disable();
    // Runs after Disable, so an input that fires both leaves the members on.
    if (fired.on)
        Enable();
}

CCycleBlock::CCycleBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CMembersBlock(record, context, user, true), m_loop(m_view.Loop())
{
}

void CCycleBlock::Evaluate()
{
    if (!HasFlag(kFlagComplete))
        Complete(false);
}

void CCycleBlock::Reset()
{
    if (m_resetting) {
        const std::string_view name = GetName();
        zj::core::GetLog().Write("script", 2, "block '%.*s' reset loop ignored", static_cast<int>(name.size()),
                                 name.data());
        return;
    }
    // The guard also covers Complete below, so a reset reached from there is dropped too.
    m_resetting = true;
    for (CBlockBase* member : m_members)
        member->Reset();
    if (!HasFlag(kFlagComplete))
        Complete(false);
    m_resetting = false;
}

void CCycleBlock::AppendInputLists(std::vector<dump::CGuidListView>* lists) const
{
    m_inputs.AppendLists(lists);
    lists->push_back(m_loop.List());
}

void CCycleBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    const CSwitchInputs::CFired fired = m_inputs.Mark(*block, restoring);
    // Marked before the restoring check, so a restored input still counts towards the loop though
    // nothing reacts to it now.
    const bool looped = m_loop.MarkDone(*block);
    if (restoring)
        return;
    if (fired.off)
        Disable();
    if (fired.on) {
        Enable();
        Complete(false);
    }
    // Handled after the switches, so Reset completes the cycle only if it is still on.
    if (looped) {
        Reset();
        // Emptied last, which also forgets loop inputs marked during the reset. A set left full
        // would answer complete for each further loop input and loop again at once.
        m_loop.Reset();
    }
}

} // namespace qe::scripts
