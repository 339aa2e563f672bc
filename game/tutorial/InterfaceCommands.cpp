/*
 * Each command copies its attributes in Load and acts in Execute, mostly by passing the stored
 * name on to the context. CShow and CLock build on the loading of CHide. CBlockInput talks to the
 * level itself and does nothing when the context has none.
 */
#include "game/tutorial/InterfaceCommands.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/DragBoxWidget.h"
#include "game/tutorial/Attributes.h"
#include "game/tutorial/Context.h"

namespace game::tutorial::cmd {

void CHide::Load(const zj::core::CSettingsGroup& element) { m_control = ReadText(element, "control"); }

void CHide::Execute(CContext& context) { context.Hide(m_control); }

void CShow::Execute(CContext& context) { context.Show(m_control); }

void CLock::Load(const zj::core::CSettingsGroup& element)
{
    // The base fills m_control; without this call the lock would be applied to an empty name.
    CHide::Load(element);
    m_lock = ReadFlag(element, "lock", true);
}

void CLock::Execute(CContext& context)
{
    if (m_lock)
        context.Lock(m_control);
    else
        context.Unlock(m_control);
}

void CBlockInput::Execute(CContext& context)
{
    ITutorialLevel* level = context.GetLevel();
    if (!level)
        return;
    if (m_value)
        level->DisableControls();
    else
        level->EnableControls();
}

void CClosePanel::Load(const zj::core::CSettingsGroup& element) { m_panel = ReadText(element, "id"); }

void CClosePanel::Execute(CContext& context) { context.ClosePanel(m_panel); }

void CCanClosePanel::Load(const zj::core::CSettingsGroup& element)
{
    // The override replaces the base's loading, so it is called here to keep the flag that Execute
    // passes on with the panel.
    CBoolValueCommand::Load(element);
    m_panel = ReadText(element, "type");
}

void CCanClosePanel::Execute(CContext& context) { context.SetPanelCanClose(m_panel, m_value); }

void CDragBoxState::Load(const zj::core::CSettingsGroup& element)
{
    m_id = ReadText(element, "id");
    m_disabled = ReadFlag(element, "disabled");
}

void CDragBoxState::Execute(CContext& context)
{
    // The cast gives null both for a missing widget and for one of another kind, so either is
    // skipped.
    if (auto* box = dynamic_cast<zj::gui::CDragBoxWidget*>(context.FindWidget(m_id)))
        box->SetDragLocked(m_disabled);
}

void CTapArea::Execute(CContext& context) { context.SetTapArea(); }

void CCancelTutorial::Load(const zj::core::CSettingsGroup& element) { m_id = ReadText(element, "id"); }

void CCancelTutorial::Execute(CContext& context) { context.CancelTutorial(m_id); }

} // namespace game::tutorial::cmd
