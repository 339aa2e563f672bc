// Purchase items: properties, and the item file written and read back.
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/purchase/PurchaseItem.h"
#include "integration/purchase/PurchaseProperties.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace purchase::test {
namespace {

using Properties = CPurchaseItem::Properties;

// 2023-11-14 22:13:20.123 UTC in 100-nanosecond ticks.
constexpr int64_t kStampTicks = 17000000001234567;

// Gives the four bytes of a length in the item file, lowest byte first: 50 becomes 32 00 00 00.
// The bytes are spelled out here so that the expected files do not depend on the code under test.
std::string LengthBytes(uint32_t length)
{
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                       static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
}

// One property as the file holds it. Both lengths count the closing NUL, so "price" with "$1" is
// 06 00 00 00, "price\0", 03 00 00 00, "$1\0": 17 bytes.
std::string Entry(const std::string& key, const std::string& value)
{
    return LengthBytes(static_cast<uint32_t>(key.size() + 1)) + key + std::string(1, '\0')
           + LengthBytes(static_cast<uint32_t>(value.size() + 1)) + value + std::string(1, '\0');
}

const std::string kMagic("SPM\x01", 4);

// A folder that cannot be opened gives an empty list, the same as an empty folder. readdir
// promises no order, so the tests compare lists of one name at most.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Pins the whole file format: the magic, then the properties in byte order of their keys ("price"
// before "purchaseId", as 'r' is below 'u'). The save itself adds saveDate, so it is in the file
// although the item was made without it.
TEST(PurchaseItem, SavesTheFileByteForByte)
{
    gemk::testing::CTempTree tree;
    tree.Folder("x");
    CPurchaseItem item("1", {{kPurchaseId, "9"}, {kPrice, "$1"}});
    ASSERT_TRUE(item.SaveAt(tree / "x", kStampTicks));
    EXPECT_EQ(item.GetFilePath(tree / "x"), tree / "x/9.purchase_save");
    // 17000000001234567 ticks are 1700000000 whole seconds and 1234567 ticks over; at 10000 ticks
    // a millisecond that is 123, and the last 4567 ticks are dropped.
    EXPECT_EQ(item.GetProperty(kSaveDate), "1700000000:123");
    EXPECT_EQ(tree.Read("x/9.purchase_save"),
              kMagic + Entry("price", "$1") + Entry("purchaseId", "9") + Entry("saveDate", "1700000000:123"));
    EXPECT_TRUE(item.IsSaved());
    EXPECT_EQ(Names(tree / "x"), std::vector<std::string>{"9.purchase_save"}) << "no temporary file is left";
}

TEST(PurchaseItem, StampsMillisecondsWithoutPadding)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem item("1", {{kPurchaseId, "5"}});
    // The 50000 ticks past the full second are 5 milliseconds, written as "5" and not "005". Code
    // that reads the stamp must not expect three digits.
    ASSERT_TRUE(item.SaveAt(tree.Root(), 17000000000050000));
    EXPECT_EQ(item.GetProperty(kSaveDate), "1700000000:5");
}

TEST(PurchaseItem, SetPropertyWithAnEmptyKeyChangesNothing)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem item("1", {{kPurchaseId, "9"}, {"", "ignored"}});
    EXPECT_EQ(item.GetProperties().size(), 1u);
    ASSERT_TRUE(item.SaveAt(tree.Root(), kStampTicks));
    // Copied after the save, because the save adds saveDate. The comparison below then shows the
    // effect of the empty key alone.
    const Properties before = item.GetProperties();
    item.SetProperty("", "x");
    EXPECT_EQ(item.GetProperties(), before);
    EXPECT_TRUE(item.IsSaved());
    // A real change clears the saved flag, which is what lets the next save write the file again.
    item.SetProperty(kPrice, "2");
    EXPECT_FALSE(item.IsSaved());
}

TEST(PurchaseItem, ASecondSaveWithoutAChangeLeavesTheFile)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem item("1", {{kPurchaseId, "9"}});
    ASSERT_TRUE(item.SaveAt(tree.Root(), kStampTicks));
    // The file is altered from outside so that any write would show. The second save sees the
    // saved flag, returns true and leaves the disk alone, even though its stamp is one second
    // later.
    tree.File("9.purchase_save", "changed behind the item's back");
    EXPECT_TRUE(item.SaveAt(tree.Root(), kStampTicks + 10000000));
    EXPECT_EQ(tree.Read("9.purchase_save"), "changed behind the item's back");
}

// The new file is renamed over the old name: a link planted there is replaced, and what
// it pointed to stays as it was.
TEST(PurchaseItem, SaveReplacesTheFileThroughARename)
{
    gemk::testing::CTempTree tree;
    tree.File("elsewhere", "keep");
    // The item's file name is now a link to "elsewhere". Opening that name for writing would
    // follow the link and overwrite "keep".
    tree.Link(tree / "elsewhere", "9.purchase_save");
    CPurchaseItem item("1", {{kPurchaseId, "9"}});
    ASSERT_TRUE(item.SaveAt(tree.Root(), kStampTicks));
    EXPECT_EQ(tree.Read("elsewhere"), "keep");
    EXPECT_EQ(tree.Read("9.purchase_save").substr(0, 4), kMagic);
    // lstat looks at the name itself and does not follow a link, so S_ISREG holds only if the link
    // was really replaced by a file.
    struct stat info {};
    ASSERT_EQ(lstat((tree / "9.purchase_save").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(PurchaseItem, AFailedSaveKeepsSavedClear)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem item("1", {{kPurchaseId, "9"}});
    // The save returns false for a folder that does not exist, and the flag stays clear, so a
    // later attempt is not skipped as already done.
    EXPECT_FALSE(item.SaveAt(tree / "missing-folder", kStampTicks));
    EXPECT_FALSE(item.IsSaved());
}

TEST(PurchaseItem, LoadSetsTheFilesPropertiesAndKeepsOthers)
{
    gemk::testing::CTempTree tree;
    const std::string token(600, 't');
    // The last entry has NULs inside its texts: its lengths say 10 and 9, yet it is read as "cur"
    // with "USD". The explicit sizes 9 and 8 keep the C++ literals from ending at the inner NUL.
    tree.File("9.purchase_save", kMagic + Entry("billingData", token) + Entry("price", "$2")
                                     + Entry(std::string("cur\0rency", 9), std::string("USD\0junk", 8)));
    CPurchaseItem item("1", {{kPurchaseId, "9"}, {kPrice, "$1"}, {"restored", "true"}});
    ASSERT_TRUE(item.Load(tree.Root()));
    EXPECT_EQ(item.GetProperty(kBillingData), token) << "texts of any length come back whole";
    EXPECT_EQ(item.GetProperty(kPrice), "$2");
    EXPECT_EQ(item.GetProperty("cur"), "USD") << "each text ends at its first NUL";
    EXPECT_EQ(item.GetProperty("restored"), "true");
    EXPECT_EQ(item.GetProperty(kPurchaseId), "9");
    EXPECT_FALSE(item.IsSaved()) << "the saved flag is left as it was";
}

TEST(PurchaseItem, SaveAndLoadRoundTrip)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem saved("1", {{kPurchaseId, "9"}, {kBillingData, std::string(600, 'b')}, {"title", "Кошелёк"}});
    ASSERT_TRUE(saved.SaveAt(tree.Root(), kStampTicks));
    CPurchaseItem loaded("1", {{kPurchaseId, "9"}});
    ASSERT_TRUE(loaded.Load(tree.Root()));
    // The comparison includes saveDate, which the loaded item can only have from the file.
    EXPECT_EQ(loaded.GetProperties(), saved.GetProperties());
}

// A damaged file and the name of its case. The bytes are a std::string because they may contain
// NULs; the name becomes part of the test's name.
struct RefusedCase {
    const char* name;
    std::string bytes;
};

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

// Loading is all or nothing. Where the good "$2" entry comes before the damage, a loader that set
// properties while reading would leave "$2" in place of "$1".
TEST_P(RefusedFile, LeavesTheItemUnchanged)
{
    gemk::testing::CTempTree tree;
    tree.File("9.purchase_save", GetParam().bytes);
    CPurchaseItem item("1", {{kPurchaseId, "9"}, {kPrice, "$1"}});
    const Properties before = item.GetProperties();
    EXPECT_FALSE(item.Load(tree.Root()));
    EXPECT_EQ(item.GetProperties(), before);
}

const std::string kGood = Entry("price", "$2");

// Lengths are checked against the bytes that remain: 50 is refused with three bytes left, and so
// is 0, since even an empty text counts its NUL. 0xFFFFFFFF would wrap a 32-bit end offset round
// to a small number. The substr(4) in KeyLengthZero cuts off the key's own length so that the zero
// takes its place.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(RefusedCase{"WrongMagic", "SPM\x02" + kGood}, RefusedCase{"Empty", ""},
                      RefusedCase{"CutMagic", "SP"},
                      RefusedCase{"LengthPastTheEnd", kMagic + kGood + LengthBytes(50) + "key"},
                      RefusedCase{"KeyLengthZero", kMagic + kGood + LengthBytes(0) + Entry("a", "b").substr(4)},
                      RefusedCase{"ValueLengthZero", kMagic + kGood + LengthBytes(2) + std::string("a\0", 2)
                                                         + LengthBytes(0)},
                      RefusedCase{"LengthAllOnes", kMagic + kGood + LengthBytes(0xFFFFFFFF) + "price"},
                      RefusedCase{"CutInsideALength", kMagic + kGood + "\x06\x00"},
                      RefusedCase{"CutAfterTheKey", kMagic + kGood + LengthBytes(6) + std::string("price\0", 6)},
                      RefusedCase{"CutInsideTheValue", kMagic + kGood + Entry("price", "$3").substr(0, 12)}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The result is true only when a file went away: false before the first save, true after it, false
// the second time.
TEST(PurchaseItem, DeleteTellsWhetherAFileWasRemoved)
{
    gemk::testing::CTempTree tree;
    CPurchaseItem item("1", {{kPurchaseId, "9"}});
    EXPECT_FALSE(item.Delete(tree.Root()));
    ASSERT_TRUE(item.SaveAt(tree.Root(), kStampTicks));
    EXPECT_TRUE(item.Delete(tree.Root()));
    EXPECT_FALSE(tree.Has("9.purchase_save"));
    EXPECT_FALSE(item.Delete(tree.Root()));
    EXPECT_FALSE(item.Load(tree.Root())) << "no file";
}

class UnsafePurchaseId : public ::testing::TestWithParam<std::string> {};

// The bait is a valid item file one level above the folder. If "../outside" were joined to the
// path, Load would succeed and Delete would remove the bait, so the test would notice either.
TEST_P(UnsafePurchaseId, NamesNoFile)
{
    gemk::testing::CTempTree tree;
    tree.Folder("items");
    tree.File("outside.purchase_save", kMagic + kGood);
    CPurchaseItem item("1", {{kPurchaseId, GetParam()}});
    // An empty path is the sign of a refused id.
    EXPECT_EQ(item.GetFilePath(tree / "items"), "");
    EXPECT_FALSE(item.SaveAt(tree / "items", kStampTicks));
    EXPECT_FALSE(item.Load(tree / "items"));
    EXPECT_FALSE(item.Delete(tree / "items"));
    EXPECT_TRUE(Names(tree / "items").empty());
    EXPECT_TRUE(tree.Has("outside.purchase_save"));
}

// The last id has a NUL inside: a C file call would stop there and use the name "9", a different
// id. Its size of 3 is given so that the literal is not cut in the same place.
INSTANTIATE_TEST_SUITE_P(Ids, UnsafePurchaseId,
                         ::testing::Values("", ".", "..", "../outside", "a/b", "a\\b", std::string("9\0x", 3)));

TEST(PurchaseItem, KnowsItsNineProperties)
{
    // The comparison covers spelling and order. The spelling matters beyond the code, since
    // property names are written to the item files as keys.
    const std::vector<std::string> names(std::begin(kKnownProperties), std::end(kKnownProperties));
    EXPECT_EQ(names, (std::vector<std::string>{"purchaseId", "isCurrency", "price", "currency", "restored",
                                               "purchased", "saveDate", "recentlyValidated", "billingData"}));
    EXPECT_STREQ(kItemFileSuffix, ".purchase_save");
}

} // namespace
} // namespace purchase::test
