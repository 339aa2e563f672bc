/*
 * Exercises CFile through its whole life: opening with flag combinations, reading, writing,
 * seeking, syncing, moving and closing. Each test works in its own folder, and results are checked
 * by return value (-1 or false for failure), by GetLastError and by the content or mode on disk.
 * CMappedFile and OpenFileBuffer join in where the question is how an open treats a FIFO. Some
 * checks ask the kernel about the raw descriptor through fcntl, to see its flags and whether it is
 * closed.
 */
#include "platform/os/File.h"
#include "platform/os/FileStream.h"
#include "platform/os/MappedFile.h"
#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform::os;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

class FileTest : public ::testing::Test {
protected:
    CTestFolder folder;
};

TEST_F(FileTest, WritesReadsAndReportsItsSize)
{
    const std::string path = folder / "data.bin";
    CFile file;
    ASSERT_TRUE(file.Open(path, kOpenRead | kOpenWrite | kOpenCreate, 0600));
    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.GetSize(), 11);
    // The write left the position at 11, so reading from there would find the end at once.
    EXPECT_EQ(file.Seek(0, SeekOrigin::Begin), 0);
    char buffer[32] = {};
    // The buffer is larger than the file: a short count of 11 is success, and 0 on the next read
    // means the end.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 11);
    EXPECT_EQ(std::string(buffer, 11), "hello world");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0); // the end
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ModeOf(path), 0600);
}

// position is the expected offset from the start of the file; byteThere is the digit expected at
// it.
struct SeekCase {
    SeekOrigin origin;
    int32_t distance;
    int64_t position;
    char byteThere;
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    // Indexed by the enumerator's value, so the names must stay in the order of SeekOrigin.
    static const char* const kOrigins[] = {"Begin", "Current", "End"};
    *out << kOrigins[static_cast<int>(c.origin)] << (c.distance >= 0 ? "+" : "") << c.distance;
}

class FileSeekTest : public ::testing::TestWithParam<SeekCase> {
protected:
    CTestFolder folder;
};

// The file holds "0123456789"; each seek starts from position 4.
TEST_P(FileSeekTest, MovesFromEachOrigin)
{
    const SeekCase& c = GetParam();
    WriteText(folder / "digits", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(folder / "digits", kOpenRead));
    ASSERT_EQ(file.Seek(4, SeekOrigin::Begin), 4);
    EXPECT_EQ(file.Seek(c.distance, c.origin), c.position);
    char byte = 0;
    ASSERT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, c.byteThere);
}

// From position 4 in a file of 10 bytes, Current + 3 gives 7, Current - 4 gives 0, End - 1 gives 9
// and End - 10 gives 0. No row lands on 10, where the test's one-byte read would find the end and
// fail.
INSTANTIATE_TEST_SUITE_P(Origins, FileSeekTest,
    ::testing::Values(SeekCase{SeekOrigin::Begin, 7, 7, '7'}, SeekCase{SeekOrigin::Current, 3, 7, '7'},
                      SeekCase{SeekOrigin::Current, -4, 0, '0'}, SeekCase{SeekOrigin::End, -1, 9, '9'},
                      SeekCase{SeekOrigin::End, -10, 0, '0'}));

TEST_F(FileTest, SeekBeforeTheStartFails)
{
    WriteText(folder / "digits", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(folder / "digits", kOpenRead));
    // 10 - 11 = -1 lies before the start.
    EXPECT_EQ(file.Seek(-11, SeekOrigin::End), -1);
    EXPECT_EQ(GetLastError(), EINVAL);
}

TEST_F(FileTest, MissingFileWithoutCreateFailsWithNotFound)
{
    CFile file;
    EXPECT_FALSE(file.Open(folder / "missing", kOpenRead));
    EXPECT_EQ(GetLastError(), ENOENT);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, ExclusiveCreateRefusesAnExistingName)
{
    const std::string path = folder / "once";
    CFile first;
    ASSERT_TRUE(first.Open(path, kOpenWrite | kOpenCreate | kOpenExclusive));
    CFile second;
    EXPECT_FALSE(second.Open(path, kOpenWrite | kOpenCreate | kOpenExclusive));
    EXPECT_EQ(GetLastError(), EEXIST);
}

TEST_F(FileTest, SyncSucceedsOnAnOpenFileOnly)
{
    CFile file;
    EXPECT_FALSE(file.Sync());
    ASSERT_TRUE(file.Open(folder / "synced", kOpenWrite | kOpenCreate));
    ASSERT_EQ(file.Write("abc", 3), 3);
    EXPECT_TRUE(file.Sync());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Sync());
}

TEST_F(FileTest, NoFollowRefusesALinkAndLeavesItsTargetAlone)
{
    WriteText(folder / "victim", "precious");
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "planted").c_str()), 0);
    CFile file;
    // If the link were followed, kOpenTruncate would empty "victim", so the content check shows
    // that it was not.
    EXPECT_FALSE(file.Open(folder / "planted", kOpenWrite | kOpenCreate | kOpenTruncate | kOpenNoFollow));
    EXPECT_EQ(GetLastError(), ELOOP);
    EXPECT_EQ(ReadText(folder / "victim"), "precious");
}

TEST_F(FileTest, TruncateEmptiesAndAppendWritesAtTheEnd)
{
    const std::string path = folder / "log";
    WriteText(path, "old text");
    CFile file;
    ASSERT_TRUE(file.Open(path, kOpenWrite | kOpenTruncate));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Write("ab", 2), 2);
    ASSERT_TRUE(file.Open(path, kOpenWrite | kOpenAppend)); // closes the first open
    // In append mode a write goes to the end whatever the position: with "ab" in the file, "cd"
    // gives "abcd" and does not overwrite.
    EXPECT_EQ(file.Seek(0, SeekOrigin::Begin), 0);
    EXPECT_EQ(file.Write("cd", 2), 2);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(path), "abcd");
}

TEST_F(FileTest, BackslashesAreSeparators)
{
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0700), 0);
    WriteText(folder / "sub/name.txt", "x");
    CFile file;
    EXPECT_TRUE(file.Open(folder.Path() + "\\sub\\name.txt", kOpenRead));
    EXPECT_EQ(ToNativePath("a\\b/c\\"), "a/b/c/");
}

TEST_F(FileTest, FolderIsNotAFile)
{
    CFile file;
    // open() accepts a folder for reading, so the refusal takes a check of the file type.
    EXPECT_FALSE(file.Open(folder.Path(), kOpenRead));
    EXPECT_EQ(GetLastError(), EISDIR);
}

// A reader must not wait for a writer that never comes.
TEST_F(FileTest, AFifoInPlaceOfAFileIsRefusedAtOnce)
{
    const std::string fifo = folder / "settings.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Lambdas without captures convert to plain function pointers. Their temporary objects are
    // destroyed before they return, so errno has to survive those destructors to be checked below.
    const struct {
        const char* name;
        bool (*open)(const std::string& path);
    } openers[] = {
        {"read", [](const std::string& path) { return CFile().Open(path, kOpenRead); }},
        {"read and write", [](const std::string& path) { return CFile().Open(path, kOpenRead | kOpenWrite); }},
        {"mapped", [](const std::string& path) { return CMappedFile().Open(path); }},
        {"stream", [](const std::string& path) { return OpenFileBuffer(path, std::ios_base::in) != nullptr; }},
    };
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.name);
        // Starting with true makes the test fail if the callback does not run.
        bool opened = true;
        int error = 0;
        EXPECT_TRUE(test::EndsWithoutAWriter(fifo, [&] {
            opened = opener.open(fifo);
            // errno belongs to the thread and a later call may change it, so it is copied right
            // after the open.
            error = errno;
        }));
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, EINVAL);
    }
}

TEST_F(FileTest, ADeviceOpensForWritingOnlyAndWritesBlockAsUsual)
{
    CFile sink;
    ASSERT_TRUE(sink.Open("/dev/null", kOpenWrite));
    // O_NONBLOCK is one way to open a FIFO without waiting; left set, it could let a write fail
    // with EAGAIN instead of blocking.
    EXPECT_EQ(::fcntl(sink.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(sink.Write("x", 1), 1);
    EXPECT_FALSE(CFile().Open("/dev/null", kOpenRead));

    CFile file;
    ASSERT_TRUE(file.Open(folder / "plain", kOpenRead | kOpenWrite | kOpenCreate));
    EXPECT_EQ(::fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(FileTest, NeitherReadNorWriteIsRefused)
{
    CFile file;
    // kOpenCreate alone says nothing about reading or writing.
    EXPECT_FALSE(file.Open(folder / "x", kOpenCreate));
    EXPECT_EQ(GetLastError(), EINVAL);
}

TEST_F(FileTest, ClosedFileFailsEveryOperation)
{
    CFile file;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(file.Write(&byte, 1), -1);
    EXPECT_EQ(file.Seek(0, SeekOrigin::Begin), -1);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(GetLastError(), EBADF);
}

TEST_F(FileTest, MoveHandsOverTheDescriptor)
{
    CFile first;
    ASSERT_TRUE(first.Open(folder / "moved", kOpenWrite | kOpenCreate));
    const int fd = first.Descriptor();
    CFile second(std::move(first));
    // The moved-from object must end up closed, or two objects would own and close the same
    // descriptor.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Descriptor(), fd);
    CFile third;
    third = std::move(second);
    EXPECT_EQ(third.Descriptor(), fd);
    EXPECT_EQ(third.Write("z", 1), 1);
    EXPECT_TRUE(third.Close());
    // The kernel gives out the lowest free number, so nothing may open a file between Close and
    // this check.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1); // closed once, by its last owner
}

TEST_F(FileTest, DescriptorIsClosedOnExec)
{
    CFile file;
    ASSERT_TRUE(file.Open(folder / "x", kOpenWrite | kOpenCreate));
    EXPECT_EQ(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

} // namespace
