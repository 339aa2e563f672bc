/*
 * Collects what the program needs at its start: the command-line arguments, and the service
 * address and publisher key from the environment or the built-in defaults. A bad name or address
 * makes the read fail, whereas an unreadable port becomes 0 and an unreadable key file an empty
 * key, which callers must expect.
 */
#include "updater/UpdaterSettings.h"

#include "updater/UpdaterDefaults.h"
#include "updater/WholeFile.h"
#include "updater/XmlText.h"

#include <cstdlib>
#include <sstream>

namespace updater {

namespace {

constexpr size_t kMaxNameLength = 64;
constexpr int64_t kMaxKeyFileBytes = 64 * 1024;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
           || c == '-';
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

const char kUpdaterUsage[] = "usage: SproutUpdater <AppClass> <AppCode> <port> <game path>";

bool ReadUpdaterArguments(int argc, const char* const* argv, UpdaterArguments* arguments)
{
    if (argc < 5)
        return false;
    arguments->appClass = argv[1];
    arguments->appCode = argv[2];
    arguments->port = argv[3];
    arguments->gamePath = argv[4];
    // The two name the configuration's element, so together they must make an XML name.
    return IsValidAppName(arguments->appClass) && IsValidAppName(arguments->appCode)
           && IsXmlName(arguments->appClass + "_" + arguments->appCode);
}

bool IsValidAppName(const std::string& name)
{
    // "." and ".." consist of permitted characters, so the loop below would let them through; as
    // folder names they would mean another folder.
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (!IsNameCharacter(c))
            return false;
    }
    return true;
}

int ReadPort(const std::string& text)
{
    int port = 0;
    std::istringstream stream(text);
    // Reading stops at the first character that does not fit, so "5555x" gives 5555.
    stream >> port;
    return port;
}

bool NormaliseServiceAddress(const std::string& address, std::string* normalised)
{
    size_t schemeLength = 0;
    if (StartsWith(address, "http://"))
        schemeLength = 7;
    else if (StartsWith(address, "https://"))
        schemeLength = 8;
    else
        return false;
    std::string result = address;
    if (result.size() > schemeLength && result.back() == '/')
        result.pop_back();
    if (result.size() == schemeLength)
        return false;
    *normalised = result;
    return true;
}

std::string ReadKeyFile(const std::string& path)
{
    std::string text;
    return ReadWholeFile(path, kMaxKeyFileBytes, &text) ? text : std::string();
}

bool ReadUpdaterSettings(UpdaterSettings* settings, std::string* error)
{
    const char* address = std::getenv("SPROUT_UPDATE_SERVICE");
    // A variable that is set but empty still counts as chosen, and the address check then refuses
    // it.
    const std::string chosen = address != nullptr ? address : kDefaultUpdateService;
    if (!NormaliseServiceAddress(chosen, &settings->serviceAddress)) {
        *error = "the update service address must start with http:// or https://: \"" + chosen + "\"";
        return false;
    }
    const char* keyPath = std::getenv("SPROUT_PUBLISHER_KEY");
    // A key path that is set but cannot be read leaves the key empty; it does not fall back to the
    // built-in key.
    settings->publisherKey = keyPath != nullptr ? ReadKeyFile(keyPath) : std::string(kDefaultPublisherKey);
    return true;
}

} // namespace updater
