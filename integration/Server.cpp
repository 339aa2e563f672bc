/*
 * Feeds the command server conversation its base address and signing key from the host settings,
 * read once when the plug-in is made.
 */
#include "integration/Server.h"

#include "integration/HostSettings.h"

namespace integration {

std::string ReadCommandSignKey()
{
    const std::string key = ReadHostSetting("network_sign_key");
    return key.size() == kCommandSignKeyLength ? key : std::string(kDefaultCommandSignKey);
}

std::string ReadNetworkProfileUrl()
{
    return ReadHostSetting("network_profile_url");
}

CServer::CServer() : CServerOrvane(ReadNetworkProfileUrl(), ReadCommandSignKey()) {}

} // namespace integration
