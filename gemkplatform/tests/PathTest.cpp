/*
 * Checks how a path is normalised, joined, extended, taken apart, compared and converted. Tables
 * cover normalising, joining, the parts of a path and splitting, while single tests cover rules
 * that depend on a sequence of calls. A path carries its own separator next to its text, a
 * backslash unless changed, and the wide and ANSI forms have to follow each change of that text.
 * The last three tests attach a log capture to see which separators are reported and how a path is
 * written into a record.
 */
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/Path.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::testing::CLogCapture;

// Widens each byte to one UTF-16 unit, which is right for ASCII only; the bytes of a longer UTF-8
// sequence would become separate wrong characters.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Comparing strings instead of paths keeps the separator, which is part of path equality, out of
// the result and makes failures readable.
std::vector<std::string> Texts(const std::vector<Path>& paths)
{
    std::vector<std::string> texts;
    for (const Path& path : paths)
        texts.push_back(path.GetUtf8String());
    return texts;
}

struct NormalCase {
    const char* text;
    const char* normal;
};

// gtest finds this function through the namespace of its argument, so it has to stay in the same
// namespace as the struct.
void PrintTo(const NormalCase& c, std::ostream* out)
{
    *out << c.text << " -> " << c.normal;
}

class PathNormalTest : public ::testing::TestWithParam<NormalCase> {};

// Every constructor and assignment that normalises gives the same normal form.
TEST_P(PathNormalTest, EveryNormalisingFormGivesTheNormalText)
{
    const NormalCase& c = GetParam();
    const std::u16string wide = Wide(c.text);
    EXPECT_EQ(Path(std::string(c.text)).GetUtf8String(), c.normal);
    EXPECT_EQ(Path(std::string(c.text), true).GetUtf8String(), c.normal);
    EXPECT_EQ(Path(c.text).GetUtf8String(), c.normal);
    EXPECT_EQ(Path(wide.c_str()).GetUtf8String(), c.normal);
    // Starts with other text, so that an assignment that leaves the old value in place is noticed.
    Path assigned("old");
    assigned = c.text;
    EXPECT_EQ(assigned.GetUtf8String(), c.normal);
    assigned = wide.c_str();
    EXPECT_EQ(assigned.GetUtf8String(), c.normal);
}

// Both kinds of slash become a backslash, runs shrink to one, and a trailing separator goes unless
// it is the whole text. A leading pair stays when a name follows: three backslashes before x
// become two, while three alone become one.
INSTANTIATE_TEST_SUITE_P(Table, PathNormalTest,
    ::testing::Values(NormalCase{R"(a//b\\c)", R"(a\b\c)"}, NormalCase{R"(C:\)", "C:"}, NormalCase{"./", "."},
        NormalCase{R"(\)", R"(\)"}, NormalCase{R"(\\)", R"(\)"}, NormalCase{R"(\\server\share)", R"(\\server\share)"},
        NormalCase{R"(\\\x)", R"(\\x)"}, NormalCase{R"(\\\)", R"(\)"}, NormalCase{R"(a\\\b\\)", R"(a\b)"},
        NormalCase{R"(\\server\share\)", R"(\\server\share)"}, NormalCase{"a/b", R"(a\b)"},
        NormalCase{"//", R"(\)"}, NormalCase{"/home//u/", R"(\home\u)"}, NormalCase{"", ""}));

TEST(PathTest, TakenOverTextIsNormalisedOnlyWhenAsked)
{
    EXPECT_EQ(Path(std::string("a//b/"), false).GetUtf8String(), "a//b/");
}

TEST(PathTest, CopyAndAssignmentKeepTheTextAndTheSeparatorWithoutNormalising)
{
    Path raw(std::string("a//b"), false);
    // Changes the separator but leaves the text alone. A copy that normalised would turn "a//b"
    // into "a/b", which the checks below would show.
    raw.SetValidSlash('/', false);
    const Path copy(raw);
    EXPECT_EQ(copy.GetUtf8String(), "a//b");
    EXPECT_EQ(copy.GetSlash(), '/');
    Path assigned;
    assigned = raw;
    EXPECT_EQ(assigned, raw);
    Path moved(std::move(assigned));
    EXPECT_EQ(moved.GetUtf8String(), "a//b");
    EXPECT_EQ(moved.GetSlash(), '/');
}

struct JoinCase {
    const char* base;
    const char* name;
    const char* joined;
};

void PrintTo(const JoinCase& c, std::ostream* out)
{
    *out << "'" << c.base << "' / '" << c.name << "'";
}

class PathJoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PathJoinTest, JoinsWithOneSeparator)
{
    const JoinCase& c = GetParam();
    const Path base(c.base);
    const std::u16string wide = Wide(c.name);
    EXPECT_EQ((base / c.name).GetUtf8String(), c.joined);
    EXPECT_EQ((base / wide.c_str()).GetUtf8String(), c.joined);
    EXPECT_EQ((base / std::string(c.name)).GetUtf8String(), c.joined);
    Path inPlace(base);
    inPlace /= c.name;
    EXPECT_EQ(inPlace.GetUtf8String(), c.joined);
    EXPECT_EQ(base.GetUtf8String(), Path(c.base).GetUtf8String()); // the operand is untouched
}

// One separator is put between the parts, and none if the base is empty or is the root, which
// already ends in one. Slashes around the name are dropped, so "a" joined with "b/c//" gives a, b
// and c with single backslashes. An empty name leaves the base as it is.
INSTANTIATE_TEST_SUITE_P(Table, PathJoinTest,
    ::testing::Values(JoinCase{"", "x", "x"}, JoinCase{R"(\)", "x", R"(\x)"}, JoinCase{"C:", "x", R"(C:\x)"},
        JoinCase{"a", "", "a"}, JoinCase{"a", R"(\b\)", R"(a\b)"}, JoinCase{"a", "b/c//", R"(a\b\c)"},
        JoinCase{R"(\\srv)", "s", R"(\\srv\s)"}, JoinCase{"", "", ""}));

TEST(PathTest, AppendingAddsNoSeparatorAndNormalisesOnlyTheJunction)
{
    Path path(std::string("a//b"), false);
    path += "c";
    EXPECT_EQ(path.GetUtf8String(), "a//bc");
    // The leading pair of slashes becomes one backslash and the trailing slash goes, while the
    // double slash already in the path stays, because only the text from the junction on is
    // normalised.
    path += "//d/";
    EXPECT_EQ(path.GetUtf8String(), R"(a//bc\d)");
    EXPECT_EQ((Path(R"(C:\x)") + ".tmp").GetUtf8String(), R"(C:\x.tmp)");
}

struct PartsCase {
    const char* path;
    const char* parent;
    const char* name;
    const char* extension;
};

void PrintTo(const PartsCase& c, std::ostream* out)
{
    *out << c.path;
}

class PathPartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathPartsTest, ParentNameAndExtension)
{
    const PartsCase& c = GetParam();
    const Path path(c.path);
    EXPECT_EQ(path.GetParent().GetUtf8String(), c.parent);
    EXPECT_EQ(path.GetFileName().GetUtf8String(), c.name);
    EXPECT_EQ(path.GetExtension().GetUtf8String(), c.extension);
}

// The extension is what follows the last dot of the file name, so a dot in a folder name does not
// count, ".config" has the extension "config" and "a." has none. A single name has an empty
// parent, and the root is its own parent.
INSTANTIATE_TEST_SUITE_P(Table, PathPartsTest,
    ::testing::Values(PartsCase{"a", "", "a", ""}, PartsCase{R"(\a)", R"(\)", "a", ""},
        PartsCase{R"(a\b\c)", R"(a\b)", "c", ""}, PartsCase{R"(dir.d\file)", "dir.d", "file", ""},
        PartsCase{"file.TXT", "", "file.TXT", "TXT"}, PartsCase{"x.tar.gz", "", "x.tar.gz", "gz"},
        PartsCase{".config", "", ".config", "config"}, PartsCase{"a.", "", "a.", ""},
        PartsCase{R"(d\x.y\f.z)", R"(d\x.y)", "f.z", "z"}, PartsCase{"", "", "", ""},
        PartsCase{R"(\)", R"(\)", "", ""}));

TEST(PathTest, NamesOutsideAsciiKeepTheirCharacters)
{
    // The accented letter takes two bytes and the character after the dot takes three. The
    // extension must keep all three bytes to become the single wide character expected below.
    const Path path("d\\caf\xC3\xA9.\xE2\x82\xAC");
    EXPECT_EQ(path.GetFileName().GetUtf8String(), "caf\xC3\xA9.\xE2\x82\xAC");
    EXPECT_EQ(path.GetExtension().GetWideString(), u"\u20AC");
    EXPECT_EQ(path.GetWideString(), u"d\\caf\u00E9.\u20AC");
    // The ANSI code page is UTF-8, so the ANSI form keeps them as well.
    EXPECT_EQ(path.GetAnsiString(), path.GetUtf8String());
    EXPECT_STREQ(path.GetAnsiCString(), path.GetUtf8String().c_str());
}

struct SplitCase {
    const char* path;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << "'" << c.path << "'";
}

class PathSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsAtTheSeparator)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(Texts(Path(c.path).Split('\\')), c.pieces);
}

// One or two leading separators give a single piece holding one backslash, so a rooted path can be
// told from a relative one. An empty path gives no pieces at all.
INSTANTIATE_TEST_SUITE_P(Table, PathSplitTest,
    ::testing::Values(SplitCase{R"(C:\x\y)", {"C:", "x", "y"}}, SplitCase{R"(\\srv\s)", {R"(\)", "srv", "s"}},
        SplitCase{R"(\a\b)", {R"(\)", "a", "b"}}, SplitCase{"", {}}, SplitCase{"abc", {"abc"}},
        SplitCase{R"(\)", {R"(\)"}}));

TEST(PathTest, SplitAtAnotherCharacter)
{
    Path path(std::string("a.b..c."), false);
    // The empty pieces between the two dots and after the last one are left out.
    EXPECT_EQ(Texts(path.Split('.')), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PathTest, EqualityIncludesTheSeparator)
{
    Path backslash("a");
    Path slash("a");
    EXPECT_EQ(backslash, slash);
    // The text "a" holds no separator and stays the same, so only the stored separator can make
    // the two paths differ.
    slash.SetSlash('/');
    EXPECT_NE(backslash, slash);
    EXPECT_NE(Path("a"), Path("A"));
}

TEST(PathTest, OrderIsByUnsignedBytesWithAPrefixFirst)
{
    // As a signed char 0xC3 is negative and would sort before 0x7F, so the bytes must be compared
    // as unsigned.
    EXPECT_TRUE(Path("\x7F") < Path("\xC3\xA9"));
    EXPECT_FALSE(Path("\xC3\xA9") < Path("\x7F"));
    EXPECT_TRUE(Path(":tmp") < Path(":tmpx"));
    EXPECT_FALSE(Path(":tmpx") < Path(":tmp"));
    EXPECT_TRUE(Path("B") < Path("a"));
    Path slash("a");
    slash.SetSlash('/');
    // The order ignores the separator although equality does not. These two paths are unequal, yet
    // neither is less, so an ordered set or map would treat them as the same key.
    EXPECT_FALSE(slash < Path("a"));
    EXPECT_FALSE(Path("a") < slash);
}

TEST(PathTest, StartsWithComparesBytesAndNeedsAText)
{
    EXPECT_TRUE(Path("abc").StartsWith(Path("ab")));
    EXPECT_FALSE(Path("abc").StartsWith(Path("AB")));
    EXPECT_FALSE(Path("xab").StartsWith(Path("ab")));
    EXPECT_FALSE(Path("ab").StartsWith(Path("abc")));
    EXPECT_TRUE(Path("a").StartsWith(Path()));
    // An empty prefix fits a path that has text, but an empty path starts with nothing, not even
    // with another empty path.
    EXPECT_FALSE(Path().StartsWith(Path()));
}

TEST(PathTest, CachesFollowEveryChangeOfTheText)
{
    Path target("old");
    // Reading both forms first gives a cache the chance to fill. A later change that failed to
    // refresh it would then show the old text.
    EXPECT_EQ(target.GetWideString(), u"old");
    EXPECT_EQ(target.GetAnsiString(), "old");
    const Path source("new");
    target = source;
    EXPECT_EQ(target.GetWideString(), u"new");
    EXPECT_EQ(target.GetAnsiString(), "new");
    target = Path("moved");
    EXPECT_EQ(target.GetWideString(), u"moved");
    target = "ansi";
    EXPECT_EQ(target.GetWideString(), u"ansi");
    target /= "x";
    EXPECT_EQ(target.GetWideString(), u"ansi\\x");
    EXPECT_EQ(target.GetAnsiString(), "ansi\\x");
    target += ".y";
    EXPECT_EQ(target.GetAnsiString(), "ansi\\x.y");
    target.SetSlash('/');
    EXPECT_EQ(target.GetWideString(), u"ansi/x.y");
}

TEST(PathTest, ForwardSlashPathNormalisesWithItsOwnSeparator)
{
    Path path(R"(a\\b/c\)");
    // The constructor has already normalised the text with backslashes; this call rewrites them as
    // forward slashes.
    path.SetSlash('/');
    EXPECT_EQ(path.GetUtf8String(), "a/b/c");
    path /= R"(\d\)";
    EXPECT_EQ(path.GetUtf8String(), "a/b/c/d");
    EXPECT_EQ(path.GetParent().GetUtf8String(), "a/b/c");
    EXPECT_EQ(path.GetFileName().GetUtf8String(), "d");
    // With false only the separator for later work changes, so the text keeps its forward slashes
    // until it is normalised.
    path.SetValidSlash('\\', false);
    EXPECT_EQ(path.GetUtf8String(), "a/b/c/d");
    // Works from index 4, the letter c in "a/b/c/d". The slashes at 1 and 3 lie before it and
    // stay, and only the one at 5 becomes a backslash.
    path.NormalizeSlashes(4);
    EXPECT_EQ(path.GetUtf8String(), R"(a/b/c\d)");
}

TEST(PathTest, OtherSeparatorIsReportedAndUsed)
{
    CLogCapture capture(Level::Check);
    Path path("a");
    // The check reports the character but does not refuse it: it is stored, and the join below
    // puts it between "a" and "b".
    path.SetValidSlash('x', false);
    EXPECT_EQ(path.GetSlash(), 'x');
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{
        R"(Use only '\' or '/' (Expected: _validSlash == SymbSlash || _validSlash == SymbBackSlash))"}));
    path /= "b";
    EXPECT_EQ(path.GetUtf8String(), "axb");
}

TEST(PathTest, ValidSeparatorsAreNotReported)
{
    CLogCapture capture(Level::Check);
    Path path("a");
    path.SetSlash('/');
    path.SetSlash('\\');
    EXPECT_TRUE(capture.Texts().empty());
}

TEST(PathLogTest, PathIsWrittenAsItsAnsiFormAsItemAndParameter)
{
    CLogCapture capture(Level::Info);
    const Path path("dir/caf\xC3\xA9");
    // The path was normalised when it was made, so it is logged with a backslash. As an item it
    // gets a space in front, and so does the number.
    GEMK_LOG(Level::Info).Message("at:") << path << 3;
    GEMK_LOG(Level::Info).AddParam(gemk::log::Param("path", path));
    const auto records = capture.Records();
    // Ends the test if a record is missing, before the elements are read by index.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "at: dir\\caf\xC3\xA9 3");
    ASSERT_EQ(records[1].params.size(), 1u);
    EXPECT_EQ(records[1].params[0].first, "path");
    EXPECT_EQ(records[1].params[0].second, "dir\\caf\xC3\xA9");
}

} // namespace
