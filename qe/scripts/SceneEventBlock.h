#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/InputSet.h"
#include "qe/scripts/RunningTree.h"

namespace qe::scripts {

// Reacts to the opening or the closing of its scene, when its unblock inputs are complete
// at that moment: runs its tree and completes when it ends. Without commands it completes
// at once and stays armed, firing again at every matching event.
class CSceneEventBlock : public CBlockBase {
public:
    CSceneEventBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    ~CSceneEventBlock() override;

    void Update() override;
    void Evaluate() override {}
    // Empties the set and clears the completion.
    void Reset() override;
    void Run() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { lists->push_back(m_unblock.List()); }
    // Only records the input: the block waits for its event.
    void OnInputComplete(CBlockBase* block, bool) override { m_unblock.MarkDone(*block); }
    void Block() override { SetFlag(kFlagBlocked); }
    void Unblock() override { ClearFlag(kFlagBlocked); }
    // A restored completion is announced with restoring true.
    bool LoadState(CSceneObjectState& state) override { return LoadStateAndAnnounce(state); }

    // Runs when the event is the block's, it is neither complete nor blocked, its inputs
    // are complete and no tree runs.
    void OnSceneEvent(bool opened);

    bool IsRunning() const { return m_tree.IsRunning(); }
    bool IsForOpening() const { return m_view.OnOpening(); }

private:
    void EndTree();

    dump::CSceneEventRecord m_view;
    CRunningTree m_tree;
    CInputSet m_unblock;
};

} // namespace qe::scripts
