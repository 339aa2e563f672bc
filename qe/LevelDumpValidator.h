#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qe::dump {

// One pass over a whole level dump, before anything reads it: the header against the
// bytes there are, the level and scene size fields, every count against the bytes left,
// every key string, the label padding, the type codes 1 to 5, group sizes against their
// children and the group depth. bytes may hold more after the level dump (a dump file's
// script dump). False with *reason set for the first fault.
bool ValidateLevelDump(const uint8_t* bytes, size_t size, std::string* reason);

} // namespace qe::dump
