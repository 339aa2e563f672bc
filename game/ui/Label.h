#pragma once

// The game's label: the engine label turned about its text's centre, with a minimum
// layout size, a default digit-group separator taken from the game application, and
// setters that expand string references, fill placeholders and group numbers. None of
// the setters fits the font again; callers that need it call UpdateAutoScale.
#include "engine/gui/LabelWidget.h"

#include <cstdint>
#include <string>

namespace game::ui {

class CLabel : public zj::gui::CLabelWidget {
public:
    CLabel(zj::fonts::CFont* font, const std::u16string& text, const zj::core::CKeyString& name, int32_t layer,
        uint32_t eventMask);
    CLabel();

    zj::gui::CBaseWidget* Clone() override { return new CLabel(*this); }
    // The engine label's attributes, then "minwidth" with "minheight" and "angle".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Nothing while a render effect shows its snapshot of the label.
    void Render(zj::graphics::CRenderer& renderer) override;

    // A separator of 0 is the label's default one.
    virtual void SetNumber(int32_t value, char16_t separator);
    // "$" and a number become that localised string.
    virtual void SetText(const std::u16string& text);
    // True when the text differed and was stored.
    virtual bool SetTextIfChanged(const std::u16string& text);
    // The localised string of the number (the empty text for 0).
    virtual void SetTextById(int32_t number);
    // The first placeholder of the template becomes the grouped value.
    virtual void SetTextWithNumber(const std::u16string& text, const char16_t* placeholder, int32_t value,
        char16_t separator);
    // The first placeholder of the current text becomes the replacement.
    virtual void ReplaceInText(const char16_t* placeholder, const std::u16string& replacement);
    virtual void ReplaceNumberInText(const char16_t* placeholder, int32_t value, char16_t separator);

    char16_t GetDefaultSeparator() const { return m_separator; }
    void SetAngle(float degrees) { m_angle = degrees; }
    float GetAngle() const { return m_angle; }

private:
    char16_t SeparatorInUse(char16_t separator) const { return separator != 0 ? separator : m_separator; }

    char16_t m_separator;
    float m_angle = 0;
};

// "minwidth" with "minheight", both present and read, become the widget's minimum layout
// size, and its box is measured and arranged again; one alone does nothing.
void ReadMinLayoutSize(const zj::core::CSettingsGroup& node, zj::gui::CBaseWidget& widget);

} // namespace game::ui
