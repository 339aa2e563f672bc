/*
 * Joins a product's configuration entry with the shop's numbers for it, so that ids and icons are
 * read from the entry and prices and capacity from the fields that SetProduct fills.
 */
#include "game/level/ProductStack.h"

#include "engine/core/Log.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"

namespace game {

ProductStack::ProductStack(int32_t count) : product(0), count(count)
{
}

// The count stays as it was, and the entry is kept even when the shop knows no such product.
void ProductStack::SetProduct(int32_t productId)
{
    product = CConfigManager::GetInstance()->GetProduct(productId);
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopProduct* record = shop != nullptr ? shop->FindProduct(productId) : nullptr;
    // Zeroing matters when the stack is reused: the previous product's prices would otherwise
    // remain.
    if (record == nullptr) {
        zj::core::GetLog().Write("game", 2, "ProductStack: no shop record for product %d", productId);
        priceBuy = priceSell = boxCapacity = 0;
        return;
    }
    priceBuy = record->priceBuy;
    priceSell = record->priceSell;
    boxCapacity = record->boxCapacity;
}

int32_t ProductStack::GetId() const { return product["id"].AsInt(); }

zj::res::CAssetKey ProductStack::GetGameIcon() const { return zj::res::MakeKey(product["game"].AsString()); }

zj::res::CAssetKey ProductStack::GetIcon() const { return zj::res::MakeKey(product["icon"].AsString()); }

bool ProductStack::IsSkippedInOrderCost() const
{
    const int32_t id = GetId();
    return id == 12 || id == 17 || id == 22 || id == 27;
}

} // namespace game
