#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/InputSet.h"
#include "qe/scripts/RunningTree.h"

namespace qe {
class CSceneObject;
}

namespace qe::scripts {

// A tap target: a scene object of its own scene that, once the conditions and unblock
// inputs are complete, runs the correct tree on a tap with its active item and then
// completes. Taps while the conditions are incomplete run the incorrect tree, and taps
// with another item an alternative tree; neither completes the block. Its readiness
// goes to the scene script's overlay at every change.
class CActionBlock : public CBlockBase {
public:
    CActionBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    ~CActionBlock() override;

    void Update() override;
    // Reports the readiness.
    void Evaluate() override;
    // Empties the sets, clears the completion and the trigger, reports the readiness.
    void Reset() override;
    // Starts the correct tree.
    void Run() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override;
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override;
    void Unblock() override;
    // A restored completion sets the trigger and is announced with restoring true.
    bool LoadState(CSceneObjectState& state) override;

    bool TryCorrectTap(CSceneObject* object, const zj::core::CKeyString& item);
    // Taken when the tap would run the incorrect tree, even if none could be made.
    bool TryIncorrectTap(CSceneObject* object, const zj::core::CKeyString& item);
    // Taken when a commands record of the item exists, even if it has no tree.
    bool TryAlternativeTap(CSceneObject* object, const zj::core::CKeyString& item);

    // Conditions and unblock inputs complete, no tree running, not triggered, neither
    // complete nor blocked.
    bool IsReady() const;
    // The object of the block's scene that "object" names, or null.
    CSceneObject* FindObject() const;
    const zj::core::CKeyString& GetActiveObject() const { return m_view.ActiveObject(); }
    bool IsTriggered() const { return m_triggered; }
    bool IsRunning() const { return m_tree.IsRunning(); }

private:
    bool Matches(const CSceneObject* object) const;
    bool IsActiveItem(const zj::core::CKeyString& item) const;
    // Runs a tree that changes nothing when it ends (the incorrect and alternative ones).
    void RunSideTree(const uint8_t* tree);
    // The correct tree ended: complete.
    void EndCorrectTree();
    void Report(bool ready);

    CInputSet m_conditions;
    CInputSet m_unblock;
    bool m_triggered = false;
    dump::CActionRecord m_view;
    CRunningTree m_tree;
};

} // namespace qe::scripts
