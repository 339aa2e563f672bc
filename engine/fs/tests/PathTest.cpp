/*
 * Table-driven checks of how CPath joins text, appends it, tells relative from absolute paths and
 * cuts out the file name. Beside the text, the tests follow the path's kind, which Join and Append
 * keep and GetFileName resets to 0.
 */
#include "engine/fs/Path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using zj::fs::CPath;

// Cuts each UTF-16 unit to one char, which loses nothing for the ASCII rows here and keeps failure
// messages readable.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

struct JoinCase {
    std::u16string path;
    std::u16string text;
    std::u16string joined;
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it.
void PrintTo(const JoinCase& row, std::ostream* out) { *out << Narrow(row.path) << " + " << Narrow(row.text); }

class PathJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PathJoin, OneSeparatorBetween)
{
    const JoinCase& row = GetParam();
    // A kind other than 0 shows that Join carries it over.
    const CPath joined = CPath(row.path, 3).Join(row.text);
    EXPECT_EQ(Narrow(joined.GetText()), Narrow(row.joined));
    EXPECT_EQ(joined.GetKind(), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, PathJoin,
    ::testing::Values(JoinCase{u"", u"a", u"a"}, JoinCase{u"./", u"a", u"./a"}, JoinCase{u"x", u"a", u"x/a"},
        JoinCase{u"x/", u"a", u"x/a"}, JoinCase{u"x\\", u"a", u"x/a"}, JoinCase{u"x//", u"a", u"x/a"},
        JoinCase{u"x", u"", u"x/"}, JoinCase{u"/", u"a", u"/a"}, JoinCase{u"\\", u"a", u"\\a"},
        JoinCase{u"/home/user", u"log.zjlog", u"/home/user/log.zjlog"}));

TEST(Path, AppendAddsNoSeparator)
{
    const CPath path = CPath(u"data/crashdump-", 2).Append(u"2014.dmp");
    EXPECT_EQ(Narrow(path.GetText()), "data/crashdump-2014.dmp");
    EXPECT_EQ(path.GetKind(), 2);
}

struct RelativeCase {
    std::u16string path;
    bool relative;
};

void PrintTo(const RelativeCase& row, std::ostream* out) { *out << Narrow(row.path); }

class PathIsRelative : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(PathIsRelative, RootsDrivesAndNetworkPathsAreAbsolute)
{
    EXPECT_EQ(CPath(GetParam().path).IsRelative(), GetParam().relative) << Narrow(GetParam().path);
}

// A drive is one letter and a colon, with or without a slash behind it: c:x is absolute, while 1:x
// and ab:c are relative.
INSTANTIATE_TEST_SUITE_P(Table, PathIsRelative,
    ::testing::Values(RelativeCase{u"/x", false}, RelativeCase{u"/", false}, RelativeCase{u"\\x", false},
        RelativeCase{u"\\\\server\\share", false}, RelativeCase{u"C:\\games", false}, RelativeCase{u"c:x", false},
        RelativeCase{u"x", true}, RelativeCase{u"./x", true}, RelativeCase{u"x/y", true}, RelativeCase{u"", true},
        RelativeCase{u"1:x", true}, RelativeCase{u"x:", false}, RelativeCase{u"ab:c", true}));

struct FileNameCase {
    std::u16string path;
    std::u16string name;
};

void PrintTo(const FileNameCase& row, std::ostream* out) { *out << Narrow(row.path); }

class PathGetFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PathGetFileName, TextAfterTheLastSeparatorOfKindZero)
{
    const CPath name = CPath(GetParam().path, 5).GetFileName();
    EXPECT_EQ(Narrow(name.GetText()), Narrow(GetParam().name));
    EXPECT_EQ(name.GetKind(), 0);
}

// Both separators count and the last one wins, so a\b/c and a/b\c both give c; a trailing
// separator leaves an empty name.
INSTANTIATE_TEST_SUITE_P(Table, PathGetFileName,
    ::testing::Values(FileNameCase{u"packs/game.pack", u"game.pack"}, FileNameCase{u"a\\b/c", u"c"},
        FileNameCase{u"a/b\\c", u"c"}, FileNameCase{u"name", u"name"}, FileNameCase{u"dir/", u""},
        FileNameCase{u"", u""}));

} // namespace
