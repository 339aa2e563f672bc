/*
 * Fades an object in or out by setting its alpha from the time left. The constructor either
 * finishes at once or keeps a handle to the target, which Update then works on. A fade that runs
 * out and one without a duration both close through End.
 */
#include "qe/scripts/FadeCommands.h"

#include "qe/scripts/ScriptDumpFormat.h"

namespace qe::scripts {

namespace {

constexpr float kNoAlpha = -1.0f;

} // namespace

CFadeCommand::CFadeCommand(const uint8_t* at, CScene* scene, uint32_t user, bool hide)
    : CCommandBase(scene, user), m_hide(hide)
{
    const dump::CCommandRecordView record(at);
    const uint32_t count = record.ArgumentCount();
    if (count != 1 && count != 2) {
        Finish();
        return;
    }
    // A missing duration becomes -1 and takes the immediate path below, so its unsigned form is
    // never counted down.
    const int32_t duration = count == 2 ? ReadScriptDuration(record.ArgumentText(1)) : -1;
    m_total = m_remaining = static_cast<uint32_t>(duration);
    CSceneObject* target = FindObject(record.ArgumentText(0));
    // Hiding a hidden object, or showing a visible one, does nothing.
    if (target == nullptr || target->HasFlag(CSceneObject::kFlagHidden) == m_hide) {
        Finish();
        return;
    }
    // Shown before the fade starts, whereas hiding sets the flag only in End, after the fade.
    if (!m_hide)
        target->ClearFlags(CSceneObject::kFlagHidden);
    if (duration <= 0) {
        End(*target);
        return;
    }
    target->SetAlpha(m_hide ? 1.0f : 0.0f);
    m_target = CObjectHandle(target);
}

void CFadeCommand::Update()
{
    if (IsFinished())
        return;
    CSceneObject* target = m_target.Get();
    if (target == nullptr) {
        Finish();
        return;
    }
    m_remaining = CountDown(m_remaining);
    if (m_remaining == 0) {
        End(*target);
        return;
    }
    // With 750 of 1000 ms left, passed is 0.25: hiding sets alpha 0.75, showing 0.25.
    const float passed = static_cast<float>(m_total - m_remaining) / static_cast<float>(m_total);
    target->SetAlpha(m_hide ? 1.0f - passed : passed);
}

void CFadeCommand::End(CSceneObject& target)
{
    target.SetAlpha(kNoAlpha);
    if (m_hide)
        target.AddFlags(CSceneObject::kFlagHidden);
    m_target.Reset();
    Finish();
}

} // namespace qe::scripts
