/*
 * Builds a drop-down from four child parts and keeps its size, label text and open state in step.
 * Loading creates the parts from the template, fills the list from the node and lays them out
 * around the button's width. A press on the label toggles the list directly, while the button and
 * the list report back through OnEvent, which toggles or closes it. Open or closed is not stored
 * apart: it is read from the list's flags, so changes to them go through ShowList once loading is
 * done. A clone has no parts until BindParts finds them by name.
 */
#include "engine/gui/ComboBoxWidget.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <strings.h>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CImage;

constexpr uint32_t kHiddenAndDisabled = CBaseWidget::kHidden | CBaseWidget::kDisabled;
constexpr uint32_t kLeftRightTop = CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop;

CListWidgetPtr MakeList(uint32_t eventMask)
{
    CListWidgetPtr list(new CListWidget(CImage(), nullptr, nullptr, zj::core::kComboBoxPartList, 0, eventMask));
    list->SetNameFromLayout(false);
    return list;
}

} // namespace

// Only the list exists before Load, so the methods below have to cope with the other parts being
// null.
CComboBoxWidget::CComboBoxWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseDown), m_list(MakeList(0))
{
}

CComboBoxWidget::CComboBoxWidget(const CComboBoxWidget& source)
    : CWidget(source), m_openSound(source.m_openSound), m_selectSound(source.m_selectSound)
{
}

bool CComboBoxWidget::IsListOpen() const { return m_list && !(m_list->GetFlags() & kHiddenAndDisabled); }

void CComboBoxWidget::SendToParent(const char* name)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, this);
}

void CComboBoxWidget::ShowList(bool open)
{
    if (!m_list)
        return;
    const float buttonHeight = m_button ? m_button->GetSize().y : 0;
    const float width = GetSize().x;
    if (open) {
        m_list->SetFlags(m_list->GetFlags() & ~kHiddenAndDisabled);
        // The base SetSize takes the full height as given: a button of 24 and a list of 100 make
        // the widget 124 high, with the list at y 24. The parent hears of the opening only after
        // the layout is done; closing sends no event.
        CWidget::SetSize(width, buttonHeight + m_list->GetSize().y);
        m_list->SetPositionXY(0, buttonHeight);
        SendToParent("list_showed");
        return;
    }
    m_list->AddFlags(kHiddenAndDisabled);
    CWidget::SetSize(width, buttonHeight);
}

void CComboBoxWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& comboTemplate = FindWidgetTemplate(node, templates, "combobox_template");
    m_openSound = AttributeKey(comboTemplate, "sound_on_open");
    m_selectSound = AttributeKey(comboTemplate, "sound_on_select");

    // A reload replaces the parts; the old ones must not stay drawn under the new ones.
    for (CWidget* part : {static_cast<CWidget*>(m_back.get()), static_cast<CWidget*>(m_label.get()),
             static_cast<CWidget*>(m_button.get()), static_cast<CWidget*>(m_list.get())}) {
        if (part && part->GetParent() == this)
            RemoveChildRaw(part);
    }
    PurgeRemovedChildren();

    m_button = new CButtonWidget(CImage(), nullptr, zj::core::kComboBoxPartButton, 0, 0);
    // The part has to keep its constant name, because BindParts finds it by that name in a clone.
    // The same holds for the other three parts.
    m_button->SetNameFromLayout(false);
    // Button, label and list all load from the template; the list's height, lines and selection
    // come from the node instead.
    m_button->Load(comboTemplate, templates);
    m_label = new CLabelWidget(nullptr, u"", zj::core::kComboBoxPartLabel, 0, 0);
    m_label->SetNameFromLayout(false);
    m_label->Load(comboTemplate, templates);
    m_label->SetInsetValues(ReadInsets(comboTemplate, "label_insets"));

    m_back = new CImageWidget(AttributeKey(comboTemplate, "back_image"), zj::core::kComboBoxPartBack, 0, 0);
    m_back->SetNameFromLayout(false);
    CImage& backImage = m_back->GetImage();
    backImage.SetFlags(backImage.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);

    m_list = MakeList(kEventMouseWheel);
    m_list->Load(comboTemplate, templates);
    int32_t listHeight = 0;
    ReadAttributeInt(node, "list_height", listHeight);
    m_list->SetListHeight(listHeight);
    // Closed before the SetSize below, which would otherwise add the list's height to the widget.
    m_list->AddFlags(kHiddenAndDisabled);
    // The list must have loaded by now, as the label takes over its normal text colour.
    m_label->SetColor(m_list->GetColour(CListWidget::kColorTextNormal));

    const CSettingsGroup& strings = NamedObjectOf(node, "strings");
    const zj::res::CAssetKey stringName = zj::res::MakeKey("string");
    for (const CSettingsGroup* child = strings.GetFirstChild(); child; child = child->GetNextSibling()) {
        // Children with other names are skipped; the lines keep the order of the node.
        if (child->GetName().Compare(zj::core::CKeyString::kNarrow, stringName) == 0)
            m_list->AddLine(child->GetAttributeWide(zj::res::MakeKey("text")));
    }

    // All four parts must exist and the lines must be in, since a missing part gives (0, 0) and
    // the list's width counts here.
    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    const CVector2 size = GetSize();
    // A widget 200 wide with a button of 24 gives the label and the back image 176 and puts the
    // button at x 176. The list gets its scroll width on top of the 176, so it reaches under the
    // button.
    const float labelWidth = size.x - m_button->GetSize().x;
    m_label->SetSize(labelWidth, size.y);
    m_label->SetAnchorFlags(kLeftRightTop);
    m_back->SetSize(labelWidth, size.y);
    m_back->SetAnchorFlags(kLeftRightTop);
    m_button->SetAnchorFlags(kAnchorRight | kAnchorTop);
    m_button->SetPositionXY(labelWidth, 0);
    m_list->SetSize(labelWidth + m_list->GetScrollWidth(), m_list->GetContentSize().y);
    m_list->SetAnchorFlags(kLeftRightTop);
    AddChild(CWidgetPtr(m_back.get()));
    AddChild(CWidgetPtr(m_label.get()));
    AddChild(CWidgetPtr(m_button.get()));
    AddChild(CWidgetPtr(m_list.get()));

    int32_t selected = 0;
    ReadAttributeInt(node, "selected", selected);
    // The index refers to the lines added above, so it can be applied only now.
    m_list->SetSelected(selected, true);
    CWidget::Load(node, templates);
}

CVector2 CComboBoxWidget::GetContentSize()
{
    if (!m_label || !m_button || !m_back || !m_list)
        return {0, 0};
    const float backWidth = static_cast<float>(m_back->GetImage().GetSize().width);
    const float listWidth = m_list->GetContentSize().x - m_list->GetScrollWidth();
    const CVector2 button = m_button->GetContentSize();
    // The widest part decides: a label of 80, a back image of 120 and a list of 150 with a scroll
    // width of 16 give 134, and a button of 24 makes it 158. The scroll width is left out because
    // it lies in the button's column.
    return {std::max({m_label->GetContentSize().x, backWidth, listWidth}) + button.x, button.y};
}

void CComboBoxWidget::SetSize(float width, float /*height*/)
{
    float height = m_button ? m_button->GetSize().y : 0;
    if (IsListOpen())
        height += m_list->GetSize().y;
    CWidget::SetSize(width, height);
}

void CComboBoxWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    CWidget::OnEvent(name, sender);
    if (!sender)
        return;
    // The sender is compared as well as the name, so the same event from another child does
    // nothing here. The list closes and the label changes before OnAction, so the parent finds the
    // new choice already in place.
    if (m_list && sender == m_list.get() && strcasecmp(name, "line_selected") == 0) {
        ShowList(false);
        if (m_label)
            m_label->SetText(m_list->GetLineText(m_list->GetSelected()));
        OnAction();
    } else if (m_button && sender == m_button.get() && strcasecmp(name, "pressed") == 0) {
        ShowList(!IsListOpen());
    }
}

bool CComboBoxWidget::Inside(const CBaseWidget* part, const platform::POINT& point) const
{
    return part && InsideTransformedRect(*part, static_cast<float>(point.x), static_cast<float>(point.y));
}

bool CComboBoxWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // Taken before the parts see the press, because a chosen line closes the list from within the
    // base call, through OnEvent.
    const uint32_t listFlags = m_list ? m_list->GetFlags() : 0;
    // The parts are offered the press as in the hit pass, whatever the pass.
    bool consumed = CWidget::OnMouseDown(point, button, modifiers, 0);
    const bool inLabel = Inside(m_label.get(), point);
    const bool inButton = Inside(m_button.get(), point);
    const bool inList = Inside(m_list.get(), point);
    if (pass == 0) {
        // Only the label toggles here. The button toggles through its own "pressed" event, and
        // handling it here too would switch the list twice.
        if (inLabel) {
            if (!IsListOpen()) {
                PlayWidgetSound(m_openSound);
                ShowList(true);
            } else {
                ShowList(false);
            }
            consumed = true;
        }
        // Changed flags after a press on the list alone mean that it was closed by a choice, so
        // the select sound plays. A press that leaves the list open is silent.
        if (m_list && m_list->GetFlags() != listFlags && inList && !inButton && !inLabel)
            PlayWidgetSound(m_selectSound);
    }
    // Applies in every pass and leaves the return value alone, so a press elsewhere closes the
    // list without being consumed by that.
    if (!inLabel && !inList && !inButton)
        ShowList(false);
    return consumed;
}

void CComboBoxWidget::OnAction() { SendToParent("line_selected"); }

void CComboBoxWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_label = FindPart<CLabelWidget>(*this, zj::core::kComboBoxPartLabel);
    m_button = FindPart<CButtonWidget>(*this, zj::core::kComboBoxPartButton);
    m_back = FindPart<CImageWidget>(*this, zj::core::kComboBoxPartBack);
    m_list = FindPart<CListWidget>(*this, zj::core::kComboBoxPartList);
}

zj::core::Result CComboBoxWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (CWidget* part : {static_cast<CWidget*>(m_label.get()), static_cast<CWidget*>(m_button.get()),
             static_cast<CWidget*>(m_back.get()), static_cast<CWidget*>(m_list.get())}) {
        // The first part that fails ends the search; ids already added stay in the list.
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    for (const zj::core::CKeyString* sound : {&m_openSound, &m_selectSound}) {
        if (sound->GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*sound)));
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
