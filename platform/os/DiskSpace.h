#pragma once

#include <cstdint>
#include <string>

namespace platform::os {

// The bytes that the calling user may still write on the file system holding path
// (a folder or a file). False when the path cannot be examined.
bool GetAvailableBytes(const std::string& path, uint64_t* bytes);

} // namespace platform::os
