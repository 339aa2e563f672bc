/*
 * Checks a fixed-capacity string record that carries its length, its capacity and a cached 16-bit
 * hash in front of the characters. Text is narrow or wide, and the caller passes the character
 * width with each operation. Writers reset the hash to 0, ComputeHash stores it again, and
 * comparisons must work whether or not it is there. The tests go from memory layout and hashing
 * through comparison and search to writing and cutting. Records in read-only memory are covered
 * too, so const operations must not cache anything in them.
 */
#include "engine/core/KeyString.h"

#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

using zj::core::CKeyString;
using zj::core::CKeyStringStorage;
using KeyStorage = CKeyStringStorage<88>;


// The returned key still has hash 0; a test that needs the cached value calls ComputeHash itself.
// Text beyond 87 characters is cut.
KeyStorage MakeKey(const std::string& text)
{
    KeyStorage key;
    key.Assign(CKeyString::kNarrow, text.c_str());
    return key;
}

std::string ReadStartupLog()
{
    // This is the file the engine log writes to from the start, so warnings from the key code can
    // be read back here.
    return platform::os::test::ReadText(platform::os::GetUserTempFolder() + "startup.zjlog");
}

// Global keys are built at compile time, hash included.
constexpr CKeyStringStorage<88> kGlobalKey("main_package");
// An eight-byte header plus the characters, with no padding: 8 + 88 = 96 and 8 + 24 = 32.
static_assert(sizeof(CKeyStringStorage<88>) == 96);
static_assert(sizeof(CKeyStringStorage<24>) == 32);

TEST(KeyStringLayout, LiteralStorageIsConstantInitialisedWithItsHash)
{
    KeyStorage same;
    same.Assign(CKeyString::kNarrow, "main_package");
    EXPECT_EQ(kGlobalKey.GetLength(), 12);
    EXPECT_EQ(kGlobalKey.GetCapacity(), 88);
    // The value worked out at compile time must equal the one computed at run time for the same
    // text.
    EXPECT_EQ(kGlobalKey.GetHash(), same.ComputeHash(CKeyString::kNarrow));
    EXPECT_STREQ(kGlobalKey.GetText(), "main_package");
    EXPECT_TRUE(kGlobalKey.Equals(CKeyString::kNarrow, same));
}

TEST(KeyStringLayout, WideLiteralStorageCarriesItsHash)
{
    // Capacity is in bytes, so 28 holds 13 wide units and the terminator.
    static constexpr CKeyStringStorage<28> kCursor(u"ab");
    CKeyStringStorage<28> same;
    same.Assign(CKeyString::kWide, u"ab");
    EXPECT_EQ(kCursor.GetHash(), 0x8092);
    EXPECT_EQ(same.ComputeHash(CKeyString::kWide), 0x8092);
    EXPECT_EQ(std::u16string(kCursor.GetWideText()), u"ab");
}

TEST(KeyStringLayout, CharactersFollowTheEightByteHeader)
{
    KeyStorage key = MakeKey("abc");
    unsigned char bytes[sizeof(KeyStorage)];
    std::memcpy(bytes, &key, sizeof(KeyStorage));
    // Length 3 and capacity 88 are stored as two bytes each, low byte first. The hash has not been
    // computed, so the rest of the header is zero.
    const unsigned char expected[] = {3, 0, 88, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    EXPECT_EQ(static_cast<const unsigned char*>(key.GetData()) - reinterpret_cast<unsigned char*>(&key), 8);
}

TEST(KeyStringLayout, CopyKeepsTextAndHash)
{
    KeyStorage original = MakeKey("widget");
    // Gives the original a hash other than 0, so a copy that lost the cached value would be
    // noticed.
    original.ComputeHash(CKeyString::kNarrow);
    KeyStorage copy(original);
    KeyStorage assigned;
    assigned = original;
    EXPECT_STREQ(copy.GetText(), "widget");
    EXPECT_EQ(copy.GetHash(), original.GetHash());
    EXPECT_TRUE(assigned.Equals(CKeyString::kNarrow, original));
}

struct HashCase {
    const char* name;
    int width;
    // Untyped, because width decides whether this points to char or char16_t text.
    const void* text;
    uint16_t hash;
};

void PrintTo(const HashCase& row, std::ostream* out) { *out << row.name; }

class KeyStringHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(KeyStringHash, MatchesTheTable)
{
    const HashCase& row = GetParam();
    KeyStorage key;
    key.Assign(row.width, row.text);
    EXPECT_EQ(key.ComputeHash(row.width), row.hash);
    // ComputeHash also stores what it returns, and GetHash reads the stored value.
    EXPECT_EQ(key.GetHash(), row.hash);
}

// The hash takes the text as 16-bit words, low byte first, and rotates the sum right by one bit
// before adding the next word. For abc the first word 0x6261 becomes 0xB130, and adding 0x63 gives
// 0xB193. Empty text yields 1, which keeps it apart from 0, the mark of a hash not yet computed.
INSTANTIATE_TEST_SUITE_P(Table, KeyStringHash,
    ::testing::Values(HashCase{"a", CKeyString::kNarrow, "a", 0x0061}, HashCase{"ab", CKeyString::kNarrow, "ab", 0x6261},
        HashCase{"abc", CKeyString::kNarrow, "abc", 0xB193}, HashCase{"empty", CKeyString::kNarrow, "", 1},
        // Words 0x0061 and 0x0062: 0x0061 rotated right is 0x8030.
        HashCase{"wide_ab", CKeyString::kWide, u"ab", 0x8092}, HashCase{"wide_empty", CKeyString::kWide, u"", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyString, EmptyKeysAreEqualWithHashOne)
{
    KeyStorage a;
    // Never assigned, so a default-constructed key must equal one that was given empty text.
    KeyStorage b;
    a.Assign(CKeyString::kNarrow, "");
    EXPECT_TRUE(a.Equals(CKeyString::kNarrow, b));
    EXPECT_EQ(a.ComputeHash(CKeyString::kNarrow), 1);
}

TEST(KeyString, SameHashDifferentTextIsUnequal)
{
    // Looks for two texts with the same hash by trying three-letter combinations in order. The
    // loops end once first is set: caa collides with the earlier aab, as 0xB0B1 + 0x61 and 0xB0B0
    // + 0x62 are both 0xB112.
    std::map<uint16_t, std::string> seen;
    std::string first;
    std::string second;
    for (char a = 'a'; a <= 'z' && first.empty(); ++a) {
        for (char b = 'a'; b <= 'z' && first.empty(); ++b) {
            for (char c = 'a'; c <= 'z' && first.empty(); ++c) {
                const std::string text{a, b, c};
                // When the hash is already in the map, emplace changes nothing and returns the
                // existing entry, which holds the earlier text.
                const auto [it, added] = seen.emplace(MakeKey(text).ComputeHash(CKeyString::kNarrow), text);
                if (!added) {
                    first = it->second;
                    second = text;
                }
            }
        }
    }
    ASSERT_FALSE(first.empty()) << "no two three-letter texts share a hash";
    KeyStorage a = MakeKey(first);
    KeyStorage b = MakeKey(second);
    ASSERT_EQ(a.ComputeHash(CKeyString::kNarrow), b.ComputeHash(CKeyString::kNarrow));
    // Length and hash agree here, so the characters themselves have to decide.
    EXPECT_FALSE(a.Equals(CKeyString::kNarrow, b)) << first << " and " << second;
    EXPECT_NE(a.Compare(CKeyString::kNarrow, b), 0);
}

TEST(KeyString, DifferentLengthsAreUnequal)
{
    EXPECT_FALSE(MakeKey("ab").Equals(CKeyString::kNarrow, MakeKey("abc")));
    EXPECT_TRUE(MakeKey("abc").Equals(CKeyString::kNarrow, MakeKey("abc")));
}

// A read-only page: any write into the record would fault.
class KeyStringReadOnlyView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Mapped directly because mprotect works on whole, page-aligned pages, which ordinary heap
        // memory does not guarantee.
        m_page = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(m_page, MAP_FAILED);
        KeyStorage stored = MakeKey("stored_name"); // hash not computed: 0 in the record
        ASSERT_EQ(stored.GetHash(), 0);
        // The record has to be copied before the page is made read-only; after mprotect this write
        // would fault.
        std::memcpy(m_page, &stored, sizeof(stored));
        ASSERT_EQ(mprotect(m_page, m_size, PROT_READ), 0);
    }
    void TearDown() override { munmap(m_page, m_size); }

    // Treats the page's bytes as a key without copying, so the operations really run on the
    // protected memory.
    const CKeyString& View() const { return *static_cast<const CKeyString*>(m_page); }

    void* m_page = nullptr;
    size_t m_size = 0;
};

TEST_F(KeyStringReadOnlyView, ComparisonsNeverWriteTheRecord)
{
    KeyStorage same = MakeKey("stored_name");
    KeyStorage other = MakeKey("stored_nbme");
    EXPECT_TRUE(View().Equals(CKeyString::kNarrow, same));
    EXPECT_TRUE(same.Equals(CKeyString::kNarrow, View()));
    EXPECT_FALSE(View().Equals(CKeyString::kNarrow, other));
    EXPECT_EQ(View().Compare(CKeyString::kNarrow, other), -1);
    EXPECT_EQ(View().CompareText(CKeyString::kNarrow, "stored_name"), 0);
    EXPECT_EQ(View().Find(CKeyString::kNarrow, "name", 0), 7);
    // Still 0 after the comparisons. GetHashOrCompute returns the hash without storing it, which
    // is what const callers need.
    EXPECT_EQ(View().GetHash(), 0);
    EXPECT_EQ(View().GetHashOrCompute(CKeyString::kNarrow), same.ComputeHash(CKeyString::kNarrow));
}

struct OrderCase {
    const char* left;
    const char* right;
    int order;
};

void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.left << " vs " << row.right; }

class KeyStringOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeyStringOrder, UnsignedBytesThenLength)
{
    const OrderCase& row = GetParam();
    EXPECT_EQ(MakeKey(row.left).Compare(CKeyString::kNarrow, MakeKey(row.right)), row.order);
    // Swapping the sides must flip the sign, or the order could not be used for sorting.
    EXPECT_EQ(MakeKey(row.right).Compare(CKeyString::kNarrow, MakeKey(row.left)), -row.order);
    EXPECT_EQ(MakeKey(row.left).CompareText(CKeyString::kNarrow, row.right), row.order);
}

// Bytes compare as unsigned: 0xC3 comes after z, 0x7A, although a signed char would make it
// negative and put it first. Capital A, 0x41, comes before a, 0x61, and a text that is the
// beginning of another comes before it.
INSTANTIATE_TEST_SUITE_P(Table, KeyStringOrder,
    ::testing::Values(OrderCase{"Ab", "a", -1}, OrderCase{"a", "ab", -1}, OrderCase{"Ab", "ab", -1},
        OrderCase{"abc", "abc", 0}, OrderCase{"", "a", -1}, OrderCase{"z", "\xC3\xA9", -1}));

TEST(KeyString, WideOrderComparesUnitsNotBytes)
{
    CKeyStringStorage<28> high;
    CKeyStringStorage<28> low;
    // In little-endian memory this is the bytes 00 01, while 0x00FF is FF 00, so a bytewise
    // comparison would order the two the wrong way round.
    high.Assign(CKeyString::kWide, u"\u0100");
    low.Assign(CKeyString::kWide, u"\u00FF");
    EXPECT_EQ(high.Compare(CKeyString::kWide, low), 1);
    EXPECT_EQ(low.Compare(CKeyString::kWide, high), -1);
    EXPECT_EQ(high.CompareText(CKeyString::kWide, u"\u00FF"), 1);
    EXPECT_EQ(low.CompareText(CKeyString::kWide, u"\u00FF"), 0);
}

struct FindCase {
    const char* needle;
    int start;
    int index;
};

void PrintTo(const FindCase& row, std::ostream* out) { *out << row.needle << " from " << row.start; }

class KeyStringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(KeyStringFind, CountsFromTheBeginning)
{
    const FindCase& row = GetParam();
    EXPECT_EQ(MakeKey("abcabc").Find(CKeyString::kNarrow, row.needle, row.start), row.index);
}

// The index counts from the beginning of the text, not from the start position: bc searched from 2
// is found at 4. Starting at 6 or 7 in a six-character text finds nothing, and a start of -3 acts
// like 0.
INSTANTIATE_TEST_SUITE_P(Table, KeyStringFind,
    ::testing::Values(FindCase{"abc", 0, 0}, FindCase{"abc", 1, 3}, FindCase{"bc", 2, 4}, FindCase{"abc", 4, -1},
        FindCase{"a", 6, -1}, FindCase{"a", 7, -1}, FindCase{"x", 0, -1}, FindCase{"abcabcd", 0, -1},
        FindCase{"c", -3, 2}));

TEST(KeyString, WideFind)
{
    CKeyStringStorage<28> key;
    key.Assign(CKeyString::kWide, u"cursor_arrow");
    EXPECT_EQ(key.Find(CKeyString::kWide, u"arrow", 0), 7);
    EXPECT_EQ(key.Find(CKeyString::kWide, u"arrow", 8), -1);
}

TEST(KeyString, WritersKeepLengthTerminatorAndClearTheHash)
{
    KeyStorage key = MakeKey("abc");
    // Fills the cached hash first, so that the check after the append shows it being cleared.
    key.ComputeHash(CKeyString::kNarrow);
    key.AppendText(CKeyString::kNarrow, "de");
    EXPECT_EQ(key.GetHash(), 0);
    EXPECT_STREQ(key.GetText(), "abcde");
    key.ComputeHash(CKeyString::kNarrow);
    key.Append(CKeyString::kNarrow, MakeKey("fg"));
    EXPECT_EQ(key.GetHash(), 0);
    EXPECT_EQ(key.GetLength(), 7);
    EXPECT_STREQ(key.GetText(), "abcdefg");
    key.AssignN(CKeyString::kNarrow, "xyz", 2);
    EXPECT_STREQ(key.GetText(), "xy");
    // Source and target are the same record, so the source length must be taken before the text
    // grows and the old terminator is overwritten.
    key.Append(CKeyString::kNarrow, key);
    EXPECT_STREQ(key.GetText(), "xyxy");
    key.Clear(CKeyString::kNarrow);
    EXPECT_EQ(key.GetLength(), 0);
    EXPECT_STREQ(key.GetText(), "");
}

TEST(KeyString, TextLengthByWidth)
{
    EXPECT_EQ(CKeyString::TextLength(1, "abcd"), 4u);
    EXPECT_EQ(CKeyString::TextLength(2, u"abc"), 3u);
    EXPECT_EQ(CKeyString::TextLength(4, U"ab"), 2u);
    // A width of 3 matches no character type and gives length 0.
    EXPECT_EQ(CKeyString::TextLength(3, "abcd"), 0u);
}

// Capacity 88: 87 characters and the terminator fit.
struct CutCase {
    const char* name;
    std::string text;
    // Counted in bytes, so it drops by more than one when a multi-byte character does not fit.
    size_t keptLength;
};

void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class KeyStringCapacity : public ::testing::TestWithParam<CutCase> {};

TEST_P(KeyStringCapacity, EveryWriterCutsAtACharacterBoundary)
{
    const CutCase& row = GetParam();
    // On the heap, so that AddressSanitizer guards the byte after the record.
    auto assigned = std::make_unique<KeyStorage>();
    assigned->Assign(CKeyString::kNarrow, row.text.c_str());
    auto counted = std::make_unique<KeyStorage>();
    counted->AssignN(CKeyString::kNarrow, row.text.c_str(), row.text.size());
    auto appendedText = std::make_unique<KeyStorage>();
    // The first ten characters fit, so the cut happens in the second call and must fall where a
    // single assignment would cut.
    appendedText->AppendText(CKeyString::kNarrow, row.text.substr(0, 10).c_str());
    appendedText->AppendText(CKeyString::kNarrow, row.text.c_str() + 10);
    auto appended = std::make_unique<KeyStorage>(MakeKey(row.text.substr(0, 40)));
    // A larger capacity keeps the remainder whole, 60 characters for the longest row, so any cut
    // is made by Append.
    auto rest = std::make_unique<CKeyStringStorage<128>>();
    rest->Assign(CKeyString::kNarrow, row.text.c_str() + 40);
    appended->Append(CKeyString::kNarrow, *rest);

    const std::string expected = row.text.substr(0, row.keptLength);
    for (const CKeyString* key : {static_cast<CKeyString*>(assigned.get()), static_cast<CKeyString*>(counted.get()),
             static_cast<CKeyString*>(appendedText.get()), static_cast<CKeyString*>(appended.get())}) {
        EXPECT_EQ(key->GetLength(), row.keptLength);
        EXPECT_EQ(std::string(key->GetText()), expected);
        EXPECT_EQ(key->GetCapacity(), 88);
    }
}

// With 85 letters the three-byte sign would need 88 bytes and leave no room for the terminator, so
// it is dropped as a whole; with 84 it ends at exactly 87.
INSTANTIATE_TEST_SUITE_P(Table, KeyStringCapacity,
    ::testing::Values(CutCase{"fits_87", std::string(87, 'a'), 87}, CutCase{"cut_88", std::string(88, 'b'), 87},
        CutCase{"cut_100", std::string(100, 'c'), 87},
        // The euro sign takes bytes 85 to 87; its last byte would be where the terminator must go.
        CutCase{"three_byte_across", std::string(85, 'd') + "\xE2\x82\xAC", 85},
        CutCase{"three_byte_fits", std::string(84, 'e') + "\xE2\x82\xAC", 87}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyStringCapacityWarning, ACutIsLoggedAsAWarningOfTheCoreChannel)
{
    KeyStorage key;
    key.Assign(CKeyString::kNarrow, std::string(100, 'w').c_str());
    // The engine log is shared by the whole process, so the file may hold other lines and is
    // searched, not compared as a whole.
    const std::string log = ReadStartupLog();
    EXPECT_NE(log.find("[core][2]: "), std::string::npos) << log;
    EXPECT_NE(log.find("87 of 100"), std::string::npos) << log;
}

TEST(KeyStringCapacityWarning, WideTextIsNeverCutInsideASurrogatePair)
{
    // Capacity 8 holds three units and the terminator; the pair would take units 2 and 3.
    CKeyStringStorage<8> key;
    key.Assign(CKeyString::kWide, u"ab\U0001F600");
    EXPECT_EQ(key.GetLength(), 2);
    EXPECT_EQ(std::u16string(key.GetWideText()), u"ab");
    // One unit and the pair fill the three available units exactly, so just the final b is lost.
    key.Assign(CKeyString::kWide, u"a\U0001F600b");
    EXPECT_EQ(std::u16string(key.GetWideText()), u"a\U0001F600");
}

} // namespace
