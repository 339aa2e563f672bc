/*
 * Runs a door's flow through a single tree slot. TryTap checks the door and calls Run, which
 * starts the first tree; Advance then starts each following tree as the one before it finishes,
 * and Finish returns the door to idle. The block and unblock inputs switch the door on and off
 * apart from the phases.
 */
#include "qe/scripts/SceneBlock.h"

#include "qe/scripts/SceneScript.h"

namespace qe::scripts {

// m_inputs is built from m_view, so m_view must stay declared before it.
CSceneBlock::CSceneBlock(const uint8_t* record, CSceneScript* context, uint32_t user)
    : CBlockBase(record, context, user)
    , m_view(record)
    , m_inputs(m_view.Blocking(), m_view.Unblock())
{
    // A stored key string holds at most 87 bytes, so the record always fits.
    BuildNamedCommandRecord(m_openScene, "open_scene", "scene", m_view.Scene());
}

CSceneBlock::~CSceneBlock() = default;

void CSceneBlock::Report(bool ready)
{
    if (GetContext() != nullptr)
        GetContext()->ReportReadiness(this, ready);
}

CSceneObject* CSceneBlock::FindObject() const
{
    return FindSceneObject(m_view.Object());
}

void CSceneBlock::Update()
{
    m_tree.Update();
    Advance();
}

void CSceneBlock::Evaluate()
{
    // This only switches the door off; complete inputs leave the flag as it is.
    if (!m_inputs.Unblock().IsComplete())
        SetFlag(kFlagComplete);
    Report(IsOn());
}

void CSceneBlock::Reset()
{
    m_inputs.Reset();
    ClearFlag(kFlagComplete);
    if (!m_inputs.Unblock().IsComplete())
        SetFlag(kFlagComplete);
    Report(IsOn());
}

void CSceneBlock::Run()
{
    const uint8_t* preopen = m_view.PreopenTree();
    if (preopen == nullptr) {
        StartOpening();
    } else {
        m_tree.Start(preopen, *this);
        SetPhase(kPhasePreopen);
    }
    // A tree may be finished as soon as it is made, so the flow moves on here without waiting for
    // Update.
    Advance();
}

void CSceneBlock::StartOpening()
{
    // The opening is the scene controller's work and not one of the level's trees: it
    // is not counted.
    m_tree.Start(m_openScene, *this, false);
    SetPhase(kPhaseOpening);
}

void CSceneBlock::Advance()
{
    // Loops because a newly started tree can be finished already: three such trees pass through
    // all phases in one call.
    while (m_tree.TakeFinished()) {
        switch (GetPhase()) {
        case kPhasePreopen:
            // Ends the count of the preopen tree before the uncounted opening takes the slot.
            EndCommand();
            StartOpening();
            break;
        case kPhaseOpening:
            if (const uint8_t* postopen = m_view.PostopenTree()) {
                m_tree.Start(postopen, *this);
                SetPhase(kPhasePostopen);
            } else {
                // The door was used even without postopen commands; the opening was
                // never counted, so nothing ends.
                Finish();
            }
            break;
        case kPhasePostopen:
            // Completion is announced while the postopen tree still counts as busy.
            Finish();
            EndCommand();
            break;
        default:
            break;
        }
    }
}

void CSceneBlock::Finish()
{
    // kFlagComplete is not set here because it serves as the off switch.
    SetPhase(kPhaseIdle);
    Complete(false);
    Report(IsOn());
}

void CSceneBlock::OnInputComplete(CBlockBase* block, bool restoring)
{
    const CSwitchInputs::CFired fired = m_inputs.Mark(*block, restoring);
    // Off is handled before on, so an input that fires both leaves the door on.
    if (fired.off) {
        if (IsOn())
            Report(false);
        SetFlag(kFlagComplete);
    }
    if (fired.on) {
        ClearFlag(kFlagComplete);
        if (IsOn())
            Report(true);
    }
}

void CSceneBlock::Block()
{
    if (IsOn())
        Report(false);
    SetFlag(kFlagBlocked);
}

void CSceneBlock::Unblock()
{
    ClearFlag(kFlagBlocked);
    if (!HasFlag(kFlagComplete))
        Report(true);
}

bool CSceneBlock::TryTap(CSceneObject* object)
{
    if (!IsNamed(object, m_view.Object()) || !IsOn() || m_tree.IsRunning())
        return false;
    // Withdraws the readiness for the length of the flow; Finish reports it again.
    Report(false);
    Run();
    return true;
}

} // namespace qe::scripts
