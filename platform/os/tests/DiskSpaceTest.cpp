/*
 * Compares GetAvailableBytes with what statvfs says about the same folder, then tries a file
 * system without blocks, a path to a file, a path with backslashes and a missing path. The
 * starting values of the output variable are chosen to show whether a call wrote to it.
 */
#include "platform/os/DiskSpace.h"

#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace platform::os {
namespace {

TEST(GetAvailableBytes, IsWithinTheFileSystemsSize)
{
    test::CTestFolder folder;
    uint64_t available = 0;
    ASSERT_TRUE(GetAvailableBytes(folder.Path(), &available));
    struct statvfs info {};
    ASSERT_EQ(statvfs(folder.Path().c_str(), &info), 0);
    EXPECT_GT(available, 0u);
    // f_blocks counts units of f_frsize bytes, so the product is the total size of the file
    // system.
    EXPECT_LE(available, static_cast<uint64_t>(info.f_blocks) * info.f_frsize);
}

TEST(GetAvailableBytes, FileSystemWithoutBlocksHasNone)
{
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint64_t available = 1;
    ASSERT_TRUE(GetAvailableBytes("/proc", &available));
    EXPECT_EQ(available, 0u);
}

TEST(GetAvailableBytes, FileAndBackslashPathsWork)
{
    test::CTestFolder folder;
    test::WriteText(folder / "file", "x");
    uint64_t available = 0;
    EXPECT_TRUE(GetAvailableBytes(folder / "file", &available));
    std::string backslashed = folder.Path();
    for (char& c : backslashed) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_TRUE(GetAvailableBytes(backslashed, &available));
}

TEST(GetAvailableBytes, MissingPathFails)
{
    test::CTestFolder folder;
    // The 7 must survive, since a failed call leaves the output alone.
    uint64_t available = 7;
    EXPECT_FALSE(GetAvailableBytes(folder / "missing", &available));
    EXPECT_EQ(GetLastError(), ENOENT);
    EXPECT_EQ(available, 7u);
}

} // namespace
} // namespace platform::os
