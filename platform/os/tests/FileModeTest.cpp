/*
 * Checks creating a folder with a requested mode, and setting and reading a file's permission
 * bits, against what is on disk in a CTestFolder made for each test.
 */
#include "platform/os/FileMode.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::WriteText;

TEST(FileMode, CreateFolderWithModeAppliesTheUmaskAndRefusesAnExistingName)
{
    CTestFolder folder;
    const CScopedUmask mask(022);
    // The umask takes its bits out of the request: 0775 & ~022 = 0755.
    ASSERT_TRUE(platform::os::CreateFolderWithMode(folder / "a", 0775));
    EXPECT_EQ(ModeOf(folder / "a"), 0755);
    // Asking for 0700 here lets the later mode check show that a refused call leaves the existing
    // folder's 0755 untouched.
    EXPECT_FALSE(platform::os::CreateFolderWithMode(folder / "a", 0700));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ModeOf(folder / "a"), 0755);
    EXPECT_FALSE(platform::os::CreateFolderWithMode(folder / "missing/b", 0700));
}

TEST(FileMode, SetAndGetTheBitsOfAFile)
{
    CTestFolder folder;
    WriteText(folder / "f", "f");
    ASSERT_TRUE(platform::os::SetFileMode(folder.Path() + "\\f", 0700));
    unsigned mode = 0;
    ASSERT_TRUE(platform::os::GetFileMode(folder / "f", &mode));
    EXPECT_EQ(mode, 0700u);
    EXPECT_FALSE(platform::os::GetFileMode(folder / "missing", &mode));
    EXPECT_FALSE(platform::os::SetFileMode(folder / "missing", 0700));
}

} // namespace
