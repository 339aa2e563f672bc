#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"

namespace qe::scripts {

// Completes when any one of its inputs completes; later completions change nothing
// until Reset.
class COrBlock : public CBlockBase {
public:
    // One of the inputs completed.
    static constexpr uint32_t kFlagInputDone = 4;

    COrBlock(const uint8_t* record, CSceneScript* context, uint32_t user);

    void Update() override {}
    void Evaluate() override { CompleteWhenDue(); }
    // Clears the completion and the input mark.
    void Reset() override { ClearFlag(kFlagComplete | kFlagInputDone); }
    void Run() override {}
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { lists->push_back(m_inputs); }
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override { SetFlag(kFlagBlocked); }
    void Unblock() override;
    // A restored completion is announced with restoring true.
    bool LoadState(CSceneObjectState& state) override { return LoadStateAndAnnounce(state); }

private:
    // Completes when an input is done and the block is neither complete nor blocked.
    void CompleteWhenDue();

    dump::CGuidListView m_inputs;
};

} // namespace qe::scripts
