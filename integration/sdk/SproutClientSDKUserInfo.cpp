/*
 * Asks the wrapper for the player's details, with one blocking remote call per getter and nothing
 * cached, and reads the answer from "return_value". The name getters share GetText and differ only
 * in the method name they send.
 */
#include "integration/sdk/SproutClientSDKUserInfo.h"

#include "integration/sdk/SdkJsonRead.h"
#include "integration/sdk/SproutClientSDK.h"

namespace orvane {

namespace {

const char kClass[] = "SproutClientSDKUserInfo";
const char kNoTransport[] = "ERROR pSproutWrapperRPC == NULL";

} // namespace

std::string SproutClientSDKUserInfo::GetText(const char* method)
{
    // This message comes back in place of a name, whereas a failed call gives an empty string, so
    // text that is not empty may still be no name.
    if (!m_client.HasTransport())
        return kNoTransport;
    Json::Value reply;
    if (!m_client.Call(kClass, method, Json::Value(Json::objectValue), &reply))
        return std::string();
    return json::ReadText(reply, "return_value");
}

std::string SproutClientSDKUserInfo::GetFirstName()
{
    return GetText("GetFirstName");
}

std::string SproutClientSDKUserInfo::GetLastName()
{
    return GetText("GetLastName");
}

std::string SproutClientSDKUserInfo::GetNickName()
{
    return GetText("GetNickName");
}

uint32_t SproutClientSDKUserInfo::GetUserId()
{
    Json::Value reply;
    if (!m_client.HasTransport() || !m_client.Call(kClass, "GetUserId", Json::Value(Json::objectValue), &reply))
        return 0;
    return json::ReadUInt(reply, "return_value");
}

SproutClientSDKUserInfo::Avatar SproutClientSDKUserInfo::GetAvatar(const std::string& size)
{
    Json::Value params(Json::objectValue);
    params["size"] = size;
    Json::Value reply;
    if (!m_client.HasTransport() || !m_client.Call(kClass, "GetAvatar", params, &reply))
        return Avatar();
    return ReadAvatar(reply);
}

SproutClientSDKUserInfo::Avatar SproutClientSDKUserInfo::ReadAvatar(const Json::Value& reply)
{
    // If this is missing or no object, each read below falls back on its own, giving the same 0 by
    // 0 avatar as a failed call.
    const Json::Value& value = json::Member(reply, "return_value");
    Avatar avatar;
    avatar.width = json::ReadUInt(value, "width");
    avatar.height = json::ReadUInt(value, "height");
    avatar.url = json::ReadText(value, "url");
    return avatar;
}

} // namespace orvane
