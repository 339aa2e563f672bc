#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/InputSet.h"
#include "qe/scripts/RunningTree.h"

#include <vector>

namespace qe::scripts {

class IMinigame;

// Hands control to a minigame made by the minigame registry from the block's minigame
// name whenever the block becomes ready (neither complete nor blocked, unblock inputs
// complete; the conditions are recorded but gate nothing). The minigame reports its end
// through Run, and the block completes at its next Update.
class CMinigameBlock : public CBlockBase {
public:
    // The minigame reported its end.
    static constexpr uint32_t kFlagFinished = 4;

    CMinigameBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    // Clears the owner of every minigame made for the block that is still there, so that
    // one reporting its end after the level is gone reports to nobody.
    ~CMinigameBlock() override;

    // Completes after the minigame's end, then advances the command slot.
    void Update() override;
    void Evaluate() override;
    void Reset() override {}
    // Called by the minigame when it has finished: stops it.
    void Run() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override;
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override;
    void Unblock() override;
    // A restored completion is announced with restoring true.
    bool LoadState(CSceneObjectState& state) override { return LoadStateAndAnnounce(state); }

    bool IsReady() const { return !HasFlag(kFlagComplete | kFlagBlocked) && m_unblock.IsComplete(); }
    // The newest minigame made for the block; null once it has ended.
    IMinigame* GetMinigame() const { return m_minigame; }
    const zj::core::CKeyString& GetMinigameName() const { return m_view.Minigame(); }

    // IMinigame::SetOwner: a minigame joins or leaves the block's minigames.
    void AdoptMinigame(IMinigame* minigame) { m_adopted.push_back(minigame); }
    void ForgetMinigame(IMinigame* minigame);

private:
    // Reports ready, then asks the registry for a minigame.
    void BecomeReady();
    void Report(bool ready);

    CInputSet m_conditions;
    CInputSet m_unblock;
    dump::CMinigameRecord m_view;
    IMinigame* m_minigame = nullptr;
    // Every minigame whose owner is this block, the newest last.
    std::vector<IMinigame*> m_adopted;
    // The record's tree has a slot that Update advances, but nothing starts it.
    CRunningTree m_tree;
};

} // namespace qe::scripts
