#pragma once

#include <cstdint>
#include <string>

namespace updater {

// Reads the whole file into bytes; false when it cannot be opened or read, or holds
// more than maxSize bytes (nothing is allocated for such a file).
bool ReadWholeFile(const std::string& path, int64_t maxSize, std::string* bytes);

// Replaces the target through the durable writer (mode 0644), so that a crash never
// leaves a half-written file; false (and the target as it was) on failure.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

} // namespace updater
