/*
 * Shows one of several panels at a time, chosen by a row of buttons above them or a column to
 * their left. Load builds a button and panel pair for each tab node, gives the panels a common
 * size, fits a background image behind them and selects the first panel to show. Later a "pressed"
 * event from a button leads through OnEvent to SelectPanel, which swaps the panels and reports to
 * the parent. Button and panel share an index in m_tabs, and m_selected is the index of the shown
 * pair, negative for none.
 */
#include "engine/gui/TabWidget.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <strings.h>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;

constexpr uint32_t kAllAnchors =
    CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;
constexpr int32_t kPanelLayer = 2;
constexpr int32_t kBackLayer = 1;
constexpr int32_t kSelectedLayer = -1;

// Children of the tabs node with another name are skipped, both when counting and when loading.
bool IsTab(const CSettingsGroup& node) { return zj::res::KeyText(node.GetName()) == std::string_view("tab"); }

} // namespace

CTabWidget::CTabWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
}

// Selecting the current tab again must return early: the code below would show its panel and then
// hide it as the old one.
void CTabWidget::SelectPanel(int32_t index)
{
    // A negative index from a layout is refused like one past the end.
    if (index < 0 || static_cast<size_t>(index) >= m_tabs.size() || index == m_selected)
        return;
    const auto& [button, panel] = m_tabs[static_cast<size_t>(index)];
    panel->SetFlags(panel->GetFlags() & ~(kHidden | kDisabled));
    button->SetDisabled(true);
    button->SetLayer(kSelectedLayer);
    // With no earlier selection there is no old tab to hide and no button to put back on its own
    // layer.
    if (m_selected >= 0) {
        const auto& [oldButton, oldPanel] = m_tabs[static_cast<size_t>(m_selected)];
        oldPanel->AddFlags(kHidden | kDisabled);
        oldButton->SetDisabled(false);
        oldButton->SetLayer(ButtonLayer(static_cast<size_t>(m_selected)));
    }
    // Stored before the event, so a parent that handles it finds the new selection.
    m_selected = index;
    OnAction();
}

void CTabWidget::OnAction()
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent("panel_selected", this);
}

void CTabWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    CWidget::OnEvent(name, sender);
    if (!sender || strcasecmp(name, "pressed") != 0)
        return;
    // The sender is matched by pointer, so a press from a button inside a panel selects nothing.
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].first.get() == sender) {
            SelectPanel(static_cast<int32_t>(i));
            return;
        }
    }
}

void CTabWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& tabTemplate = FindWidgetTemplate(node, templates, "tab_template");
    const CInsets insets = ReadInsets(tabTemplate, "tab_insets");
    ReadAttributeFloat(tabTemplate, "tab_offset_left", m_tabOffsetLeft);
    ReadAttributeFloat(tabTemplate, "tab_offset_right", m_tabOffsetRight);
    ReadAttributeFloat(tabTemplate, "tab_offset_bottom", m_tabOffsetBottom);
    float space = 0;
    if (!ReadAttributeFloat(tabTemplate, "tab_space", space))
        space = 0;
    // The layout changes only if the attribute is present, and only the exact text "true" means a
    // column on the left.
    if (const std::string* align = FindWidgetAttribute(tabTemplate, "alignment_left"))
        m_alignLeft = *align == "true";

    LoadTabs(NamedObjectOf(node, "tabs"), tabTemplate, templates, insets, space);
    // The steps below use the last tab, so they need at least one.
    if (m_tabs.empty())
        return;

    for (const auto& [button, panel] : m_tabs) {
        panel->SetAnchorFlags(kAllAnchors);
        AddChild(CWidgetPtr(button.get()));
    }
    m_back = new CImageWidget(AttributeKey(tabTemplate, "back_image"), zj::res::EmptyKey(), 0, 0);
    // The order matters: SizePanels needs the back image's size, GetContentSize needs the sized
    // panels, and PlaceBack needs the widget's final size.
    SizePanels();
    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    PlaceBack();
    for (const auto& tab : m_tabs) {
        // Panels start hidden and disabled, and SelectPanel reveals one. If it refuses the index,
        // such as 5 with three tabs, they stay hidden.
        tab.second->AddFlags(kHidden | kDisabled);
        AddChild(CWidgetPtr(tab.second.get()));
    }

    int32_t selected = 0;
    if (!ReadAttributeInt(node, "selected", selected))
        selected = 0;
    SelectPanel(selected);
    CWidget::Load(node, templates);
}

void CTabWidget::LoadTabs(const CSettingsGroup& tabs, const CSettingsGroup& tabTemplate,
    const CSettingsGroup& templates, const CInsets& insets, float space)
{
    size_t count = 0;
    for (const CSettingsGroup* tab = tabs.GetFirstChild(); tab; tab = tab->GetNextSibling())
        count += IsTab(*tab) ? 1 : 0;
    // Buttons count down from here to 3, clear of the panel and back layers: three tabs get 5, 4
    // and 3.
    int32_t layer = static_cast<int32_t>(count + 2);
    for (const CSettingsGroup* tab = tabs.GetFirstChild(); tab; tab = tab->GetNextSibling()) {
        if (!IsTab(*tab))
            continue;
        CButtonPtr button(new CButtonWidget(zj::graphics::CImage(), nullptr, zj::res::EmptyKey(), 0, 0));
        button->Load(tabTemplate, templates);
        button->SetAnchorFlags(kAnchorLeft | kAnchorTop);
        button->SetText(tab->GetAttributeWide(zj::res::MakeKey("caption")));
        // Measured after the caption is set, so that the button fits its text.
        const CVector2 content = button->GetContentSize();
        button->SetSize(content.x, content.y);
        if (m_tabs.empty()) {
            button->SetPositionXY(m_alignLeft ? 0 : m_tabOffsetLeft, m_alignLeft ? m_tabOffsetLeft : 0);
        } else {
            const CButtonWidget& previous = *m_tabs.back().first;
            const CVector2 at = previous.GetPosition(false);
            const CVector2 size = previous.GetSize();
            // A positive space makes neighbours overlap. In a row, a button at 10 with width 80
            // and a space of 4 puts the next one at 86.
            if (m_alignLeft)
                button->SetPositionXY(0, at.y + size.y - space);
            else
                button->SetPositionXY(at.x + size.x - space, 0);
        }

        CPanelPtr panel(new CWidget(zj::res::EmptyKey(), 0, 0));
        panel->Load(*tab, templates);
        // Set after Load, so that the template's insets and the place beside the button are
        // applied last.
        panel->SetInsetValues(insets);
        const CVector2 buttonSize = button->GetSize();
        panel->SetPositionXY(m_alignLeft ? buttonSize.x : 0, m_alignLeft ? 0 : buttonSize.y);
        panel->SetLayer(kPanelLayer);
        button->SetLayer(layer--);
        m_tabs.emplace_back(button, panel);
    }
    if (!m_alignLeft)
        return;
    // A column needs a second pass, as the widest button is known only now: widths 60, 90 and 75
    // all become 90 and the panels start at x = 90. Heights stay, so the stacking from the first
    // pass still holds.
    float widest = 0;
    for (const auto& tab : m_tabs)
        widest = std::max(widest, tab.first->GetSize().x);
    for (const auto& [button, panel] : m_tabs) {
        button->SetSize(widest, button->GetSize().y);
        panel->SetPositionXY(widest, 0);
    }
}

// Finds one size that covers the buttons, the back image and the largest panel. For a row ending
// at 250, a right offset of 10, a 200 x 150 back image and a bottom offset of 5, it starts at 260
// x 145; a panel measuring 300 x 120 makes it 300 x 145.
void CTabWidget::SizePanels()
{
    const CButtonWidget& lastButton = *m_tabs.back().first;
    const CVector2 buttonAt = lastButton.GetPosition(false);
    const CVector2 buttonSize = lastButton.GetSize();
    const CVector2 back = m_back->GetSize();
    CVector2 size;
    if (m_alignLeft)
        size = {back.x - m_tabOffsetBottom, std::max(buttonAt.y + buttonSize.y + m_tabOffsetRight, back.y)};
    else
        size = {std::max(buttonAt.x + buttonSize.x + m_tabOffsetRight, back.x), back.y - m_tabOffsetBottom};
    for (const auto& tab : m_tabs) {
        CWidget& panel = *tab.second;
        panel.UpdateLayout(true);
        const CVector2 measured = panel.GetSize();
        size = {std::max(size.x, measured.x), std::max(size.y, measured.y)};
    }
    // A separate pass, because the common size is known only after the last panel is measured.
    for (const auto& tab : m_tabs) {
        tab.second->SetSize(size.x, size.y);
        tab.second->ArrangeLayout(true);
    }
}

void CTabWidget::PlaceBack()
{
    m_back->SetLayer(kBackLayer);
    zj::graphics::CImage& image = m_back->GetImage();
    image.SetFlags(image.GetFlags() | zj::graphics::CImage::kFlagNineSlice | zj::graphics::CImage::kFlagWholePixels);
    m_back->SetAnchorFlags(kAllAnchors);
    const CVector2 size = GetSize();
    const CVector2 panelAt = m_tabs.back().second->GetPosition(false);
    // The back image starts the bottom offset before the panels and grows by the same amount, so
    // its far edge stays on the widget's edge. With panels at y = 30, an offset of 5 and a height
    // of 175, it starts at 25 and is 150 high.
    if (m_alignLeft) {
        m_back->SetPositionXY(panelAt.x - m_tabOffsetBottom, 0);
        m_back->SetSize(size.x - panelAt.x + m_tabOffsetBottom, size.y);
    } else {
        m_back->SetPositionXY(0, panelAt.y - m_tabOffsetBottom);
        m_back->SetSize(size.x, size.y - panelAt.y + m_tabOffsetBottom);
    }
    AddChild(CWidgetPtr(m_back.get()));
}

CVector2 CTabWidget::GetContentSize()
{
    if (m_tabs.empty())
        return {0, 0};
    // The last pair can stand for the others, since SizePanels made the panels equal and a
    // column's buttons share one width.
    const CVector2 panel = m_tabs.back().second->GetSize();
    const CVector2 button = m_tabs.back().first->GetSize();
    return m_alignLeft ? CVector2{panel.x + button.x, panel.y} : CVector2{panel.x, panel.y + button.y};
}

zj::core::Result CTabWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    // The back image is null until a Load has found tabs. The first failure ends the walk, and ids
    // already listed stay in the list.
    if (m_back && m_back->GetDependencies(list, none) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    for (const auto& [button, panel] : m_tabs) {
        if (button->GetDependencies(list, none) != zj::core::kResultOk ||
            panel->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
