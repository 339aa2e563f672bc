#pragma once

// One stack of one product as the shipment dialogs move it between their boxes: its count,
// the units one box holds, the price of one unit and the product's icon.
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <utility>

namespace game {

struct ProductStack;

class CShipmentItem {
public:
    // No item: every field 0.
    CShipmentItem() = default;
    // A (product id, count) entry at the sale price.
    explicit CShipmentItem(const std::pair<int32_t, int32_t>& entry);
    // No units of the product, at its purchase price when bought.
    CShipmentItem(int32_t productId, bool bought);
    // A depot stack at its sale price.
    explicit CShipmentItem(const ProductStack& stack);
    virtual ~CShipmentItem() = default;
    CShipmentItem(const CShipmentItem&) = default;
    CShipmentItem& operator=(const CShipmentItem&) = default;

    // The shop record's prices, capacity and special flag and the configuration's icon,
    // with count 0. A product the shop has no record of makes no item.
    virtual void SetProduct(int32_t productId);

    void AddCount(const CShipmentItem& other) { count += other.count; }
    void SubtractCount(const CShipmentItem& other) { count -= other.count; }
    // Every field 0 but the icon.
    void Clear();
    bool HasProduct() const { return productId != 0; }

    int32_t productId = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    // Coins, or crystals for a bought special product.
    int32_t unitPrice = 0;
    zj::res::CAssetKey icon;
    uint8_t bought = 0;
    uint8_t special = 0;
};

} // namespace game
