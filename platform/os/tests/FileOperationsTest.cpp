/*
 * Exercises creating and removing folders, changing a file's length, and copying and moving files
 * on a real file system. The fixture gives each test its own folder; a test builds its starting
 * state there, makes its calls, then checks the results, errno or what is left on disk. Names in
 * the folder are counted to catch temporary files left by a copy. Moves between file systems are
 * simulated by swapping the shared rename call, which must be put back before other tests run.
 */
#include "platform/os/FileOperations.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform::os;
using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::NamesIn;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

class FileOperationsTest : public ::testing::Test {
protected:
    CTestFolder folder;
};

TEST_F(FileOperationsTest, CreateFolderMakesOnePrivateFolder)
{
    // A umask of 0777 strips every bit from a plain mkdir, leaving mode 0, so 0700 shows that the
    // mode does not depend on the umask.
    CScopedUmask everything(0777);
    EXPECT_TRUE(CreateFolder(folder / "a"));
    EXPECT_EQ(ModeOf(folder / "a"), 0700);
}

TEST_F(FileOperationsTest, CreateFolderFailsOnAnExistingFolderAndAMissingParent)
{
    ASSERT_TRUE(CreateFolder(folder / "a"));
    errno = 0;
    EXPECT_FALSE(CreateFolder(folder / "a"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(CreateFolder(folder / "missing/b"));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileOperationsTest, RemoveFolderOrLinkUnlinksAFolderLinkAndKeepsItsTarget)
{
    ASSERT_EQ(::mkdir((folder / "target").c_str(), 0700), 0);
    WriteText(folder / "target/kept", "x");
    // A trailing slash makes path lookup go through the link to its folder, so such a spelling
    // could reach the target if it were passed on unchanged. Each round needs a new link because
    // the one before removed it.
    for (const char* given : {"link", "link/", "link//"}) {
        ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "link").c_str()), 0);
        EXPECT_TRUE(RemoveFolderOrLink(folder / given)) << given;
        EXPECT_EQ(ModeOf(folder / "link"), -1) << given;
        EXPECT_EQ(ReadText(folder / "target/kept"), "x") << given;
    }
}

TEST_F(FileOperationsTest, RemoveFolderOrLinkRefusesFileLinksAndFullFolders)
{
    WriteText(folder / "file", "x");
    ASSERT_EQ(::symlink((folder / "file").c_str(), (folder / "link").c_str()), 0);
    errno = 0;
    // The link leads to a file, so it is refused with ENOTDIR and must stay in place.
    EXPECT_FALSE(RemoveFolderOrLink(folder / "link"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_NE(ModeOf(folder / "link"), -1);
    ASSERT_EQ(::mkdir((folder / "full").c_str(), 0700), 0);
    WriteText(folder / "full/f", "x");
    EXPECT_FALSE(RemoveFolderOrLink(folder / "full"));
    ::unlink((folder / "full/f").c_str());
    EXPECT_TRUE(RemoveFolderOrLink(folder / "full"));
}

TEST_F(FileOperationsTest, SetFileLengthExtendsWithZerosAndCuts)
{
    const std::string path = folder / "file";
    WriteText(path, "abc");
    CFile file;
    ASSERT_TRUE(file.Open(path, kOpenWrite));
    // Growing from 3 to 40000 bytes adds 39997 that must read as zeros.
    ASSERT_TRUE(SetFileLength(file, 40000));
    EXPECT_EQ(ReadText(path), "abc" + std::string(40000 - 3, '\0'));
    ASSERT_TRUE(SetFileLength(file, 1));
    EXPECT_EQ(ReadText(path), "a");
    errno = 0;
    // UINT64_MAX does not fit a signed 64-bit file offset; cast unchecked it would become -1, so
    // EFBIG is expected.
    EXPECT_FALSE(SetFileLength(file, UINT64_MAX));
    EXPECT_EQ(errno, EFBIG);
}

TEST_F(FileOperationsTest, CopyReplacesTheTargetAndKeepsPermissions)
{
    WriteText(folder / "source", "new content");
    ASSERT_EQ(::chmod((folder / "source").c_str(), 0755), 0);
    WriteText(folder / "target", "old content that is longer");
    EXPECT_TRUE(CopyFileReplacing(folder / "source", folder / "target"));
    EXPECT_EQ(ReadText(folder / "target"), "new content");
    EXPECT_EQ(ReadText(folder / "source"), "new content");
    EXPECT_EQ(ModeOf(folder / "target"), 0755);
    EXPECT_EQ(NamesIn(folder.Path()).size(), 2u); // no temporary file left
}

TEST_F(FileOperationsTest, CopyNeverMakesATargetWritableByOthers)
{
    WriteText(folder / "source", "x");
    ASSERT_EQ(::chmod((folder / "source").c_str(), 0666), 0);
    EXPECT_TRUE(CopyFileReplacing(folder / "source", folder / "target"));
    // 0666 minus the write bits of group and others (022) is 0644.
    EXPECT_EQ(ModeOf(folder / "target"), 0644);
}

TEST_F(FileOperationsTest, CopyOntoItselfLosesNothing)
{
    WriteText(folder / "file", "content");
    // Truncating the target before reading the source would empty the file here, as both names are
    // the same file.
    EXPECT_TRUE(CopyFileReplacing(folder / "file", folder / "file"));
    EXPECT_EQ(ReadText(folder / "file"), "content");
    EXPECT_EQ(NamesIn(folder.Path()).size(), 1u);
}

TEST_F(FileOperationsTest, FailedCopyLeavesTheTargetAsItWas)
{
    WriteText(folder / "target", "old");
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0700), 0);
    EXPECT_FALSE(CopyFileReplacing(folder / "missing", folder / "target"));
    EXPECT_FALSE(CopyFileReplacing(folder / "folder", folder / "target"));
    EXPECT_EQ(ReadText(folder / "target"), "old");
    // The rename fails at the end: the target is a non-empty folder.
    WriteText(folder / "source", "x");
    WriteText(folder / "folder/inside", "y");
    EXPECT_FALSE(CopyFileReplacing(folder / "source", folder / "folder"));
    EXPECT_EQ(NamesIn(folder.Path()).size(), 3u); // target, folder, source: no temporary
}

TEST_F(FileOperationsTest, MoveReplacesTheTarget)
{
    WriteText(folder / "source", "new");
    WriteText(folder / "target", "old");
    EXPECT_TRUE(MoveFileReplacing(folder / "source", folder / "target"));
    EXPECT_EQ(ReadText(folder / "target"), "new");
    EXPECT_EQ(ModeOf(folder / "source"), -1);
}

// Renames as if the two names were on different file systems.
int RenameAcrossFileSystems(const char*, const char*)
{
    // EXDEV is what rename reports for two file systems, and it is the error on which
    // MoveFileReplacing is expected to copy and delete instead.
    errno = EXDEV;
    return -1;
}

// Puts the failing rename in place for one scope. The constructor saves the call that
// SetRenameCall returns and the destructor sets it again, so a test that leaves early through an
// ASSERT does not spoil later ones. Copying is deleted because a second destructor would restore
// again.
class CCrossFileSystemMove {
public:
    CCrossFileSystemMove() : m_saved(SetRenameCall(&RenameAcrossFileSystems)) {}
    ~CCrossFileSystemMove() { SetRenameCall(m_saved); }
    CCrossFileSystemMove(const CCrossFileSystemMove&) = delete;
    CCrossFileSystemMove& operator=(const CCrossFileSystemMove&) = delete;

private:
    RenameCall m_saved;
};

TEST_F(FileOperationsTest, MoveAcrossFileSystemsCopiesAndDeletesAFile)
{
    WriteText(folder / "source", "new");
    WriteText(folder / "target", "old");
    CCrossFileSystemMove acrossFileSystems;
    EXPECT_TRUE(MoveFileReplacing(folder / "source", folder / "target"));
    EXPECT_EQ(ReadText(folder / "target"), "new");
    EXPECT_EQ(ModeOf(folder / "source"), -1);
}

TEST_F(FileOperationsTest, MoveOfAFolderAcrossFileSystemsFails)
{
    ASSERT_EQ(::mkdir((folder / "source").c_str(), 0700), 0);
    CCrossFileSystemMove acrossFileSystems;
    errno = 0;
    // A folder is not copied: EXDEV goes back to the caller, the source stays and no target
    // appears.
    EXPECT_FALSE(MoveFileReplacing(folder / "source", folder / "target"));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_NE(ModeOf(folder / "source"), -1);
    EXPECT_EQ(ModeOf(folder / "target"), -1);
}


} // namespace
