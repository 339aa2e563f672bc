/*
 * Tries the process functions on real processes: fixture copies are started, listed, stopped and
 * reaped, and detached programs report their folder, session and open descriptors. CollectOutput
 * puts a pipe in place of standard output during a start, so a program that is no child of the
 * test can still be read, and reading to the end waits for it to finish writing. A fixture started
 * with "wait" must have printed its ready line before a test acts on it. PATH lookups run on
 * folders the tests make themselves.
 */
#include "platform/os/Process.h"

#include "platform/os/System.h"
#include "platform/os/tests/FixtureProgram.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace platform::os {
namespace {

using test::CFixtureProcess;
using test::CTestFolder;

// Returns a pointer into the given vector, or null when no entry has the pid. The vector must
// outlive the pointer, so callers keep the list in a local variable.
const ProcessEntry* FindPid(const std::vector<ProcessEntry>& processes, int pid)
{
    const auto found = std::find_if(processes.begin(), processes.end(), [&](const ProcessEntry& p) { return p.pid == pid; });
    return found == processes.end() ? nullptr : &*found;
}

std::string OwnProgram()
{
    char path[4096];
    // readlink writes no terminator, so the returned length sets the end of the string. A failed
    // call gives an empty string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST(ListProcesses, HoldsTheCallerWithItsProgramAndUser)
{
    const std::vector<ProcessEntry> processes = ListProcesses();
    const ProcessEntry* self = FindPid(processes, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->programPath, OwnProgram());
    EXPECT_EQ(self->ownerUid, GetCurrentUserId());
    EXPECT_EQ(GetCurrentUserId(), static_cast<uint32_t>(geteuid()));
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; }));
}

// Renaming a new file over the program removes the name of the file still running. Linux then adds
// " (deleted)" to the link in /proc, and the listed path must come back without it.
TEST(ListProcesses, ProgramReplacedWhileRunningKeepsItsPath)
{
    CTestFolder folder;
    const std::string path = test::CopyFixture(folder.Path(), test::UniqueProgramName("replaced"));
    CFixtureProcess running(path, {"wait"});
    ASSERT_EQ(running.ReadLine(), "ready\n");
    ASSERT_EQ(std::rename(test::CopyFixture(folder.Path(), "newer").c_str(), path.c_str()), 0);
    const std::vector<ProcessEntry> processes = ListProcesses();
    const ProcessEntry* entry = FindPid(processes, running.Pid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->programPath, path);
}

TEST(StopProcess, StopsAtOnce)
{
    CFixtureProcess running(test::FixtureProgram(), {"wait"});
    ASSERT_EQ(running.ReadLine(), "ready\n");
    ASSERT_TRUE(StopProcess(running.Pid()));
    // Reap also clears the stored pid, so the destructor does not signal a number that may by then
    // belong to another process.
    const int status = running.Reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// kill treats 0 as the caller's own group and -1 as every process it may signal, so both have to
// be refused before any signal is sent, or the test run itself would be hit.
TEST(StopProcess, NeverSignalsAGroup)
{
    EXPECT_FALSE(StopProcess(0));
    EXPECT_FALSE(StopProcess(-1));
    EXPECT_EQ(GetLastError(), EINVAL);
}

struct ProgramFileCase {
    const char* name;
    int mode; // -1: a folder, -2: nothing
    bool expected;
};

void PrintTo(const ProgramFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class IsProgramFileTest : public ::testing::TestWithParam<ProgramFileCase> {};

// One execute bit is enough, and it need not be the owner's: 0601 grants it to others alone and
// still counts. A folder fails although its mode 0755 has execute bits.
TEST_P(IsProgramFileTest, WantsARegularFileWithAnExecuteBit)
{
    CTestFolder folder;
    const std::string path = folder / GetParam().name;
    if (GetParam().mode == -1) {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (GetParam().mode >= 0) {
        test::WriteText(path, "#!/bin/sh\n");
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(GetParam().mode)), 0);
    }
    EXPECT_EQ(IsProgramFile(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, IsProgramFileTest,
                         ::testing::Values(ProgramFileCase{"rwx", 0755, true}, ProgramFileCase{"owner", 0700, true},
                                           ProgramFileCase{"others", 0601, true},
                                           ProgramFileCase{"plain", 0644, false}, ProgramFileCase{"dir", -1, false},
                                           ProgramFileCase{"missing", -2, false}));

TEST(IsProgramFile, FollowsLinksAndAcceptsBackslashes)
{
    CTestFolder folder;
    test::WriteText(folder / "target", "x");
    ASSERT_EQ(chmod((folder / "target").c_str(), 0755), 0);
    ASSERT_EQ(symlink((folder / "target").c_str(), (folder / "link").c_str()), 0);
    EXPECT_TRUE(IsProgramFile(folder / "link"));
    EXPECT_TRUE(IsProgramFile(folder.Path() + "\\target"));
}

// Starts the program with standard output on a pipe and returns everything it wrote.
template <typename Start>
std::string CollectOutput(Start start, bool* started)
{
    int pipe[2];
    EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int savedOut = ::dup(1);
    ::dup2(pipe[1], 1);
    ::close(pipe[1]);
    *started = start();
    // Restoring and closing descriptors can overwrite errno, so the error of the start is kept
    // here and put back before returning, where the tests read it.
    const int error = errno;
    ::dup2(savedOut, 1);
    ::close(savedOut);
    // Must come after standard output is restored. Until then this process holds a write end of
    // the pipe itself, and the read would not see the end but wait for its timeout.
    const std::string output = test::ReadFrom(pipe[0], true);
    ::close(pipe[0]);
    errno = error;
    return output;
}

std::string StartAndCollect(const std::string& program, bool* started)
{
    return CollectOutput([&] { return StartDetached(program); }, started);
}

// Splits each line at its first space, so "cwd /tmp/a b" gives the key cwd and the value "/tmp/a
// b". A line without a space becomes a key with an empty value.
std::map<std::string, std::string> ParseReport(const std::string& report)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        fields[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return fields;
}

TEST(StartDetached, RunsInTheCallersFolderInItsOwnSessionWithOnlyStandardDescriptors)
{
    CTestFolder folder;
    const test::CScopedCurrentFolder restore;
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const int inherited = ::open(".", O_RDONLY); // no O_CLOEXEC: it must still not reach the program
    bool started = false;
    const std::map<std::string, std::string> report = ParseReport(StartAndCollect(test::FixtureProgram(), &started));
    ::close(inherited);
    ASSERT_TRUE(started);
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
    EXPECT_EQ(report.at("cwd"), current);
    EXPECT_NE(report.at("sid"), std::to_string(getsid(0)));
    EXPECT_NE(report.at("pid"), std::to_string(getpid()));
    std::istringstream fds(report.at("fds"));
    std::set<int> open{std::istream_iterator<int>(fds), std::istream_iterator<int>()};
    EXPECT_EQ(open, (std::set<int>{0, 1, 2}));
    // The program was adopted elsewhere: nothing is left for the caller to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means there is no child at all; a child still running would have made waitpid return
    // 0.
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartDetached, MissingOrNonExecutableFileFails)
{
    CTestFolder folder;
    // Starts as true so that the first check shows the failed start really reported false.
    bool started = true;
    EXPECT_EQ(StartAndCollect(folder / "missing", &started), "");
    EXPECT_FALSE(started);
    EXPECT_EQ(GetLastError(), ENOENT);
    test::WriteText(folder / "plain", "#!/bin/sh\necho no\n");
    EXPECT_EQ(StartAndCollect(folder / "plain", &started), "");
    EXPECT_FALSE(started);
    EXPECT_EQ(GetLastError(), EACCES);
    EXPECT_EQ(StartAndCollect(folder.Path(), &started), "");
    EXPECT_FALSE(started);
}

TEST(StartDetached, HandsEachArgumentOverAsItStands)
{
    bool started = false;
    // The first argument tells the fixture to print the rest. No shell may come between: "; rm -rf
    // x" stays one argument, and the empty one at the end still arrives as a line of its own.
    const std::vector<std::string> arguments = {"args", "https://example.org/a?b=c&d", "two words", "; rm -rf x", ""};
    const std::string output =
        CollectOutput([&] { return StartDetached(test::FixtureProgram(), arguments); }, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "argv0 " + test::FixtureProgram() + "\narg https://example.org/a?b=c&d\narg two words\n"
                      "arg ; rm -rf x\narg \n");
}

// A folder of PATH for the lookup tests, with programs and other files in it.
class FindProgramOnPathTest : public ::testing::Test {
protected:
    // Puts an executable file into the named folder and returns its path. The result of mkdir is
    // ignored, so the folder may exist already.
    std::string Program(const std::string& folder, const std::string& name)
    {
        ::mkdir((m_folder / folder).c_str(), 0700);
        const std::string path = m_folder / folder + "/" + name;
        test::WriteText(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string Folder(const std::string& name) const { return m_folder / name; }

    CTestFolder m_folder;
    test::CScopedEnvironment m_path{"PATH"};
};

TEST_F(FindProgramOnPathTest, TakesTheFirstAbsoluteFolderHoldingAProgram)
{
    Program("late", "opener");
    const std::string early = Program("early", "opener");
    ::mkdir(Folder("plain").c_str(), 0700);
    test::WriteText(Folder("plain") + "/opener", "not a program");
    // The first entry does not exist and the second holds a file without an execute bit, so the
    // search goes on to the third. That one ends in a slash, which must not be doubled in the
    // result; the fourth comes too late.
    const std::string path = Folder("missing") + ":" + Folder("plain") + ":" + Folder("early") + "/:" + Folder("late");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(FindProgramOnPath("opener"), Folder("early") + "/opener");
    EXPECT_TRUE(IsProgramFile(early));
}

// By convention an empty entry in PATH means the current folder, as "." does. The current folder
// holds an opener here, so honouring such an entry would find it.
TEST_F(FindProgramOnPathTest, NeverLetsTheCurrentFolderDecide)
{
    Program("here", "opener");
    const test::CScopedCurrentFolder restore;
    ASSERT_EQ(::chdir(Folder("here").c_str()), 0);
    for (const char* path : {"", ":", ".", "here/..:.", "::"}) {
        ::setenv("PATH", path, 1);
        EXPECT_EQ(FindProgramOnPath("opener"), "") << '"' << path << '"';
        EXPECT_EQ(GetLastError(), ENOENT);
    }
    ::unsetenv("PATH");
    EXPECT_EQ(FindProgramOnPath("opener"), "");
}

// PATH is the parent of bin, so joining it with "bin/opener" would name a real program. A name
// with a slash is refused all the same, and so is an empty one.
TEST_F(FindProgramOnPathTest, LooksUpOnlyBareNames)
{
    Program("bin", "opener");
    ::setenv("PATH", m_folder.Path().c_str(), 1);
    for (const char* name : {"bin/opener", "/bin/sh", "./opener", ""})
        EXPECT_EQ(FindProgramOnPath(name), "") << name;
}

TEST_F(FindProgramOnPathTest, StartsTheProgramFoundWithItsArguments)
{
    ::mkdir(Folder("bin").c_str(), 0700);
    // The program sees the full path that was found as its argv[0], not the bare name it was asked
    // for by.
    const std::string copy = test::CopyFixture(Folder("bin"), "zjfx-opener");
    ::setenv("PATH", (Folder("empty") + ":" + Folder("bin")).c_str(), 1);
    bool started = false;
    const std::string output =
        CollectOutput([] { return StartDetachedFromPath("zjfx-opener", {"args", "http://x"}); }, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(output, "argv0 " + copy + "\narg http://x\n");
    EXPECT_EQ(CollectOutput([] { return StartDetachedFromPath("zjfx-none", {"args"}); }, &started), "");
    EXPECT_FALSE(started);
    EXPECT_EQ(GetLastError(), ENOENT);
}

} // namespace
} // namespace platform::os
