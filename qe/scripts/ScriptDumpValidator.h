#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qe::scripts {

// One pass over a stored script dump before anything reads it, in 64-bit positions: the
// tag, every level, scene script, block, commands and command record size against what
// holds it, the kind offsets, the block counts, every guid list and argument list, every
// key string (capacity 88, length at most 87, terminated), the command types and
// named-command sizes, group children that fill their group exactly, and trees nested at
// most 64 deep. False with *reason set for the first fault.
bool ValidateScriptDump(const uint8_t* bytes, size_t size, std::string* reason);

} // namespace qe::scripts
