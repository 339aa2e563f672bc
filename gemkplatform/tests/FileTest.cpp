/*
 * Exercises an open file through reads, writes, moves, flushes and closing, on real files in a
 * private tree. Most tests start from ten digits in which the byte at offset n is the digit n, so
 * a byte that was read tells where the position stood. Results are checked either through the same
 * file object, after a move back, or by reading the file separately from disk. The second way
 * needs the bytes to be flushed first, by Flush, by Close or by the release of the last holder.
 */
#include "gemkplatform/tests/support/ManagerTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

using gemk::filesystem::CREATE;
using gemk::filesystem::File;
using gemk::filesystem::Path;
using gemk::filesystem::READ;
using gemk::filesystem::WRITE;

class FileTest : public gemk::testing::CManagerTest {
protected:
    // A file holding "0123456789", open for reading and writing at offset 0.
    std::shared_ptr<File> OpenDigits()
    {
        tree.File("digits", "0123456789");
        return manager.Open(Path(tree / "digits"), READ | WRITE);
    }

    std::string ReadAt(File& file, int64_t offset, uint64_t count)
    {
        std::string bytes(count, '\0');
        EXPECT_TRUE(file.Seek(offset, 0));
        // The buffer has the requested size at first and is cut to what was really read, so a
        // short read shows as a shorter string. The position is left behind the bytes read.
        bytes.resize(file.Read(bytes.data(), count));
        return bytes;
    }
};

TEST_F(FileTest, ReadPastTheEndGivesWhatWasThereAndTheFileGoesOn)
{
    const auto file = OpenDigits();
    ASSERT_NE(file, nullptr);
    char buffer[32] = {};
    ASSERT_TRUE(file->Seek(7, 0));
    // From offset 7 only 3 of the 10 bytes remain, so a request for 32 gives 3. The next read
    // gives 0, and a later move makes the file readable again.
    EXPECT_EQ(file->Read(buffer, sizeof(buffer)), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file->Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(ReadAt(*file, 1, 2), "12");
}

TEST_F(FileTest, WriteReturnsTheCountAndReadingSharesThePosition)
{
    const auto file = OpenDigits();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(2, 0));
    EXPECT_EQ(file->Write("ab", 2), 2);
    char next = 0;
    // No Seek stands between the write and this read. The write covered offsets 2 and 3, so the
    // next byte is the '4' at offset 4.
    EXPECT_EQ(file->Read(&next, 1), 1u);
    EXPECT_EQ(next, '4');
    EXPECT_EQ(ReadAt(*file, 0, 10), "01ab456789");
    EXPECT_EQ(file->Write("", 0), 0);
}

struct SeekCase {
    const char* name;
    int64_t first;   // a move from the start before the one tested
    int64_t offset;
    int origin;
    bool moves;
    char byteThere;  // read and then overwritten at the new position
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileSeekTest : public FileTest, public ::testing::WithParamInterface<SeekCase> {};

// One position serves reading and writing: after a move, a read and a write both happen there.
TEST_P(FileSeekTest, MovesFromEachOrigin)
{
    const SeekCase& c = GetParam();
    const auto file = OpenDigits();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(c.first, 0));
    ASSERT_EQ(file->Seek(c.offset, c.origin), c.moves);
    // A refused move has no byte to check. Such cases carry 0 as byteThere, which would give an
    // index far outside the string further down.
    if (!c.moves)
        return;
    char there = 0;
    ASSERT_EQ(file->Read(&there, 1), 1u);
    EXPECT_EQ(there, c.byteThere);
    // The read moved the position on by one, so this goes back from the current place to let the
    // write hit the same byte.
    ASSERT_TRUE(file->Seek(-1, 1));
    EXPECT_EQ(file->Write("X", 1), 1);
    std::string expected = "0123456789";
    expected[static_cast<size_t>(c.byteThere - '0')] = 'X';
    EXPECT_EQ(ReadAt(*file, 0, 10), expected);
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end: 4 + 2 = 6, 4 - 3
// = 1, 10 - 2 = 8. A target before the start and an origin of 3 are refused.
INSTANTIATE_TEST_SUITE_P(Origins, FileSeekTest,
    ::testing::Values(SeekCase{"Start", 0, 3, 0, true, '3'}, SeekCase{"Current", 4, 2, 1, true, '6'},
        SeekCase{"CurrentBack", 4, -3, 1, true, '1'}, SeekCase{"End", 0, -2, 2, true, '8'},
        SeekCase{"BeforeTheStart", 0, -1, 0, false, 0}, SeekCase{"UnknownOrigin", 0, 1, 3, false, 0}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST_F(FileTest, GetSizeKeepsThePosition)
{
    const auto file = OpenDigits();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(4, 0));
    EXPECT_EQ(file->GetSize(), 10u);
    char next = 0;
    EXPECT_EQ(file->Read(&next, 1), 1u);
    EXPECT_EQ(next, '4');
}

TEST_F(FileTest, FlushAndCloseMakeTheBytesVisible)
{
    const auto file = manager.Open(Path(tree / "out"), WRITE | CREATE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("abc", 3), 3);
    file->Flush();
    EXPECT_EQ(tree.Read("out"), "abc");
    EXPECT_EQ(file->Write("d", 1), 1);
    file->Close();
    EXPECT_EQ(tree.Read("out"), "abcd");
}

TEST_F(FileTest, EveryOperationFailsAfterClose)
{
    const auto file = OpenDigits();
    ASSERT_NE(file, nullptr);
    file->Close();
    char buffer[4] = {};
    EXPECT_EQ(file->Read(buffer, sizeof(buffer)), 0u);
    // Only success is ruled out here; the exact value that a failed write returns is left open.
    EXPECT_NE(file->Write("ab", 2), 2);
    EXPECT_FALSE(file->Seek(0, 0));
    EXPECT_EQ(file->GetSize(), 0u);
    file->Flush();
    file->Close();
    EXPECT_EQ(tree.Read("digits"), "0123456789");
}

TEST_F(FileTest, FileStaysOpenUntilTheLastHolderWhichFlushes)
{
    auto file = manager.Open(Path(tree / "out"), WRITE | CREATE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("abc", 3), 3);
    // The copy shares ownership, so the reset below does not close the file and "d" still follows
    // "abc".
    auto other = file;
    file.reset();
    EXPECT_EQ(other->Write("d", 1), 1);
    other.reset();
    EXPECT_EQ(tree.Read("out"), "abcd");
}

} // namespace
