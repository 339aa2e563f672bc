#pragma once

// The columns of a shipment dialog: the ordered boxes of one column (held by the dialog's
// widget tree) and how one unit enters or leaves it.
#include "game/level/ShipmentBoxes.h"

#include <string>
#include <vector>

namespace game {

// The path query's results that are item boxes, in the order found, each once.
std::vector<CShipmentItemBoxBase*> CollectShipmentItemBoxes(const std::string& path, zj::gui::CBaseWidget* root);

// The plain column: boxes filled first-fit up to the first locked one.
class CShipmentContainer {
public:
    virtual ~CShipmentContainer() = default;

    // Offers the item to the boxes in order until one takes it.
    virtual void Add(const CShipmentItem& item);
    // One unit leaves the box; an emptied box lets the later items move one place forward.
    virtual bool Remove(CShipmentItemBoxBase& box);
    // Whether a box up to the first locked one takes the item.
    virtual bool CanAccept(const CShipmentItem& item);

    // The first n boxes open (n clamped to the boxes there are).
    void EnableFirst(int32_t n);
    // Every box with an item: affordable while its unit price is within the money.
    void SetAffordable(int32_t money);
    bool HasAnyItem() const;
    bool Contains(const CShipmentItemBoxBase* box) const;

    void SetBoxes(std::vector<CShipmentItemBoxBase*> boxes) { m_boxes = std::move(boxes); }
    const std::vector<CShipmentItemBoxBase*>& GetBoxes() const { return m_boxes; }

protected:
    // First-fit over the boxes; stops at a locked one when asked to.
    void AddFirstFit(const CShipmentItem& item, bool stopAtLocked);

    std::vector<CShipmentItemBoxBase*> m_boxes;
};

// The airplane's order column: first-fit over every box.
class CShipmentContainerAirplane : public CShipmentContainer {
public:
    void Add(const CShipmentItem& item) override { AddFirstFit(item, false); }
};

// The car's animals: first-fit over every box, and always room.
class CShipmentContainerPets : public CShipmentContainer {
public:
    void Add(const CShipmentItem& item) override { AddFirstFit(item, false); }
    bool CanAccept(const CShipmentItem&) override { return true; }
};

// A shop column that never runs out: each product listed once, a unit taken leaves it listed
// and a unit given back adds nothing.
class CShipmentContainerShop : public CShipmentContainer {
public:
    void Add(const CShipmentItem& item) override;
    bool Remove(CShipmentItemBoxBase&) override { return true; }
    bool CanAccept(const CShipmentItem&) override { return true; }
};

} // namespace game
