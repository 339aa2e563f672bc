#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/RunningTree.h"
#include "qe/scripts/SwitchInputs.h"

namespace qe {
class CSceneObject;
}

namespace qe::scripts {

// A tappable object with one reaction per active item that completes every time a
// reaction ends and stays usable. Flag value 1 is its off switch: on from the start when
// it has unblock inputs, turned on by its block inputs and off by its unblock inputs,
// each set re-arming after it fired, so the switch can flip any number of times.
class CEnvironmentBlock : public CBlockBase {
public:
    CEnvironmentBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    ~CEnvironmentBlock() override;

    void Update() override;
    void Evaluate() override {}
    // Empties both sets; off again when it has unblock inputs.
    void Reset() override;
    void Run() override {}
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { m_inputs.AppendLists(lists); }
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override { SetFlag(kFlagBlocked); }
    void Unblock() override { ClearFlag(kFlagBlocked); }

    // Taken when the object matches, the block is on, unblocked and idle, and a commands
    // record of the item exists (even one without a tree).
    bool TryTap(CSceneObject* object, const zj::core::CKeyString& item);

    bool IsRunning() const { return m_tree.IsRunning(); }

private:
    void EndReaction();

    dump::CEnvironmentRecord m_view;
    CRunningTree m_tree;
    CSwitchInputs m_inputs;
};

} // namespace qe::scripts
