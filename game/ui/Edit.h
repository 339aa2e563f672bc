#pragma once

// The game's text edit: the engine edit with a minimum layout size, string references
// expanded in set texts, and a set of allowed characters that replaces the engine's own
// check of typed characters.
#include "engine/gui/EditWidget.h"

#include <string>

namespace game::ui {

class CEdit : public zj::gui::CEditWidget {
public:
    // Empty pictures and text, every character allowed.
    CEdit();
    // The text, the look and the allowed characters, with its own filter.
    CEdit(const CEdit& source);

    zj::gui::CBaseWidget* Clone() override { return new CEdit(*this); }
    // The engine edit's attributes, then "minwidth" with "minheight".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;

    // "$" and a number become that localised string.
    virtual void SetText(const std::u16string& text);
    // Only a different text is stored, so an unchanged one sends no "text_changed".
    virtual void SetTextIfChanged(const std::u16string& text);
    // An empty text allows every character.
    virtual void SetAllowedChars(const std::u16string& characters);
    virtual bool IsCharAllowed(char16_t character);

    const std::u16string& GetAllowedChars() const { return m_allowed; }

private:
    void InstallFilter();

    std::u16string m_allowed;
};

} // namespace game::ui
