#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/StoredKeyString.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Little-endian access to the fixed-layout records that binary packages store. Records
// are read and written field by field at their offsets, never by viewing the bytes as
// a class.
namespace zj::res {

// Bytes of a stored identifier: the key string header and 88 bytes of characters.
inline constexpr size_t kKeyRecordSize = 96;
// A stored size or position object: 8 bytes without data, then two 16-bit values.
inline constexpr size_t kPairRecordSize = 12;
inline constexpr size_t kPairFirstAt = 8;
inline constexpr size_t kPairSecondAt = 10;

// Writes fields into a record of fixed size that starts zero-filled. Writes that would
// pass the end are dropped (a codec fault, caught by the tests).
class CRecordWriter {
public:
    CRecordWriter(uint8_t* bytes, size_t size);

    void PutU8(size_t at, uint8_t value);
    void PutU16(size_t at, uint16_t value);
    void PutI16(size_t at, int16_t value) { PutU16(at, static_cast<uint16_t>(value)); }
    void PutU32(size_t at, uint32_t value);
    void PutF32(size_t at, float value);
    // A width-1 key string record of recordSize bytes: length, capacity (88 in the usual
    // 96 bytes), the hash of the characters, 0, the characters, zero padding.
    void PutKey(size_t at, const zj::core::CKeyString& key, size_t recordSize = kKeyRecordSize);
    // Two 16-bit values in a kPairRecordSize object.
    void PutPair(size_t at, uint16_t first, uint16_t second);

    size_t GetSize() const { return m_size; }

private:
    bool Fits(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }

    uint8_t* m_bytes;
    size_t m_size;
};

// Reads fields of a record whose size has been checked by the caller; reads past the end
// give 0. Key strings are checked, and the first fault is remembered.
class CRecordReader {
public:
    CRecordReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    uint8_t U8(size_t at) const;
    uint16_t U16(size_t at) const;
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const;
    float F32(size_t at) const;
    uint16_t PairFirst(size_t at) const { return U16(at + kPairFirstAt); }
    uint16_t PairSecond(size_t at) const { return U16(at + kPairSecondAt); }
    // False (and out cleared) for a damaged key string record of recordSize bytes.
    bool Key(size_t at, zj::core::CKeyString& out, size_t recordSize = kKeyRecordSize);

    size_t GetSize() const { return m_size; }
    // Empty while every key read so far was sound; else what was wrong and where.
    const std::string& GetFault() const { return m_fault; }
    // Remembers a fault found by a field check of the caller.
    void Fail(const std::string& fault);

private:
    bool Fits(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }

    const uint8_t* m_bytes;
    size_t m_size;
    std::string m_fault;
};

} // namespace zj::res
