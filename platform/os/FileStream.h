#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace platform::os {

// A file buffer opened the way std::filebuf::open opens with `mode` (the standard table
// of in, out, app, trunc; binary changes nothing here), but with the descriptor closed on
// exec, a created file given mode 0644 whatever the umask, and a folder refused (EISDIR).
// Empty, with errno set, when the open fails or the mode is not one of the table's.
std::unique_ptr<std::filebuf> OpenFileBuffer(const std::string& path, std::ios_base::openmode mode);

} // namespace platform::os
