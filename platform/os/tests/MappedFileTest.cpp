/*
 * Maps small files from a scratch folder and checks the bytes, the open state and the error code
 * left behind. Open gives up an earlier mapping even when it fails, and a move leaves its source
 * closed. An empty file, a missing file and a folder each fail with a code of their own.
 */
#include "platform/os/MappedFile.h"
#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using platform::os::CMappedFile;
using platform::os::GetLastError;
using platform::os::test::CTestFolder;
using platform::os::test::WriteText;

class MappedFileTest : public ::testing::Test {
protected:
    // Builds the string from pointer and size, since mapped data has no terminator and may hold
    // zero bytes.
    std::string Contents(const CMappedFile& mapping)
    {
        return std::string(reinterpret_cast<const char*>(mapping.Data()), mapping.Size());
    }

    CTestFolder folder;
};

TEST_F(MappedFileTest, MapsTheWholeFile)
{
    // The length 9 counts 4 letters, the zero byte and 4 more; without it the string would end
    // after "head".
    WriteText(folder / "pack", std::string("head\0tail", 9));
    CMappedFile mapping;
    ASSERT_TRUE(mapping.Open(folder / "pack"));
    EXPECT_TRUE(mapping.IsOpen());
    EXPECT_EQ(Contents(mapping), std::string("head\0tail", 9));
    mapping.Close();
    EXPECT_FALSE(mapping.IsOpen());
    EXPECT_EQ(mapping.Size(), 0u);
}

TEST_F(MappedFileTest, EmptyFileCannotBeMapped)
{
    WriteText(folder / "empty", "");
    CMappedFile mapping;
    EXPECT_FALSE(mapping.Open(folder / "empty"));
    EXPECT_EQ(GetLastError(), EINVAL);
    EXPECT_FALSE(mapping.IsOpen());
    EXPECT_EQ(mapping.Data(), nullptr);
}

TEST_F(MappedFileTest, MissingFileAndFolderFail)
{
    CMappedFile mapping;
    EXPECT_FALSE(mapping.Open(folder / "missing"));
    EXPECT_EQ(GetLastError(), ENOENT);
    // A folder can be opened for reading, so a successful open alone does not rule it out.
    EXPECT_FALSE(mapping.Open(folder.Path()));
    EXPECT_EQ(GetLastError(), EISDIR);
}

TEST_F(MappedFileTest, FailedOpenDropsTheEarlierMapping)
{
    WriteText(folder / "a", "first");
    WriteText(folder / "empty", "");
    CMappedFile mapping;
    ASSERT_TRUE(mapping.Open(folder / "a"));
    EXPECT_FALSE(mapping.Open(folder / "empty"));
    EXPECT_FALSE(mapping.IsOpen());
}

TEST_F(MappedFileTest, MoveHandsOverTheMapping)
{
    WriteText(folder / "a", "moved");
    CMappedFile first;
    ASSERT_TRUE(first.Open(folder / "a"));
    CMappedFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(Contents(second), "moved");
    CMappedFile third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(Contents(third), "moved");
}

} // namespace
