/*
 * Lets only web addresses through to the desktop's opener, checking the scheme before any process
 * starts.
 */
#include "integration/UrlOpener.h"

#include "platform/os/Process.h"

#include <cctype>

namespace integration {

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t at = 0;
    for (; prefix[at] != '\0'; ++at) {
        if (at >= text.size()
            || std::tolower(static_cast<unsigned char>(text[at])) != static_cast<unsigned char>(prefix[at]))
            return false;
    }
    return true;
}

} // namespace

bool IsWebUrl(const std::string& url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool OpenWebUrl(const std::string& url)
{
    return IsWebUrl(url) && platform::os::StartDetachedFromPath(kUrlOpener, {url});
}

} // namespace integration
