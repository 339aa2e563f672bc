#pragma once

#include <cstdint>
#include <string>
#include <vector>

// File output of the content tools: a file is written whole to a temporary file beside
// the target and renamed over it, so a failed run never leaves a half-written file.
namespace zj::tools {

// False, with the reason in *error, when the bytes could not be written and renamed;
// the temporary file is removed then.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// The whole contents of path; false with the reason for a file that cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

} // namespace zj::tools
