/*
 * Splits a header line at its first colon and trims the value from both ends.
 */
#include "netlib/src/detail/HeaderLine.h"

namespace netlib::detail {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineEndOrBlank(char c)
{
    return IsBlank(c) || c == '\r' || c == '\n';
}

} // namespace

bool ParseHeaderLine(const std::string& line, std::string& name, std::string& value)
{
    // Later colons stay in the value: "X-Time: 10:30" gives "X-Time" and "10:30".
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    size_t begin = colon + 1;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    size_t end = line.size();
    // Stopping at begin keeps the length below from wrapping: "Name:" with only a line end gives
    // "".
    while (end > begin && IsLineEndOrBlank(line[end - 1]))
        --end;
    name = line.substr(0, colon);
    value = line.substr(begin, end - begin);
    return true;
}

} // namespace netlib::detail
