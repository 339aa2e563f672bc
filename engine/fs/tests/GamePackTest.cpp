/*
 * Tests a single game pack: opening and checking the file, mapping and unmapping it, looking up
 * names and matching patterns. Most tests build sound bytes with PackBytes, write them to the
 * test's own folder and open the result. The damage cases first alter single fields, then expect
 * Open to refuse the file and the log to name the fault. Lookups binary-search the entry table
 * inside the mapping, so they rely on what Open has checked: counts and offsets within the file,
 * and names in order.
 */
#include "engine/fs/GamePack.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/fs/tests/GamePackTestSupport.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zj::fs {
namespace {

using test::PackFiles;
using test::Text;

CGamePackName Name(const std::string& utf8)
{
    const std::u16string text = core::Utf8ToWide(utf8);
    CGamePackName name;
    name.AssignN(core::CKeyString::kWide, text.data(), text.size());
    return name;
}

// Kept in name order, and the damage cases address entries by index: 0 is "a/b.pkg", 1 is "a/x", 2
// is the empty "b" and 3 is "game.xml". Adding, removing or renaming one shifts the offsets and
// the expected log lines below.
const PackFiles kFourFiles = {{"a/b.pkg", "package b"}, {"a/x", "x"}, {"b", ""}, {"game.xml", "<settings/>"}};

class GamePackTest : public test::CFolderTest {
protected:
    // Writes bytes as a pack file and answers its path.
    CPath WritePack(const std::vector<uint8_t>& bytes, const std::string& name = "game.pack")
    {
        test::WriteText(PathOf(name), test::AsText(bytes));
        return WidePath(name);
    }

    std::string Contents(const CGamePack& pack, const std::string& name)
    {
        CDataBlock block;
        if (!pack.MapFile(Name(name), &block))
            return "<none>";
        EXPECT_EQ(block.kind, kBlockMappingView);
        return std::string(reinterpret_cast<const char*>(block.data), block.size);
    }
};

// With false, Open maps the file just long enough to check it; Map then brings it back without
// another Open. With true the mapping made for the check is kept.
TEST_F(GamePackTest, OpenChecksThenLetsGoOfTheMappingUnlessAskedToKeepIt)
{
    const CPath path = WritePack(test::PackBytes(kFourFiles));
    CGamePack pack;
    ASSERT_TRUE(pack.Open(path, false));
    EXPECT_EQ(Text(pack.GetId()), "game.pack");
    EXPECT_FALSE(pack.IsMapped());
    EXPECT_FALSE(pack.Contains(Name("a/x"))) << "packs that are not mapped find nothing";

    ASSERT_TRUE(pack.Map());
    EXPECT_EQ(pack.GetEntryCount(), 4u);
    EXPECT_EQ(Contents(pack, "a/b.pkg"), "package b");
    pack.Unmap();
    EXPECT_EQ(Contents(pack, "a/b.pkg"), "<none>");

    CGamePack kept;
    ASSERT_TRUE(kept.Open(path, true));
    EXPECT_TRUE(kept.IsMapped());
    EXPECT_EQ(Contents(kept, "game.xml"), "<settings/>");
}

TEST_F(GamePackTest, AMissingFileDoesNotOpen)
{
    CGamePack pack;
    EXPECT_FALSE(pack.Open(WidePath("absent.pack"), false));
    // A pack whose Open failed has nothing to map, so Map must report failure too.
    EXPECT_FALSE(pack.Map());
}

// A change to a sound pack and the line that must name it after "%s is invalid".
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Expected in this order after the "is invalid" line, and no other line may appear on the
    // channel.
    std::vector<std::string> lines;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}


// The cases write into the 240-byte records by offset: name length at 0, capacity at 2, hash at 4,
// text from 8, size at 232 and data offset at 236. The text has two bytes per unit, so the
// terminator of "game.xml" in entry 3 sits at 8 + 2 x 8 = 24.
class GamePackDamageTest : public GamePackTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(GamePackDamageTest, IsRefusedWithItsFaultNamed)
{
    std::vector<uint8_t> bytes = test::PackBytes(kFourFiles);
    GetParam().damage(bytes);
    const CPath path = WritePack(bytes);
    test::CLogWatch log;
    CGamePack pack;
    // Asks to keep the mapping, so the next check proves that a refused pack is let go even then.
    EXPECT_FALSE(pack.Open(path, true));
    EXPECT_FALSE(pack.IsMapped());
    EXPECT_FALSE(pack.Contains(Name("a/x")));
    const std::string text = log.Text();
    size_t at = text.find(test::LogLine("gamepack", 3, core::ToUtf8(path) + " is invalid"));
    EXPECT_NE(at, std::string::npos) << text;
    for (const std::string& line : GetParam().lines) {
        // Each search starts where the last match was, which enforces the order. After a miss, at
        // is npos and the remaining lines fail as well.
        at = text.find(test::LogLine("gamepack", 3, line), at);
        EXPECT_NE(at, std::string::npos) << line << " in order, in\n" << text;
    }
    EXPECT_EQ(log.Count("][gamepack][3]: "), 1 + static_cast<int>(GetParam().lines.size())) << text;
}

// Uses kFourFiles, so it has to stay below it: globals of one file are initialised from top to
// bottom.
const uint32_t kSoundSize = static_cast<uint32_t>(test::PackBytes(kFourFiles).size());

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// A header fault logs all three fields, including the sound ones, so each case passes the values
// it expects to see for each of them.
std::vector<std::string> HeaderLines(uint32_t magic, uint32_t packSize, uint32_t charSize)
{
    return {"magic: " + Hex(magic) + ", expect: 0x02504A5A", "pack_size: " + Hex(packSize) + ", expect: " + Hex(kSoundSize),
            "char_size: " + Hex(charSize) + ", expect: 0x00000002"};
}

// The magic is stored low byte first, so setting byte 3 to 1 turns 0x02504A5A into 0x01504A5A. A
// file of 8 bytes cannot hold the 16-byte header, so it gets a line of its own instead of the
// three fields.
INSTANTIATE_TEST_SUITE_P(
    Header, GamePackDamageTest,
    ::testing::Values(
        DamageCase{"SizeOneMore", [](auto& b) { test::PutU32(b, 8, kSoundSize + 1); },
                   HeaderLines(0x02504A5A, kSoundSize + 1, 2)},
        DamageCase{"SizeOneLess", [](auto& b) { test::PutU32(b, 8, kSoundSize - 1); },
                   HeaderLines(0x02504A5A, kSoundSize - 1, 2)},
        DamageCase{"VersionOne", [](auto& b) { b[3] = 1; }, HeaderLines(0x01504A5A, kSoundSize, 2)},
        DamageCase{"CharSizeOne", [](auto& b) { test::PutU32(b, 12, 1); }, HeaderLines(0x02504A5A, kSoundSize, 1)},
        DamageCase{"ShorterThanAHeader", [](auto& b) { b.resize(8); },
                   {"header: 0x00000008 bytes, expect: 0x00000010"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts, offsets and names past what the pack holds: read them and the lookups would
// leave the mapping.
INSTANTIATE_TEST_SUITE_P(
    Contents, GamePackDamageTest,
    ::testing::Values(
        DamageCase{"OneEntryMoreThanTheTable",
                   [](auto& b) {
                       // Four records end at 16 + 4 x 240 = 976; 100 bytes more give 1076, or
                       // 0x434. Five records would need 16 + 5 x 240 = 1216, or 0x4C0.
                       b.resize(test::EntryAt(4) + 100);
                       test::PutU32(b, 4, 5);
                       // The stored size has to match the new length, or the header check would
                       // refuse the pack before the entry count is looked at.
                       test::PutU32(b, 8, static_cast<uint32_t>(b.size()));
                   },
                   {"entries: 0x00000005, end 0x4C0 past pack_size 0x00000434"}},
        // 16 + 240 x E wraps to 0xF0 in 32 bits.
        DamageCase{"CountThatWrapsIn32Bits", [](auto& b) { test::PutU32(b, 4, 0x01111112); },
                   {"entries: 0x01111112, end 0x1000000F0 past pack_size " + Hex(kSoundSize)}},
        DamageCase{"DataPastTheEnd", [](auto& b) { test::PutU32(b, test::EntryAt(1) + 236, kSoundSize); },
                   {"entry 1: offset " + Hex(kSoundSize) + " + size 0x00000001 past pack_size " + Hex(kSoundSize)}},
        // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits.
        DamageCase{"OffsetAndSizeThatWrap",
                   [](auto& b) {
                       test::PutU32(b, test::EntryAt(2) + 232, 0x20);
                       // Added without wrapping, the two give 0x100000010, far past the pack's
                       // end; the check must not see the small wrapped sum.
                       test::PutU32(b, test::EntryAt(2) + 236, 0xFFFFFFF0);
                   },
                   {"entry 2: offset 0xFFFFFFF0 + size 0x00000020 past pack_size " + Hex(kSoundSize)}},
        DamageCase{"NameOf112Units", [](auto& b) { test::PutU16(b, test::EntryAt(0), 112); },
                   {"entry 0: key string length exceeds its record"}},
        DamageCase{"NameWithoutTerminator", [](auto& b) { b[test::EntryAt(3) + 8 + 2 * 8] = 'x'; },
                   {"entry 3: key string without terminator"}},
        DamageCase{"CapacityCountedInBytes", [](auto& b) { test::PutU16(b, test::EntryAt(0) + 2, 232); },
                   {"entry 0: name capacity 232, expect 112"}},
        DamageCase{"HashZero", [](auto& b) { test::PutU16(b, test::EntryAt(1) + 4, 0); },
                   {"entry 1: key string without hash"}},
        // The lookups binary-search the names: out of order, some would silently go missing.
        DamageCase{"TwoEntriesSwapped",
                   [](auto& b) {
                       // Swaps whole records, so each name keeps its own hash and only the order
                       // is wrong. "b" is now entry 1 and "a/x" entry 2, hence the fault is
                       // reported for entry 2.
                       std::swap_ranges(b.begin() + test::EntryAt(1), b.begin() + test::EntryAt(2),
                                        b.begin() + test::EntryAt(2));
                   },
                   {"entry 2: name sorts before that of entry 1"}},
        DamageCase{"WrongHash", [](auto& b) { ++b[test::EntryAt(1) + 4]; },
                   {"entry 1: key string hash does not match its text"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookupCase {
    const char* name;
    const char* lookedUp;
    const char* found; // the contents, or "<none>"
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.name;
}


class GamePackLookupTest : public GamePackTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(GamePackLookupTest, FindsStoredNamesOnly)
{
    CGamePack pack;
    ASSERT_TRUE(pack.Open(WritePack(test::PackBytes(kFourFiles)), true));
    EXPECT_EQ(Contents(pack, GetParam().lookedUp), GetParam().found);
}

// The misses cover each way a binary search can end: before the first entry, between two and after
// the last. "a/b" is the start of "a/b.pkg" and must not match, since names are compared in full.
INSTANTIATE_TEST_SUITE_P(Names, GamePackLookupTest,
                         ::testing::Values(LookupCase{"First", "a/b.pkg", "package b"},
                                           LookupCase{"Second", "a/x", "x"},
                                           LookupCase{"EmptyFile", "b", ""},
                                           LookupCase{"Last", "game.xml", "<settings/>"},
                                           LookupCase{"UpperCaseFolds", "GAME.Xml", "<settings/>"},
                                           LookupCase{"BeforeEveryEntry", "0", "<none>"},
                                           LookupCase{"BetweenEntries", "a/c", "<none>"},
                                           LookupCase{"AfterEveryEntry", "zzz", "<none>"},
                                           LookupCase{"PrefixOfAnEntry", "a/b", "<none>"},
                                           LookupCase{"Empty", "", "<none>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The smallest tables for the search: one entry, where the first probe decides, and none, where
// there must be no probe. A pack without entries is still valid and opens.
TEST_F(GamePackTest, OneEntryIsFoundAndNoEntryFindsNothing)
{
    CGamePack one;
    ASSERT_TRUE(one.Open(WritePack(test::PackBytes({{"only", "1"}}), "one.pack"), true));
    EXPECT_EQ(Contents(one, "only"), "1");
    EXPECT_EQ(Contents(one, "other"), "<none>");

    CGamePack none;
    ASSERT_TRUE(none.Open(WritePack(test::PackBytes({}), "none.pack"), true));
    EXPECT_EQ(none.GetEntryCount(), 0u);
    EXPECT_EQ(Contents(none, "only"), "<none>");
}

// The bytes after the entry table hold what looks like a record of "zzz": a lookup that
// sorts after every entry must not take them for one more entry.
TEST_F(GamePackTest, ALookupPastTheLastEntryReadsNoRecordBeyondTheTable)
{
    std::vector<uint8_t> record(GamePackEntry::kSize);
    GamePackEntry::Encode(Name("zzz"), 1, 16, record.data());
    CGamePack pack;
    // The table ends at 16 + 240 = 256 and the contents of "a" follow it, just where a second
    // record would stand.
    ASSERT_TRUE(pack.Open(WritePack(test::PackBytes({{"a", test::AsText(record)}})), true));
    EXPECT_EQ(Contents(pack, "zzz"), "<none>");
    EXPECT_EQ(Contents(pack, "a").size(), GamePackEntry::kSize);
}

// The pattern's backslash is treated as a slash, and "*" also matches across slashes, so "*.pkg"
// finds "a/b.pkg".
TEST_F(GamePackTest, FindFilesMatchesInEntryOrderWithEitherSeparator)
{
    CGamePack pack;
    ASSERT_TRUE(pack.Open(WritePack(test::PackBytes(kFourFiles)), true));
    const auto names = [&](const std::u16string& pattern) {
        std::vector<FileEntry> found;
        pack.FindFiles(&found, pattern);
        std::vector<std::string> out;
        for (const FileEntry& entry : found) {
            EXPECT_EQ(entry.path.GetKind(), 0);
            EXPECT_EQ(entry.flags, 0u);
            out.push_back(core::ToUtf8(entry.path));
        }
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(u"*"), (Names{"a/b.pkg", "a/x", "b", "game.xml"}));
    EXPECT_EQ(names(u"a\\*"), (Names{"a/b.pkg", "a/x"}));
    EXPECT_EQ(names(u"*.pkg"), (Names{"a/b.pkg"}));
    EXPECT_EQ(names(u"?"), (Names{"b"}));
    // Folding the pattern is left to the caller. The manager does so before it asks its packs,
    // which is why upper-case folders work there.
    EXPECT_EQ(names(u"A/*"), Names{}) << "the match itself is case-sensitive";
}

TEST(GamePackId, IsTheFileNameAfterTheLastSeparator)
{
    EXPECT_EQ(Text(CGamePack::MakeId(CPath(u"dir/sub/game.pack"))), "game.pack");
    EXPECT_EQ(Text(CGamePack::MakeId(CPath(u"dir\\music.pack"))), "music.pack");
    EXPECT_EQ(Text(CGamePack::MakeId(CPath(u"plain.pack"))), "plain.pack");
    // The accented letters come back as their two-byte UTF-8 forms, so a name outside ASCII
    // survives in the id.
    EXPECT_EQ(Text(CGamePack::MakeId(CPath(u"d/\u00e9t\u00e9.pack"))), "\xc3\xa9t\xc3\xa9.pack");
}

} // namespace
} // namespace zj::fs
