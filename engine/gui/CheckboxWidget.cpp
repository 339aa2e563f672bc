/*
 * Builds a two-state box from child image and label widgets and shows its state by hiding,
 * swapping or fading them. The parts come from the constructor, from Load, which replaces them
 * with a template's, or from BindParts, which finds them by their fixed names. SetCheck changes
 * the tick: it sets the hidden flags or the timer's direction and reports through OnAction. Update
 * turns the timer's total into the mark's alpha, and Render has RefreshParts match the parts to
 * the disabled flag before drawing.
 */
#include "engine/gui/CheckboxWidget.h"

#include "engine/core/Clock.h"
#include "engine/core/SettingsGroup.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using CImagePtr = zj::misc::CRefPtr<CImageWidget>;

// Changes the hidden bit alone. Null is accepted because SetCheck already runs in the constructor,
// where the grey parts do not exist yet.
void SetHidden(CBaseWidget* widget, bool hidden)
{
    if (!widget)
        return;
    const uint32_t flags = widget->GetFlags();
    widget->SetFlags(hidden ? flags | CBaseWidget::kHidden : flags & ~CBaseWidget::kHidden);
}

// The name has to be one of the kPart keys, since BindParts looks the parts up by them.
CImagePtr MakePart(const zj::graphics::CImage& image, const zj::core::CKeyString& name)
{
    CImagePtr part(new CImageWidget(image, name, 0, 0));
    part->SetNameFromLayout(false);
    return part;
}

} // namespace

const zj::core::CKeyStringStorage<88> CCheckboxWidget::kPartBox("__zj_checkbox_widget_box");
const zj::core::CKeyStringStorage<88> CCheckboxWidget::kPartCheck("__zj_checkbox_widget_check");
const zj::core::CKeyStringStorage<88> CCheckboxWidget::kPartGrayBox("__zj_checkbox_widget_gray_box");
const zj::core::CKeyStringStorage<88> CCheckboxWidget::kPartGrayCheck("__zj_checkbox_widget_gray_check");
const zj::core::CKeyStringStorage<88> CCheckboxWidget::kPartLabel("__zj_checkbox_widget_label");

CCheckboxWidget::CCheckboxWidget(const zj::graphics::CImage& box, const zj::graphics::CImage& mark,
    zj::fonts::CFont* font, const std::u16string& text, const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove)
    , m_box(MakePart(box, kPartBox))
    , m_mark(MakePart(mark, kPartCheck))
    , m_label(new CLabelWidget(font, text, kPartLabel, 0, 0))
    , m_markTimer(zj::core::CTimer::Create(nullptr))
{
    m_label->SetNameFromLayout(false);
    // Counting down matches an unticked box. The timer stays paused because the check time is 0
    // until Load sets one.
    m_markTimer->speed = -1;
    m_markTimer->Pause(true);
    ArrangeParts();
    AddChild(m_label);
    AddChild(m_box);
    AddChild(m_mark);
    zj::graphics::CColor clear = m_mark->GetColor();
    clear.a = 0;
    m_mark->SetColor(clear);
    // Inside the constructor the virtual OnAction resolves to this class's version, whatever a
    // derived class overrides, and with no parent it sends nothing.
    SetCheck(false, true);
}

// The copy creates a timer of its own because each destructor destroys the timer it holds. Its
// part pointers stay null until BindParts runs.
CCheckboxWidget::CCheckboxWidget(const CCheckboxWidget& source)
    : CWidget(source)
    , m_ticked(source.m_ticked)
    , m_indent(source.m_indent)
    , m_soundOnCheck(source.m_soundOnCheck)
    , m_soundOnCheckTrue(source.m_soundOnCheckTrue)
    , m_soundOnCheckFalse(source.m_soundOnCheckFalse)
    , m_markTimer(zj::core::CTimer::Create(nullptr))
    , m_checkTime(source.m_checkTime)
{
    m_markTimer->speed = -1;
    if (m_checkTime == 0)
        m_markTimer->Pause(true);
}

CCheckboxWidget::~CCheckboxWidget() { zj::core::CTimer::Destroy(m_markTimer); }

// The order matters: old parts leave before new ones with the same names are added, the parts
// exist before ArrangeParts measures them, and the check time is known before SetCheck chooses
// between fading and hiding.
void CCheckboxWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    for (CWidget* part : {static_cast<CWidget*>(m_label.get()), static_cast<CWidget*>(m_box.get()),
             static_cast<CWidget*>(m_mark.get()), static_cast<CWidget*>(m_grayMark.get()),
             static_cast<CWidget*>(m_grayBox.get())}) {
        if (part)
            RemoveChildRaw(part);
    }
    PurgeRemovedChildren();

    const CSettingsGroup& checkTemplate = FindWidgetTemplate(node, templates, "checkbox_template");
    const auto image = [&](const char* name) { return zj::graphics::CImage(AttributeKey(checkTemplate, name)); };
    ReadAttributeFloat(checkTemplate, "indent", m_indent);
    m_soundOnCheck = AttributeKey(checkTemplate, "sound_on_check");
    m_soundOnCheckTrue = AttributeKey(checkTemplate, "sound_on_check_true");
    m_soundOnCheckFalse = AttributeKey(checkTemplate, "sound_on_check_false");

    m_box = MakePart(image("box_image"), kPartBox);
    m_mark = MakePart(image("check_image"), kPartCheck);
    m_grayBox = MakePart(image("gray_box_image"), kPartGrayBox);
    m_grayMark = MakePart(image("gray_check_image"), kPartGrayCheck);

    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    zj::fonts::CFont* font = fonts ? fonts->GetFont(AttributeKey(checkTemplate, "font")) : nullptr;
    // The text comes from the node, while images, font and sounds come from the template, so
    // checkboxes with different texts can share one template.
    m_label = new CLabelWidget(font, node.GetAttributeWide(zj::res::MakeKey("text")), kPartLabel, 0, 0);
    m_label->SetNameFromLayout(false);
    m_label->SetJustification(-1, 0);

    const std::u16string side = checkTemplate.GetAttributeWide(zj::res::MakeKey("text_loc"));
    // Any other value keeps the side already set, which is the right by default.
    if (side == u"left" || side == u"right") {
        m_textOnRight = side == u"right" ? 1 : 0;
        ArrangeParts();
    }
    ArrangeParts();

    float checkTime = 0;
    if (ReadAttributeFloat(checkTemplate, "check_time", checkTime)) {
        // Casting a float beyond the int32_t range is undefined, so the value is limited first,
        // and NaN or infinity becomes 0, which means no fade. For example, 250.7 gives 250 and 5e9
        // gives 2000000000.
        m_checkTime = std::isfinite(checkTime) ? static_cast<int32_t>(std::clamp(checkTime, -2e9f, 2e9f)) : 0;
        if (m_checkTime != 0)
            m_markTimer->Pause(false);
    }

    AddChild(m_label);
    AddChild(m_box);
    AddChild(m_mark);
    AddChild(m_grayMark);
    AddChild(m_grayBox);
    // Only the exact text "true" ticks the box. A parent that is already set receives
    // "check_changed" during loading.
    SetCheck(AttributeText(node, "checked") == "true", true);
    CWidget::Load(node, templates);
}

// Puts label and box in one row, centres the mark on the box and sizes the widget to fit. It also
// works without the grey parts, as in the constructor.
void CCheckboxWidget::ArrangeParts()
{
    if (!m_label || !m_box || !m_mark)
        return;
    const CVector2 box = m_box->GetSize();
    const CVector2 mark = m_mark->GetSize();
    m_label->SetSize(m_label->GetContentSize().x, box.y);
    const float labelWidth = m_label->GetSize().x;
    CVector2 boxAt{0, 0};
    // With a box 20 wide, an indent of 5 and a label 60 wide, text on the right puts the box at 0
    // and the label at 25; text on the left puts the label at 0 and the box at 65. The widget is
    // 85 wide both ways.
    if (m_textOnRight) {
        m_label->SetPositionXY(m_indent + box.x, 0);
    } else {
        m_label->SetPositionXY(0, 0);
        boxAt = {m_indent + labelWidth, 0};
    }
    m_box->SetPositionXY(boxAt.x, boxAt.y);
    // A 14 by 14 mark on a 20 by 20 box at x 65 is offset by 3 and lands at 68, 3. A mark larger
    // than the box gets a negative offset and stays centred.
    m_mark->SetPositionXY((box.x - mark.x) * 0.5f + boxAt.x, (box.y - mark.y) * 0.5f + boxAt.y);
    if (m_grayBox)
        m_grayBox->SetPosition(m_box->GetPosition(false));
    if (m_grayMark)
        m_grayMark->SetPosition(m_mark->GetPosition(false));
    SetSize(labelWidth + box.x + m_indent, box.y);
}

void CCheckboxWidget::SetCheck(bool ticked, bool notify)
{
    // Starting from the coloured parts shown and the grey ones hidden makes the result independent
    // of earlier swaps.
    SetHidden(m_mark.get(), false);
    SetHidden(m_box.get(), false);
    SetHidden(m_grayMark.get(), true);
    SetHidden(m_grayBox.get(), true);
    CImageWidget* part = (GetFlags() & kDisabled) ? m_grayMark.get() : m_mark.get();
    // With a fade the mark stays unhidden and only the direction changes, so a toggle halfway
    // continues from the current alpha.
    if (m_checkTime != 0)
        m_markTimer->speed = ticked ? 1.0f : -1.0f;
    else
        SetHidden(part, !ticked);
    // Stored before OnAction, so a parent that calls IsChecked in its handler gets the new value.
    m_ticked = ticked ? 1 : 0;
    if (notify)
        OnAction();
}

void CCheckboxWidget::Update()
{
    if (m_checkTime == 0 || !m_mark)
        return;
    // The limited total is written back; otherwise time run up beyond either end would have to run
    // off before a reversed fade showed.
    m_markTimer->total = std::clamp(m_markTimer->total, 0, m_checkTime);
    zj::graphics::CColor color = m_mark->GetColor();
    // Dividing as float keeps the fraction: a total of 50 with a check time of 200 gives 0.25 *
    // 255 = 63.75, cut to 63.
    color.a = static_cast<int16_t>(static_cast<int>(static_cast<float>(m_markTimer->total) / m_checkTime * 255));
    color.Clamp();
    m_mark->SetColor(color);
}

// Handles one pair per call: the boxes while unticked, the marks while ticked.
void CCheckboxWidget::RefreshParts()
{
    const bool disabled = (GetFlags() & kDisabled) != 0;
    CImageWidget* show = nullptr;
    CImageWidget* hide = nullptr;
    if (!m_ticked) {
        show = disabled ? m_grayBox.get() : m_box.get();
        hide = disabled ? m_box.get() : m_grayBox.get();
    } else {
        show = disabled ? m_grayMark.get() : m_mark.get();
        hide = disabled ? m_mark.get() : m_grayMark.get();
    }
    // A part without a texture is not swapped in, so its partner stays on screen. A part that is
    // already visible needs no change.
    if (!show || !show->GetImage().GetTexture() || !(show->GetFlags() & kHidden))
        return;
    SetHidden(show, false);
    SetHidden(hide, true);
}

void CCheckboxWidget::Render(zj::graphics::CRenderer& renderer)
{
    RefreshParts();
    CWidget::Render(renderer);
}

CVector2 CCheckboxWidget::GetContentSize()
{
    // Before the parts exist the size is zero; a missing label counts as width 0.
    if (!m_box)
        return {0, 0};
    const zj::graphics::CPixelSize box = m_box->GetImage().GetSize();
    const float labelWidth = m_label ? m_label->GetSize().x : 0;
    return {static_cast<float>(box.width) + labelWidth, static_cast<float>(box.height)};
}

void CCheckboxWidget::SendToParent(const char* name)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, this);
}

void CCheckboxWidget::OnAction() { SendToParent("check_changed"); }

bool CCheckboxWidget::OnMouseDown(const platform::POINT&, uint32_t, uint32_t, int pass)
{
    if (pass != 0)
        return false;
    // The toggle comes before the sounds because the second sound depends on the new state:
    // ticking plays m_soundOnCheck, then m_soundOnCheckTrue.
    SetCheck(m_ticked == 0, true);
    PlayWidgetSound(m_soundOnCheck);
    PlayWidgetSound(m_ticked ? m_soundOnCheckTrue : m_soundOnCheckFalse);
    return true;
}

// Only pass 1 can end the hover; pass 0 counts as over without regard to the point. m_over limits
// "overed" and "lost_over" to one event per change.
bool CCheckboxWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    CWidget::OnMouseMove(point, modifiers, pass);
    const CVector2 size = GetSize();
    // The far edges are exclusive and fractions are dropped: a width of 100.7 accepts x from 0 to
    // 99.
    const bool outside = point.x < 0 || point.y < 0 || point.x >= static_cast<int64_t>(size.x) ||
        point.y >= static_cast<int64_t>(size.y);
    if (pass == 1 && outside) {
        if (m_over == 1)
            SendToParent("lost_over");
        m_over = 0;
        return false;
    }
    if (m_over == 0) {
        m_over = 1;
        SendToParent("overed");
    }
    return true;
}

// Points the members at this widget's own children, so a copy does not depend on its source's
// parts.
void CCheckboxWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_box = FindPart<CImageWidget>(*this, kPartBox);
    m_mark = FindPart<CImageWidget>(*this, kPartCheck);
    m_grayBox = FindPart<CImageWidget>(*this, kPartGrayBox);
    m_grayMark = FindPart<CImageWidget>(*this, kPartGrayCheck);
    m_label = FindPart<CLabelWidget>(*this, kPartLabel);
}

zj::core::Result CCheckboxWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (CWidget* part : {static_cast<CWidget*>(m_box.get()), static_cast<CWidget*>(m_mark.get()),
             static_cast<CWidget*>(m_grayBox.get()), static_cast<CWidget*>(m_grayMark.get()),
             static_cast<CWidget*>(m_label.get())}) {
        // The first part that fails ends the collection; entries already added stay in the list.
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    for (const zj::core::CKeyString* sound : {&m_soundOnCheck, &m_soundOnCheckTrue, &m_soundOnCheckFalse}) {
        if (sound->GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*sound)));
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
