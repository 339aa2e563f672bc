/*
 * Looks up one text attribute of the host's settings group on each call and keeps nothing between
 * calls.
 */
#include "integration/HostSettings.h"

#include "engine/core/AppSettings.h"
#include "engine/core/KeyString.h"

namespace integration {

std::string ReadHostSetting(const char* name)
{
    const zj::core::CSettingsGroup* settings =
        zj::core::GetAppSettings()->GetRoot().GetChild(zj::core::CKeyStringStorage<88>("settings"), false);
    if (!settings)
        return {};
    zj::core::CKeyStringStorage<88> key;
    key.Assign(1, name);
    return settings->GetAttribute(key);
}

std::string ReadHostSetting(const char* name, const std::string& fallback)
{
    // Missing and empty look alike here, so an attribute set to "" with the fallback "x" reads
    // "x".
    std::string value = ReadHostSetting(name);
    return value.empty() ? fallback : value;
}

} // namespace integration
