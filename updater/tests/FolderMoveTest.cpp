/*
 * Checks the moving of folder trees and single files on real temporary folders. Each test builds a
 * tree, runs the move and then looks at texts and modes on disk. An empty target means the current
 * folder, so those tests move in a forked child, and the parent inspects the result afterwards.
 * The paths handed to the code under test may use backslashes, while the checks use slashes.
 */
#include "updater/FolderMove.h"
#include "updater/TextConversion.h"
#include "updater/tests/ChildProcess.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using updater::MoveFolderContent;
using updater::MoveOneFile;

// mkdir makes one level only, so a parent must be listed before its children. A failed ASSERT
// leaves this helper but not the calling test.
void MakeFolders(const CTestFolder& root, std::initializer_list<const char*> folders)
{
    for (const char* folder : folders)
        ASSERT_EQ(mkdir((root / folder).c_str(), 0755), 0) << folder;
}

// Moves the download folder's tree into the current folder, in a process of its own.
void MoveIntoCurrentFolder(const CTestFolder& root)
{
    EXPECT_EQ(updater::test::RunInChild([&] {
                  // Exit code 1 tells a failed chdir apart from a finished move. Code 0 says
                  // nothing about what was moved; the calling test has to check that.
                  if (chdir(root.Path().c_str()) != 0)
                      return 1;
                  MoveFolderContent(u"updater\\AbcCode", u"");
                  return 0;
              }),
              0);
}

TEST(MoveFolderContent, MovesTheTreeIntoTheCurrentFolderReplacingFiles)
{
    CTestFolder root;
    // "sub" exists on both sides, so its contents must be merged, while "sub/deeper" has to be
    // created in the target.
    MakeFolders(root, {"updater", "updater/AbcCode", "updater/AbcCode/sub", "updater/AbcCode/sub/deeper", "sub"});
    WriteText(root / "updater/AbcCode/game.exe", "new game");
    // A name with a leading dot must be moved like the others.
    WriteText(root / "updater/AbcCode/.settings", "dot");
    WriteText(root / "updater/AbcCode/sub/b.txt", "b");
    WriteText(root / "updater/AbcCode/sub/deeper/c.txt", "c");
    WriteText(root / "game.exe", "old game");
    WriteText(root / "sub/kept.txt", "kept");
    MoveIntoCurrentFolder(root);
    EXPECT_EQ(ReadText(root / "game.exe"), "new game");
    EXPECT_EQ(ReadText(root / ".settings"), "dot");
    EXPECT_EQ(ReadText(root / "sub/b.txt"), "b");
    EXPECT_EQ(ReadText(root / "sub/deeper/c.txt"), "c");
    EXPECT_EQ(ReadText(root / "sub/kept.txt"), "kept");
    // The source folders stay, emptied.
    EXPECT_GE(ModeOf(root / "updater/AbcCode/sub/deeper"), 0);
    // A negative mode is taken as the sign that nothing exists at the path.
    EXPECT_LT(ModeOf(root / "updater/AbcCode/game.exe"), 0);
    EXPECT_LT(ModeOf(root / "updater/AbcCode/sub/b.txt"), 0);
}

// One row of the mode table: the mode given to the source folder and the mode expected on the
// folder created for it.
struct FolderModeCase {
    unsigned source;
    int expected;
};

// GoogleTest calls this to show a failing row, so the mode appears in octal, as 775 rather than
// 509.
void PrintTo(const FolderModeCase& c, std::ostream* out)
{
    *out << std::oct << c.source;
}

class MoveFolderModes : public ::testing::TestWithParam<FolderModeCase> {};

TEST_P(MoveFolderModes, NewFoldersKeepTheSourceModeWithoutGroupOrWorldWrite)
{
    // The forked child inherits this mask. With a usual mask of 022 the system itself would clear
    // the write bits, and the 0777 row would pass even if the move did not clear them.
    const platform::os::test::CScopedUmask noMask(0);
    CTestFolder root;
    MakeFolders(root, {"updater", "updater/AbcCode", "updater/AbcCode/data", "kept"});
    ASSERT_EQ(chmod((root / "updater/AbcCode/data").c_str(), GetParam().source), 0);
    ASSERT_EQ(mkdir((root / "updater/AbcCode/kept").c_str(), 0700), 0);
    WriteText(root / "updater/AbcCode/data/d.txt", "d");
    MoveIntoCurrentFolder(root);
    EXPECT_EQ(ReadText(root / "data/d.txt"), "d");
    EXPECT_EQ(ModeOf(root / "data"), GetParam().expected);
    EXPECT_EQ(ModeOf(root / "kept"), 0755); // a folder that was there keeps its mode
}

// Group and world write are cleared, so 0777 becomes 0755, and the set-group-ID and sticky bits of
// 02755 and 01777 go as well. 0700 and 0750 have none of these bits and stay as they are.
INSTANTIATE_TEST_SUITE_P(Table, MoveFolderModes,
                         ::testing::Values(FolderModeCase{0755, 0755}, FolderModeCase{0775, 0755},
                                           FolderModeCase{0777, 0755}, FolderModeCase{0700, 0700},
                                           FolderModeCase{02755, 0755}, FolderModeCase{01777, 0755},
                                           FolderModeCase{0750, 0750}));

TEST(MoveFolderContent, FolderStandingAtATargetNameLeavesThatFileInTheSource)
{
    CTestFolder root;
    // Here blocked.dll is a folder, so the file of that name cannot replace it. The second file
    // shows that one failure does not stop the rest.
    MakeFolders(root, {"updater", "updater/AbcCode", "blocked.dll"});
    WriteText(root / "updater/AbcCode/blocked.dll", "blocked");
    WriteText(root / "updater/AbcCode/free.dll", "free");
    MoveIntoCurrentFolder(root);
    EXPECT_EQ(ReadText(root / "updater/AbcCode/blocked.dll"), "blocked");
    EXPECT_EQ(ReadText(root / "free.dll"), "free");
}

TEST(MoveFolderContent, MovesIntoANamedTargetFolder)
{
    CTestFolder root;
    MakeFolders(root, {"src", "src/inner", "dst"});
    WriteText(root / "src/inner/f.txt", "f");
    // Both paths are absolute, so this test needs no change of folder and no child process.
    MoveFolderContent(updater::AcpTextToWide(root.Path() + "\\src"), updater::AcpTextToWide(root.Path() + "\\dst"));
    EXPECT_EQ(ReadText(root / "dst/inner/f.txt"), "f");
}

TEST(MoveOneFile, MovesAndRenamesOrLeavesTheFile)
{
    CTestFolder root;
    MakeFolders(root, {"dst"});
    WriteText(root / "a", "a");
    MoveOneFile(updater::AcpTextToWide(root / "a"), updater::AcpTextToWide(root / "dst"), u"b");
    EXPECT_EQ(ReadText(root / "dst/b"), "a");
    WriteText(root / "c", "c");
    // The target folder does not exist; the file must then still be at its old place.
    MoveOneFile(updater::AcpTextToWide(root / "c"), updater::AcpTextToWide(root / "missing"), u"c");
    EXPECT_EQ(ReadText(root / "c"), "c");
}

} // namespace
