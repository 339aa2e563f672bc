#pragma once

// A row or column of item widgets that grows with its items. A box may name a sibling
// list box, its slave, that takes the items it has no room for and gives them back when
// room is made. The items are children, so the engine updates and draws them.
#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class CListBoxWidget : public zj::gui::CWidget {
public:
    CListBoxWidget();

    // Not cloned: the items and the slave are references into the tree.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The engine widget's attributes, then "horizontal", "max_items" and "slave".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Also finds the slave among the parent's children present now; a box is never its
    // own slave.
    void SetParent(zj::gui::CBaseWidget* parent) override;

    // Placed after the last item, or passed to the slave when this box is full.
    void AddItem(const zj::gui::CWidgetPtr& item);
    // Out of the items, the later ones moved back; the item stays a child. The item when
    // it was one of the items and a child, else none.
    zj::gui::CWidgetPtr RemoveItem(const zj::gui::CWidgetPtr& item);
    // Out of this box or its slave and off the children at the next update; room made
    // here takes the slave's oldest item back.
    void TakeItem(const zj::gui::CWidgetPtr& item);

    const std::vector<zj::gui::CWidgetPtr>& GetItems() const { return m_items; }
    bool IsHorizontal() const { return m_horizontal; }
    int32_t GetMaxItems() const { return m_maxItems; }
    const std::string& GetSlaveName() const { return m_slaveName; }
    // The slave while it is still a sibling, else none.
    CListBoxWidget* GetSlave() const;

private:
    // The boxes an item has already been offered to, so a chain of slaves that comes back
    // on itself keeps the item instead of passing it round for ever.
    void AddItem(const zj::gui::CWidgetPtr& item, std::vector<const CListBoxWidget*>& passed);
    void Place(const zj::gui::CWidgetPtr& item);
    void Resize();
    void RefillFromSlave();

    bool m_horizontal = false;
    std::vector<zj::gui::CWidgetPtr> m_items;
    int32_t m_maxItems = -1;
    std::string m_slaveName;
    // Not held: a sibling, checked against the parent's children before every use.
    CListBoxWidget* m_slave = nullptr;
    float m_initialX = 0;
    float m_initialY = 0;
    float m_initialWidth = 0;
    float m_initialHeight = 0;
};

} // namespace game
