/*
 * Tests finding the programs of a package and stopping those that run. GetExeList collects program
 * names below a folder, IsFileExist looks for one name in it, and KillProcesses takes a list of
 * names and a folder and stops running programs that match both. The kill tests start real copies
 * of a fixture program under a name made for the test, so they do not hit unrelated processes.
 * They pass the folder with its links resolved, since that is how the kernel names a running
 * program.
 */
#include "updater/ProgramFiles.h"
#include "updater/TextConversion.h"

#include "platform/os/tests/FixtureProgram.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using platform::os::test::CFixtureProcess;
using platform::os::test::CopyFixture;
using platform::os::test::CTestFolder;
using platform::os::test::UniqueProgramName;
using platform::os::test::WriteText;
using updater::AcpTextToWide;
using updater::GetExeList;
using updater::IsFileExist;
using updater::KillProcesses;

// chmod sets the mode exactly, whatever the umask made of it when the file was written. A failed
// ASSERT here leaves only this function, and the calling test goes on.
void MakeFile(const std::string& path, mode_t mode)
{
    WriteText(path, "content");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

std::u16string Wide(const std::string& text)
{
    return AcpTextToWide(text);
}

// The folder as the kernel names a program file in it: absolute, without links.
std::u16string RealFolder(const CTestFolder& folder)
{
    // With a null buffer realpath allocates the result, which the caller must free. It returns
    // null on failure, which gives an empty path here, and freeing null does nothing.
    char* real = realpath(folder.Path().c_str(), nullptr);
    const std::string path = real != nullptr ? real : "";
    std::free(real);
    return Wide(path);
}

TEST(GetExeList, TakesProgramNamesAndDescendsOnlyIntoExeFolders)
{
    // A name ending in .exe in either case counts without an execute bit, and "tool" counts
    // because it has one. The folder x.exe is not listed itself but is entered, while "sub" is
    // not, so z.exe is missing. loop.exe links back to the top folder, and following it would go
    // round in circles.
    CTestFolder folder;
    MakeFile(folder / "a.exe", 0644);
    MakeFile(folder / "B.EXE", 0644);
    MakeFile(folder / "tool", 0755);
    MakeFile(folder / "notes.txt", 0644);
    MakeFile(folder / ".hidden.exe", 0644);
    ASSERT_EQ(mkdir((folder / "x.exe").c_str(), 0755), 0);
    MakeFile(folder / "x.exe/y.exe", 0644);
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
    MakeFile(folder / "sub/z.exe", 0755);
    ASSERT_EQ(symlink(folder.Path().c_str(), (folder / "loop.exe").c_str()), 0);
    // Names come without their folder. "a.exe" stands before "B.EXE", although a plain comparison
    // of character codes would put the capital first.
    EXPECT_EQ(GetExeList(Wide(folder.Path())),
              (std::vector<std::u16string>{u".hidden.exe", u"a.exe", u"B.EXE", u"tool", u"y.exe"}));
}

TEST(GetExeList, AcceptsBackslashPathsAndGivesNothingForAMissingFolder)
{
    CTestFolder folder;
    ASSERT_EQ(mkdir((folder / "pkg").c_str(), 0755), 0);
    MakeFile(folder / "pkg/game.exe", 0644);
    // On Linux a backslash is an ordinary character in a file name, so without conversion this
    // path would name no folder and the list would be empty.
    EXPECT_EQ(GetExeList(Wide(folder.Path() + "\\pkg")), (std::vector<std::u16string>{u"game.exe"}));
    EXPECT_TRUE(GetExeList(Wide(folder / "missing")).empty());
}

TEST(IsFileExist, LooksInTheFolderItselfIgnoringCase)
{
    CTestFolder top;
    MakeFile(top / "wrapper.dll", 0644);
    EXPECT_TRUE(IsFileExist(Wide(top.Path()), u"wrapper.dll"));

    CTestFolder upper;
    MakeFile(upper / "WRAPPER.DLL", 0644);
    EXPECT_TRUE(IsFileExist(Wide(upper.Path()), u"wrapper.dll"));

    CTestFolder nested;
    ASSERT_EQ(mkdir((nested / "sub").c_str(), 0755), 0);
    MakeFile(nested / "sub/wrapper.dll", 0644);
    EXPECT_FALSE(IsFileExist(Wide(nested.Path()), u"wrapper.dll"));
    // Joined to the folder, an empty name would give the folder's own path, which exists, so it
    // has to be refused as a name.
    EXPECT_FALSE(IsFileExist(Wide(nested.Path()), u""));

    CTestFolder folderNamed;
    ASSERT_EQ(mkdir((folderNamed / "wrapper.dll").c_str(), 0755), 0);
    // Only the name counts, not the kind of entry: a folder called wrapper.dll is found as well.
    EXPECT_TRUE(IsFileExist(Wide(folderNamed.Path()), u"wrapper.dll"));
}

// Collects the exit status, so ask once for each process. A program cannot catch SIGKILL, so this
// status means it was stopped from outside and did not end by itself.
bool IsStoppedByKill(CFixtureProcess& process)
{
    const int status = process.Reap();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// True while it has not ended (a stopped copy that is not reaped yet has ended); it
// stays unreaped either way.
bool IsStillRunning(const CFixtureProcess& process)
{
    siginfo_t info{};
    // WNOHANG returns 0 at once for a child that has not ended and leaves si_pid at 0, which tells
    // it from one that has. WNOWAIT leaves an ended child to be reaped later.
    return waitid(P_PID, static_cast<id_t>(process.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

class KillProcessesTest : public ::testing::Test {
protected:
    // A copy of the fixture under a name of this test alone, waiting to be stopped.
    std::unique_ptr<CFixtureProcess> StartCopy(const std::string& path)
    {
        auto process = std::make_unique<CFixtureProcess>(path, std::vector<std::string>{"wait"});
        // Waits until the copy itself is running. Before that, the new process might not yet carry
        // the name that KillProcesses looks for.
        EXPECT_EQ(process->ReadLine(), "ready\n");
        return process;
    }

    CTestFolder m_folder;
    const std::string m_name = UniqueProgramName("kill");
    // Built from m_folder and m_name, so it must stay declared after both.
    const std::string m_path = CopyFixture(m_folder.Path(), m_name);
};

TEST_F(KillProcessesTest, StopsEveryRunningCopy)
{
    auto first = StartCopy(m_path);
    auto second = StartCopy(m_path);
    // "other.exe" matches nothing, yet the result is true because copies of the other name were
    // stopped.
    EXPECT_TRUE(KillProcesses({u"other.exe", Wide(m_name)}, RealFolder(m_folder)));
    EXPECT_TRUE(IsStoppedByKill(*first));
    EXPECT_TRUE(IsStoppedByKill(*second));
}

TEST_F(KillProcessesTest, NameInAnotherCaseStopsNone)
{
    auto running = StartCopy(m_path);
    std::string upper = m_name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Unlike IsFileExist, the match of process names respects case. False means that nothing was
    // stopped, as with an empty list.
    EXPECT_FALSE(KillProcesses({Wide(upper)}, RealFolder(m_folder)));
    EXPECT_FALSE(KillProcesses({}, RealFolder(m_folder)));
    EXPECT_TRUE(IsStillRunning(*running)); // the fixture stops it
}

TEST_F(KillProcessesTest, CallerListingItsOwnNameSurvives)
{
    // The copy makes the call in its own process, so a wrong kill would end the copy and not the
    // test run. It must report that none was stopped and then exit normally.
    CFixtureProcess self(m_path, {"kill-self"});
    EXPECT_EQ(self.ReadAll(), "none\n");
    const int status = self.Reap();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(KillProcessesTest, CopyWhoseFileWasReplacedIsStillFound)
{
    auto running = StartCopy(m_path);
    // The running copy keeps the old file, which no longer has a name. Linux then reports its path
    // with " (deleted)" at the end, and the name has to be recognized all the same.
    ASSERT_EQ(std::rename(CopyFixture(m_folder.Path(), "replacement").c_str(), m_path.c_str()), 0);
    EXPECT_TRUE(KillProcesses({Wide(m_name)}, RealFolder(m_folder)));
    EXPECT_TRUE(IsStoppedByKill(*running));
}

TEST_F(KillProcessesTest, ProgramOfTheSameNameOutsideTheFolderIsLeftAlone)
{
    CTestFolder elsewhere;
    ASSERT_EQ(mkdir((m_folder / "sub").c_str(), 0755), 0);
    auto inside = StartCopy(m_path);
    // The folder includes what lies below it, so this copy is stopped along with the one directly
    // inside.
    auto below = StartCopy(CopyFixture(m_folder / "sub", m_name));
    auto outside = StartCopy(CopyFixture(elsewhere.Path(), m_name));
    // A folder whose name merely begins like the game folder's is outside it too.
    CTestFolder sibling;
    ASSERT_EQ(mkdir((sibling / "game").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((sibling / "game2").c_str(), 0755), 0);
    auto similar = StartCopy(CopyFixture(sibling / "game2", m_name));
    EXPECT_TRUE(KillProcesses({Wide(m_name)}, RealFolder(m_folder)));
    EXPECT_TRUE(IsStoppedByKill(*inside));
    EXPECT_TRUE(IsStoppedByKill(*below));
    EXPECT_TRUE(IsStillRunning(*outside));
    // As text, the path of "game" is the beginning of the path of "game2", so the comparison has
    // to end at a slash.
    EXPECT_FALSE(KillProcesses({Wide(m_name)}, RealFolder(sibling) + u"/game"));
    EXPECT_TRUE(IsStillRunning(*similar));
    // The kernel reports absolute paths, so a relative folder matches no program and stops
    // nothing.
    EXPECT_FALSE(KillProcesses({Wide(m_name)}, u"relative/folder"));
    EXPECT_TRUE(IsStillRunning(*outside));
}

} // namespace
