#include "integration/Server.h"

#include "engine/core/AppSettings.h"
#include "engine/core/KeyString.h"

namespace integration {

namespace {

const std::string& ReadSetting(const zj::core::CKeyString& name)
{
    const zj::core::CSettingsGroup* settings =
        zj::core::GetAppSettings()->GetRoot().GetChild(zj::core::CKeyStringStorage<88>("settings"), false);
    return settings ? settings->GetAttribute(name)
                    : zj::core::CSettingsGroup::GetEmptyString();
}

} // namespace

std::string ReadCommandSignKey()
{
    const std::string& key = ReadSetting(zj::core::CKeyStringStorage<88>("network_sign_key"));
    return key.size() == kCommandSignKeyLength ? key : std::string(kDefaultCommandSignKey);
}

std::string ReadNetworkProfileUrl()
{
    return ReadSetting(zj::core::CKeyStringStorage<88>("network_profile_url"));
}

CServer::CServer() : CServerOrvane(ReadNetworkProfileUrl(), ReadCommandSignKey()) {}

} // namespace integration
