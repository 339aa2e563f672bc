/*
 * Checks that OpenFileBuffer gives a stream buffer that opens, truncates and appends like the
 * standard file streams, and returns null with errno set when it refuses a mode or a folder. A
 * table of modes drives one parameterised test: it prepares the file, opens it, writes through an
 * ostream and compares the content once the buffer is gone. The single tests cover error codes,
 * permissions, path separators and descriptor lifetime, which DescriptorsOn observes through
 * Linux's /proc.
 */
#include "platform/os/FileStream.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <istream>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using platform::os::OpenFileBuffer;
using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using std::ios_base;

// The descriptors of this process that are open on path.
std::vector<int> DescriptorsOn(const std::string& path)
{
    // Each descriptor appears in /proc/self/fd as a symbolic link named after its number and
    // leading to the open file, so path must be spelled as the kernel gives it: absolute and with
    // no links in it.
    std::vector<int> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return found;
    while (const dirent* item = ::readdir(dir)) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + item->d_name;
        // readlink adds no terminator, so the length bounds the string. It fails for "." and "..",
        // which are not links, and so keeps them away from stoi.
        const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && path == std::string(target, static_cast<size_t>(length)))
            found.push_back(std::stoi(item->d_name));
    }
    ::closedir(dir);
    return found;
}

struct ModeCase {
    const char* name;
    ios_base::openmode mode;
    bool fileExists;
    bool opens;
    const char* contentAfterWritingX; // nullptr: nothing is written
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileStreamModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    CTestFolder folder;
};

// The standard stream's table: which modes open an existing or a missing file, and what
// writing "x" at the start does to the old content "abc".
TEST_P(FileStreamModeTest, OpensAsTheStandardStreamDoes)
{
    const ModeCase& c = GetParam();
    const std::string path = folder / "file";
    if (c.fileExists)
        WriteText(path, "abc");
    auto buffer = OpenFileBuffer(path, c.mode | ios_base::binary);
    ASSERT_EQ(buffer != nullptr, c.opens);
    if (!c.opens)
        return;
    if (c.contentAfterWritingX != nullptr) {
        std::ostream(buffer.get()) << "x" << std::flush;
        // Destroying the buffer closes the file before its content is read back.
        buffer.reset();
        EXPECT_EQ(ReadText(path), c.contentAfterWritingX);
    }
}

// Starting from "abc", writing "x" gives "xbc" when the content is kept, "x" when it is truncated
// and "abcx" when appending. Trunc without out is refused.
INSTANTIATE_TEST_SUITE_P(Table, FileStreamModeTest,
    ::testing::Values(ModeCase{"InExisting", ios_base::in, true, true, nullptr},
        ModeCase{"InMissing", ios_base::in, false, false, nullptr},
        ModeCase{"InOutKeeps", ios_base::in | ios_base::out, true, true, "xbc"},
        ModeCase{"InOutMissing", ios_base::in | ios_base::out, false, false, nullptr},
        ModeCase{"OutTruncates", ios_base::out, true, true, "x"},
        ModeCase{"OutTruncCreates", ios_base::out | ios_base::trunc, false, true, "x"},
        ModeCase{"InOutTruncTruncates", ios_base::in | ios_base::out | ios_base::trunc, true, true, "x"},
        ModeCase{"OutAppAppends", ios_base::out | ios_base::app, true, true, "abcx"},
        ModeCase{"InAppAppends", ios_base::in | ios_base::app, true, true, "abcx"},
        ModeCase{"TruncAloneRefused", ios_base::trunc, true, false, nullptr},
        ModeCase{"InTruncRefused", ios_base::in | ios_base::trunc, true, false, nullptr},
        ModeCase{"NothingRefused", ios_base::openmode(), true, false, nullptr}));

TEST(FileStreamTest, RefusedModeSetsInvalidArgument)
{
    CTestFolder folder;
    WriteText(folder / "file", "abc");
    errno = 0;
    EXPECT_EQ(OpenFileBuffer(folder / "file", ios_base::trunc), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // The refusal must come before the file is truncated.
    EXPECT_EQ(ReadText(folder / "file"), "abc");
}

TEST(FileStreamTest, FolderIsRefused)
{
    CTestFolder folder;
    errno = 0;
    EXPECT_EQ(OpenFileBuffer(folder.Path(), ios_base::in), nullptr);
    EXPECT_EQ(errno, EISDIR);
    // open() accepts a folder for reading, so a refusal that comes after it must also close the
    // descriptor.
    EXPECT_TRUE(DescriptorsOn(folder.Path()).empty());
}

TEST(FileStreamTest, CreatedFileIsNeverWritableByOthers)
{
    CTestFolder folder;
    // With no umask to remove bits, 0644 has to come from the mode that OpenFileBuffer itself asks
    // for.
    CScopedUmask noMask(0);
    ASSERT_NE(OpenFileBuffer(folder / "new", ios_base::out), nullptr);
    EXPECT_EQ(ModeOf(folder / "new"), 0644);
}

TEST(FileStreamTest, BackslashesAreSeparators)
{
    CTestFolder folder;
    WriteText(folder / "file", "abc");
    std::string path = folder / "file";
    path[path.rfind('/')] = '\\';
    EXPECT_NE(OpenFileBuffer(path, ios_base::in), nullptr);
}

TEST(FileStreamTest, DescriptorIsClosedOnExecAndWithTheBuffer)
{
    CTestFolder folder;
    const std::string path = folder / "file";
    WriteText(path, "abc");
    auto buffer = OpenFileBuffer(path, ios_base::in | ios_base::out);
    ASSERT_NE(buffer, nullptr);
    const std::vector<int> open = DescriptorsOn(path);
    ASSERT_EQ(open.size(), 1u);
    // Without FD_CLOEXEC a program started through exec would inherit the open file.
    EXPECT_NE(::fcntl(open[0], F_GETFD) & FD_CLOEXEC, 0);
    std::istream in(buffer.get());
    std::string text;
    in >> text;
    EXPECT_EQ(text, "abc");
    buffer.reset();
    EXPECT_TRUE(DescriptorsOn(path).empty());
}

} // namespace
