/*
 * Text edit whose filter for typed characters is bound to the object itself. Both constructors
 * install it, and it reads the allowed set at each call, so SetAllowedChars takes effect without a
 * reinstall. Texts set from code are expanded first and compared afterwards, and only a differing
 * one goes on to the engine's SetText.
 */
#include "game/ui/Edit.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/StringsFactory.h"
#include "game/ui/Label.h"

namespace game::ui {

CEdit::CEdit()
    : zj::gui::CEditWidget(zj::graphics::CImage(), zj::graphics::CImage(), std::u16string(), nullptr,
          CInsets{0, 0, 0, 0}, zj::core::CSettingsGroup::GetEmptyKey(), 0, 0)
{
    InstallFilter();
}

CEdit::CEdit(const CEdit& source) : zj::gui::CEditWidget(source), m_allowed(source.m_allowed)
{
    InstallFilter();
}

// The filter asks this edit, so a copy installs its own.
void CEdit::InstallFilter()
{
    SetCallback([this](char16_t character) { return IsCharAllowed(character); });
}

void CEdit::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CEditWidget::Load(node, templates);
    ReadMinLayoutSize(node, *this);
}

void CEdit::SetText(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    // Without a strings factory the text is taken as it stands. The comparison sees the expanded
    // text, so a reference to the string already shown counts as unchanged.
    SetTextIfChanged(strings ? strings->ExpandStringRefs(text) : text);
}

void CEdit::SetTextIfChanged(const std::u16string& text)
{
    if (text != GetText())
        zj::gui::CEditWidget::SetText(text);
}

void CEdit::SetAllowedChars(const std::u16string& characters)
{
    m_allowed = characters;
}

bool CEdit::IsCharAllowed(char16_t character)
{
    return m_allowed.empty() || m_allowed.find(character) != std::u16string::npos;
}

} // namespace game::ui
