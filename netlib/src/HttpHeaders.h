#pragma once

#include <map>
#include <string>

namespace netlib {

// Orders header names ignoring ASCII letter case: HTTP names are case-insensitive,
// and HTTP/2 delivers them in lower case.
struct HeaderNameLess {
    bool operator()(const std::string& left, const std::string& right) const;
};

// One value per header name; a name looked up in any letter case finds it.
using HttpHeaders = std::map<std::string, std::string, HeaderNameLess>;

// ASCII case-insensitive equality, for header names and tokens such as "gzip".
bool EqualsIgnoringCase(const std::string& left, const std::string& right);

} // namespace netlib
