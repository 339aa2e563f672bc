/*
 * Turns a key string record held as raw bytes into a key in the caller's storage, or reports why
 * it was refused. ReadStoredKeyString first runs Check, which looks only at the layout, the stored
 * hash field and the destination's capacity. It then copies the characters and compares a hash
 * computed from the copy with the stored one. A fault at either stage leaves the destination
 * cleared, so callers never see half-accepted text.
 */
#include "engine/core/StoredKeyString.h"

#include <cstdint>
#include <cstring>

namespace zj::core {

namespace {

// The low byte comes first whatever the host's byte order, and single byte reads need no
// alignment.
uint16_t LoadU16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool IsZeroUnit(const unsigned char* unit, int width)
{
    for (int i = 0; i < width; ++i) {
        if (unit[i] != 0)
            return false;
    }
    return true;
}

StoredKeyFault Check(int width, const unsigned char* bytes, size_t recordSize, const CKeyString& out)
{
    if (width != 1 && width != 2 && width != 4)
        return StoredKeyFault::kTruncated;
    // Has to come before the reads below: it also keeps recordSize - kHeaderSize from wrapping
    // around.
    if (recordSize < CKeyString::kHeaderSize + static_cast<size_t>(width))
        return StoredKeyFault::kTruncated;
    const size_t length = LoadU16(bytes);
    // A length of 5 at width 2 needs (5 + 1) * 2 = 12 bytes. The length has 16 bits, so the
    // product cannot overflow.
    const size_t bytesWithTerminator = (length + 1) * static_cast<size_t>(width);
    if (bytesWithTerminator > recordSize - CKeyString::kHeaderSize)
        return StoredKeyFault::kTooLong;
    // The length check above is what keeps this read inside the record.
    if (!IsZeroUnit(bytes + CKeyString::kHeaderSize + length * width, width))
        return StoredKeyFault::kNoTerminator;
    if (LoadU16(bytes + 4) == 0)
        return StoredKeyFault::kZeroHash;
    if (bytesWithTerminator > out.GetCapacity())
        return StoredKeyFault::kNoRoom;
    return StoredKeyFault::kNone;
}

} // namespace

const char* DescribeStoredKeyFault(StoredKeyFault fault)
{
    switch (fault) {
    case StoredKeyFault::kNone:
        return "no fault";
    case StoredKeyFault::kTruncated:
        return "key string record truncated";
    case StoredKeyFault::kTooLong:
        return "key string length exceeds its record";
    case StoredKeyFault::kNoTerminator:
        return "key string without terminator";
    case StoredKeyFault::kZeroHash:
        return "key string without hash";
    case StoredKeyFault::kWrongHash:
        return "key string hash does not match its text";
    case StoredKeyFault::kNoRoom:
        return "key string too long for its field";
    }
    return "unknown key string fault";
}

StoredKeyFault ReadStoredKeyString(int width, const void* record, size_t recordSize, CKeyString& out)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    StoredKeyFault fault = Check(width, bytes, recordSize, out);
    if (fault == StoredKeyFault::kNone) {
        out.AssignN(width, bytes + CKeyString::kHeaderSize, LoadU16(bytes));
        // The hash is recomputed over the private copy: the record itself is never touched.
        if (out.ComputeHash(width) != LoadU16(bytes + 4))
            fault = StoredKeyFault::kWrongHash;
    }
    if (fault != StoredKeyFault::kNone)
        out.Clear(width);
    return fault;
}

} // namespace zj::core
