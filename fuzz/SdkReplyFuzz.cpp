// The SDK wrapper's replies: read as the client reads a received message, then every
// record kind is taken from them.
#include "integration/sdk/SdkJsonRead.h"
#include "integration/sdk/SdkMessages.h"
#include "integration/sdk/SproutClientSDKInAppBilling.h"
#include "integration/sdk/SproutClientSDKUserInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A buffer of exactly the message's size, as the transport hands it over.
    const std::unique_ptr<char[]> message(new char[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(message.get(), data, size);
    Json::Value reply;
    if (!orvane::ParseReply(message.get(), size, &reply))
        return 0;
    orvane::SproutClientSDKInAppBilling::ReadPurchaseData(reply);
    orvane::SproutClientSDKInAppBilling::ReadProductDetails(reply);
    orvane::SproutClientSDKUserInfo::ReadAvatar(reply);
    orvane::json::ReadText(reply, "return_value");
    orvane::json::ReadInt(reply, "return_value");
    orvane::json::ReadUInt(reply, "return_value");
    return 0;
}
