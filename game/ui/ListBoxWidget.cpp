/*
 * Lines items up in a row or a column and passes those beyond its limit to a sibling list, the
 * slave. Load only stores the slave's name; SetParent looks it up among the siblings, so the
 * attributes must be loaded and the slave added before this box gets its parent. m_items holds the
 * order used for placing, apart from the engine's child list: Place adds to both, but removal
 * takes a separate step for each. Resize follows each change of the items.
 */
#include "game/ui/ListBoxWidget.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>

namespace game {

namespace {

bool HasName(const zj::gui::CBaseWidget& widget, const std::string& name)
{
    return zj::res::KeyText(widget.GetName()) == name;
}

} // namespace

CListBoxWidget::CListBoxWidget() : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0) {}

void CListBoxWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CWidget::Load(node, templates);
    bool on = false;
    if (zj::gui::ReadAttributeBool(node, "horizontal", on))
        m_horizontal = on;
    zj::gui::ReadAttributeInt(node, "max_items", m_maxItems);
    if (const std::string* slave = zj::gui::FindWidgetAttribute(node, "slave"))
        m_slaveName = *slave;
}

// The parent adds a child before telling it its parent, so the siblings present are those
// added earlier, and this box itself, which is passed over.
void CListBoxWidget::SetParent(zj::gui::CBaseWidget* parent)
{
    zj::gui::CWidget::SetParent(parent);
    m_slave = nullptr;
    if (!parent || m_slaveName.empty())
        return;
    for (const zj::gui::CWidgetPtr& child : parent->GetChildIterator()) {
        if (child.get() != this && HasName(*child, m_slaveName)) {
            m_slave = dynamic_cast<CListBoxWidget*>(child.get());
            return;
        }
    }
}

// The slave is not held, so it is used only while the parent still holds it.
CListBoxWidget* CListBoxWidget::GetSlave() const
{
    if (!m_slave || !GetParent())
        return nullptr;
    // The stored pointer is only compared with the children's addresses, never followed, since its
    // widget may be gone.
    for (const zj::gui::CWidgetPtr& child : GetParent()->GetChildIterator()) {
        if (child.get() == m_slave)
            return dynamic_cast<CListBoxWidget*>(child.get());
    }
    return nullptr;
}

void CListBoxWidget::AddItem(const zj::gui::CWidgetPtr& item)
{
    std::vector<const CListBoxWidget*> passed;
    AddItem(item, passed);
}

// The list of boxes already passed keeps slaves that point at each other from recursing for ever.
// If A and B are both full and each is the other's slave, an item added to A goes to B, which
// places it beyond its own limit.
void CListBoxWidget::AddItem(const zj::gui::CWidgetPtr& item, std::vector<const CListBoxWidget*>& passed)
{
    if (!item)
        return;
    passed.push_back(this);
    CListBoxWidget* slave = GetSlave();
    // A negative limit means no limit; with 0 the box counts as full even when empty.
    const bool full = m_maxItems >= 0 && m_items.size() >= static_cast<size_t>(m_maxItems);
    if (full && slave && std::find(passed.begin(), passed.end(), slave) == passed.end()) {
        slave->AddItem(item, passed);
        return;
    }
    Place(item);
}

void CListBoxWidget::Place(const zj::gui::CWidgetPtr& item)
{
    zj::misc::CVector2 at{0, 0};
    if (!m_items.empty()) {
        const zj::misc::CVector2 last = m_items.back()->GetPosition(false);
        const zj::misc::CVector2 size = m_items.back()->GetSize();
        // In a column, after a last item at (0, 40) with height 30, the next goes to (0, 70).
        at = m_horizontal ? zj::misc::CVector2{last.x + size.x, last.y} : zj::misc::CVector2{last.x, last.y + size.y};
    }
    item->SetPositionXY(at.x, at.y);
    m_items.push_back(item);
    AddChild(item);
    Resize();
}

// Takes the item out of the order only; it stays a child until the caller also calls RemoveChild.
// Null comes back for an item that is not listed, or whose parent is no longer this box.
zj::gui::CWidgetPtr CListBoxWidget::RemoveItem(const zj::gui::CWidgetPtr& item)
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (!item || found == m_items.end())
        return nullptr;
    const auto later = m_items.erase(found);
    for (auto it = later; it != m_items.end(); ++it) {
        const zj::misc::CVector2 at = (*it)->GetPosition(false);
        const zj::misc::CVector2 size = (*it)->GetSize();
        if (m_horizontal)
            (*it)->SetPositionXY(at.x - size.x, at.y);
        else
            (*it)->SetPositionXY(at.x, at.y - size.y);
    }
    Resize();
    return item->GetParent() == this ? item : nullptr;
}

void CListBoxWidget::TakeItem(const zj::gui::CWidgetPtr& item)
{
    if (!item)
        return;
    if (std::find(m_items.begin(), m_items.end(), item) != m_items.end()) {
        RemoveItem(item);
        RemoveChild(item);
        RefillFromSlave();
        return;
    }
    CListBoxWidget* slave = GetSlave();
    if (slave && slave->RemoveItem(item)) {
        slave->RemoveChild(item);
        Resize();
    }
}

// The slave's oldest overflow comes back at once, placed after this box's last item.
void CListBoxWidget::RefillFromSlave()
{
    CListBoxWidget* slave = GetSlave();
    if (!slave || slave->m_items.empty())
        return;
    const zj::gui::CWidgetPtr item = slave->m_items.front();
    if (!slave->RemoveItem(item))
        return;
    slave->RemoveChild(item);
    // The item has to be out of the slave before it is added here, and kRemoved is cleared so that
    // it does not arrive still marked as removed.
    slave->PurgeRemovedChildren();
    item->SetFlags(item->GetFlags() & ~kRemoved);
    AddItem(item);
}

void CListBoxWidget::Resize()
{
    // A stored width of 0 means the starting frame is not known yet. It is taken before the first
    // SetSize below, because later sizes follow the items.
    if (m_initialWidth == 0) {
        const zj::misc::CVector2 at = GetPosition(false);
        const zj::misc::CVector2 size = GetSize();
        m_initialX = at.x;
        m_initialY = at.y;
        m_initialWidth = size.x;
        m_initialHeight = size.y;
    }
    if (m_items.empty()) {
        SetSize(0, 0);
        return;
    }
    const zj::misc::CVector2 last = m_items.back()->GetPosition(false);
    const zj::misc::CVector2 size = m_items.back()->GetSize();
    if (!m_horizontal) {
        SetSize(size.x, last.y + size.y);
        return;
    }
    const float width = last.x + size.x;
    SetSize(width, size.y);
    // A row stays centred on its starting frame: x 100 and width 200 with items 120 wide give 100
    // + 100 - 60 = 140.
    SetPositionXY(m_initialX + m_initialWidth / 2 - width / 2, GetPosition(false).y);
}

} // namespace game
