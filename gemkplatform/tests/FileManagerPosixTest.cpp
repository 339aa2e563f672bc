// The desktop manager's own operations, on POSIX calls, over a private tree.
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/ManagerTest.h"
#include "platform/os/FileOperations.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using gemk::filesystem::DirEntry;
using gemk::filesystem::FileManager;
using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::testing::CLogCapture;
using gemk::testing::CTempTree;

using gemk::testing::kAllLevels;
using gemk::testing::Params;
using gemk::testing::Real;

using PosixManagerTest = gemk::testing::CManagerTest;

TEST_F(PosixManagerTest, CreateDirMakesOneFolderOnly)
{
    EXPECT_TRUE(manager.CreateDir(At("a")));
    // The new folder must be open to its owner alone.
    EXPECT_EQ(platform::os::test::ModeOf(tree / "a"), 0700);
    // Started after the first, successful call, so the two records below belong to the two
    // failures.
    CLogCapture capture(kAllLevels);
    EXPECT_FALSE(manager.CreateDir(At("a")));
    EXPECT_FALSE(manager.CreateDir(At("missing/b")));
    // A missing parent is an error here and must not be made on the way.
    EXPECT_FALSE(tree.Has("missing"));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Level::Error);
    // On this platform the parameter named GetLastError() carries errno as decimal text: EEXIST
    // for a folder that is already there, ENOENT below for a missing parent.
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "a")}, {"GetLastError()", std::to_string(EEXIST)},
                                     {"createResult", "0"}}));
    EXPECT_EQ(records[1].params, (Params{{"path", Real(tree / "missing/b")},
                                     {"GetLastError()", std::to_string(ENOENT)}, {"createResult", "0"}}));
}

TEST_F(PosixManagerTest, DeleteDirTakesOnlyAnEmptyFolder)
{
    tree.Folder("full");
    tree.File("full/f");
    tree.Folder("empty");
    CLogCapture capture(Level::Error);
    // The file inside must survive the refusal, so the call may not empty the folder first.
    EXPECT_FALSE(manager.DeleteDir(At("full")));
    EXPECT_TRUE(tree.Has("full/f"));
    EXPECT_TRUE(manager.DeleteDir(At("empty")));
    EXPECT_FALSE(tree.Has("empty"));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "full")}, {"GetLastError()", std::to_string(ENOTEMPTY)},
                                     {"deleteResult", "0"}}));
}

TEST_F(PosixManagerTest, DeleteFileTakesFilesAndLinksButNoFolder)
{
    tree.File("file");
    tree.Folder("folder");
    tree.File("folder/kept", "x");
    tree.Link(tree / "folder", "link");
    EXPECT_TRUE(manager.DeleteFile(At("file")));
    // Deleting a link removes the link itself. The file in the folder it points to is read
    // afterwards to show that the target was not touched.
    EXPECT_TRUE(manager.DeleteFile(At("link")));
    EXPECT_EQ(tree.Read("folder/kept"), "x");
    CLogCapture capture(Level::Error);
    EXPECT_FALSE(manager.DeleteFile(At("folder")));
    ASSERT_EQ(capture.Records().size(), 1u);
    // Just the last parameter is compared; the error number for unlinking a folder is not the same
    // on all POSIX systems.
    EXPECT_EQ(capture.Records()[0].params.back(), (std::pair<std::string, std::string>{"deleteResult", "0"}));
}

// A missing source is answered with false before the target is touched, and without a log record,
// unlike the other failures of copy and move tested below.
TEST_F(PosixManagerTest, CopyAndMoveFromAMissingSourceTryNothing)
{
    tree.File("target", "kept");
    CLogCapture capture(kAllLevels);
    EXPECT_FALSE(manager.CopyFile(At("missing"), At("target")));
    EXPECT_FALSE(manager.MoveFile(At("missing"), At("target")));
    EXPECT_TRUE(capture.Records().empty());
    EXPECT_EQ(tree.Read("target"), "kept");
}

// Holds a pointer to the member function, so one test body drives both copy and move; sourceStays
// is the one difference expected between them.
struct TransferCase {
    const char* name;
    bool (FileManager<1>::*transfer)(const Path&, const Path&);
    bool sourceStays;
};

class TransferTest : public gemk::testing::CManagerTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, ReplacesAnExistingTarget)
{
    tree.File("source", "new");
    // The old text is longer than the new one on purpose of the check: a copy that did not cut the
    // target first would leave "new and longer".
    tree.File("target", "old and longer");
    EXPECT_TRUE((manager.*GetParam().transfer)(At("source"), At("target")));
    EXPECT_EQ(tree.Read("target"), "new");
    EXPECT_EQ(tree.Has("source"), GetParam().sourceStays);
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, TransferTest,
    ::testing::Values(TransferCase{"Copy", &FileManager<1>::CopyFile, true},
        TransferCase{"Move", &FileManager<1>::MoveFile, false}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// The source exists and the target's parent does not, so the copy is really tried and its ENOENT
// concerns the target.
TEST_F(PosixManagerTest, FailedCopyIsLoggedWithBothPaths)
{
    tree.File("source", "x");
    CLogCapture capture(Level::Error);
    EXPECT_FALSE(manager.CopyFile(At("source"), At("missing/target")));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params, (Params{{"src", Real(tree / "source")}, {"dst", Real(tree / "missing/target")},
                                     {"GetLastError()", std::to_string(ENOENT)}, {"copyResult", "0"}}));
}

// Fails as rename does when the two paths lie on different file systems. errno has to be set as
// well, since EXDEV is what tells this case from other failures.
int RenameAcrossFileSystems(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

TEST_F(PosixManagerTest, MoveAcrossFileSystemsCopiesAndDeletes)
{
    tree.File("source", "new");
    tree.File("target", "old");
    tree.Folder("folder");
    // The replaced call would also affect later tests. It is put back before the first assertion,
    // because a failed ASSERT leaves the test at once.
    const platform::os::RenameCall saved = platform::os::SetRenameCall(&RenameAcrossFileSystems);
    const bool fileMoved = manager.MoveFile(At("source"), At("target"));
    // Started after the file's move, so the single record expected below comes from the folder's.
    CLogCapture capture(Level::Error);
    const bool folderMoved = manager.MoveFile(At("folder"), At("elsewhere"));
    platform::os::SetRenameCall(saved);
    EXPECT_TRUE(fileMoved);
    EXPECT_EQ(tree.Read("target"), "new");
    EXPECT_FALSE(tree.Has("source"));
    // Copy and delete takes the place of rename for files but not for folders: the folder's move
    // fails, is logged and leaves the folder where it was.
    EXPECT_FALSE(folderMoved);
    EXPECT_TRUE(tree.IsFolder("folder"));
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(capture.Records()[0].params.back(), (std::pair<std::string, std::string>{"moveResult", "0"}));
}

TEST_F(PosixManagerTest, PathTypeFollowsLinks)
{
    tree.File("file");
    tree.Folder("folder");
    tree.Link(tree / "folder", "folderLink");
    tree.Link(tree / "missing", "dangling");
    EXPECT_EQ(manager.GetPathType(At("missing")), DirEntry::NONE);
    EXPECT_EQ(manager.GetPathType(At("file")), DirEntry::FILE);
    EXPECT_EQ(manager.GetPathType(At("folder")), DirEntry::DIRECTORY);
    EXPECT_EQ(manager.GetPathType(At("folderLink")), DirEntry::DIRECTORY);
    // A dangling link counts as FILE rather than NONE, so a caller can still see that the name is
    // taken.
    EXPECT_EQ(manager.GetPathType(At("dangling")), DirEntry::FILE);
    EXPECT_EQ(manager.GetPathType(Path()), DirEntry::NONE);
}

// A linked data folder is a folder: a folder chain goes through it and never replaces it.
TEST_F(PosixManagerTest, FolderChainGoesThroughALinkedFolder)
{
    tree.Folder("real");
    tree.Link(tree / "real", "linked");
    EXPECT_TRUE(manager.CreateDirRecursively(At("linked/game/saves"), true));
    EXPECT_TRUE(tree.IsFolder("real/game/saves"));
    // IsFolder looks at the link itself here, not at its target, so false means the link was not
    // replaced by a real folder.
    EXPECT_FALSE(tree.IsFolder("linked"));
}

// A missing folder has 0 bytes free and leaves no record, so a caller cannot tell it from a full
// disk by the result.
TEST_F(PosixManagerTest, FreeSpaceOfTheTemporaryFolderAndOfNothing)
{
    CLogCapture capture(kAllLevels);
    EXPECT_GT(manager.GetDiskFreeSpace(Path(":tmp")), 0u);
    EXPECT_GT(manager.GetDiskFreeSpace(At("")), 0u);
    EXPECT_EQ(manager.GetDiskFreeSpace(At("missing")), 0u);
    EXPECT_TRUE(capture.Records().empty());
}

TEST_F(PosixManagerTest, CurrentFolderRoundTripsAlsoWhenLong)
{
    // The current folder belongs to the whole process, so a change that outlived this test would
    // reach the others.
    platform::os::test::CScopedCurrentFolder keep;
    std::string deep = tree.Root();
    const std::string name(60, 'd');
    // Each round adds a slash and 60 letters, so six rounds add 366 characters and pass the 260
    // asserted below however short the root is. Parents are created before their children.
    for (int i = 0; i < 6; ++i) {
        deep += "/" + name;
        ASSERT_TRUE(platform::os::CreateFolder(deep));
    }
    ASSERT_GT(deep.size(), 260u);
    EXPECT_TRUE(manager.SetCurrentDir(Path(deep)));
    // The manager gives the path in its own form and the system in the plain one, so both are
    // compared.
    EXPECT_EQ(manager.GetCurrentDir().GetUtf8String(), Real(deep));
    EXPECT_EQ(platform::os::GetCurrentFolder(), deep);
    EXPECT_TRUE(manager.SetCurrentDir(At("")));
    EXPECT_EQ(manager.GetCurrentDir(), Path(tree.Root()));
}

TEST_F(PosixManagerTest, SetCurrentDirToNothingFailsAndIsLogged)
{
    platform::os::test::CScopedCurrentFolder keep;
    const std::string before = platform::os::GetCurrentFolder();
    CLogCapture capture(Level::Error);
    EXPECT_FALSE(manager.SetCurrentDir(At("missing")));
    // A failed change must leave the process where it was.
    EXPECT_EQ(platform::os::GetCurrentFolder(), before);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "missing")}, {"GetLastError()", std::to_string(ENOENT)},
                                     {"ret", "0"}}));
}

// One tree for every search: files with and without extensions, hidden entries, empty and
// full folders, a folder whose name matches "*.txt", a link to a folder outside the tree
// that holds a file, and a link from inside back up to the tree's root.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.Folder("outside");
        tree.File("outside/o.txt");
        tree.Folder("root");
        tree.File("root/a.txt");
        tree.File("root/B.dat");
        tree.File("root/noext");
        tree.File("root/.hidden.txt");
        tree.Folder("root/.hiddendir");
        tree.File("root/.hiddendir/x.txt");
        tree.Folder("root/empty");
        tree.Folder("root/sub");
        tree.File("root/sub/c.txt");
        tree.Folder("root/sub/deeper");
        tree.File("root/sub/deeper/d.txt");
        tree.Folder("root/zfolder.txt");
        tree.Link(tree / "outside", "root/link");
        // The target ".." is resolved from root/sub, where the link lies, and so leads back to
        // root. A walk that entered it would meet sub again and go round without end.
        tree.Link("..", "root/sub/loop");
    }

    // Each entry as "D name" or "F name", the name relative to the searched folder.
    std::vector<std::string> Listed(const std::vector<DirEntry>& entries, const std::string& base) const
    {
        std::vector<std::string> listed;
        for (const DirEntry& entry : entries) {
            const std::string& text = entry.path.GetUtf8String();
            // A type other than folder or file becomes "?", which matches no expected line.
            const char kind = entry.type == DirEntry::DIRECTORY ? 'D' : (entry.type == DirEntry::FILE ? 'F' : '?');
            // The separator is part of the comparison, so a sibling whose name merely starts like
            // the base is not taken for an entry below it. With base "X\root", the path
            // "X\root\sub\c.txt" is listed as "sub\c.txt".
            const bool below = text.compare(0, base.size() + 1, base + "\\") == 0;
            listed.push_back(std::string(1, kind) + " " + (below ? text.substr(base.size() + 1) : "outside:" + text));
        }
        return listed;
    }

    CTempTree tree;
    FileManager<1> manager;
};

struct SearchCase {
    const char* name;
    const char* mask;
    bool recursive;
    bool skipFolders;
    std::vector<std::string> listed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchTableTest : public SearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTableTest, ListsInWalkOrder)
{
    const SearchCase& c = GetParam();
    CLogCapture capture(kAllLevels);
    const auto entries = manager.Search(Path(tree / "root"), Path(c.mask), c.recursive, c.skipFolders);
    // Comparing vectors checks the order too, so a change to the sorting or to the walk fails here
    // even when the same entries are found.
    EXPECT_EQ(Listed(entries, Real(tree / "root")), c.listed);
    EXPECT_TRUE(capture.Records().empty());
}

// Sorting ignores case, which puts B.dat between a.txt and empty. The names starting with a dot
// are missing, and the link to a folder is listed as a file, although GetPathType calls such a
// link a folder.
const std::vector<std::string> kTopLevel = {"F a.txt", "F B.dat", "D empty", "F link", "F noext", "D sub",
    "D zfolder.txt"};

// A folder's own entries come before the contents of its subfolders: zfolder.txt is listed before
// sub\c.txt, and sub\loop before sub\deeper\d.txt. The mask decides what is listed, not what is
// entered, so "*.txt" still finds sub\c.txt though sub does not match. Masks ignore case, and
// "*.*" also takes noext. skipFolders drops the folders from the result but not from the walk, and
// it keeps links, which count as files.
INSTANTIATE_TEST_SUITE_P(Table, SearchTableTest,
    ::testing::Values(SearchCase{"Everything", "*", false, false, kTopLevel},
        SearchCase{"StarDotStarTakesNamesWithoutADot", "*.*", false, false, kTopLevel},
        SearchCase{"MaskTakesFilesAndFolders", "*.TXT", false, false, {"F a.txt", "D zfolder.txt"}},
        SearchCase{"SkipFolders", "*", false, true, {"F a.txt", "F B.dat", "F link", "F noext"}},
        SearchCase{"RecursiveEntersFoldersThatDoNotMatch", "*.txt", true, false,
            {"F a.txt", "D zfolder.txt", "F sub\\c.txt", "F sub\\deeper\\d.txt"}},
        SearchCase{"RecursiveFilesOnly", "*", true, true,
            {"F a.txt", "F B.dat", "F link", "F noext", "F sub\\c.txt", "F sub\\loop", "F sub\\deeper\\d.txt"}},
        SearchCase{"RecursiveEverything", "*", true, false,
            {"F a.txt", "F B.dat", "D empty", "F link", "F noext", "D sub", "D zfolder.txt", "F sub\\c.txt",
                "D sub\\deeper", "F sub\\loop", "F sub\\deeper\\d.txt"}},
        SearchCase{"NoMatch", "*.none", true, false, {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The result is the same as for an empty folder, so a caller who needs the difference has to ask
// for it separately.
TEST_F(SearchTest, MissingFolderGivesNothingAndNoRecord)
{
    CLogCapture capture(kAllLevels);
    EXPECT_TRUE(manager.Search(Path(tree / "missing"), Path("*"), true, false).empty());
    EXPECT_TRUE(capture.Records().empty());
}

TEST_F(SearchTest, EmptyPathIsReportedAndSearchesTheCurrentFolder)
{
    platform::os::test::CScopedCurrentFolder keep;
    // The current folder is root/sub, so the expected names are those of sub. The paths found
    // start with ".", which is why "." is the base given to Listed.
    ASSERT_TRUE(platform::os::SetCurrentFolder(tree / "root/sub"));
    CLogCapture capture(Level::Check);
    const auto entries = manager.Search(Path(), Path("*"), false, false);
    EXPECT_EQ(Listed(entries, "."), (std::vector<std::string>{"F c.txt", "D deeper", "F loop"}));
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{
        "Path and mask must be set (Expected: !_path.IsEmpty() && !_mask.IsEmpty())"});
}

// Unlike the empty path, which falls back to the current folder, an empty mask is not replaced by
// "*": it is reported once and nothing is found.
TEST_F(SearchTest, EmptyMaskIsReportedAndMatchesNothing)
{
    CLogCapture capture(Level::Check);
    EXPECT_TRUE(manager.Search(Path(tree / "root"), Path(), false, false).empty());
    EXPECT_EQ(capture.Texts().size(), 1u);
}

// The linked folder holds o.txt, so an empty result shows that the link was not followed.
// IsDirEmpty agrees with Search here, so its true does not mean that a link's target has no files.
TEST_F(SearchTest, LinkIsNeverEnteredNotEvenAsTheSearchedFolder)
{
    EXPECT_TRUE(manager.Search(Path(tree / "root/link"), Path("*"), true, false).empty());
    EXPECT_TRUE(manager.IsDirEmpty(Path(tree / "root/link")));
}

TEST_F(SearchTest, VirtualRootIsSearchedAtItsRealFolder)
{
    tree.File("root/sub/deeper/e.txt");
    // Cuts the temporary folder's path off the tree's root to get the part that belongs behind
    // ":tmp". This needs the tree to lie in that folder.
    const std::string relative = tree.Root().substr(platform::os::GetUserTempFolder().size());
    const auto entries = manager.Search(Path(":tmp/" + relative + "/root/sub/deeper"), Path("e*"), false, false);
    ASSERT_EQ(entries.size(), 1u);
    // The entry carries the real path, not the ":tmp" form that was searched.
    EXPECT_EQ(entries[0].path.GetUtf8String(), Real(tree / "root/sub/deeper/e.txt"));
}

// A name with a backslash would read as a path of several components (even "..\x"), so
// it is left out, and a tree that holds one is not deleted.
TEST_F(SearchTest, NameWithABackslashIsLeftOut)
{
    tree.File("outside/x", "kept");
    // On POSIX a backslash is an ordinary character, so this makes one file inside deeper. Read as
    // a path, the name would climb from deeper to sub, to root and to the tree's top, and then
    // name outside/x, the file made above.
    tree.File("root/sub/deeper/..\\..\\..\\outside\\x");
    const auto entries = manager.Search(Path(tree / "root/sub/deeper"), Path("*"), false, false);
    EXPECT_EQ(Listed(entries, Real(tree / "root/sub/deeper")), std::vector<std::string>{"F d.txt"});
    // Refusing the whole deletion keeps that name from being taken as a path to outside/x. The
    // check on o.txt shows that the link in root did not lead the deletion outside either.
    EXPECT_FALSE(manager.DeleteDirRecursively(Path(tree / "root")));
    EXPECT_EQ(tree.Read("outside/x"), "kept");
    EXPECT_TRUE(tree.Has("outside/o.txt"));
}

} // namespace
