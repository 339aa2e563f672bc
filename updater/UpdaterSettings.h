#pragma once

#include <string>

namespace updater {

// The four arguments the host starts the updater with.
struct UpdaterArguments {
    std::string appClass;
    std::string appCode;
    std::string port;
    std::string gamePath;
};

extern const char kUpdaterUsage[];

// Takes the first four arguments (further ones are ignored). False when there are
// fewer, when the class or the code is no name (IsValidAppName), or when the class
// starts with a digit, "." or "-" (class "_" code names an XML element).
bool ReadUpdaterArguments(int argc, const char* const* argv, UpdaterArguments* arguments);

// The class and the code make file, folder and element names: 1 to 64 characters of
// letters, digits, "_", "." and "-", and never "." or "..".
bool IsValidAppName(const std::string& name);

// The port as a number stream reads a decimal integer; 0 when nothing can be read.
int ReadPort(const std::string& text);

// Where the updater asks for updates and whose signature it trusts.
struct UpdaterSettings {
    std::string serviceAddress; // "http://" or "https://", without a trailing "/"
    std::string publisherKey;   // PEM text; empty when the key file cannot be read
};

// The built-in settings, overridden by the environment: SPROUT_UPDATE_SERVICE (the
// address) and SPROUT_PUBLISHER_KEY (a PEM file's path). False, with the reason, when
// the address is not an http or https address.
bool ReadUpdaterSettings(UpdaterSettings* settings, std::string* error);

// The address without its trailing "/"; false when it does not start with "http://"
// or "https://" or has nothing after that.
bool NormaliseServiceAddress(const std::string& address, std::string* normalised);

// The whole text of a key file; empty when it cannot be read or is implausibly large.
std::string ReadKeyFile(const std::string& path);

} // namespace updater
