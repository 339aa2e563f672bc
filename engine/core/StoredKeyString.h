#pragma once

#include "engine/core/KeyString.h"

#include <cstddef>

namespace zj::core {

// Why a key string record read from a file was refused.
enum class StoredKeyFault {
    kNone,
    kTruncated,    // the record is too small for a header and a terminator
    kTooLong,      // the length leaves no room for the terminator in the record
    kNoTerminator, // the unit after the characters is not 0
    kZeroHash,     // the stored hash is 0 ("not computed"), which files never hold
    kWrongHash,    // the stored hash is not the hash of the characters
    kNoRoom,       // the destination's capacity is smaller than the text
};

// A short English text for logs.
const char* DescribeStoredKeyFault(StoredKeyFault fault);

// Checks a key string record of recordSize bytes (header, characters of the given width,
// terminator, padding) stored in a file or a mapping, and copies it into out. The record
// is read byte by byte, so it may lie at any alignment, and is never written. On a fault
// out is cleared.
StoredKeyFault ReadStoredKeyString(int width, const void* record, size_t recordSize, CKeyString& out);

} // namespace zj::core
