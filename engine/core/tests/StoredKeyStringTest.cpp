/*
 * Checks ReadStoredKeyString, which copies a key from a stored record into a key object and
 * reports a fault for a record it cannot accept. CStoredRecord builds a valid record, and the
 * damage tests then change one field or byte of it and expect the matching fault and an empty key.
 * The remaining tests cover the longest texts that fit, a destination that is too small and a
 * record shorter than its header.
 */
#include "engine/core/StoredKeyString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zj::core::CKeyString;
using zj::core::CKeyStringStorage;
using zj::core::ReadStoredKeyString;
using zj::core::StoredKeyFault;


// A stored record of recordSize bytes as a writer lays it out, with its true hash, one
// byte past an odd start so that no field is aligned.
struct CStoredRecord {
    // Layout: text length in units at 0, size of the text area in bytes at 2, hash at 4, text from
    // 8. A record of 96 bytes therefore has a text area of 88. The extra byte allocated is the one
    // At() skips.
    CStoredRecord(int width, const std::vector<uint16_t>& units, size_t recordSize) : bytes(recordSize + 1, 0)
    {
        CKeyStringStorage<232> key;
        std::vector<uint16_t> text = units;
        // Assign gets only a pointer for wide text, so the units need a terminator of their own.
        text.push_back(0);
        if (width == CKeyString::kNarrow) {
            std::string narrow(units.begin(), units.end());
            key.Assign(CKeyString::kNarrow, narrow.c_str());
        } else {
            key.Assign(CKeyString::kWide, reinterpret_cast<const char16_t*>(text.data()));
        }
        const uint16_t hash = key.ComputeHash(width);
        Put16(0, static_cast<uint16_t>(units.size()));
        Put16(2, static_cast<uint16_t>(recordSize - 8));
        Put16(4, hash);
        // No terminator is written here: the zero fill of bytes supplies it, as long as the text
        // is shorter than the text area.
        for (size_t i = 0; i < units.size(); ++i) {
            if (width == CKeyString::kNarrow)
                At()[8 + i] = static_cast<uint8_t>(units[i]);
            else
                Put16(8 + 2 * i, units[i]);
        }
    }

    uint8_t* At() { return bytes.data() + 1; }
    void Put16(size_t at, uint16_t value)
    {
        // Low byte first, and one byte at a time because the position may be unaligned.
        At()[at] = static_cast<uint8_t>(value);
        At()[at + 1] = static_cast<uint8_t>(value >> 8);
    }

    std::vector<uint8_t> bytes;
};

std::vector<uint16_t> Units(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

TEST(StoredKeyString, NarrowRecordIsCopiedWithItsHash)
{
    CStoredRecord record(CKeyString::kNarrow, Units("main_package"), 96);
    const std::vector<uint8_t> before = record.bytes;
    CKeyStringStorage<88> key;
    ASSERT_EQ(ReadStoredKeyString(CKeyString::kNarrow, record.At(), 96, key), StoredKeyFault::kNone);
    EXPECT_STREQ(key.GetText(), "main_package");
    EXPECT_EQ(key.GetCapacity(), 88);
    EXPECT_NE(key.GetHash(), 0);
    EXPECT_EQ(record.bytes, before); // the stored bytes are never written
}

TEST(StoredKeyString, WideRecordOfTheLongestTextIsAccepted)
{
    // 111 units of two bytes and a two-byte terminator make 224, exactly the text area of a
    // 232-byte record.
    CStoredRecord record(CKeyString::kWide, std::vector<uint16_t>(111, u'\x0416'), 232);
    CKeyStringStorage<224> key;
    ASSERT_EQ(ReadStoredKeyString(CKeyString::kWide, record.At(), 232, key), StoredKeyFault::kNone);
    EXPECT_EQ(key.GetLength(), 111);
    EXPECT_EQ(key.GetWideText()[110], u'\x0416');
}

struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*damage)(CStoredRecord& record);
    StoredKeyFault fault;
};

class StoredKeyDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StoredKeyDamage, IsRefusedAndLeavesTheKeyEmpty)
{
    CStoredRecord record(CKeyString::kNarrow, Units("asset_id"), 96);
    GetParam().damage(record);
    CKeyStringStorage<88> key;
    // With an old text in the key, the final length of 0 proves that a refused read clears it.
    key.Assign(CKeyString::kNarrow, "previous");
    EXPECT_EQ(ReadStoredKeyString(CKeyString::kNarrow, record.At(), 96, key), GetParam().fault);
    EXPECT_EQ(key.GetLength(), 0);
}

// WrongHash changes the first character and leaves the stored hash as it was. A length of 88 would
// fill the 88-byte text area and leave no place for the terminator. NoTerminator overwrites offset
// 16, the byte just after the eight characters of "asset_id".
INSTANTIATE_TEST_SUITE_P(
    Faults, StoredKeyDamage,
    ::testing::Values(DamageCase{"ZeroHash", [](CStoredRecord& r) { r.Put16(4, 0); }, StoredKeyFault::kZeroHash},
                      DamageCase{"WrongHash",
                                 [](CStoredRecord& r) { r.At()[8] ^= 1; },
                                 StoredKeyFault::kWrongHash},
                      DamageCase{"LengthOf88", [](CStoredRecord& r) { r.Put16(0, 88); }, StoredKeyFault::kTooLong},
                      DamageCase{"HugeLength", [](CStoredRecord& r) { r.Put16(0, 0xFFFF); },
                                 StoredKeyFault::kTooLong},
                      DamageCase{"NoTerminator", [](CStoredRecord& r) { r.At()[8 + 8] = 'x'; },
                                 StoredKeyFault::kNoTerminator}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(StoredKeyString, LengthOf87FillsTheRecord)
{
    // 87 characters and the terminator fill the 88 bytes, one character below the refused
    // LengthOf88.
    CStoredRecord record(CKeyString::kNarrow, Units(std::string(87, 'a')), 96);
    CKeyStringStorage<88> key;
    EXPECT_EQ(ReadStoredKeyString(CKeyString::kNarrow, record.At(), 96, key), StoredKeyFault::kNone);
    EXPECT_EQ(key.GetLength(), 87);
}

TEST(StoredKeyString, DestinationTooSmallIsRefused)
{
    // The record itself is valid; its 12 characters and terminator need 13 bytes, and the key has
    // 8.
    CStoredRecord record(CKeyString::kNarrow, Units("twelve chars"), 96);
    CKeyStringStorage<8> key;
    EXPECT_EQ(ReadStoredKeyString(CKeyString::kNarrow, record.At(), 96, key), StoredKeyFault::kNoRoom);
}

TEST(StoredKeyString, RecordTooSmallForAHeaderIsRefused)
{
    // These bytes also hold a zero hash, so expecting kTruncated requires the size to be checked
    // before the hash.
    const uint8_t bytes[6] = {};
    CKeyStringStorage<88> key;
    EXPECT_EQ(ReadStoredKeyString(CKeyString::kNarrow, bytes, sizeof(bytes), key), StoredKeyFault::kTruncated);
}

} // namespace
