#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/InputSet.h"
#include "qe/scripts/RunningTree.h"

namespace qe::scripts {

// Runs its tree by itself as soon as its unblock inputs are complete, and completes when
// the tree ends; only Reset arms it again.
class CAutoActionBlock : public CBlockBase {
public:
    CAutoActionBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    ~CAutoActionBlock() override;

    void Update() override;
    void Evaluate() override { RunWhenDue(); }
    // Empties the set and clears the completion, then runs when due.
    void Reset() override;
    void Run() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { lists->push_back(m_unblock.List()); }
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override { SetFlag(kFlagBlocked); }
    void Unblock() override;
    // A restored completion is announced with restoring true.
    bool LoadState(CSceneObjectState& state) override { return LoadStateAndAnnounce(state); }

    bool IsRunning() const { return m_tree.IsRunning(); }

private:
    // Runs when neither complete nor blocked, idle and the unblock inputs are complete.
    void RunWhenDue();
    void EndTree();

    dump::CAutoActionRecord m_view;
    CRunningTree m_tree;
    CInputSet m_unblock;
};

} // namespace qe::scripts
