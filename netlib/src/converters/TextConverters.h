#pragma once

#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <deque>
#include <list>
#include <string>

namespace netlib {

// The base64 text of the bytes; "" for the empty buffer.
std::string ToBase64String(const NetworkData& data);

namespace converters {

// The elements joined by "," with no blanks (numbers in decimal); "" for none. For
// list-valued query parameters.
std::string JoinWithCommas(const std::deque<uint64_t>& values);
std::string JoinWithCommas(const std::list<std::string>& values);

} // namespace converters

} // namespace netlib
