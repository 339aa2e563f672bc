// The generic bodies of the file manager, run through the desktop manager over a private
// tree, and the resolution of virtual roots.
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/ManagerTest.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using gemk::filesystem::APPEND;
using gemk::filesystem::CREATE;
using gemk::filesystem::DirEntry;
using gemk::filesystem::FileManager;
using gemk::filesystem::FileManagerGeneric;
using gemk::filesystem::GetOpenModeText;
using gemk::filesystem::Path;
using gemk::filesystem::READ;
using gemk::filesystem::WRITE;
using gemk::log::Level;
using gemk::testing::CLogCapture;
using gemk::testing::CTempTree;

using gemk::testing::kAllLevels;
using gemk::testing::Params;
using gemk::testing::Real;

// The temporary and data folders that this program's environment gives the roots.
std::string TemporaryFolder()
{
    // Real puts a host path into the form that the manager reports, so these two folders can be
    // compared directly with what UnmapPath returns and with logged path parameters.
    return Real(platform::os::GetUserTempFolder());
}

std::string DataFolder()
{
    return Real(platform::os::GetUserDataRoot());
}

using FileManagerTest = gemk::testing::CManagerTest;

TEST(OpenModeTextTest, NamesTheFlagsInTheirOrder)
{
    // 19 is 16 + 2 + 1, three single-bit flags, and the text names each of them. The order in the
    // text is fixed by the function, not by the order in which a caller combines the flags.
    EXPECT_EQ(GetOpenModeText(19), "READ | WRITE | CREATE");
    EXPECT_EQ(GetOpenModeText(0), "");
    EXPECT_EQ(GetOpenModeText(READ), "READ");
    EXPECT_EQ(GetOpenModeText(WRITE | APPEND), "WRITE | APPEND");
    // The bit 32 has no name and is dropped without a trace, so the text alone cannot show that a
    // mode carried an unknown flag.
    EXPECT_EQ(GetOpenModeText(READ | WRITE | CREATE | APPEND | 32), "READ | WRITE | CREATE | APPEND");
}

TEST_F(FileManagerTest, OpenForReadingAMissingFileFailsWithPathAndMode)
{
    CLogCapture capture(kAllLevels);
    EXPECT_EQ(manager.Open(At("missing"), READ), nullptr);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Error);
    // The failure is described by its parameters alone. The message text stays empty, so a log
    // reader must look at path and mode.
    EXPECT_EQ(records[0].text, "");
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "missing")}, {"mode", "READ"}}));
}

TEST_F(FileManagerTest, OpenForWritingCreatesOrTruncates)
{
    auto created = manager.Open(At("new"), WRITE | CREATE);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Write("abc", 3), 3);
    // Releasing the only holder flushes and closes the file. Without this the bytes might still be
    // buffered when the tree reads the file from disk.
    created.reset();
    EXPECT_EQ(tree.Read("new"), "abc");
    // The returned pointer is a temporary that dies at the end of this statement, so the file is
    // closed again before the next read. Opening alone has already cut "abc" down to nothing.
    ASSERT_NE(manager.Open(At("new"), WRITE | CREATE), nullptr);
    EXPECT_EQ(tree.Read("new"), "");
}

TEST_F(FileManagerTest, OpenForReadingAndWritingKeepsTheContentAtOffsetZero)
{
    tree.File("file", "abc");
    // Without CREATE an open neither truncates nor creates. The one-byte write at offset 0
    // therefore turns "abc" into "Xbc", and the same mode on a missing path gives null and leaves
    // no file behind.
    auto file = manager.Open(At("file"), READ | WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("X", 1), 1);
    file.reset();
    EXPECT_EQ(tree.Read("file"), "Xbc");
    EXPECT_EQ(manager.Open(At("missing"), READ | WRITE), nullptr);
    EXPECT_FALSE(tree.Has("missing"));
}

TEST_F(FileManagerTest, OpenNeverCreatesFoldersAndRefusesAFolder)
{
    CLogCapture capture(Level::Error);
    // CREATE makes the file only, not its parent. The failed open must leave no "missing" folder,
    // and it accounts for the first of the two error records below.
    EXPECT_EQ(manager.Open(At("missing/file"), WRITE | CREATE), nullptr);
    EXPECT_FALSE(tree.Has("missing"));
    tree.Folder("folder");
    EXPECT_EQ(manager.Open(At("folder"), READ), nullptr);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].params, (Params{{"path", Real(tree / "folder")}, {"mode", "READ"}}));
}

TEST_F(FileManagerTest, ReadFileGivesTheWholeFileOrNothing)
{
    tree.File("empty");
    // The explicit length 3 keeps the zero byte and the 'b' after it. Built from the bare literal,
    // the string would end at the zero and the test would no longer cover binary data.
    tree.File("data", std::string("a\0b", 3));
    EXPECT_TRUE(manager.ReadFile(At("empty")).empty());
    // A missing file and an empty one give the same empty vector, so a caller that must tell them
    // apart has to ask Exists or Open.
    EXPECT_TRUE(manager.ReadFile(At("missing")).empty());
    EXPECT_EQ(manager.ReadFile(At("data")), (std::vector<uint8_t>{'a', 0, 'b'}));
}

// Hands out files whose position is already past their start, so that fewer bytes come
// than their length promises, as from a file that shrank after it was measured.
class CShortReadManager : public FileManager<1> {
public:
    // ReadFile opens its file through the virtual Open, so this override reaches the generic body
    // without replacing it. A null result is passed on untouched, as there is nothing to seek in.
    std::shared_ptr<gemk::filesystem::File> Open(const Path& path, int mode) override
    {
        auto file = FileManager<1>::Open(path, mode);
        if (file != nullptr)
            file->Seek(3, 0);
        return file;
    }
};

TEST_F(FileManagerTest, ReadFileKeepsOnlyTheBytesThatCame)
{
    tree.File("data", "0123456789");
    CShortReadManager shortReads;
    // The file's length is 10, but reading starts at offset 3 and brings only 7 bytes. The result
    // must shrink to those 7, because a buffer left at its first size would end in three zeros
    // that were never in the file.
    EXPECT_EQ(shortReads.ReadFile(At("data")), (std::vector<uint8_t>{'3', '4', '5', '6', '7', '8', '9'}));
}

TEST_F(FileManagerTest, AllocateFileEmptiesOrFillsWithZeros)
{
    tree.File("file", "old content");
    // Size 0 is a valid request that leaves an empty file. It also means that the old content is
    // gone before the next call, which has to produce all 40000 zeros itself.
    EXPECT_TRUE(manager.AllocateFile(At("file"), 0));
    EXPECT_EQ(tree.Read("file"), "");
    EXPECT_TRUE(manager.AllocateFile(At("file"), 40000));
    EXPECT_EQ(tree.Read("file"), std::string(40000, '\0'));
}

TEST_F(FileManagerTest, GenericAllocateFileWritesTheSameZerosAndWarns)
{
    tree.File("file", "old content that will go");
    CLogCapture capture(kAllLevels);
    // The qualified name switches off virtual dispatch and runs the generic body on a manager that
    // has its own. That body writes real zeros in pieces: at the 16384 bytes seen in the /dev/null
    // test, 40000 takes two full writes and one of 7232.
    EXPECT_TRUE(manager.FileManagerGeneric::AllocateFile(At("file"), 40000));
    EXPECT_EQ(tree.Read("file"), std::string(40000, '\0'));
    EXPECT_TRUE(manager.FileManagerGeneric::AllocateFile(At("file"), 0));
    EXPECT_EQ(tree.Read("file"), "");
    // The warning comes once per call and does not depend on the size, so the call with size 0
    // logs it too and two equal texts are expected.
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>(2,
        "Using generic AllocateFile. May be slower than possible platform-specific implementation")));
}

TEST_F(FileManagerTest, AllocateFileThatCannotBeOpenedFallsBackAndFails)
{
    tree.Folder("folder");
    CLogCapture capture(kAllLevels);
    // Two attempts are made before the call gives up: the desktop one, then the generic one as a
    // fallback. Both must fail on a folder, and the four records show that the second really ran.
    EXPECT_FALSE(manager.AllocateFile(At("folder"), 10));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 4u);
    // The desktop open, then the generic body: its warning, its open, its own record.
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "folder")}, {"GetLastError()", "21"}}));
    EXPECT_EQ(records[1].level, Level::Warning);
    // The fallback goes through Open, which logs its own failure with the mode, and the generic
    // body then adds its message. One refused open therefore leaves two records here.
    EXPECT_EQ(records[2].params, (Params{{"path", Real(tree / "folder")}, {"mode", "WRITE | CREATE"}}));
    EXPECT_EQ(records[3].text, "Can't open file to allocate");
}

// A device that opens for writing but has no length to set, and whose position never
// moves, so that the generic body sees its writes come up short.
TEST_F(FileManagerTest, AllocateFileWhoseLengthCannotBeSetFallsBack)
{
    CLogCapture capture(kAllLevels);
    // Opening succeeds here, so there is no open failure among the three records. The 20000 bytes
    // begin with a write of 16384; when that comes back as 0 the body stops, and the remaining
    // 3616 are not tried.
    EXPECT_FALSE(manager.AllocateFile(Path("/dev/null"), 20000));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].params, (Params{{"path", R"(\dev\null)"}, {"GetLastError()", "22"}, {"setEndOfFileRet", "0"}}));
    EXPECT_EQ(records[1].level, Level::Warning);
    EXPECT_EQ(records[2].text, "Can't write null data. Allocate file failed");
    EXPECT_EQ(records[2].params, (Params{{"sizeToWrite", "16384"}, {"written", "0"}}));
}

TEST_F(FileManagerTest, FileSizeOfFilesFoldersAndNothing)
{
    tree.File("file", "12345");
    tree.Folder("folder");
    EXPECT_EQ(manager.GetFileSize(At("file")), 5u);
    {
        // A missing file is an ordinary answer and is not logged, while a folder is an error that
        // is. Both give 0, as an empty file would, so the size alone does not tell them apart. The
        // inner scope ends this capture before the next one starts.
        CLogCapture capture(kAllLevels);
        EXPECT_EQ(manager.GetFileSize(At("missing")), 0u);
        EXPECT_TRUE(capture.Records().empty());
    }
    CLogCapture capture(kAllLevels);
    EXPECT_EQ(manager.GetFileSize(At("folder")), 0u);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u); // the failed open, then the size's own record
    EXPECT_EQ(records[1].params, (Params{{"path", Real(tree / "folder")}}));
}

TEST_F(FileManagerTest, ExistsAndIsDirEmpty)
{
    tree.File("file");
    tree.Folder("empty");
    tree.Folder("hidden");
    tree.File("hidden/.dot");
    tree.Folder("full");
    tree.File("full/noext");
    EXPECT_TRUE(manager.Exists(At("file")));
    EXPECT_TRUE(manager.Exists(At("empty")));
    EXPECT_FALSE(manager.Exists(At("missing")));
    EXPECT_TRUE(manager.IsDirEmpty(At("empty")));
    // A name that starts with a dot is not seen by the search, so this folder counts as empty
    // although it cannot be removed as it stands. HiddenFileKeepsItsTree shows what follows from
    // that.
    EXPECT_TRUE(manager.IsDirEmpty(At("hidden")));
    // A path that does not exist also counts as empty. A true result is therefore no proof that
    // there is a folder.
    EXPECT_TRUE(manager.IsDirEmpty(At("missing")));
    EXPECT_FALSE(manager.IsDirEmpty(At("full"))); // "*.*" takes a name without a dot
}

// Counts and records the folder and file calls that the generic bodies make.
class CRecordingManager : public FileManager<1> {
public:
    bool CreateDir(const Path& path) override
    {
        // The call is recorded before it is carried out, so a failing one is in the list too.
        // FailedCreateDirEndsTheChain relies on this to see the attempt that ended the chain.
        calls.push_back("CreateDir " + path.GetUtf8String());
        return FileManager<1>::CreateDir(path);
    }
    bool DeleteDir(const Path& path) override
    {
        calls.push_back("DeleteDir " + path.GetUtf8String());
        return FileManager<1>::DeleteDir(path);
    }
    bool DeleteFile(const Path& path) override
    {
        calls.push_back("DeleteFile " + path.GetUtf8String());
        return FileManager<1>::DeleteFile(path);
    }

    // Entries stand in call order, and the tests compare the whole list, so an extra, missing or
    // reordered call fails them.
    std::vector<std::string> calls;
};

class FileManagerCallTest : public FileManagerTest {
protected:
    // Builds an entry as the recorder writes it. The name is relative to the tree and goes through
    // Real, because the recorded text is the manager's form of the path.
    std::string Call(const char* operation, const std::string& name) const
    {
        return std::string(operation) + " " + Real(tree / name);
    }

    CRecordingManager recording;
};

TEST_F(FileManagerCallTest, CreateDirRecursivelyOfAnExistingFolderCreatesNothing)
{
    tree.Folder("a");
    EXPECT_TRUE(recording.CreateDirRecursively(At("a"), false));
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(FileManagerCallTest, CreateDirRecursivelyCreatesOnlyTheMissingFolders)
{
    tree.Folder("a");
    // The doubled and the trailing separator add no empty folder names. Since "a" is already
    // there, only "a/b" and "a/b/c" are created, the parent before its child.
    EXPECT_TRUE(recording.CreateDirRecursively(Path(tree / "a//b/c/"), false));
    EXPECT_TRUE(tree.IsFolder("a/b/c"));
    EXPECT_EQ(recording.calls, (std::vector<std::string>{Call("CreateDir", "a/b"), Call("CreateDir", "a/b/c")}));
}

TEST_F(FileManagerCallTest, FileInTheWayStopsTheChain)
{
    tree.File("a", "kept");
    CLogCapture capture(kAllLevels);
    // With false as second argument a file in the way is kept and the walk ends there. The record
    // names that file, not the requested "a/b/c", and no folder call has been made by then.
    EXPECT_FALSE(recording.CreateDirRecursively(At("a/b/c"), false));
    EXPECT_EQ(tree.Read("a"), "kept");
    EXPECT_TRUE(recording.calls.empty());
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "Can't create directory because file exists on path");
    EXPECT_EQ(records[0].params, (Params{{"path", Real(tree / "a")}}));
}

TEST_F(FileManagerCallTest, FileInTheWayIsReplacedWhenAsked)
{
    tree.File("a", "goes");
    // With true the file is deleted first, as a folder cannot take its name while it exists. Its
    // content is lost, and the chain then goes on as if "a" had been missing.
    EXPECT_TRUE(recording.CreateDirRecursively(At("a/b"), true));
    EXPECT_TRUE(tree.IsFolder("a/b"));
    EXPECT_EQ(recording.calls, (std::vector<std::string>{Call("DeleteFile", "a"), Call("CreateDir", "a"),
                                   Call("CreateDir", "a/b")}));
}

TEST_F(FileManagerCallTest, FailedCreateDirEndsTheChain)
{
    // A chain below a path that still names an unknown root fails at its first folder.
    CLogCapture capture(Level::Error);
    EXPECT_FALSE(recording.CreateDirRecursively(Path(":nosuchroot/a/b"), false));
    // The root name itself is the first folder of the chain. Its creation is tried and fails, so
    // "a" and "b" below it are never attempted.
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"CreateDir :nosuchroot"}));
}

TEST_F(FileManagerCallTest, DeleteDirRecursivelyTakesFilesThenFoldersDeepestFirst)
{
    tree.Folder("t");
    tree.File("t/f1");
    tree.Folder("t/a");
    tree.File("t/a/f2");
    tree.Folder("t/a/bb");
    tree.Folder("t/a/bb/c");
    tree.File("t/a/bb/c/f3");
    tree.Folder("t/zz");
    EXPECT_TRUE(recording.DeleteDirRecursively(At("t")));
    EXPECT_FALSE(tree.Has("t"));
    // The files go before the first folder, and a folder goes only after the ones inside it, since
    // a folder must be empty to be removed. Here that means c, then bb, then zz and a, and t last.
    EXPECT_EQ(recording.calls,
        (std::vector<std::string>{Call("DeleteFile", "t/f1"), Call("DeleteFile", "t/a/f2"),
            Call("DeleteFile", "t/a/bb/c/f3"), Call("DeleteDir", "t/a/bb/c"), Call("DeleteDir", "t/a/bb"),
            Call("DeleteDir", "t/zz"), Call("DeleteDir", "t/a"), Call("DeleteDir", "t")}));
}

TEST_F(FileManagerCallTest, HiddenFileKeepsItsTree)
{
    tree.Folder("t");
    tree.Folder("t/sub");
    tree.File("t/sub/.hidden");
    tree.File("t/visible");
    // The search misses ".hidden", so "t/sub" is not empty when its turn comes and the call fails.
    // Nothing is rolled back: "t/visible" is already gone, so a false result can mean a tree that
    // is partly deleted.
    EXPECT_FALSE(recording.DeleteDirRecursively(At("t")));
    EXPECT_TRUE(tree.Has("t/sub/.hidden"));
    EXPECT_FALSE(tree.Has("t/visible"));
}

// The tree holds a link to a folder outside it and a link back to itself.
TEST_F(FileManagerCallTest, DeletionStaysInsideTheTree)
{
    tree.Folder("outside");
    tree.File("outside/precious", "kept");
    tree.Folder("t");
    tree.Folder("t/sub");
    tree.Link(tree / "outside", "t/out");
    // Seen from "t/sub" the target ".." is "t" itself. A walk that followed links would come round
    // to its own start here, and through "t/out" it would reach the file outside.
    tree.Link("..", "t/sub/loop");
    tree.File("t/sub/f");
    EXPECT_TRUE(recording.DeleteDirRecursively(At("t")));
    EXPECT_FALSE(tree.Has("t"));
    EXPECT_EQ(tree.Read("outside/precious"), "kept");
    // Both links appear as DeleteFile calls and nothing below them is listed. A link to a folder
    // is thus removed like a file, without a look inside.
    EXPECT_EQ(recording.calls,
        (std::vector<std::string>{Call("DeleteFile", "t/out"), Call("DeleteFile", "t/sub/f"),
            Call("DeleteFile", "t/sub/loop"), Call("DeleteDir", "t/sub"), Call("DeleteDir", "t")}));
}

TEST_F(FileManagerCallTest, DeletingALinkToAFolderRemovesOnlyTheLink)
{
    tree.Folder("target");
    tree.File("target/precious", "kept");
    tree.Link(tree / "target", "link");
    // The rule for links also covers the path that the caller gives, not just those found during
    // the walk.
    EXPECT_TRUE(recording.DeleteDirRecursively(At("link")));
    EXPECT_FALSE(tree.Has("link"));
    EXPECT_EQ(tree.Read("target/precious"), "kept");
}

// The bodies that need the operating system, on the generic manager alone.
class GenericStubTest : public ::testing::TestWithParam<std::pair<const char*, bool (*)(FileManagerGeneric&)>> {};

TEST_P(GenericStubTest, LogsNotImplementedAndGivesTheEmptyResult)
{
    FileManagerGeneric manager;
    CLogCapture capture(Level::Check);
    // The second half of the pair calls one operation and tells whether it gave its empty value.
    // The log must hold exactly one text, so a body that called another unimplemented one would
    // show up as a second entry.
    EXPECT_TRUE(GetParam().second(manager));
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"Not implemented"});
}

const Path kSomewhere("somewhere");

// The unary plus turns a lambda into a plain function pointer, the type that the parameter pair
// holds. That works only without captures, which is why the path is a constant at namespace scope.
// The first half of the pair becomes the test's name, so it must be unique.
INSTANTIATE_TEST_SUITE_P(Stubs, GenericStubTest,
    ::testing::Values(
        std::make_pair("GetDiskFreeSpace", +[](FileManagerGeneric& m) { return m.GetDiskFreeSpace(kSomewhere) == 0; }),
        std::make_pair("Search", +[](FileManagerGeneric& m) { return m.Search(kSomewhere, Path("*"), true, false).empty(); }),
        std::make_pair("GetPathType", +[](FileManagerGeneric& m) { return m.GetPathType(kSomewhere) == DirEntry::NONE; }),
        std::make_pair("CreateDir", +[](FileManagerGeneric& m) { return !m.CreateDir(kSomewhere); }),
        std::make_pair("DeleteDir", +[](FileManagerGeneric& m) { return !m.DeleteDir(kSomewhere); }),
        std::make_pair("DeleteFile", +[](FileManagerGeneric& m) { return !m.DeleteFile(kSomewhere); }),
        std::make_pair("CopyFile", +[](FileManagerGeneric& m) { return !m.CopyFile(kSomewhere, kSomewhere); }),
        std::make_pair("MoveFile", +[](FileManagerGeneric& m) { return !m.MoveFile(kSomewhere, kSomewhere); }),
        std::make_pair("GetCurrentDir", +[](FileManagerGeneric& m) { return m.GetCurrentDir().IsEmpty(); }),
        std::make_pair("SetCurrentDir", +[](FileManagerGeneric& m) { return !m.SetCurrentDir(kSomewhere); }),
        std::make_pair("Exists", +[](FileManagerGeneric& m) { return !m.Exists(kSomewhere); })),
    [](const auto& info) { return std::string(info.param.first); });

TEST(ResolutionTest, PathWithoutARootIsUnchangedAndNothingIsLogged)
{
    FileManager<1> manager;
    CLogCapture capture(kAllLevels);
    // A root counts only at the very start of a path. ":tmp" after a folder name is ordinary text,
    // so nothing is replaced and nothing is logged.
    EXPECT_EQ(manager.UnmapPath(Path(R"(a\:tmp)")).GetUtf8String(), R"(a\:tmp)");
    EXPECT_EQ(manager.UnmapPath(Path()).GetUtf8String(), "");
    EXPECT_TRUE(capture.Records().empty());
}

TEST(ResolutionTest, UnknownRootIsLoggedAndLeftAndItsOperationsFail)
{
    CTempTree tree;
    platform::os::test::CScopedCurrentFolder keep;
    // An unresolved name is relative, so anything created by mistake would land in the current
    // folder. Moving that folder into the private tree keeps it there, where the last check looks
    // for it.
    ASSERT_TRUE(platform::os::SetCurrentFolder(tree.Root()));
    FileManager<1> manager;
    CLogCapture capture(Level::Check);
    EXPECT_EQ(manager.UnmapPath(Path(R"(:nosuchroot\x)")).GetUtf8String(), R"(:nosuchroot\x)");
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{R"(Not found any appliable mapped path for: :nosuchroot\x )"
                                                        R"((Expected: (foundMappedPathLength) != (0), actual: 0 vs 0))"});
    EXPECT_EQ(manager.Open(Path(R"(:nosuchroot\x)"), WRITE | CREATE), nullptr);
    EXPECT_FALSE(manager.CreateDirRecursively(Path(R"(:nosuchroot\x)"), true));
    EXPECT_FALSE(manager.AllocateFile(Path(":nosuchroot"), 10));
    EXPECT_FALSE(manager.Exists(Path(":nosuchroot")));
    EXPECT_FALSE(tree.Has(":nosuchroot"));
}

TEST(ResolutionTest, LongestKeyWinsAsAPlainPrefix)
{
    FileManager<1> manager;
    // A key needs no separator after it: ":tmpx" is ":tmp" followed by "x", and the "x" is glued
    // to the folder's name.
    EXPECT_EQ(manager.UnmapPath(Path(":tmpx")).GetUtf8String(), TemporaryFolder() + "x");
    EXPECT_EQ(manager.UnmapPath(Path(":win32/tmp/y")).GetUtf8String(), TemporaryFolder() + R"(\y)");
    EXPECT_EQ(manager.UnmapPath(Path(":TMP")).GetUtf8String(), ":TMP"); // case matters
}

TEST(ResolutionTest, AliasesLeadToTheRealFolders)
{
    FileManager<1> manager;
    ASSERT_FALSE(DataFolder().empty());
    EXPECT_EQ(manager.UnmapPath(Path(R"(:appdata\game\save.dat)")).GetUtf8String(), DataFolder() + R"(\game\save.dat)");
    EXPECT_EQ(manager.UnmapPath(Path(":appdata")).GetUtf8String(), DataFolder());
    EXPECT_EQ(manager.UnmapPath(Path(":tmp")).GetUtf8String(), TemporaryFolder());
    // The comparison above has shown this to equal the resolved root. Without a separator at its
    // end, a rest such as "\x" joins it with exactly one.
    EXPECT_NE(TemporaryFolder().back(), '\\');
}

TEST(ResolutionTest, ResolvedPathIsLoggedAsItsRealPath)
{
    FileManager<1> manager;
    CLogCapture capture(Level::Info);
    // The resolved object refers to this path instead of copying it, as the equal addresses at the
    // end show. It must therefore be a named object that outlives the other; a temporary would
    // leave a dangling reference.
    const Path requested(R"(:tmp\x)");
    const FileManagerGeneric::UnmappedPath resolved(requested, manager);
    GEMK_LOG(Level::Info).AddParam(gemk::log::Param("path", resolved));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params, (Params{{"path", TemporaryFolder() + R"(\x)"}}));
    EXPECT_EQ(&resolved.requested, &requested);
}

TEST(ResolutionTest, DataRootIsCreatedPrivate)
{
    const std::string data = platform::os::GetUserDataRoot();
    FileManager<1> manager;
    // Mode 0700 gives the owner full access to the folder and gives nobody else any.
    EXPECT_EQ(platform::os::test::ModeOf(data), 0700);
}

TEST(ResolutionTest, RootThatCannotBeHadIsLeftOut)
{
    CTempTree tree;
    tree.File("file");
    platform::os::test::CScopedEnvironment environment({"XDG_DATA_HOME"});
    // The data folder is placed below a regular file, where no folder can be created. The variable
    // must be set before the manager is built, as the manager has its roots from then on.
    platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (tree / "file/data").c_str());
    FileManager<1> manager;
    CLogCapture capture(Level::Check);
    // The alias is still followed, so ":appdata" becomes ":win32\appdata", but that name leads
    // nowhere and stays in the result. The single Check record comes from this second step.
    EXPECT_EQ(manager.UnmapPath(Path(R"(:appdata\x)")).GetUtf8String(), R"(:win32\appdata\x)");
    EXPECT_EQ(capture.Texts().size(), 1u);
    EXPECT_FALSE(manager.CreateDirRecursively(Path(R"(:appdata\x)"), false));
}

// A manager whose roots the test chooses.
class CRootedManager : public FileManagerGeneric {
public:
    explicit CRootedManager(std::vector<std::pair<const char*, const char*>> roots)
    {
        for (const auto& [root, target] : roots)
            AddRoot(Path(root), Path(target));
    }
};

struct RootCase {
    const char* path;
    const char* real;
};

// GoogleTest finds this function by argument lookup when it prints a parameter. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const RootCase& c, std::ostream* out)
{
    *out << c.path;
}

class RootTableTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootTableTest, ResolvesThroughTheTable)
{
    // Targets may themselves start with a root, and resolution goes on until none matches: ":c"
    // gives ":b", then ":a\sub", then "\x\sub". ":d" stops at ":none", which is not in the table.
    const CRootedManager manager({{":a", R"(\x)"}, {":ab", R"(\y\)"}, {":b", R"(:a\sub)"}, {":c", ":b"},
        {":d", ":none"}});
    EXPECT_EQ(manager.UnmapPath(Path(GetParam().path)).GetUtf8String(), GetParam().real);
}

// ":abc" starts with both ":a" and ":ab"; the longer key wins and its target loses the separator
// at its end, so the result is "\yc" and not "\xbc". Doubled and trailing separators in the rest
// of a path are tidied away as well.
INSTANTIATE_TEST_SUITE_P(Table, RootTableTest,
    ::testing::Values(RootCase{":a", R"(\x)"}, RootCase{R"(:a\f)", R"(\x\f)"}, RootCase{":abc", R"(\yc)"},
        RootCase{R"(:ab\\f\)", R"(\y\f)"}, RootCase{R"(:b\f)", R"(\x\sub\f)"}, RootCase{":c", R"(\x\sub)"},
        RootCase{R"(:d\f)", R"(:none\f)"}, RootCase{":e", ":e"}));

} // namespace
