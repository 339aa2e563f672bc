#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/SwitchInputs.h"

#include <vector>

namespace qe::scripts {

class CBlockIndex;

// The blocks that switch their members (the blocks in the "column" children of their
// element) off and on by their block and unblock inputs. Flag value 1 is the off switch.
class CMembersBlock : public CBlockBase {
public:
    ~CMembersBlock() override;

    void Update() override {}
    void Run() override {}
    // Members are switched by their group, not the group by its own group.
    void Block() override {}
    void Unblock() override {}

    // Finds the members among all blocks of the level, in set order, a block once for
    // each time the member list names it; then switches them off while the unblock inputs
    // are incomplete.
    void WireMembers(const CBlockIndex& blocks);
    int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }
    CBlockBase* GetMember(int32_t index) const { return m_members[static_cast<size_t>(index)]; }

protected:
    CMembersBlock(const uint8_t* record, CSceneScript* context, uint32_t user, bool cycle);

    // Flag value 1 and Block, respectively clear and Unblock, on every member.
    void Disable();
    void Enable();

    dump::CMembersRecord m_view;
    CSwitchInputs m_inputs;
    std::vector<CBlockBase*> m_members;
};

// Switches its members off and on; it never completes by itself.
class CGroupBlock : public CMembersBlock {
public:
    CGroupBlock(const uint8_t* record, CSceneScript* context, uint32_t user);

    void Evaluate() override {}
    void Reset() override {}
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { m_inputs.AppendLists(lists); }
    void OnInputComplete(CBlockBase* block, bool restoring) override;
};

// A group with a loop: it completes when it starts and whenever it is switched on, and
// when its loop inputs complete it resets every member and completes again, so that the
// blocks waiting for it (its first members) become ready again. A reset reached again
// while the cycle is resetting (a cycle among its own members, directly or through
// another cycle) is dropped with a warning instead of recursing without end.
class CCycleBlock : public CMembersBlock {
public:
    CCycleBlock(const uint8_t* record, CSceneScript* context, uint32_t user);

    // Completes unless switched off.
    void Evaluate() override;
    // Resets every member, then completes unless switched off.
    void Reset() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override;
    void OnInputComplete(CBlockBase* block, bool restoring) override;

private:
    CInputSet m_loop;
    bool m_resetting = false;
};

} // namespace qe::scripts
