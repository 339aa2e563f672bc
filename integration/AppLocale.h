#pragma once

// The locale of the application settings and the resource profile that follows it.
#include <string>

namespace integration {

// The attribute "locale" of the group "settings"; "en" when it is empty or missing.
std::string ReadAppLocale();

// "xj_ru" for the locale "ru" exactly, else "xj".
std::string ResourceProfileFor(const std::string& locale);

} // namespace integration
