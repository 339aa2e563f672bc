#include "platform/os/System.h"

#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <string_view>
#include <unistd.h>

namespace platform::os {

namespace {

// The language part of a locale name or of LANGUAGE's first entry.
std::string_view LanguagePart(std::string_view value)
{
    return value.substr(0, value.find_first_of("_.@:"));
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Two or three ASCII letters, lower-cased into code; false for anything else.
bool ToLanguageCode(std::string_view part, std::string* code)
{
    if (part.size() < 2 || part.size() > 3)
        return false;
    std::string lower;
    for (const char c : part) {
        if (!IsAsciiLetter(c))
            return false;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    *code = lower;
    return true;
}

} // namespace

unsigned GetProcessorCount()
{
    // The affinity mask says what this process may use; the online count is the fallback.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

bool GetUiLanguage(std::string* language)
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr)
            continue;
        const std::string_view part = LanguagePart(value);
        if (part.empty() || part == "C" || part == "POSIX")
            continue;
        return ToLanguageCode(part, language);
    }
    return false;
}

int GetLastError()
{
    return errno;
}

} // namespace platform::os
