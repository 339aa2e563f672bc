#pragma once

// Opening web addresses in the user's browser. Addresses come from configuration and
// server data, so only web addresses are handed on, and never through a shell: the
// desktop's opener "xdg-open" gets the address as its one argument.
#include <string>

namespace integration {

// The program that opens addresses, looked up on PATH.
inline constexpr char kUrlOpener[] = "xdg-open";

// True for an address whose scheme is "http" or "https", in any case, followed by "://".
bool IsWebUrl(const std::string& url);

// Starts the opener for a web address; false, starting nothing, for any other text, and
// false when the opener could not be started.
bool OpenWebUrl(const std::string& url);

} // namespace integration
