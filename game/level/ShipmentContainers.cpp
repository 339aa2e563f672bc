/*
 * Fills, empties and compacts an ordered row of item boxes. The boxes belong to the dialog's
 * widget tree and are held here by plain pointer, so a column must not be used after its widgets
 * are gone. Units enter through TryAdd on the first box that accepts them and leave one at a time
 * through Remove, which then closes the gap. Box order carries meaning: the plain column looks for
 * room only in front of its first locked box.
 */
#include "game/level/ShipmentContainers.h"

#include "game/ui/WidgetPath.h"

#include <algorithm>

namespace game {

std::vector<CShipmentItemBoxBase*> CollectShipmentItemBoxes(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CShipmentItemBoxBase>(path, root);
}

void CShipmentContainer::Add(const CShipmentItem& item)
{
    AddFirstFit(item, true);
}

void CShipmentContainer::AddFirstFit(const CShipmentItem& item, bool stopAtLocked)
{
    if (!item.HasProduct())
        return;
    for (CShipmentItemBoxBase* box : m_boxes) {
        if (stopAtLocked && box->GetState() == CShipmentItemBoxBase::kLocked)
            return;
        if (box->TryAdd(item))
            return;
    }
}

bool CShipmentContainer::Remove(CShipmentItemBoxBase& box)
{
    // A copy cut down to one unit tells Take how much to remove, so the rest of the stack stays in
    // the box.
    CShipmentItem unit = box.GetItem();
    unit.count = 1;
    box.Take(unit);
    if (box.HasItem())
        return true;
    const auto at = std::find(m_boxes.begin(), m_boxes.end(), &box);
    if (at == m_boxes.end())
        return true;
    // Going front to back, each item moves into a place that has just become free: with the first
    // of three boxes emptied, the second item moves to the first box, then the third to the
    // second.
    for (auto later = at + 1; later != m_boxes.end(); ++later) {
        if ((*later)->HasItem())
            (*later)->MoveItemTo(**(later - 1));
    }
    return true;
}

bool CShipmentContainer::CanAccept(const CShipmentItem& item)
{
    for (CShipmentItemBoxBase* box : m_boxes) {
        if (box->GetState() == CShipmentItemBoxBase::kLocked)
            return false;
        if (box->CanAccept(item))
            return true;
    }
    return false;
}

void CShipmentContainer::EnableFirst(int32_t n)
{
    // A negative n becomes 0 before the cast, which would otherwise turn it into a huge size and
    // open every box. With 4 boxes, -1 opens none and 9 opens 4.
    const size_t open = std::min(static_cast<size_t>(std::max(n, 0)), m_boxes.size());
    for (size_t i = 0; i < open; ++i)
        m_boxes[i]->SetState(CShipmentItemBoxBase::kOpen);
}

void CShipmentContainer::SetAffordable(int32_t money)
{
    for (CShipmentItemBoxBase* box : m_boxes) {
        if (box->HasItem())
            box->SetAffordable(money >= box->GetItem().unitPrice);
    }
}

bool CShipmentContainer::HasAnyItem() const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [](const CShipmentItemBoxBase* box) { return box->HasItem(); });
}

bool CShipmentContainer::Contains(const CShipmentItemBoxBase* box) const
{
    return std::find(m_boxes.begin(), m_boxes.end(), box) != m_boxes.end();
}

void CShipmentContainerShop::Add(const CShipmentItem& item)
{
    if (!item.HasProduct())
        return;
    for (CShipmentItemBoxBase* box : m_boxes) {
        // Tested before TryAdd, so a product met on the way to a free box is not listed twice.
        if (box->HasItem() && box->GetItem().productId == item.productId)
            return;
        if (box->TryAdd(item))
            return;
    }
}

} // namespace game
