#pragma once

// So many units of one product, with the shop's prices and box capacity for it.
#include "engine/res/KeyStringValue.h"
#include "game/app/Value.h"

#include <cstdint>

namespace game {

struct ProductStack {
    // No product yet (the int Value 0), prices and capacity 0.
    explicit ProductStack(int32_t count = 0);

    // The product's configuration entry and its shop record's numbers; without a shop
    // record the numbers are 0 and a warning is logged.
    void SetProduct(int32_t productId);
    void Add(int32_t n) { count += n; }
    void Remove(int32_t n) { count -= n; }
    int32_t GetId() const;
    // The product's image object in the level scene ("game") and its dialog icon ("icon").
    zj::res::CAssetKey GetGameIcon() const;
    zj::res::CAssetKey GetIcon() const;
    // The products an airplane order leaves out of its money cost.
    bool IsSkippedInOrderCost() const;

    Value product;
    int32_t priceBuy = 0;
    int32_t priceSell = 0;
    int32_t boxCapacity = 0;
    // Negative in the depot's display list.
    int32_t count = 0;
};

} // namespace game
