/*
 * Checks that CFileManager maps files into memory and releases them again, with the free counts of
 * the file and mapping pools as the measure of what is held. A successful MapFile takes one record
 * from each pool and fills a CDataBlock; UnmapFile finds the mapping by that block, returns both
 * records and clears the block. The failing cases cover the open, the size and the view step, and
 * each must leave both pools as they were and log the step that failed.
 */
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace zj::fs {
namespace {

using test::CLogWatch;
using test::LogLine;

class FileManagerMapping : public test::CFolderTest {
protected:
    // Free records of both pools.
    std::pair<size_t, size_t> FreeCounts() const
    {
        const CFileManager& files = GetFileManager();
        return {files.GetFilePool().GetFreeCount(), files.GetMappingPool().GetFreeCount()};
    }
};

TEST_F(FileManagerMapping, TheViewHoldsTheFileBytes)
{
    // The length is given because the bytes start with a zero, where a plain C string would end.
    const std::string bytes("\x00\x01zj\xff\x00tail", 9);
    test::WriteText(PathOf("data.bin"), bytes);
    CFileManager& files = GetFileManager();
    CDataBlock block;
    ASSERT_TRUE(files.MapFile(test::Wide(PathOf("data.bin")), &block));
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.size, bytes.size());
    EXPECT_EQ(block.kind, kBlockMappedFile);
    EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(files.GetMappingPool().GetUsedCount(), 1u);
    // The file record stays in use for as long as the view exists, so each mapping also counts
    // against the file pool.
    EXPECT_EQ(files.GetFilePool().GetUsedCount(), 1u);

    files.UnmapFile(&block);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0u);
    EXPECT_EQ(block.kind, 0u);
    EXPECT_EQ(FreeCounts(), std::make_pair(kFileRecordCount, kMappingRecordCount));
}

TEST_F(FileManagerMapping, AnEmptyFileFailsAndGivesItsRecordsBack)
{
    test::WriteText(PathOf("empty"), "");
    CFileManager& files = GetFileManager();
    const auto before = FreeCounts();
    CLogWatch log;
    CDataBlock block;
    EXPECT_FALSE(files.MapFile(test::Wide(PathOf("empty")), &block));
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(FreeCounts(), before);
    // The system cannot map zero bytes, so an empty file gives EINVAL. By then the file had been
    // opened, which is why its record must be handed back.
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "mmap CreateFileMapping. GetLastError = " + std::to_string(EINVAL))),
              1);
}

TEST_F(FileManagerMapping, AMissingFileFailsWithItsOpenFailure)
{
    CFileManager& files = GetFileManager();
    const auto before = FreeCounts();
    CLogWatch log;
    CDataBlock block;
    EXPECT_FALSE(files.MapFile(test::Wide(PathOf("missing")), &block));
    EXPECT_EQ(FreeCounts(), before);
    // The message is the one Open writes for a missing file, so the failure is reported for the
    // step where it arose.
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "open \"" + PathOf("missing") + "\". GetLastError = 2")), 1);
}

// Kernel attribute files have a size but refuse to be mapped.
TEST_F(FileManagerMapping, AFileThatRefusesMappingFailsAtTheView)
{
    const std::string attribute = "/sys/devices/system/cpu/online";
    if (!test::PathExists(attribute))
        GTEST_SKIP() << "no " << attribute;
    CFileManager& files = GetFileManager();
    const auto before = FreeCounts();
    CLogWatch log;
    CDataBlock block;
    // Whether this file can be mapped depends on the kernel. If it can, the view is released and
    // the test skipped, because the failure it needs does not occur.
    if (files.MapFile(test::Wide(attribute), &block)) {
        files.UnmapFile(&block);
        GTEST_SKIP() << attribute << " can be mapped here";
    }
    EXPECT_EQ(FreeCounts(), before);
    // ENODEV is mmap's answer for a file that does not support mapping. The message names the view
    // step, so the size check before it had passed.
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "mmap MapViewOfFile. GetLastError = " + std::to_string(ENODEV))), 1);
}

TEST_F(FileManagerMapping, UnmapLeavesBlocksItDidNotMapUntouched)
{
    test::WriteText(PathOf("f"), "mapped");
    CFileManager& files = GetFileManager();
    CDataBlock mapped;
    ASSERT_TRUE(files.MapFile(test::Wide(PathOf("f")), &mapped));

    static const uint8_t foreign[4] = {1, 2, 3, 4};
    // Has the right kind but an address the manager never mapped. UnmapFile must leave all three
    // fields alone, so address and kind must both match before anything is released.
    CDataBlock stranger{foreign, 4, kBlockMappedFile};
    files.UnmapFile(&stranger);
    EXPECT_EQ(stranger.data, foreign);
    EXPECT_EQ(stranger.size, 4u);
    EXPECT_EQ(stranger.kind, kBlockMappedFile);

    // The right address but another kind is not this manager's block either.
    CDataBlock view{mapped.data, mapped.size, kBlockMappingView};
    files.UnmapFile(&view);
    EXPECT_EQ(view.data, mapped.data);
    EXPECT_EQ(files.GetMappingPool().GetUsedCount(), 1u);
    // Reading the bytes again shows that the real mapping outlived both refused calls.
    EXPECT_EQ(std::memcmp(mapped.data, "mapped", 6), 0);

    files.UnmapFile(&mapped);
    EXPECT_EQ(files.GetMappingPool().GetUsedCount(), 0u);
}

TEST_F(FileManagerMapping, SeveralMappingsAreUnmappedByTheirOwnAddress)
{
    test::WriteText(PathOf("a"), "first");
    test::WriteText(PathOf("b"), "second");
    CFileManager& files = GetFileManager();
    CDataBlock a;
    CDataBlock b;
    ASSERT_TRUE(files.MapFile(test::Wide(PathOf("a")), &a));
    ASSERT_TRUE(files.MapFile(test::Wide(PathOf("b")), &b));
    // The older mapping is released first, so taking simply the latest one would free "second" and
    // the comparison below would fail.
    files.UnmapFile(&a);
    EXPECT_EQ(files.GetMappingPool().GetUsedCount(), 1u);
    EXPECT_EQ(std::memcmp(b.data, "second", 6), 0);
    files.UnmapFile(&b);
    EXPECT_EQ(FreeCounts(), std::make_pair(kFileRecordCount, kMappingRecordCount));
}

} // namespace
} // namespace zj::fs
