#pragma once

#include "game/app/Value.h"
#include "game/app/api/Plugin.h"

#include <cstdint>
#include <string>

namespace game::api {

// The store plug-in. Results arrive as the application events "purchase_status_updated",
// "purchase_info_updated" and "purchase_error".
class IPurchase : public IPlugin {
public:
    // The store name that commands carry as "platform".
    virtual std::string GetPlatform() const = 0;
    virtual bool IsAvailable() const = 0;
    virtual void RequestPurchaseInfo(int32_t purchaseId) = 0;
    virtual Value GetPurchaseInfo(int32_t purchaseId) const = 0;
    virtual Value GetTransactionInfo(int32_t transactionId) const = 0;
    // An array of integers.
    virtual Value GetTransactionIds() const = 0;
    // The new transaction's id.
    virtual int32_t Buy(int32_t purchaseId) = 0;
    virtual void ConsumeTransaction(int32_t transactionId) = 0;
    virtual bool IsIdle() const = 0;
};

} // namespace game::api
