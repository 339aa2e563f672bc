/*
 * Keeps one checked flag and copies it to the tick child's visibility whenever a layout is loaded,
 * the state is set or the button is pressed.
 */
#include "game/ui/Checkbox.h"

#include "engine/res/KeyStringValue.h"

#include <cstring>

namespace game::ui {

CCheckbox::CCheckbox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
    LoadFromAsset(zj::res::MakeKey("checkbox"));
}

void CCheckbox::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    m_tick = FindChild(zj::res::MakeKey("tick_image"), true);
    ShowTick();
}

void CCheckbox::SetChecked(bool checked)
{
    m_checked = checked;
    ShowTick();
}

void CCheckbox::ShowTick()
{
    if (!m_tick)
        return;
    const uint32_t flags = m_tick->GetFlags();
    // Only the hidden bit changes; the tick's other flags stay as they were.
    m_tick->SetFlags(m_checked ? flags & ~kHidden : flags | kHidden);
}

void CCheckbox::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (!name || std::strcmp(name, "pressed") != 0 || !sender || zj::res::KeyText(sender->GetName()) != "tick_button")
        return;
    // Flipped before the parent is told, so a handler that calls IsChecked gets the new state.
    m_checked = !m_checked;
    ShowTick();
    if (zj::gui::CBaseWidget* parent = GetParent())
        parent->OnEvent("pressed", this);
}

} // namespace game::ui
