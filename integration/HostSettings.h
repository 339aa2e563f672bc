#pragma once

// The host's own settings: attributes of the group "settings" of the application settings.
#include <string>

namespace integration {

// The attribute's text, or the empty text when neither it nor the group exists.
std::string ReadHostSetting(const char* name);
// The attribute's text, or fallback when it is missing or empty.
std::string ReadHostSetting(const char* name, const std::string& fallback);

} // namespace integration
