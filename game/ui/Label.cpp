/*
 * Draws and fills the game's text label. The number and placeholder setters build a string, with a
 * separator of 0 replaced by the label's own, and pass it to SetText; that expands string
 * references and hands the result to SetTextIfChanged, which stores it only when it differs.
 * References inside a replacement are therefore expanded too. Loading adds a minimum layout size
 * and an angle, and Render applies the angle around the engine label's drawing.
 */
#include "game/ui/Label.h"

#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/StringsFactory.h"
#include "game/app/GameApplication.h"
#include "game/app/TextHelpers.h"
#include "game/ui/TextFormat.h"

#include <cmath>

namespace game::ui {

namespace {

// The application's separator; a space, its own default, without one.
char16_t DefaultSeparator()
{
    // Each label keeps the value from its construction, so a later change of the application's
    // separator does not reach it.
    const CGameApplication* application = CGameApplication::GetInstance();
    return application ? application->GetThousandSeparator() : u' ';
}

} // namespace

CLabel::CLabel(zj::fonts::CFont* font, const std::u16string& text, const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : zj::gui::CLabelWidget(font, text, name, layer, eventMask), m_separator(DefaultSeparator())
{
}

CLabel::CLabel() : m_separator(DefaultSeparator())
{
}

void CLabel::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CLabelWidget::Load(node, templates);
    ReadMinLayoutSize(node, *this);
    zj::gui::ReadAttributeFloat(node, "angle", m_angle);
}

void ReadMinLayoutSize(const zj::core::CSettingsGroup& node, zj::gui::CBaseWidget& widget)
{
    if (!zj::gui::FindWidgetAttribute(node, "minwidth") || !zj::gui::FindWidgetAttribute(node, "minheight"))
        return;
    float width = 0;
    float height = 0;
    // The single & runs both reads whatever the first returns; if either fails, the layout is left
    // as it was.
    if (zj::gui::ReadAttributeFloat(node, "minwidth", width) & zj::gui::ReadAttributeFloat(node, "minheight", height)) {
        if (const zj::gui::CBaseWidget::CLayoutBoxPtr box = widget.GetLayoutBox())
            box->SetMinSize(width, height);
        widget.UpdateLayoutFlat();
        widget.ArrangeLayoutFlat();
    }
}

void CLabel::Render(zj::graphics::CRenderer& renderer)
{
    if (const zj::graphics::CRenderPipelineControl* effect = GetRenderPipelineControl(); effect && effect->HasSnapshot())
        return;
    const zj::graphics::CTextBox area = GetScaledTextArea();
    zj::misc::CMatrix3 rotation;
    // The angle is in degrees and becomes radians: 90 gives about 1.571. A text area of 200 by 40
    // turns about (100, 20).
    zj::misc::CMatrix3::MakeRotationAboutPoint(
        rotation, m_angle * static_cast<float>(M_PI) / 180.0f, {area.width / 2.0f, area.height / 2.0f});
    // The pop below must match this push, or the rotation would carry over to whatever is drawn
    // next.
    renderer.PushTransform();
    renderer.MultiplyTransform(rotation);
    zj::gui::CLabelWidget::Render(renderer);
    renderer.PopTransform();
}

void CLabel::SetNumber(int32_t value, char16_t separator)
{
    SetText(FormatNumberWithSeparator(value, SeparatorInUse(separator)));
}

void CLabel::SetText(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    SetTextIfChanged(strings ? strings->ExpandStringRefs(text) : text);
}

bool CLabel::SetTextIfChanged(const std::u16string& text)
{
    // SetText passes expanded text, so expanded is compared with expanded; a direct call expands
    // nothing.
    if (text == GetText())
        return false;
    AssignText(text);
    return true;
}

void CLabel::SetTextById(int32_t number)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    const char16_t* text = strings ? strings->GetString(number) : nullptr;
    // A missing factory or string clears the label.
    SetText(text ? std::u16string(text) : std::u16string());
}

void CLabel::SetTextWithNumber(const std::u16string& text, const char16_t* placeholder, int32_t value,
    char16_t separator)
{
    SetText(ReplaceNumber(text, placeholder, value, SeparatorInUse(separator)));
}

void CLabel::ReplaceInText(const char16_t* placeholder, const std::u16string& replacement)
{
    SetText(ReplaceText(GetText(), placeholder, replacement));
}

void CLabel::ReplaceNumberInText(const char16_t* placeholder, int32_t value, char16_t separator)
{
    SetText(ReplaceNumber(GetText(), placeholder, value, SeparatorInUse(separator)));
}

} // namespace game::ui
