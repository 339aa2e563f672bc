#pragma once

#include "engine/core/KeyString.h"

namespace zj::core {

// The one shared copy of key's text (width 1) in the process-wide intern set, added
// when missing. Copies are compact (capacity length + 1, 2 for the empty text), carry
// their hash and are never freed. Null when the arena cannot hold the copy.
const CKeyString* InternKeyString(const CKeyString& key);

// Blocks of this many bytes hold the interned copies.
constexpr uint32_t kInternBlockSize = 64 * 1024;

} // namespace zj::core
