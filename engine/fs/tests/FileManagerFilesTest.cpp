/*
 * Runs CFileManager's calls on single files against real files in the fixture's folder. The open
 * and seek tests are tables: each row creates its file, makes the call, then checks the result,
 * the log and what later reads or the file on disk show. The other tests cover transfers, null
 * arguments, failure logging, the record pool, descriptor inheritance, the archive calls and path
 * lookups. A log watch is created just before the calls whose messages matter, and a record from
 * Open goes back through Close before the pool counts or final content are checked.
 */
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "platform/os/Descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <vector>

namespace zj::fs {
namespace {

using test::CLogWatch;
using test::LogLine;

using FileManagerFiles = test::CFolderTest;

// One open-flag combination on an existing or a missing file.
struct OpenCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    uint32_t flags;
    bool existing;
    bool opens;
    // Size right after Open and before the write, which is what shows truncation: "hello" gives 5
    // when kept and 0 when truncated. Rows that fail to open never reach this check.
    uint32_t sizeAfterOpen;
    bool writable;
    // Content once "HE" has been tried and the file closed. A kept "hello" becomes "HEllo",
    // because writing starts at offset 0 and replaces only two bytes.
    const char* contentAfter; // null: no file
};

class FileManagerOpen : public FileManagerFiles, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FileManagerOpen, FlagsDecideAccessAndCreation)
{
    // The file is written only for rows that need it, so the missing rows depend on the fixture
    // folder holding no f.txt beforehand.
    const OpenCase& c = GetParam();
    if (c.existing)
        test::WriteText(PathOf("f.txt"), "hello");
    CFileManager& files = GetFileManager();
    CLogWatch log;
    FileDescription* file = files.Open(WidePath("f.txt"), c.flags);
    // An assertion rather than an expectation, because the lines below use the record and must not
    // run with a null one.
    ASSERT_EQ(file != nullptr, c.opens);
    if (!c.opens) {
        // Error number 2 is ENOENT. The failure must be logged exactly once, with the full path,
        // and the check below makes sure the failed open did not create the file.
        EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "open \"" + PathOf("f.txt") + "\". GetLastError = 2")), 1);
        EXPECT_FALSE(test::PathExists(PathOf("f.txt")));
        return;
    }
    EXPECT_EQ(files.GetFileSize(file), c.sizeAfterOpen);
    // Write reports the bytes written, so a read-only record gives 0 rather than a negative error
    // value.
    EXPECT_EQ(files.Write(file, "HE", 2), c.writable ? 2u : 0u);
    if (!c.writable) {
        // The kernel answers EBADF for a write to a descriptor opened for reading only, and the
        // manager passes that number on to the log.
        EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "write. GetLastError = " + std::to_string(EBADF))), 1);
    }
    files.Close(file);
    // The content is read only after Close. Rows with a null contentAfter are the ones that do not
    // open, and they have returned above, so the pointer compared here is never null.
    EXPECT_EQ(test::ReadText(PathOf("f.txt")), c.contentAfter);
}

// The flags are plain numbers so that the table also fixes their bit values. Bit 2 gives write
// access, with or without bit 1; bit 4 creates a missing file and empties an existing one; no bits
// at all still opens for reading. So 5 empties "hello" and then refuses the write, leaving "",
// while 7 empties it and accepts the write, leaving "HE". Without bit 4 a missing file fails even
// when write access is asked for, as with 3.
INSTANTIATE_TEST_SUITE_P(
    Table, FileManagerOpen,
    ::testing::Values(OpenCase{"ReadExisting", 1, true, true, 5, false, "hello"},
                      OpenCase{"ReadMissing", 1, false, false, 0, false, nullptr},
                      OpenCase{"NoFlagsReads", 0, true, true, 5, false, "hello"},
                      OpenCase{"ReadWriteExisting", 2, true, true, 5, true, "HEllo"},
                      OpenCase{"ReadAndReadWriteExisting", 3, true, true, 5, true, "HEllo"},
                      OpenCase{"ReadWriteMissing", 3, false, false, 0, false, nullptr},
                      OpenCase{"CreateTruncatesExisting", 5, true, true, 0, false, ""},
                      OpenCase{"CreateMissing", 5, false, true, 0, false, ""},
                      OpenCase{"CreateWritableTruncates", 7, true, true, 0, true, "HE"},
                      OpenCase{"CreateWritableMissing", 6, false, true, 0, true, "HE"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// A seek from an origin, then one byte read from "0123456789" after reading one byte first.
struct SeekCase {
    const char* name;
    int32_t distance;
    uint32_t origin;
    bool moves;
    // The digit read after the seek, which is equal to the offset it was read from. A failed seek
    // must leave the position at 1, so those rows expect '1'.
    char next;
};

class FileManagerSeek : public FileManagerFiles, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(FileManagerSeek, MovesFromEachOrigin)
{
    const SeekCase& c = GetParam();
    test::WriteText(PathOf("digits"), "0123456789");
    CFileManager& files = GetFileManager();
    FileDescription* file = files.Open(WidePath("digits"), kFileRead);
    ASSERT_NE(file, nullptr);
    char byte = 0;
    // Moves the position to 1, so that seeking from the current position differs from seeking from
    // the start. A distance of 2 then lands on 1 + 2 = 3, and -1 lands on 0.
    ASSERT_EQ(files.Read(file, &byte, 1), 1u);
    CLogWatch log;
    EXPECT_EQ(files.Seek(file, c.distance, c.origin), c.moves);
    if (!c.moves) {
        // Both failing rows give EINVAL: a target before the start of the file (0 - 5), and an
        // origin value that is none of the three known ones.
        EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "seek. GetLastError = " + std::to_string(EINVAL))), 1);
    }
    ASSERT_EQ(files.Read(file, &byte, 1), 1u);
    EXPECT_EQ(byte, c.next);
    files.Close(file);
}

// The file has ten bytes, so -1 from the end is offset 9 and reads '9'.
INSTANTIATE_TEST_SUITE_P(Origins, FileManagerSeek,
                         ::testing::Values(SeekCase{"FromStart", 3, kSeekBegin, true, '3'},
                                           SeekCase{"FromCurrent", 2, kSeekCurrent, true, '3'},
                                           SeekCase{"BackFromCurrent", -1, kSeekCurrent, true, '0'},
                                           SeekCase{"FromEnd", -1, kSeekEnd, true, '9'},
                                           SeekCase{"BeforeTheStart", -5, kSeekBegin, false, '1'},
                                           SeekCase{"UnknownOrigin", 0, 3, false, '1'}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST_F(FileManagerFiles, ReadAndWriteTransferAtMostTheCount)
{
    CFileManager& files = GetFileManager();
    FileDescription* file = files.Open(WidePath("data"), kFileReadWrite | kFileCreate);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(files.Write(file, "abcdef", 6), 6u);
    // Writing left the position at 6, the end of the file. Without this rewind the first read
    // would return 0.
    EXPECT_TRUE(files.Seek(file, 0, kSeekBegin));
    char buffer[16] = {};
    EXPECT_EQ(files.Read(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Asking for 16 with the position at 4 of 6 gives the remaining 2 bytes; a short read is not a
    // failure.
    EXPECT_EQ(files.Read(file, buffer, 16), 2u); // what is left
    EXPECT_EQ(files.Read(file, buffer, 16), 0u); // at the end
    EXPECT_EQ(files.GetFileSize(file), 6u);
    files.Close(file);
    EXPECT_EQ(files.GetFileSizeByPath(WidePath("data")), 6u);
    // A missing file gives 0, the same value as an empty one, so callers cannot tell the two apart
    // by size.
    EXPECT_EQ(files.GetFileSizeByPath(WidePath("missing")), 0u);
}

// Null arguments are turned away quietly: each call returns its failure value, and the log stays
// empty, unlike failures reported by the system.
TEST_F(FileManagerFiles, ANullRecordGivesEachFailureValueWithoutLogging)
{
    CFileManager& files = GetFileManager();
    test::WriteText(PathOf("f"), "x");
    // Opened for writing, so that the null buffer is the only reason the write through this record
    // can give 0.
    FileDescription* open = files.Open(WidePath("f"), kFileReadWrite);
    ASSERT_NE(open, nullptr);
    CLogWatch log;
    char buffer[4] = {};
    files.Close(nullptr);
    EXPECT_EQ(files.Read(nullptr, buffer, 4), 0u);
    EXPECT_EQ(files.Write(nullptr, buffer, 4), 0u);
    EXPECT_EQ(files.Write(open, nullptr, 4), 0u);
    EXPECT_FALSE(files.Seek(nullptr, 0, kSeekBegin));
    EXPECT_EQ(files.GetFileSize(nullptr), 0u);
    EXPECT_EQ(log.Text(), "");
    files.Close(open);
    EXPECT_EQ(test::ReadText(PathOf("f")), "x");
}

TEST_F(FileManagerFiles, ReadAndSizeFailuresAreLoggedWithTheirErrorNumber)
{
    CFileManager& files = GetFileManager();
    // The records are built by hand because they need states the open table above does not
    // produce: a descriptor that can only write, and a record with no open file. They do not come
    // from the pool and are not passed to Close.
    FileDescription writeOnly;
    ASSERT_TRUE(writeOnly.file.Open(PathOf("w"), platform::os::kOpenWrite | platform::os::kOpenCreate));
    FileDescription closed;
    CLogWatch log;
    char buffer[4];
    EXPECT_EQ(files.Read(&writeOnly, buffer, 4), 0u);
    EXPECT_EQ(files.GetFileSize(&closed), 0u);
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "read. GetLastError = " + std::to_string(EBADF))), 1);
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3, "getFileSize. GetLastError = " + std::to_string(EBADF))), 1);
}

TEST_F(FileManagerFiles, FailureLoggingCanBeSwitchedOff)
{
    CFileManager& files = GetFileManager();
    EXPECT_TRUE(files.IsFailureLogging());
    // Switched off before the failing open. The open must still return null; only the message
    // disappears.
    files.SetFailureLogging(false);
    CLogWatch log;
    EXPECT_EQ(files.Open(WidePath("missing"), kFileRead), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(FileManagerFiles, RecordsComeFromThePoolAndGoBack)
{
    CFileManager& files = GetFileManager();
    test::WriteText(PathOf("f"), "x");
    EXPECT_EQ(files.GetFilePool().GetFreeCount(), kFileRecordCount);
    FileDescription* file = files.Open(WidePath("f"), kFileRead);
    EXPECT_EQ(files.GetFilePool().GetUsedCount(), 1u);
    files.Close(file);
    EXPECT_EQ(files.GetFilePool().GetUsedCount(), 0u);
    // A failed open must not keep a record. If it did, the free count below would be one short of
    // kFileRecordCount.
    EXPECT_EQ(files.Open(WidePath("missing"), kFileRead), nullptr);
    EXPECT_EQ(files.GetFilePool().GetFreeCount(), kFileRecordCount);
}

TEST_F(FileManagerFiles, DescriptorsAreNotInheritedByOtherPrograms)
{
    CFileManager& files = GetFileManager();
    FileDescription* file = files.Open(WidePath("f"), kFileReadWrite | kFileCreate);
    ASSERT_NE(file, nullptr);
    // F_GETFD reads the flags of the descriptor itself. With FD_CLOEXEC set, the kernel closes it
    // when the process executes another program.
    const int flags = ::fcntl(file->file.Descriptor(), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
    files.Close(file);
}

TEST_F(FileManagerFiles, HoldsMoreFilesThanThePoolAfterOneWarning)
{
    // One more than the pool holds, so exactly one open goes past it and one warning is expected.
    constexpr size_t kCount = kFileRecordCount + 1;
    // Every open file holds its own descriptor. The extra 64 leave room for those the process uses
    // for other things.
    if (!platform::os::RaiseDescriptorLimit(kCount + 64))
        GTEST_SKIP() << "the descriptor limit cannot be raised far enough";
    test::WriteText(PathOf("f"), "x");
    CFileManager& files = GetFileManager();
    CLogWatch log;
    std::vector<FileDescription*> open;
    for (size_t i = 0; i < kCount; ++i) {
        open.push_back(files.Open(WidePath("f"), kFileRead));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    EXPECT_EQ(log.Count(LogLine("StaticElementContainer", 2,
                                "no free element for type \"zj::fs::FileDescription\", consider resize "
                                "StaticElementContainer for this type. Now creating element manually")),
              1);
    EXPECT_EQ(files.GetFilePool().GetUsedCount(), kCount);
    for (FileDescription* file : open)
        files.Close(file);
    // The element created by hand stays with the pool after Close, so the free count ends one
    // above kFileRecordCount.
    EXPECT_EQ(files.GetFilePool().GetFreeCount(), kCount);
}

// The operations of archive-based platforms answer nothing here.
TEST_F(FileManagerFiles, ArchiveOperationsAnswerNothing)
{
    // The file exists on disk, so the empty list and the false results below are not caused by a
    // missing file.
    test::WriteText(PathOf("f"), "x");
    CFileManager& files = GetFileManager();
    std::vector<FileEntry> entries;
    files.ListArchiveFiles(&entries, test::Wide(m_folder), u"*", true, 0);
    EXPECT_TRUE(entries.empty());
    // Starts with a text and a kind that are not empty, which proves that GetArchiveFolder clears
    // both instead of leaving the path alone.
    CPath folder(u"kept", 3);
    files.GetArchiveFolder(&folder, 1);
    EXPECT_EQ(folder.GetText(), u"");
    EXPECT_EQ(folder.GetKind(), 0);
    EXPECT_FALSE(files.ExistsInArchive(WidePath("f"), 0));
    CDataBlock block;
    EXPECT_FALSE(files.MapFromArchive(WidePath("f"), &block, 0));
    EXPECT_EQ(block.data, nullptr);
    EXPECT_FALSE(files.UnmapArchiveData(&block));
    EXPECT_EQ(files.ReservedCount(), 0u);
    EXPECT_FALSE(files.ReservedQuery1(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(files.ReservedQuery2(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(files.ReservedQuery3(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(files.ReservedQuery4(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(files.ReservedQuery5(nullptr, nullptr));
    files.ReservedHook(nullptr, nullptr);
}

// Exists and IsDirectory rewrite the caller's path in place: backslashes become forward slashes,
// and the changed text is still in the variable after the call. Callers that need the original
// spelling must keep a copy.
TEST_F(FileManagerFiles, ExistsAndIsDirectoryUseForwardSlashes)
{
    test::MakeFolder(PathOf("sub"));
    test::WriteText(PathOf("sub/f"), "x");
    CFileManager& files = GetFileManager();
    CPath file = test::Wide(m_folder + "\\sub\\f");
    EXPECT_TRUE(files.Exists(file));
    EXPECT_EQ(file.GetText(), test::Wide(PathOf("sub/f")).GetText());
    CPath folder = test::Wide(m_folder + "\\sub");
    EXPECT_TRUE(files.IsDirectory(folder));
    EXPECT_EQ(folder.GetText(), test::Wide(PathOf("sub")).GetText());
    EXPECT_FALSE(files.IsDirectory(file));

    // An empty path is treated like a missing one; it does not stand for the current folder.
    for (const std::string& name : {PathOf("missing"), std::string()}) {
        CPath path = test::Wide(name);
        EXPECT_FALSE(files.Exists(path)) << name;
        EXPECT_FALSE(files.IsDirectory(path)) << name;
    }
}

} // namespace
} // namespace zj::fs
