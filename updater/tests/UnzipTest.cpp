/*
 * Checks how Unzip turns a zip archive into files below a target folder. Tests build a package
 * with Archive, unpack it into Out() and compare contents, permission bits and the list of written
 * paths. That list joins paths with backslashes, while the tests read the same files back with
 * forward slashes. A bad entry either fails the call, leaving the files unpacked before it, or is
 * skipped while the rest unpacks, and each test fixes which of the two applies.
 */
#include "updater/Unzip.h"
#include "updater/tests/ChildProcess.h"
#include "updater/tests/ZipBuilder.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::ReadText;
using updater::Unzip;
using updater::test::BuildZip;
using updater::test::ZipEntry;

// Relies on ModeOf giving a negative number for a path that does not exist.
bool Exists(const std::string& path)
{
    return ModeOf(path) >= 0;
}

class UnzipTest : public ::testing::Test {
protected:
    // Each call writes the same package.zip, so a second archive in one test replaces the first.
    // The check is EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string Archive(const std::vector<ZipEntry>& entries)
    {
        const std::string path = m_folder / "package.zip";
        EXPECT_TRUE(BuildZip(path, entries));
        return path;
    }

    std::string Out() const { return m_folder / "out"; }
    std::string Out(const std::string& name) const { return m_folder / ("out/" + name); }

    CTestFolder m_folder;
};

TEST_F(UnzipTest, FoldersListedBeforeTheirFilesUnpack)
{
    std::vector<std::string> written;
    ASSERT_TRUE(Unzip(Archive({{"d/", ""}, {"d/e/", ""}, {"d/e/f.txt", "deep"}, {"top.exe", "program"}}), Out(),
                      &written));
    EXPECT_EQ(ReadText(Out("d/e/f.txt")), "deep");
    EXPECT_EQ(ReadText(Out("top.exe")), "program");
    // The list holds files only, in archive order; the folder entries d/ and d/e/ are not
    // reported.
    EXPECT_EQ(written, (std::vector<std::string>{Out() + "\\d\\e\\f.txt", Out() + "\\top.exe"}));
}

TEST_F(UnzipTest, FileBeforeItsFolderFails)
{
    std::vector<std::string> written;
    // When d/f.txt is reached its folder d/ has not been made yet, so unpacking stops there and
    // last.txt is never tried.
    EXPECT_FALSE(Unzip(Archive({{"first.txt", "1"}, {"d/f.txt", "x"}, {"d/", ""}, {"last.txt", "2"}}), Out(), &written));
    EXPECT_EQ(written, (std::vector<std::string>{Out() + "\\first.txt"})); // what came before stays
    EXPECT_FALSE(Exists(Out("last.txt")));
}

TEST_F(UnzipTest, NameThatIsNotUtf8FailsAndIsReported)
{
    std::vector<std::string> written;
    std::string failed;
    // The byte 0x82 can only continue a UTF-8 sequence, never follow a plain letter. The failing
    // name comes back with its raw bytes, so a caller can report it.
    EXPECT_FALSE(
        Unzip(Archive({{"first.txt", "1"}, {"caf\x82.txt", "x"}, {"last.txt", "2"}}), Out(), &written, &failed));
    EXPECT_EQ(failed, "caf\x82.txt");
    EXPECT_EQ(written, std::vector<std::string>{Out() + "\\first.txt"});
    EXPECT_FALSE(Exists(Out("last.txt")));
}

TEST_F(UnzipTest, FolderPathEndingWithBackslashIsUsedAsIs)
{
    ASSERT_TRUE(Unzip(Archive({{"a.txt", "a"}}), Out() + "\\"));
    EXPECT_EQ(ReadText(Out("a.txt")), "a");
}

TEST_F(UnzipTest, ExistingFileIsReplacedAndALinkThereIsNotFollowed)
{
    ASSERT_EQ(mkdir(Out().c_str(), 0700), 0);
    platform::os::test::WriteText(Out("old.txt"), "old contents");
    platform::os::test::WriteText(m_folder / "victim", "untouched");
    // Opening link.txt for writing would follow the link and overwrite victim. Reading link.txt
    // gives "through" either way, so only the check on victim shows that the link itself was
    // replaced.
    ASSERT_EQ(symlink((m_folder / "victim").c_str(), Out("link.txt").c_str()), 0);
    ASSERT_TRUE(Unzip(Archive({{"old.txt", "new"}, {"link.txt", "through"}}), Out()));
    EXPECT_EQ(ReadText(Out("old.txt")), "new");
    EXPECT_EQ(ReadText(Out("link.txt")), "through");
    EXPECT_EQ(ReadText(m_folder / "victim"), "untouched");
}

TEST_F(UnzipTest, BadArchivesFail)
{
    // Three separate failures: no file, a file without zip structure, and a good archive with an
    // empty target folder.
    EXPECT_FALSE(Unzip(m_folder / "missing.zip", Out()));
    platform::os::test::WriteText(m_folder / "junk.zip", "this is no archive");
    EXPECT_FALSE(Unzip(m_folder / "junk.zip", Out()));
    EXPECT_FALSE(Unzip(Archive({{"a.txt", "a"}}), ""));
}

TEST_F(UnzipTest, ChecksumErrorOfAnyEntryFails)
{
    // Damages the first and then the last entry, so checking only one end of the archive would not
    // pass. The archive is rebuilt in each round to keep the damage to one entry.
    for (size_t damaged : {0u, 2u}) {
        std::string bytes;
        {
            const std::string path = Archive({{"a.txt", "first entry"}, {"b.txt", "second entry"}, {"c.txt", "third"}});
            bytes = ReadText(path);
        }
        // Flipping one bit leaves every length as it was, so the sizes cannot give the damage
        // away.
        bytes[updater::test::EntryDataOffset(bytes, damaged)] ^= 0x20;
        platform::os::test::WriteText(m_folder / "damaged.zip", bytes);
        EXPECT_FALSE(Unzip(m_folder / "damaged.zip", Out())) << "entry " << damaged;
    }
}

TEST_F(UnzipTest, FailedWriteFails)
{
    const std::string archive = Archive({{"big.bin", std::string(5000, 'b')}});
    const std::string out = Out();
    // The size limit covers the whole process and the lowered hard limit cannot be raised again
    // without privilege, so it is set in a child. The archive is built before that, outside the
    // limit. The child returns 0 when Unzip fails, as it must with 5000 bytes against a limit of
    // 1000.
    EXPECT_EQ(updater::test::RunInChild([&] {
                  // By default SIGXFSZ ends the process; when it is ignored, the write returns an
                  // error that Unzip has to notice.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{1000, 1000};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return Unzip(archive, out) ? 1 : 0;
              }),
              0);
}

struct ModeCase {
    bool madeOnUnix;
    unsigned mode;
    bool folder;
    int expected;
};

// GoogleTest finds this by argument lookup and prints a failing case readably, with the mode in
// octal.
void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << (c.madeOnUnix ? "unix " : "dos ") << std::oct << c.mode << (c.folder ? " folder" : " file");
}

class UnzipModes : public UnzipTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(UnzipModes, KeepPermissionBitsWithoutSpecialGroupOrWorldWrite)
{
    // With a mask of 0 the bits on disk come from Unzip alone.
    const CScopedUmask noMask(0);
    const ModeCase& c = GetParam();
    const std::string name = c.folder ? "entry/" : "entry";
    const unsigned type = c.folder ? 0040000u : 0100000u;
    ASSERT_TRUE(Unzip(Archive({{name, "", c.madeOnUnix, type | c.mode}}), Out()));
    EXPECT_EQ(ModeOf(Out("entry")), c.expected);
}

// 06777 loses the set-id bits and group and world write, giving 0755. The owner keeps enough
// access to replace things later: file 0400 becomes 0600 and folder 0500 becomes 0700. A mode of
// 0, or an entry not made on Unix, gets 0644 for a file and 0755 for a folder.
INSTANTIATE_TEST_SUITE_P(Table, UnzipModes,
                         ::testing::Values(ModeCase{true, 0755, false, 0755}, ModeCase{true, 04755, false, 0755},
                                           ModeCase{true, 06777, false, 0755}, ModeCase{true, 0666, false, 0644},
                                           ModeCase{true, 0400, false, 0600}, ModeCase{false, 0, false, 0644},
                                           ModeCase{true, 0, false, 0644}, ModeCase{false, 0, true, 0755},
                                           ModeCase{true, 01777, true, 0755}, ModeCase{true, 0500, true, 0700}));

TEST_F(UnzipTest, ModeFollowsTheUmask)
{
    const CScopedUmask mask(022);
    ASSERT_TRUE(Unzip(Archive({{"run", "", true, 0100777}}), Out()));
    EXPECT_EQ(ModeOf(Out("run")), 0755);
}

TEST_F(UnzipTest, SymbolicLinksAreSkipped)
{
    // The type bits 0120000 mark a symbolic link, whose entry data is the link's target. Skipping
    // it is no failure, so kept.txt still unpacks.
    ASSERT_TRUE(Unzip(Archive({{"link", m_folder / "victim", true, 0120777}, {"kept.txt", "k"}}), Out()));
    EXPECT_FALSE(Exists(Out("link")));
    EXPECT_EQ(ReadText(Out("kept.txt")), "k");
}

class UnzipEscape : public UnzipTest, public ::testing::WithParamInterface<std::string> {};

// Nothing is written or created outside the folder; the entry is skipped, the rest unpacks.
TEST_P(UnzipEscape, EntryLeavingTheFolderIsSkipped)
{
    // The temporary folder's path is not known when the table below is built, so "ABSOLUTE" stands
    // in for it.
    const std::string name = GetParam() == "ABSOLUTE" ? m_folder / "abs" : GetParam();
    const bool folder = name.back() == '/' || name.back() == '\\';
    std::vector<std::string> written;
    ASSERT_TRUE(Unzip(Archive({{name, folder ? "" : "escaped"}, {"ok.txt", "ok"}}), Out(), &written));
    EXPECT_EQ(written, (std::vector<std::string>{Out() + "\\ok.txt"}));
    std::vector<std::string> outside;
    for (const char* leaf : {"x", "abs", "d", "out/C:x", "out/x"})
        if (Exists(m_folder / leaf))
            outside.push_back(leaf);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(outside.empty()) << outside.front();
}

// "a/../../x" starts inside but ends one level above the folder. Both kinds of slash and drive
// prefixes count as ways out.
INSTANTIATE_TEST_SUITE_P(Names, UnzipEscape,
                         ::testing::Values("../x", "ABSOLUTE", "a/../../x", "..\\x", "C:x", "c:\\x", "../d/",
                                           "/d/", "..\\d\\", "d/../../x", "\\x"));

TEST_F(UnzipTest, NameHoldingAZeroByteIsSkipped)
{
    std::string bytes = ReadText(Archive({{"..Xzzz", "cut"}, {"ok.txt", "ok"}}));
    // A zip holds each name in its local header and again in the central directory, so the loop
    // patches every copy. Overwriting X keeps the length and thus all offsets. Cut at the zero
    // byte, the name would read as "..".
    for (size_t at = bytes.find("..Xzzz"); at != std::string::npos; at = bytes.find("..Xzzz", at))
        bytes[at + 2] = '\0';
    platform::os::test::WriteText(m_folder / "zero.zip", bytes);
    std::vector<std::string> written;
    ASSERT_TRUE(Unzip(m_folder / "zero.zip", Out(), &written));
    EXPECT_EQ(written, (std::vector<std::string>{Out() + "\\ok.txt"}));
}

TEST_F(UnzipTest, DotPartsThatStayInsideAreResolved)
{
    ASSERT_TRUE(Unzip(Archive({{"a/../b.txt", "b"}, {"./c.txt", "c"}}), Out()));
    EXPECT_EQ(ReadText(Out("b.txt")), "b");
    EXPECT_EQ(ReadText(Out("c.txt")), "c");
}

} // namespace
