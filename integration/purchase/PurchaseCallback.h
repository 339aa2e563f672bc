#pragma once

#include "integration/purchase/PurchaseItem.h"

#include <memory>

namespace purchase {

// Why a request about an item failed.
enum class PurchaseError {
    StoreError = 1,         // the store reported an error, or the call failed
    NoSuchProduct = 3,      // the store has no such product
    ProductUnavailable = 4, // the store's product is unavailable
    Cancelled = 5,          // the user cancelled, or the store refused
};

// Results of a store back-end, implemented by the purchase plug-in.
class IPurchaseCallback {
public:
    using Item = std::shared_ptr<CPurchaseItem>;

    // The store reported the item as bought.
    virtual void OnSuccessfull(const Item& item) = 0;
    virtual void OnFail(const Item& item, PurchaseError error) = 0;
    // The store says the item is owned already.
    virtual void OnAlreadyPurchased(const Item& item) = 0;
    // The item's price properties have been filled from the store's product details.
    virtual void OnReceiveInfo(const Item& item) = 0;
    virtual ~IPurchaseCallback() = default;
};

} // namespace purchase
