#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/NamedCommandRecord.h"
#include "qe/scripts/RunningTree.h"
#include "qe/scripts/SwitchInputs.h"

namespace qe {
class CSceneObject;
}

namespace qe::scripts {

// A door to another scene: a tap on its object runs the preopen tree, then the command
// "open_scene" with the argument "scene" (the block's scene id), then the postopen tree,
// and completes. Flag value 1 is its off switch, driven by its block and unblock inputs.
// The phase is kept in the flags: 4 idle, 8 preopen, 16 opening, 32 postopen. Without a
// registered "open_scene" the flow stops in phase 16, from which a tap starts it again.
class CSceneBlock : public CBlockBase {
public:
    static constexpr uint32_t kPhaseIdle = 4;
    static constexpr uint32_t kPhasePreopen = 8;
    static constexpr uint32_t kPhaseOpening = 16;
    static constexpr uint32_t kPhasePostopen = 32;
    static constexpr uint32_t kPhaseMask = kPhaseIdle | kPhasePreopen | kPhaseOpening | kPhasePostopen;

    CSceneBlock(const uint8_t* record, CSceneScript* context, uint32_t user);
    ~CSceneBlock() override;

    void Update() override;
    // Off while the unblock inputs are incomplete; reports the readiness.
    void Evaluate() override;
    void Reset() override;
    // Starts the flow.
    void Run() override;
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { m_inputs.AppendLists(lists); }
    void OnInputComplete(CBlockBase* block, bool restoring) override;
    void Block() override;
    void Unblock() override;

    // Taken when the object matches, the block is on and unblocked and no tree runs.
    bool TryTap(CSceneObject* object);
    // The object of the block's scene that "object" names, or null.
    CSceneObject* FindObject() const;
    uint32_t GetPhase() const { return m_flags & kPhaseMask; }
    bool IsRunning() const { return m_tree.IsRunning(); }
    // The in-memory "open_scene" record that the opening hands to the command registry.
    const uint8_t* GetOpenSceneRecord() const { return m_openScene; }

private:
    // Neither off nor blocked.
    bool IsOn() const { return !HasFlag(kFlagComplete | kFlagBlocked); }
    void SetPhase(uint32_t phase) { m_flags = (m_flags & ~kPhaseMask) | phase; }
    void StartOpening();
    // Moves through the phases while the running tree has finished.
    void Advance();
    // The flow ended: complete and report.
    void Finish();
    void Report(bool ready);

    dump::CSceneBlockRecord m_view;
    CRunningTree m_tree;
    CSwitchInputs m_inputs;
    uint8_t m_openScene[kNamedCommandRecordSize];
};

} // namespace qe::scripts
