#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace orvane {

class SproutClientSDK;

// The player's names, id and avatar, asked of the wrapper's "SproutClientSDKUserInfo".
// A failed call gives the empty text, 0 or the default avatar.
class SproutClientSDKUserInfo {
public:
    struct Avatar {
        uint32_t width = 0;
        uint32_t height = 0;
        std::string url;
    };

    explicit SproutClientSDKUserInfo(SproutClientSDK& client) : m_client(client) {}

    std::string GetFirstName();
    std::string GetLastName();
    std::string GetNickName();
    uint32_t GetUserId();
    // size: "<width>x<height>", such as "180x180".
    Avatar GetAvatar(const std::string& size);

    // The avatar of a reply's "return_value".
    static Avatar ReadAvatar(const Json::Value& reply);

private:
    std::string GetText(const char* method);

    SproutClientSDK& m_client;
};

} // namespace orvane
