/*
 * Moves single fields between values and little-endian record bytes, using shifts so that the byte
 * order of the machine does not matter. Every access is first checked against the record size. A
 * plain read past the end gives 0 and leaves no fault; only key reads and the caller's own checks
 * record one, so a caller can read a whole record and look at GetFault once at the end.
 */
#include "engine/res/RecordCodec.h"

#include <cstring>

namespace zj::res {

namespace {

constexpr uint16_t kKeyCapacity = kKeyRecordSize - zj::core::CKeyString::kHeaderSize;
static_assert(kKeyCapacity == 88);
// The longest key field of any record (the fonts' extra-font list has 256 bytes).
constexpr size_t kLongestKeyRecord = 512;

} // namespace

CRecordWriter::CRecordWriter(uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size)
{
    // PutKey relies on this fill: it writes neither the last two header bytes nor the padding
    // after the text, so a short key put over a longer one would keep the old tail.
    std::memset(m_bytes, 0, m_size);
}

void CRecordWriter::PutU8(size_t at, uint8_t value)
{
    if (Fits(at, 1))
        m_bytes[at] = value;
}

void CRecordWriter::PutU16(size_t at, uint16_t value)
{
    if (!Fits(at, 2))
        return;
    m_bytes[at] = static_cast<uint8_t>(value);
    m_bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void CRecordWriter::PutU32(size_t at, uint32_t value)
{
    if (!Fits(at, 4))
        return;
    // The lowest byte goes first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CRecordWriter::PutF32(size_t at, float value)
{
    uint32_t bits;
    static_assert(sizeof(bits) == sizeof(value));
    // Copies the bit pattern; a cast would turn 1.0f into 1 instead of 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(at, bits);
}

void CRecordWriter::PutKey(size_t at, const zj::core::CKeyString& key, size_t recordSize)
{
    if (recordSize <= zj::core::CKeyString::kHeaderSize || recordSize > kLongestKeyRecord || !Fits(at, recordSize))
        return;
    const size_t capacity = recordSize - zj::core::CKeyString::kHeaderSize;
    // One byte of the capacity stays free for a final zero: with capacity 88, a key of 87
    // characters is stored whole and one of 88 is cut to 87.
    const size_t length = key.GetLength() < capacity ? key.GetLength() : capacity - 1;
    // A longer key is cut: the stored hash is that of the stored text.
    zj::core::CKeyStringStorage<kLongestKeyRecord> stored;
    stored.AssignN(zj::core::CKeyString::kNarrow, key.GetData(), length);
    PutU16(at, static_cast<uint16_t>(length));
    PutU16(at + 2, static_cast<uint16_t>(capacity));
    PutU16(at + 4, stored.GetHashOrCompute(zj::core::CKeyString::kNarrow));
    std::memcpy(m_bytes + at + zj::core::CKeyString::kHeaderSize, key.GetData(), length);
}

void CRecordWriter::PutPair(size_t at, uint16_t first, uint16_t second)
{
    PutU16(at + kPairFirstAt, first);
    PutU16(at + kPairSecondAt, second);
}

uint8_t CRecordReader::U8(size_t at) const
{
    return Fits(at, 1) ? m_bytes[at] : 0;
}

uint16_t CRecordReader::U16(size_t at) const
{
    return Fits(at, 2) ? static_cast<uint16_t>(m_bytes[at] | (m_bytes[at + 1] << 8)) : 0;
}

uint32_t CRecordReader::U32(size_t at) const
{
    if (!Fits(at, 4))
        return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_bytes[at + i];
    return value;
}

float CRecordReader::F32(size_t at) const
{
    const uint32_t bits = U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

bool CRecordReader::Key(size_t at, zj::core::CKeyString& out, size_t recordSize)
{
    // The whole record must fit before the key is decoded, because the decoder is handed
    // recordSize bytes from this offset.
    if (!Fits(at, recordSize)) {
        out.Clear(zj::core::CKeyString::kNarrow);
        Fail("key string record past the end of the record at offset " + std::to_string(at));
        return false;
    }
    const zj::core::StoredKeyFault fault =
        zj::core::ReadStoredKeyString(zj::core::CKeyString::kNarrow, m_bytes + at, recordSize, out);
    if (fault == zj::core::StoredKeyFault::kNone)
        return true;
    Fail(std::string(zj::core::DescribeStoredKeyFault(fault)) + " at offset " + std::to_string(at));
    return false;
}

void CRecordReader::Fail(const std::string& fault)
{
    if (m_fault.empty())
        m_fault = fault;
}

} // namespace zj::res
