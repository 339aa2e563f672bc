/*
 * Checks CFileManager's work on folders: deleting trees, creating, renaming, and finding the
 * module, current, temporary and application data folders. Most tests build a small tree in the
 * fixture's folder, make the call and then look at the disk directly, so the manager's own answer
 * is not the only evidence. Some change state shared by the whole process, namely the current
 * folder and environment variables, and each sets what it depends on first.
 */
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace zj::fs {
namespace {

using test::CLogWatch;
using test::LogLine;

using FileManagerFolders = test::CFolderTest;

// A folder can be removed only when it is empty, so DeletePath must clear each level before the
// folder above it. The tree has an empty folder, a file at the bottom and a name starting with a
// dot; missing any of them would leave "t" behind.
TEST_F(FileManagerFolders, DeletePathRemovesATreeThreeLevelsDeep)
{
    test::MakeFolder(PathOf("t"));
    test::MakeFolder(PathOf("t/a"));
    test::MakeFolder(PathOf("t/a/b"));
    test::MakeFolder(PathOf("t/a/b/c"));
    test::MakeFolder(PathOf("t/empty"));
    test::WriteText(PathOf("t/top"), "x");
    test::WriteText(PathOf("t/a/b/c/leaf"), "x");
    test::WriteText(PathOf("t/a/.hidden"), "x");
    EXPECT_TRUE(GetFileManager().DeletePath(WidePath("t")));
    EXPECT_FALSE(test::PathExists(PathOf("t")));
}

TEST_F(FileManagerFolders, DeletePathRemovesASingleFileAndRefusesAMissingPath)
{
    test::WriteText(PathOf("f"), "x");
    EXPECT_TRUE(GetFileManager().DeletePath(WidePath("f")));
    EXPECT_FALSE(test::PathExists(PathOf("f")));
    // The file has just been deleted, so the same path now fails: deleting something that is not
    // there is reported as false, not as already done. An empty path is refused as well.
    EXPECT_FALSE(GetFileManager().DeletePath(WidePath("f")));
    EXPECT_FALSE(GetFileManager().DeletePath(CPath()));
}

// A link is removed as an entry of its own and never entered. The cases are a link to a folder,
// one to a file, one whose target does not exist, and one given directly as the path to delete.
TEST_F(FileManagerFolders, DeletePathRemovesLinksButNotWhatTheyPointTo)
{
    test::MakeFolder(PathOf("outside"));
    test::WriteText(PathOf("outside/keep"), "x");
    test::MakeFolder(PathOf("t"));
    test::MakeLink(PathOf("outside"), PathOf("t/to-folder"));
    test::MakeLink(PathOf("outside/keep"), PathOf("t/to-file"));
    // A check that follows links would report this one as missing, and leaving it in place would
    // keep "t" from being removed.
    test::MakeLink(PathOf("nowhere"), PathOf("t/dangling"));
    test::MakeLink(PathOf("outside"), PathOf("top-link"));

    EXPECT_TRUE(GetFileManager().DeletePath(WidePath("t")));
    EXPECT_FALSE(test::PathExists(PathOf("t")));
    EXPECT_TRUE(GetFileManager().DeletePath(WidePath("top-link")));
    EXPECT_FALSE(test::PathExists(PathOf("top-link")));
    EXPECT_EQ(test::ReadText(PathOf("outside/keep")), "x");
}

// Trailing separators must not turn the link into the folder it points to.
TEST_F(FileManagerFolders, DeletePathRemovesALinkWhateverSeparatorsEndItsPath)
{
    // With a slash at the end, the system resolves a link to the folder behind it. Each spelling
    // must still delete only the link and leave outside/keep alone.
    for (const char* given : {"link", "link/", "link\\", "link//"}) {
        SCOPED_TRACE(given);
        test::MakeFolder(PathOf("outside"));
        test::WriteText(PathOf("outside/keep"), "x");
        test::MakeFolder(PathOf("tree"));
        test::MakeLink(PathOf("outside"), PathOf("tree/link"));

        EXPECT_TRUE(GetFileManager().DeletePath(WidePath(std::string("tree/") + given)));
        EXPECT_FALSE(test::PathExists(PathOf("tree/link")));
        EXPECT_EQ(test::ReadText(PathOf("outside/keep")), "x");
        // Clears both folders, so that the next spelling builds them again from nothing.
        EXPECT_TRUE(GetFileManager().DeletePath(WidePath("tree")));
        EXPECT_TRUE(GetFileManager().DeletePath(WidePath("outside")));
    }
}

TEST_F(FileManagerFolders, CreateFoldersMakesPrivateParents)
{
    CPath path = WidePath("a/b/c");
    EXPECT_TRUE(GetFileManager().CreateFolders(path));
    // Every level made on the way is checked, not just the last, because the parents must be
    // closed to group and others too.
    for (const char* name : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(test::ModeOf(PathOf(name)), 0700) << name;
    }
    EXPECT_TRUE(GetFileManager().CreateFolders(path)); // already there
}

TEST_F(FileManagerFolders, CreateFoldersTakesBackslashesAndRelativePaths)
{
    CPath absolute = test::Wide(m_folder + "\\x\\y");
    EXPECT_TRUE(GetFileManager().CreateFolders(absolute));
    // CreateFolders rewrites the caller's path with forward slashes, as this comparison shows.
    EXPECT_EQ(core::ToUtf8(absolute), PathOf("x/y"));
    EXPECT_EQ(test::ModeOf(PathOf("x/y")), 0700);

    // A relative path is resolved against the current folder of the process, so that is set to the
    // test folder first; otherwise rel/inner would be made elsewhere.
    ASSERT_TRUE(GetFileManager().SetCurrentFolder(test::Wide(m_folder)));
    CPath relative(u"rel\\inner", 0);
    EXPECT_TRUE(GetFileManager().CreateFolders(relative));
    EXPECT_EQ(test::ModeOf(PathOf("rel/inner")), 0700);
}

// A file blocks creation both as the last part of the path and as a parent of it. An existing
// entry counts as success only when it is a folder.
TEST_F(FileManagerFolders, CreateFoldersFailsWhenAFileIsInTheWay)
{
    test::WriteText(PathOf("file"), "x");
    CPath exact = WidePath("file");
    CPath below = WidePath("file/sub");
    EXPECT_FALSE(GetFileManager().CreateFolders(exact));
    EXPECT_FALSE(GetFileManager().CreateFolders(below));
}

TEST_F(FileManagerFolders, CreateSharedFolderChangesNoPermission)
{
    // 0750 differs from the 0700 that CreateFolders gives, so a change of mode by either call
    // would show.
    test::MakeFolder(PathOf("company"), 0750);
    GetFileManager().CreateSharedFolder(WidePath("company"), true);
    GetFileManager().CreateSharedFolder(WidePath("company"), false);
    EXPECT_EQ(test::ModeOf(PathOf("company")), 0750);
}

TEST_F(FileManagerFolders, RenameReplacesTheTargetAndNeedsASource)
{
    test::WriteText(PathOf("old"), "new content");
    test::WriteText(PathOf("target"), "old content");
    // The new name comes first and the existing one second. The content of "old" replaces that of
    // "target", and "old" is gone afterwards.
    EXPECT_TRUE(GetFileManager().Rename(WidePath("target"), WidePath("old")));
    EXPECT_EQ(test::ReadText(PathOf("target")), "new content");
    EXPECT_FALSE(test::PathExists(PathOf("old")));
    // "old" was moved away above, so this rename has no source and fails.
    EXPECT_FALSE(GetFileManager().Rename(WidePath("other"), WidePath("old")));
}

TEST_F(FileManagerFolders, ModuleFolderHoldsTheTestProgram)
{
    const std::string folder = core::ToUtf8(GetFileManager().GetModuleFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    struct stat info {};
    // The folder ends with a slash, so the program name is appended directly. This ties the test
    // to an executable called engine_fs_tests.
    ASSERT_EQ(::stat((folder + "engine_fs_tests").c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(FileManagerFolders, CurrentFolderRoundTripsAndAFailureIsLogged)
{
    CFileManager& files = GetFileManager();
    ASSERT_TRUE(files.SetCurrentFolder(test::Wide(m_folder)));
    EXPECT_EQ(core::ToUtf8(files.GetCurrentFolder()), m_folder);

    CLogWatch log;
    // The two bytes are the UTF-8 form of one accented letter. The logged path must match them
    // exactly after the trip through UTF-16.
    const std::string missing = PathOf("missing-\xc3\xa9");
    EXPECT_FALSE(files.SetCurrentFolder(test::Wide(missing)));
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3,
                                "SetCurrentDirectoryW for path \"" + missing + "\". GetLastError = 2")),
              1);
    // The failed change must leave the earlier folder in force.
    EXPECT_EQ(core::ToUtf8(files.GetCurrentFolder()), m_folder);
}

TEST_F(FileManagerFolders, ACurrentFolderLongerThanThePlatformLimitIsEmpty)
{
    ASSERT_EQ(::chdir(m_folder.c_str()), 0);
    const std::string name(200, 'd');
    // Each level adds 201 characters, a slash and 200 letters. With a PATH_MAX of 4096 this gives
    // 20 + 1 = 21 levels, or 4221 characters, which is past the limit.
    constexpr int kDepth = PATH_MAX / 200 + 1;
    for (int i = 0; i < kDepth; ++i) {
        // Made and entered one relative name at a time, because a full path of this length would
        // be refused by the system.
        ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(name.c_str()), 0);
    }
    EXPECT_EQ(GetFileManager().GetCurrentFolder().GetText(), u"");
    // Climbs back one level at a time and removes the folder just left, so the process ends in
    // m_folder again.
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(name.c_str()), 0);
    }
}

TEST_F(FileManagerFolders, TempFolderIsAFolderWithATrailingSlash)
{
    const std::string folder = core::ToUtf8(GetFileManager().GetTempFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(test::ModeOf(folder), 0700);
}

TEST_F(FileManagerFolders, AppDataFolderFollowsTheDataHome)
{
    test::CScopedEnvironment environment({"XDG_DATA_HOME", "HOME"});
    test::CScopedEnvironment::Set("XDG_DATA_HOME", PathOf("data").c_str());
    EXPECT_EQ(core::ToUtf8(GetFileManager().GetAppDataFolder()), PathOf("data"));
    // With XDG_DATA_HOME unset, the folder is built from HOME plus .local/share. Neither folder is
    // created in this test, so the answer does not depend on its existing.
    test::CScopedEnvironment::Set("XDG_DATA_HOME", nullptr);
    test::CScopedEnvironment::Set("HOME", PathOf("home").c_str());
    EXPECT_EQ(core::ToUtf8(GetFileManager().GetAppDataFolder()), PathOf("home/.local/share"));
}

TEST_F(FileManagerFolders, CommonAppDataFolderIsTheAcceptedSharedRoot)
{
    test::MakeFolder(PathOf("shared"), 0755);
    test::CScopedEnvironment environment({"ZJ_SHARED_DATA_HOME"});
    CLogWatch log;
    test::CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", PathOf("shared").c_str());
    EXPECT_EQ(core::ToUtf8(GetFileManager().GetCommonAppDataFolder()), PathOf("shared"));
    test::CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", nullptr);
    // An unset variable is a normal case: the result is empty and nothing is logged, unlike the
    // refused folder in the next test.
    EXPECT_EQ(GetFileManager().GetCommonAppDataFolder().GetText(), u"");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(FileManagerFolders, ARefusedSharedRootIsEmptyAndWarnedOnce)
{
    // Mode 0777 lets every user write, and such a root is refused, while the 0755 folder in the
    // test above is accepted.
    test::MakeFolder(PathOf("open"), 0777);
    test::CScopedEnvironment environment({"ZJ_SHARED_DATA_HOME"});
    test::CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", PathOf("open").c_str());
    CLogWatch log;
    EXPECT_EQ(GetFileManager().GetCommonAppDataFolder().GetText(), u"");
    // Asked a second time on purpose: the answer stays empty, but the warning must not be
    // repeated.
    EXPECT_EQ(GetFileManager().GetCommonAppDataFolder().GetText(), u"");
    EXPECT_EQ(log.Count("][CFileManager][2]: shared data folder \"" + PathOf("open") + "\" refused"), 1);
}

} // namespace
} // namespace zj::fs
