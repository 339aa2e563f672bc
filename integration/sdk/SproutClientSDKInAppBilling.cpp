/*
 * Builds the parameters of the billing calls, sends them through the client's Call and turns the
 * replies into records and result codes. When Call fails, the method returns kCallFailed before
 * reading anything; otherwise the code comes from "return_value" and the product records from
 * "return_params". ReadPurchaseData is also used by the client's poll thread on the replies to
 * "Update".
 */
#include "integration/sdk/SproutClientSDKInAppBilling.h"

#include "integration/sdk/SdkJsonRead.h"
#include "integration/sdk/SproutClientSDK.h"

namespace orvane {

namespace {

const char kClass[] = "SproutClientSDKInAppBilling";

// A missing member leaves its field empty or 0 and the record is still returned. purchaseTime must
// fit 32 unsigned bits: 1700000000 is kept, while 1700000000000 reads as 0.
SproutClientSDKInAppBilling::PurchaseData ReadPurchase(const Json::Value& value)
{
    SproutClientSDKInAppBilling::PurchaseData record;
    record.orderId = json::ReadText(value, "orderId");
    record.productId = json::ReadText(value, "productId");
    record.purchaseTime = json::ReadUInt(value, "purchaseTime");
    record.purchaseState = json::ReadInt(value, "purchaseState");
    record.developerPayLoad = json::ReadText(value, "developerPayLoad");
    record.purchaseToken = json::ReadText(value, "purchaseToken");
    return record;
}

SproutClientSDKInAppBilling::ProductDetails ReadProduct(const Json::Value& value)
{
    SproutClientSDKInAppBilling::ProductDetails record;
    record.productId = json::ReadText(value, "productId");
    record.type = json::ReadText(value, "type");
    record.price = json::ReadText(value, "price");
    record.title = json::ReadText(value, "title");
    record.description = json::ReadText(value, "description");
    return record;
}

} // namespace

std::vector<SproutClientSDKInAppBilling::PurchaseData> SproutClientSDKInAppBilling::ReadPurchaseData(
    const Json::Value& reply)
{
    // Without "return_params" the inner lookup gives null, and ReadList makes an empty list of
    // that.
    return json::ReadList<PurchaseData>(json::Member(reply, "return_params"), "purchaseData", ReadPurchase);
}

std::vector<SproutClientSDKInAppBilling::ProductDetails> SproutClientSDKInAppBilling::ReadProductDetails(
    const Json::Value& reply)
{
    return json::ReadList<ProductDetails>(json::Member(reply, "return_params"), "productsDetails", ReadProduct);
}

int SproutClientSDKInAppBilling::GetProductDetails(const std::string& productType,
                                                   const std::vector<std::string>& productIds,
                                                   std::vector<ProductDetails>* details)
{
    Json::Value params(Json::objectValue);
    // Made an array up front so that an empty id list is sent as [] and not as null. The reference
    // points into params, so the ids are appended in place.
    Json::Value& products = params["products"] = Json::Value(Json::arrayValue);
    for (const std::string& id : productIds)
        products.append(id);
    params["type"] = productType;
    Json::Value reply;
    if (!m_client.Call(kClass, "GetProductDetails", params, &reply))
        return kCallFailed;
    // The records are appended whatever "return_value" says, so the caller has to look at the code
    // as well.
    const std::vector<ProductDetails> records = ReadProductDetails(reply);
    details->insert(details->end(), records.begin(), records.end());
    return json::ReadInt(reply, "return_value");
}

// Gives only the wrapper's code; purchase records reach the program through the listeners.
int SproutClientSDKInAppBilling::SellProduct(const std::string& productId, const std::string& productType,
                                             const std::string& developerPayLoad)
{
    Json::Value params(Json::objectValue);
    params["developerPayLoad"] = developerPayLoad;
    params["product"] = productId;
    params["type"] = productType;
    Json::Value reply;
    if (!m_client.Call(kClass, "SellProduct", params, &reply))
        return kCallFailed;
    return json::ReadInt(reply, "return_value");
}

int SproutClientSDKInAppBilling::ConsumePurchase(const std::string& purchaseToken)
{
    Json::Value params(Json::objectValue);
    params["purchaseToken"] = purchaseToken;
    Json::Value reply;
    // Call also fails when the exchange took place but the reply was refused, so kCallFailed does
    // not prove that the wrapper never got the request.
    if (!m_client.Call(kClass, "ConsumePurchase", params, &reply))
        return kCallFailed;
    return json::ReadInt(reply, "return_value");
}

} // namespace orvane
