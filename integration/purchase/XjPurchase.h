#pragma once

#include "integration/purchase/PurchaseBase.h"
#include "integration/sdk/SproutClientSDK.h"

#include <mutex>
#include <string>
#include <vector>

namespace purchase {

class CPurchaseManager;

// The store back-end of the SDK wrapper's billing service ("xj_pc"). Sales, consumption
// and product details are calls on the game thread; a purchase completes when its
// purchase data arrives on the SDK client's poll thread. Those records are only queued
// there: DeliverPurchaseData handles them on the game thread, so that items, the manager
// and the callback are touched by one thread only.
class CXjPurchase : public CPurchaseBase {
public:
    static constexpr const char kStoreName[] = "xj_pc";

    // Items are looked up in manager; sdkClient null: the process's own client.
    CXjPurchase(CPurchaseManager& manager, orvane::SproutClientSDK* sdkClient);
    // Removes the purchase-data listener; a delivery in progress ends first.
    ~CXjPurchase() override;

    // Starts the SDK client when needed and listens to its purchase data.
    void Init(IPurchaseCallback* callback, const std::string& text, const std::string& developerPayload) override;
    bool IsOwned(const Properties&) override { return false; }
    void Buy(const Properties& item) override;
    void ReservedHook1(const Properties&) override {}
    void ReservedHook2(const Properties&) override {}
    void Consume(const Properties& item) override;
    void RequestInfo(const Properties& item) override;
    void DeliverPurchaseData() override;
    void ResetCallback() override;

    // "subs" when the item's "xjPurchaseType" is "true", else "inapp".
    static std::string GetProductType(const Properties& item);
    void RequestProductDetails(const std::vector<std::string>& productIds, const std::string& productType);
    // Passes the wrapper's result code on to the callback.
    void Report(const std::string& productId, int code);
    // The poll thread's listener: queues a copy of the record.
    void OnPurchaseData(const orvane::SproutClientSDKInAppBilling::PurchaseData& record);

private:
    using PurchaseData = orvane::SproutClientSDKInAppBilling::PurchaseData;

    void HandlePurchaseData(const PurchaseData& record);
    void FillPrice(CPurchaseItem& item, const std::string& price) const;
    IPurchaseCallback* Callback();
    bool HasTransport() const { return m_billing != nullptr && m_billing->GetClient().HasTransport(); }

    CPurchaseManager& m_manager;
    orvane::SproutClientSDK* m_sdkClient;
    orvane::SproutClientSDKInAppBilling* m_billing = nullptr;
    std::string m_developerPayload;
    orvane::SproutClientSDK::ListenerHandle m_listener = 0;

    std::mutex m_purchaseDataLock; // guards the callback pointer and the queue
    std::vector<PurchaseData> m_pending;
};

} // namespace purchase
