/*
 * Reads the application's locale from the host settings and picks the resource profile for it.
 */
#include "integration/AppLocale.h"

#include "integration/HostSettings.h"

namespace integration {

std::string ReadAppLocale()
{
    return ReadHostSetting("locale", "en");
}

std::string ResourceProfileFor(const std::string& locale)
{
    return locale == "ru" ? "xj_ru" : "xj";
}

} // namespace integration
