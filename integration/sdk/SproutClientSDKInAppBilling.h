#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class SproutClientSDK;

// The wrapper's "SproutClientSDKInAppBilling": product details, selling and consuming.
// The results are the wrapper's codes, passed through; kCallFailed is the client's own.
class SproutClientSDKInAppBilling {
public:
    static constexpr int kCallFailed = 9;

    struct PurchaseData {
        std::string orderId;
        std::string productId;
        uint32_t purchaseTime = 0;
        int32_t purchaseState = 0;
        std::string developerPayLoad;
        std::string purchaseToken;
    };

    struct ProductDetails {
        std::string productId;
        std::string type;
        std::string price; // the store's display text, such as "$4.99"
        std::string title;
        std::string description;
    };

    explicit SproutClientSDKInAppBilling(SproutClientSDK& client) : m_client(client) {}

    // Appends the returned records to details (unchanged when the call fails).
    int GetProductDetails(const std::string& productType, const std::vector<std::string>& productIds,
                          std::vector<ProductDetails>* details);
    int SellProduct(const std::string& productId, const std::string& productType,
                    const std::string& developerPayLoad);
    int ConsumePurchase(const std::string& purchaseToken);

    SproutClientSDK& GetClient() { return m_client; }

    // The records of a reply's "return_params".
    static std::vector<PurchaseData> ReadPurchaseData(const Json::Value& reply);
    static std::vector<ProductDetails> ReadProductDetails(const Json::Value& reply);

private:
    SproutClientSDK& m_client;
};

} // namespace orvane
