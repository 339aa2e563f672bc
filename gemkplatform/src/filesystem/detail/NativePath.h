#pragma once

#include "gemkplatform/src/filesystem/Path.h"

#include <string>

namespace gemk::filesystem::detail {

// The text that the operating system gets for a real path: its UTF-8 bytes with "\" as
// "/". A path that still begins with ":" kept a virtual root that did not resolve; here
// that would be an ordinary name below the current folder, so it is refused (false,
// errno ENOENT) and the operation fails as for a path that is not there.
bool ToNativePath(const Path& path, std::string* native);

} // namespace gemk::filesystem::detail
