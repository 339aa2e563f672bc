/*
 * Finds the user id in the command line text and keeps one id for the process. Reading and storing
 * are separate: ReadCommandLineUserId only returns its result, and the getter answers 1 until
 * SetCommandLineUserId is called.
 */
#include "integration/CommandLine.h"

#include <atomic>
#include <limits>

namespace integration {

namespace {

constexpr char kUserIdKey[] = "user_id=";
constexpr int32_t kDefaultUserId = 1;

// Atomic, so that threads may read the id while another sets it.
std::atomic<int32_t> g_commandLineUserId{kDefaultUserId};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, a sign, then the leading digits, saturated at the 32-bit limits.
int32_t ReadDecimal(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Gathered as a negative number, whose range reaches the lower limit.
    const int64_t lower = std::numeric_limits<int32_t>::min();
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 - (text[at] - '0');
        // Held at the limit after each digit, so the next multiplication by 10 cannot overflow 64
        // bits however many digits follow.
        if (value < lower)
            value = lower;
    }
    if (negative)
        return static_cast<int32_t>(value);
    // The lower limit turns into 2147483648, one more than an int32_t holds.
    const int64_t positive = -value;
    return positive > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(positive);
}

} // namespace

int32_t ReadCommandLineUserId(const std::string& commandLine)
{
    const size_t key = commandLine.find(kUserIdKey);
    const size_t end = commandLine.find(';');
    if (key == std::string::npos || end == std::string::npos)
        return kDefaultUserId;
    // sizeof counts the terminator, hence the - 1. In "user_id=42;" start is 8 and end is 10,
    // which leaves "42".
    const size_t start = key + sizeof(kUserIdKey) - 1;
    if (end <= start)
        return kDefaultUserId;
    return ReadDecimal(commandLine.substr(start, end - start));
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

void SetCommandLineUserId(int32_t userId)
{
    g_commandLineUserId.store(userId);
}

int32_t GetCommandLineUserId()
{
    return g_commandLineUserId.load();
}

} // namespace integration
