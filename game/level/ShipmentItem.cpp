/*
 * Builds a stack of one product from a sale entry, a product id or a depot stack. The first two go
 * through SetProduct, which joins the shop record's price and capacity with the configuration's
 * icon, while a depot stack brings its own values. A productId of 0 means no item, which is also
 * the result for an unknown product.
 */
#include "game/level/ShipmentItem.h"

#include "engine/core/Log.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/ProductStack.h"
#include "game/profile/ClientShop.h"

namespace game {

CShipmentItem::CShipmentItem(const std::pair<int32_t, int32_t>& entry)
{
    // SetProduct zeroes the count, so the entry's count can only be stored after it.
    SetProduct(entry.first);
    if (HasProduct())
        count = entry.second;
}

// The flag must be set before SetProduct runs, as it chooses between priceBuy and priceSell there.
CShipmentItem::CShipmentItem(int32_t productId, bool bought) : bought(bought ? 1 : 0)
{
    SetProduct(productId);
}

CShipmentItem::CShipmentItem(const ProductStack& stack)
    : productId(stack.GetId()), count(stack.count), capacity(stack.boxCapacity), unitPrice(stack.priceSell),
      icon(stack.GetIcon())
{
}

void CShipmentItem::SetProduct(int32_t id)
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopProduct* record = shop != nullptr ? shop->FindProduct(id) : nullptr;
    if (record == nullptr) {
        // Server data only selects among known products: without a record there is nothing to price.
        zj::core::GetLog().Write("shipment", 2, "CShipmentItem: product %d has no shop record", id);
        // This resets bought too, so a later SetProduct on the same item uses the sale price.
        Clear();
        return;
    }
    unitPrice = bought ? record->priceBuy : record->priceSell;
    capacity = record->boxCapacity;
    special = record->special ? 1 : 0;
    icon = zj::res::MakeKey(CConfigManager::GetInstance()->GetProduct(id)["icon"].AsString());
    count = 0;
    productId = id;
}

void CShipmentItem::Clear()
{
    productId = 0;
    count = 0;
    capacity = 0;
    unitPrice = 0;
    bought = 0;
    special = 0;
}

} // namespace game
