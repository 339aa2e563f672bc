/*
 * Checks name masks, file attributes, folder listings, creation of folder chains, deletion and
 * renaming. Masks are tested as a plain table without touching the disk; the other tests share a
 * fixture that gives each its own folder, fills it, makes the calls and then compares the results.
 * Failures are judged by the return value and often by GetLastError, read before another file
 * operation can replace the code. One rename test also swaps the shared rename call and has to put
 * it back before it ends.
 */
#include "platform/os/FileOperations.h"
#include "platform/os/FileSystem.h"
#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform::os;
using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

// Shown in test names as mask|name, bytes outside ASCII in hex.
void PrintTo(const MaskCase& c, std::ostream* out)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* text : {c.mask, "|", c.name}) {
        for (const char* p = text; *p != '\0'; ++p) {
            // Where char is signed, 0xC3 would be -61 without this cast, count as ASCII below and
            // be printed raw instead of as xC3.
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x80)
                *out << *p;
            else
                *out << 'x' << kHex[byte >> 4] << kHex[byte & 15];
        }
    }
}

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, Matches)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchMask(c.mask, c.name), c.matches) << "mask \"" << c.mask << "\", name \"" << c.name << "\"";
}

// In the row with "*a*b" and "xaybzb", a matcher that lets the second star stop after "y" is left
// with "zb" once "b" has matched. It has to go back and let the star take "ybz", so that the last
// "b" ends the name.
INSTANTIATE_TEST_SUITE_P(Table, MaskTest,
    ::testing::Values(
        // ASCII letters fold both ways.
        MaskCase{"*.PKG", "a.pkg", true}, MaskCase{"*.pkg", "A.PKG", true}, MaskCase{"*.pkg", "a.pkgx", false},
        MaskCase{"*.pkg", "a.pkg.bak", false},
        // "?" is one character, whatever its length in UTF-8.
        MaskCase{"?.txt", "a.txt", true}, MaskCase{"?.txt", "ab.txt", false}, MaskCase{"?.txt", ".txt", false},
        MaskCase{"?.txt", "\xC3\xA9.txt", true}, MaskCase{"??.txt", "\xC3\xA9.txt", false},
        MaskCase{"?", "\xE2\x82\xAC", true}, MaskCase{"?", "\xF0\x9F\x8C\xBB", true},
        // A "*" never stops inside a sequence, so "?" after it cannot count a piece of one.
        MaskCase{"*??", "\xE2\x82\xAC", false}, MaskCase{"*?", "\xE2\x82\xAC", true},
        MaskCase{"*??c*", "\xE2\x82\xAC" "cx", false}, MaskCase{"*??c*", "a\xE2\x82\xAC" "cx", true},
        // "*.*" is every name, with or without a dot.
        MaskCase{"*.*", "noext", true}, MaskCase{"*.*", "a.b", true}, MaskCase{"*.*", ".hidden", true},
        // Every other character is literal.
        MaskCase{"[a].txt", "[a].txt", true}, MaskCase{"[a].txt", "a.txt", false},
        MaskCase{"a+b(1).txt", "A+B(1).TXT", true},
        // Letters outside ASCII do not fold.
        MaskCase{"\xC3\x89.txt", "\xC3\xA9.txt", false},
        // "*" alone, runs and backtracking.
        MaskCase{"*", "anything at all", true}, MaskCase{"*", "", true}, MaskCase{"a*c", "abbbc", true},
        MaskCase{"a*c", "abcd", false}, MaskCase{"*a*b", "xaybzb", true}, MaskCase{"a**b", "ab", true},
        MaskCase{"", "", true}, MaskCase{"", "a", false}));

class FileSystemTest : public ::testing::Test {
protected:
    std::vector<std::string> Names(const std::vector<DirEntry>& entries)
    {
        std::vector<std::string> names;
        for (const DirEntry& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    // ASSERT_EQ needs a function returning void, and on failure it leaves just this helper: the
    // calling test goes on.
    void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

    CTestFolder folder;
};

TEST_F(FileSystemTest, AttributesOfFilesFoldersAndLinks)
{
    WriteText(folder / "file.txt", "12345");
    MakeFolder(folder / "sub");
    // A relative link target is looked up from the folder that holds the link, so "sub" means the
    // folder made above.
    ASSERT_EQ(::symlink("sub", (folder / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);

    const FileAttributes file = GetAttributes(folder / "file.txt");
    EXPECT_TRUE(file.exists);
    EXPECT_FALSE(file.isFolder);
    EXPECT_FALSE(file.isHidden);
    EXPECT_FALSE(file.isSymlink);
    EXPECT_EQ(file.size, 5u);

    EXPECT_TRUE(IsFolder(folder / "sub"));
    EXPECT_TRUE(IsFolder(folder.Path() + "\\sub\\"));

    // With a separator at the end, lstat would follow the link and describe the folder. isSymlink
    // must be reported for these spellings too, while isFolder comes from the target.
    for (const std::string& given : {folder / "link", folder / "link/", folder.Path() + "\\link\\"}) {
        const FileAttributes link = GetAttributes(given);
        EXPECT_TRUE(link.isSymlink) << given;
        EXPECT_TRUE(link.isFolder) << given;
    }

    const FileAttributes dangling = GetAttributes(folder / "dangling");
    // The link itself counts as existing, although following it fails.
    EXPECT_TRUE(dangling.exists);
    EXPECT_TRUE(dangling.isSymlink);
    EXPECT_FALSE(dangling.isFolder);

    EXPECT_FALSE(Exists(folder / "missing"));
    EXPECT_FALSE(GetAttributes(folder / "missing").exists);
}

TEST_F(FileSystemTest, DotFilesAndDotFoldersAreHidden)
{
    WriteText(folder / ".profile", "x");
    MakeFolder(folder / ".cache");
    EXPECT_TRUE(GetAttributes(folder / ".profile").isHidden);
    EXPECT_TRUE(GetAttributes(folder / ".cache").isHidden);
    EXPECT_TRUE(GetAttributes(folder / ".cache/").isHidden);
    // "." begins with a dot but names the folder itself, so it is not hidden.
    EXPECT_FALSE(GetAttributes(folder / ".").isHidden);

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListFolder(folder.Path(), "*", &entries));
    // Reading a folder also yields "." and "..", and "*" would match both; the count of 2 shows
    // they are left out.
    ASSERT_EQ(entries.size(), 2u);
    for (const DirEntry& entry : entries)
        EXPECT_TRUE(entry.isHidden) << entry.name;
}

TEST_F(FileSystemTest, ListingIsSortedCaseInsensitivelyThenByBytes)
{
    // Names that differ just in case tie after folding and are then ordered by bytes: "A" (0x41)
    // before "a" (0x61). "a.txt" precedes "Ab" because "." (0x2E) is below "b" (0x62). The file
    // system must be case-sensitive, or "a" and "A" would be one file.
    for (const char* name : {"b", "a", "B", "A", "_x", "ab", "a.txt", "Ab"})
        WriteText(folder / name, "");
    MakeFolder(folder / "C");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListFolder(folder.Path(), "*", &entries));
    // Letters fold to lower case, so "_" (0x5F) comes before them.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"_x", "A", "a", "a.txt", "Ab", "ab", "B", "b", "C"}));
    // Folders are sorted among the files: "C" is last by its name.
    EXPECT_TRUE(entries.back().isFolder);
    EXPECT_FALSE(entries.front().isFolder);
}

TEST_F(FileSystemTest, ListingKeepsOnlyMatchingNamesWithTheirAttributes)
{
    WriteText(folder / "one.pkg", "123");
    WriteText(folder / "TWO.PKG", "");
    WriteText(folder / "three.pkgx", "");
    MakeFolder(folder / "four.pkg");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListFolder(folder.Path() + "\\", "*.pkg", &entries));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"four.pkg", "one.pkg", "TWO.PKG"}));
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].size, 3u);
}

TEST_F(FileSystemTest, ListingWithoutSizesGivesTheSameEntries)
{
    WriteText(folder / "file", "123");
    WriteText(folder / ".hidden", "");
    MakeFolder(folder / "sub");
    ASSERT_EQ(::symlink("sub", (folder / "to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (folder / "dangling").c_str()), 0);
    std::vector<DirEntry> full;
    std::vector<DirEntry> kinds;
    ASSERT_TRUE(ListFolder(folder.Path(), "*", &full));
    ASSERT_TRUE(ListFolderKinds(folder.Path(), "*", &kinds));
    // The loop uses one index for both lists, so they must agree in length and order before it
    // starts.
    ASSERT_EQ(Names(kinds), Names(full));
    for (size_t index = 0; index < full.size(); ++index) {
        SCOPED_TRACE(full[index].name);
        EXPECT_EQ(kinds[index].isFolder, full[index].isFolder);
        EXPECT_EQ(kinds[index].isHidden, full[index].isHidden);
        EXPECT_EQ(kinds[index].isSymlink, full[index].isSymlink);
        // Size is the one field that may differ: "file" has 3 bytes on disk and 0 here.
        EXPECT_EQ(kinds[index].size, 0u);
    }
    // Sorted, the link to the folder comes last: its kind is that of its target.
    EXPECT_EQ(kinds.back().name, "to-sub");
    EXPECT_TRUE(kinds.back().isFolder && kinds.back().isSymlink);
}

TEST_F(FileSystemTest, ListingWithNoMatchFailsWithNotFound)
{
    WriteText(folder / "a.txt", "");
    // The stale entry shows that a failed listing empties the output instead of leaving old
    // results.
    std::vector<DirEntry> entries{DirEntry{"stale"}};
    EXPECT_FALSE(ListFolder(folder.Path(), "*.pkg", &entries));
    // An existing folder without a match gives ENOENT, the same code as a missing folder, so the
    // code alone does not tell them apart.
    EXPECT_EQ(GetLastError(), ENOENT);
    EXPECT_TRUE(entries.empty());

    MakeFolder(folder / "empty");
    EXPECT_FALSE(ListFolder(folder / "empty", "*", &entries));
    EXPECT_EQ(GetLastError(), ENOENT);
}

TEST_F(FileSystemTest, ListingOfAMissingFolderOrAFileFails)
{
    std::vector<DirEntry> entries;
    EXPECT_FALSE(ListFolder(folder / "missing", "*", &entries));
    EXPECT_EQ(GetLastError(), ENOENT);
    WriteText(folder / "file", "");
    EXPECT_FALSE(ListFolder(folder / "file", "*", &entries));
    EXPECT_EQ(GetLastError(), ENOTDIR);
}

TEST_F(FileSystemTest, FolderChainIsCreatedWithMode0700)
{
    // mkdir's mode is reduced by the umask; the chmod after it fixes the mode at 0755 under
    // whatever umask the tests run.
    MakeFolder(folder / "existing");
    ::chmod((folder / "existing").c_str(), 0755);
    const CScopedUmask umask(0); // the umask would otherwise hide a wrong mode
    // Both separators, the doubled one and the one at the end are accepted; the folders made are
    // a, a/b and a/b/c.
    EXPECT_TRUE(CreateFolderChain(folder.Path() + "/existing\\a//b/c/"));
    EXPECT_EQ(ModeOf(folder / "existing"), 0755); // only folders made now are set
    EXPECT_EQ(ModeOf(folder / "existing/a"), 0700);
    EXPECT_EQ(ModeOf(folder / "existing/a/b"), 0700);
    EXPECT_EQ(ModeOf(folder / "existing/a/b/c"), 0700);
    EXPECT_TRUE(CreateFolderChain(folder / "existing/a/b/c")); // already there
}

TEST_F(FileSystemTest, FolderChainKeeps0700UnderARestrictiveUmask)
{
    // Under this umask a plain mkdir gives mode 0, and without root rights "y" could then not be
    // made inside "x". Each folder therefore needs its 0700 before the next level is created.
    const CScopedUmask umask(0777);
    EXPECT_TRUE(CreateFolderChain(folder / "x/y"));
    EXPECT_EQ(ModeOf(folder / "x"), 0700);
    EXPECT_EQ(ModeOf(folder / "x/y"), 0700);
}

TEST_F(FileSystemTest, FolderChainThroughAFileFails)
{
    WriteText(folder / "file", "");
    EXPECT_FALSE(CreateFolderChain(folder / "file/sub"));
    EXPECT_EQ(GetLastError(), ENOTDIR);
    // mkdir reports EEXIST when the last name is a file; the expected code is ENOTDIR, as no
    // folder is there.
    EXPECT_FALSE(CreateFolderChain(folder / "file"));
    EXPECT_EQ(GetLastError(), ENOTDIR);
    EXPECT_FALSE(CreateFolderChain(""));
}

TEST_F(FileSystemTest, DeleteFileAndRemoveFolder)
{
    WriteText(folder / "gone", "");
    EXPECT_TRUE(DeleteFile(folder / "gone"));
    EXPECT_FALSE(Exists(folder / "gone"));
    EXPECT_FALSE(DeleteFile(folder / "gone"));
    EXPECT_EQ(GetLastError(), ENOENT);

    MakeFolder(folder / "full");
    WriteText(folder / "full/f", "");
    EXPECT_FALSE(RemoveFolder(folder / "full"));
    EXPECT_EQ(GetLastError(), ENOTEMPTY);
    EXPECT_FALSE(DeleteFile(folder / "full")); // a folder is not a file
    EXPECT_TRUE(DeleteFile(folder.Path() + "\\full\\f"));
    EXPECT_TRUE(RemoveFolder(folder / "full"));
    EXPECT_FALSE(Exists(folder / "full"));
}

TEST_F(FileSystemTest, RenameReplacesTheTarget)
{
    WriteText(folder / "state.tmp", "new");
    WriteText(folder / "state", "old");
    EXPECT_TRUE(RenameFile(folder / "state.tmp", folder.Path() + "\\state"));
    EXPECT_EQ(ReadText(folder / "state"), "new");
    EXPECT_FALSE(Exists(folder / "state.tmp"));
    EXPECT_FALSE(RenameFile(folder / "state.tmp", folder / "state"));
    EXPECT_EQ(GetLastError(), ENOENT);
}

// Stands in for rename with an error that a plain rename of these files would not normally give,
// so EIO afterwards shows that this function was called.
int RefuseRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

// Tests stand in a failing rename for both renaming calls.
TEST_F(FileSystemTest, RenameGoesThroughTheSetRenameCall)
{
    WriteText(folder / "state.tmp", "new");
    const RenameCall previous = SetRenameCall(&RefuseRename);
    EXPECT_FALSE(RenameFile(folder / "state.tmp", folder / "state"));
    // Put back here because the last line of the test needs the real rename; EIO must still be the
    // last error after this call.
    SetRenameCall(previous);
    EXPECT_EQ(GetLastError(), EIO);
    EXPECT_TRUE(Exists(folder / "state.tmp"));
    EXPECT_TRUE(RenameFile(folder / "state.tmp", folder / "state"));
}

} // namespace
