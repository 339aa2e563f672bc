/*
 * Compares header names and tokens without regard to ASCII letter case; ordering and equality both
 * fold through ToLowerAscii, so they agree on which names are the same.
 */
#include "netlib/src/HttpHeaders.h"

#include <algorithm>

namespace netlib {

namespace {

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool HeaderNameLess::operator()(const std::string& left, const std::string& right) const
{
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
        [](char a, char b) {
            // Compared as unsigned, so bytes from 0x80 up sort after the letters even where char
            // is signed.
            return static_cast<unsigned char>(ToLowerAscii(a)) < static_cast<unsigned char>(ToLowerAscii(b));
        });
}

bool EqualsIgnoringCase(const std::string& left, const std::string& right)
{
    return left.size() == right.size()
        && std::equal(left.begin(), left.end(), right.begin(),
            [](char a, char b) { return ToLowerAscii(a) == ToLowerAscii(b); });
}

} // namespace netlib
