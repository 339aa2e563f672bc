#pragma once

// A buffer over a string's bytes, and a buffer's bytes as a string, for the tests that
// compare bytes.
#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <string>

namespace netlib::testing {

inline NetworkData Buffer(const std::string& bytes)
{
    return NetworkData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline std::string Bytes(const NetworkData& data)
{
    return NetworkData::ToString(data);
}

} // namespace netlib::testing
