/*
 * Checks crash dumps from the outside and from the inside. A real crash ends its process, so most
 * tests start a separate program in prepared folders, wait for it to die by the expected signal,
 * and then examine the dump it left with a minidump reader or with lldb. The folders reach the
 * child through its environment alone. The last group calls the filter and the folder hand-over in
 * the test process itself; the dump folder is shared by that whole process, so it is reset after
 * each of those tests.
 */
#include "engine/diag/CrashFilter.h"

#include "engine/core/TextConversion.h"
#include "engine/diag/tests/ProcessLog.h"
#include "platform/crash/CrashHandler.h"
#include "platform/crash/tests/MinidumpReader.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace md = platform::crash::minidump;
using platform::crash::testing::CMinidumpReader;
using platform::os::test::CTestFolder;

constexpr auto kChildGiveUpAfter = std::chrono::seconds(60); // within the suite's time-out of a test
// A zone without daylight saving, 5:30 east of UTC, so the name shows the offset is used.
constexpr const char* kZone = "TZ=XYZ-5:30";
// Comes to 19,800 and must change together with the zone text. POSIX writes zones east of UTC with
// a minus sign, so the -5:30 there is a positive offset here.
constexpr int64_t kZoneOffsetSeconds = 5 * 3600 + 1800;

// A folder that cannot be opened gives an empty list, so an empty result also covers a folder that
// was never created. The pattern has to match the whole name.
std::vector<std::string> Names(const std::string& folder, const std::regex& pattern)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && std::regex_match(name, pattern))
                names.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    // Directory order is unspecified; the tests index into the list and need a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

const std::regex kAnyDump(R"(crashdump-.*\.dmp)");

// "crashdump-YYYY-MM-DD-HH-MM" of the zone above at seconds since the epoch.
std::string DumpStem(time_t seconds)
{
    // Shifting the time and then converting it as UTC gives the child's local time without
    // touching the time zone of the test process. Second 0 becomes 19,800 and so
    // "crashdump-1970-01-01-05-30".
    const time_t local = seconds + kZoneOffsetSeconds;
    tm parts{};
    gmtime_r(&local, &parts);
    char stem[64];
    std::snprintf(stem, sizeof(stem), "crashdump-%i-%02i-%02i-%02i-%02i", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min);
    return stem;
}

// What became of a child. After a normal end either the signal or the exit code is set; a child
// that hung keeps signalled false and exit code -1, so it cannot pass for one that crashed.
struct CChild {
    pid_t pid = -1;
    bool signalled = false;
    int signal = 0;
    int exitCode = -1;
};

// Starts program with exactly the given arguments and environment and waits for it;
// standard output goes to output and standard error to output + ".err" when one is
// named. A child that hangs is killed.
CChild RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
           const std::string& output = "")
{
    // Holds pointers into the caller's strings, which stay alive until the function returns. The
    // cast is there because the spawn call takes non-const pointers.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawn call finds the end of the list by this null.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = output + ".err";
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    CChild child;
    // A name without a slash, such as lldb, is searched for on the path; the crashing program is
    // given by its full path. Failure is reported by the return value, not through errno.
    const int started = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0];
        return child;
    }
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + kChildGiveUpAfter;
    // With WNOHANG the call returns 0 as long as the child runs, which leaves room to check the
    // time limit between polls.
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        // After the kill the child is still waited for, so that no zombie is left behind.
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            ADD_FAILURE() << arguments[0] << " hung";
            return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting for the child, not timing it
    }
    child.signalled = WIFSIGNALED(status);
    // The signal number has a meaning only if a signal ended the child, hence the check first.
    child.signal = child.signalled ? WTERMSIG(status) : 0;
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

// The crashing program in its own program folder, with its own data and temporary folders.
class CrashFilter : public ::testing::Test {
protected:
    CrashFilter()
    {
        // Children inherit the limit. It lowers the hard limit as well, which an unprivileged
        // process cannot raise again, so it holds for the rest of the test process.
        const rlimit noCore{0, 0}; // the children's crashes leave no core files
        ::setrlimit(RLIMIT_CORE, &noCore);
        for (const char* name : {"program", "data", "tmp", "home"})
            ::mkdir((folder / name).c_str(), 0700);
        program = folder / "program/CrashingProgram";
        // The program runs as a copy so that the settings file written below can lie next to it in
        // a folder that belongs to this test.
        std::filesystem::copy_file(ZJ_CRASHING_PROGRAM, program);
        ::chmod(program.c_str(), 0700);
        platform::os::test::WriteText(folder / "program/game.xml",
                                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<settings company=\"A\" product=\"B\"/>\n");
        // Follows from the data folder in the environment plus the company and product of the
        // settings above; a change to either must be made here too.
        userData = folder / "data/A/B";
        temporary = folder / "tmp/zj-" + std::to_string(::geteuid());
    }

    // The child gets exactly these variables and nothing from the test process, so its folders and
    // time zone do not depend on the machine.
    std::vector<std::string> Environment() const
    {
        return {"XDG_DATA_HOME=" + folder / "data", "TMPDIR=" + folder / "tmp", "HOME=" + folder / "home", kZone,
                "PATH=/usr/bin:/bin",
                // Under the sanitizers their own handlers stay off, so the process ends by its signal.
                "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0"};
    }

    // Runs the program; expects it to end by signal. The time before it started.
    time_t Crash(const std::vector<std::string>& arguments, int signal)
    {
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // Taken before the start, so the dump's minute is this one or a later one.
        const time_t started = ::time(nullptr);
        lastChild = RunChild(command, Environment());
        EXPECT_TRUE(lastChild.signalled) << "exit code " << lastChild.exitCode;
        EXPECT_EQ(lastChild.signal, signal);
        return started;
    }

    // Returns standard output only; the errors go to a file beside it. The home folder is the
    // test's own, so a personal lldb start-up file cannot change the output.
    std::string Lldb(const std::string& dump)
    {
        const std::string output = folder / "lldb.txt";
        const CChild lldb = RunChild({"lldb", "--batch", "-c", dump, "-o", "thread list", "-o", "image list", "-o", "bt"},
                                {"HOME=" + folder / "home", "PATH=/usr/bin:/bin"}, output);
        EXPECT_FALSE(lldb.signalled);
        return platform::os::test::ReadText(output);
    }

    CTestFolder folder;
    std::string program;
    std::string userData;
    std::string temporary;
    // Kept after the crash because tests compare the process id with thread ids in the dump.
    CChild lastChild;
};

TEST_F(CrashFilter, ASegmentationFaultLeavesOnePrivateDumpThatTheDebuggerOpens)
{
    const time_t before = Crash({"segv", "settings"}, SIGSEGV);
    const time_t after = ::time(nullptr);
    // Matches every name, not just dumps, so a leftover working file would fail the count.
    const std::vector<std::string> dumps = Names(userData, std::regex(".*"));
    ASSERT_EQ(dumps.size(), 1u) << "the user data folder holds exactly the dump";
    // The minute may change between the start of the program and the dump, so the names for both
    // ends of the run are accepted.
    EXPECT_TRUE(dumps[0] == DumpStem(before) + ".dmp" || dumps[0] == DumpStem(after) + ".dmp") << dumps[0];
    const std::string dump = userData + "/" + dumps[0];
    struct stat status {};
    ASSERT_EQ(::stat(dump.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(Names(temporary, kAnyDump).empty());

    const CMinidumpReader reader(dump);
    const auto exception = reader.StreamRecord<md::ExceptionStream>(md::kExceptionStream);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->exceptionRecord.exceptionCode, static_cast<uint32_t>(SIGSEGV));
    // The address of the faulting access, zero for a write through a null pointer.
    EXPECT_EQ(exception->exceptionRecord.exceptionAddress, 0u);
    // On Linux the main thread's id equals the process id.
    EXPECT_EQ(exception->threadId, static_cast<uint32_t>(lastChild.pid)); // the main thread

    const std::string lldb = Lldb(dump);
    EXPECT_NE(lldb.find("stop reason = signal SIGSEGV"), std::string::npos) << lldb;
    EXPECT_NE(lldb.find(program), std::string::npos) << lldb;
    // The match keeps iterators into the lldb text, which must stay alive and unchanged while the
    // frame is used. The pattern stops at the line end, so the function has to be in the innermost
    // frame and not merely somewhere in the trace.
    const std::smatch frame = [&] {
        std::smatch match;
        std::regex_search(lldb, match, std::regex(R"(frame #0: [^\n]*)"));
        return match;
    }();
    ASSERT_FALSE(frame.empty()) << lldb;
    EXPECT_NE(frame.str().find("WriteThroughNull"), std::string::npos) << lldb;
}

TEST_F(CrashFilter, ASecondCrashInTheSameMinuteLeavesBothDumps)
{
    const time_t first = Crash({"segv", "settings"}, SIGSEGV);
    const time_t second = Crash({"segv", "settings"}, SIGSEGV);
    const std::vector<std::string> dumps = Names(userData, kAnyDump);
    ASSERT_EQ(dumps.size(), 2u);
    // If the first start and the present moment share a minute, both crashes fell into it and the
    // second name needed a suffix. Otherwise the names may differ by minute, and only the count is
    // checked.
    if (DumpStem(first) == DumpStem(::time(nullptr))) { // no minute boundary passed
        // The later dump sorts first, because '-' comes before '.' in ASCII.
        EXPECT_EQ(dumps[0], DumpStem(second) + "-2.dmp");
        EXPECT_EQ(dumps[1], DumpStem(second) + ".dmp");
    }
}

TEST_F(CrashFilter, ACrashBeforeTheSettingsLoadGoesToThePerUserTemporaryFolder)
{
    // Without the "settings" argument the user data folder stays unused, and the check below shows
    // that the crash does not create it either.
    Crash({"segv"}, SIGSEGV);
    EXPECT_EQ(Names(temporary, kAnyDump).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(userData));
}

struct SignalCase {
    // Passed to the program as its first argument and also used as the test name, which keeps rows
    // with the same signal apart.
    const char* how;
    int signal;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.how;
}

class CrashFilterSignals : public CrashFilter, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(CrashFilterSignals, EachCrashSignalLeavesADumpAndEndsTheProcessByItself)
{
    Crash({GetParam().how, "settings"}, GetParam().signal);
    const std::vector<std::string> dumps = Names(userData, kAnyDump);
    ASSERT_EQ(dumps.size(), 1u);
    const CMinidumpReader reader(userData + "/" + dumps[0]);
    const auto exception = reader.StreamRecord<md::ExceptionStream>(md::kExceptionStream);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->exceptionRecord.exceptionCode, static_cast<uint32_t>(GetParam().signal));
    const auto threads = reader.List<md::Thread>(md::kThreadListStream);
    // The list holds just the thread that crashed, even in the row where the crash happens on a
    // second thread.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].threadId, exception->threadId);
    EXPECT_EQ(threads[0].threadContext.dataSize, 1232u);
}

INSTANTIATE_TEST_SUITE_P(Table, CrashFilterSignals,
                         ::testing::Values(SignalCase{"abort", SIGABRT}, SignalCase{"fpe", SIGFPE},
                                           SignalCase{"overflow", SIGSEGV}, SignalCase{"thread", SIGSEGV}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.how); });

TEST_F(CrashFilter, ACrashOnAnotherThreadNamesThatThread)
{
    Crash({"thread", "settings"}, SIGSEGV);
    const std::vector<std::string> dumps = Names(userData, kAnyDump);
    ASSERT_EQ(dumps.size(), 1u);
    const CMinidumpReader reader(userData + "/" + dumps[0]);
    const auto exception = reader.StreamRecord<md::ExceptionStream>(md::kExceptionStream);
    ASSERT_TRUE(exception);
    // Only the main thread shares its id with the process, so a different id means the dump names
    // the thread that really faulted.
    EXPECT_NE(exception->threadId, static_cast<uint32_t>(lastChild.pid));
    const auto ranges = reader.List<md::MemoryDescriptor>(md::kMemoryListStream);
    ASSERT_EQ(ranges.size(), 1u); // the thread's own stack
}

TEST_F(CrashFilter, ThreadsFaultingTogetherLeaveExactlyOneDump)
{
    // A race between the threads need not show in one run, so the crash is repeated.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Crash({"threads", "settings"}, SIGSEGV);
        const std::vector<std::string> dumps = Names(userData, kAnyDump);
        ASSERT_EQ(dumps.size(), 1u);
        const std::string dump = userData + "/" + dumps[0];
        const std::string lldb = Lldb(dump);
        EXPECT_NE(lldb.find("stop reason = signal SIGSEGV"), std::string::npos) << lldb;
        EXPECT_NE(lldb.find("WriteThroughNull"), std::string::npos) << lldb;
        // Removes the dump so that the next round again expects exactly one, and no suffix from an
        // earlier round comes into play.
        ASSERT_EQ(::unlink(dump.c_str()), 0);
    }
}

// The hand-over called directly, as the application settings call it.
class CrashDumpFolder : public ::testing::Test {
protected:
    CrashDumpFolder() { zj::test::CProcessLog::Get(); }
    // Runs before the test folder is removed, so the process does not go on pointing its dumps at
    // a folder that is about to vanish.
    ~CrashDumpFolder() override { zj::core::SetCrashDumpFolder(u""); }
    CTestFolder folder;
};

TEST_F(CrashDumpFolder, APrivateUserDataFolderReceivesTheDumps)
{
    const std::string data = folder / "data";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    EXPECT_TRUE(zj::core::SetCrashDumpFolder(zj::core::Utf8ToWide(data)));
    EXPECT_EQ(platform::crash::GetDumpFolder(), data);

    ucontext_t context{};
    // Captures the registers of the running test, which gives the dump writer a real context
    // without a crash. The filter returns normally, so the test can look at the result.
    ASSERT_EQ(getcontext(&context), 0);
    platform::crash::ExceptionPointers pointers;
    pointers.signal = SIGSEGV;
    pointers.context = &context;
    EXPECT_EQ(zj::core::TopLevelExceptionFilter(&pointers), 0);
    EXPECT_EQ(Names(data, kAnyDump).size(), 1u);
    // With no crash data the writing is skipped, yet the answer stays the same.
    EXPECT_EQ(zj::core::TopLevelExceptionFilter(nullptr), 0);
}

TEST_F(CrashDumpFolder, AnEmptyFolderMeansTheTemporaryFolderWithoutAWarning)
{
    platform::crash::PrepareCrashDumps();
    // Other tests write the same warning to the shared log, so the count is compared with its
    // earlier value.
    const size_t warnings = zj::test::CProcessLog::Get().Count("[core][2]: crash dumps go to");
    EXPECT_FALSE(zj::core::SetCrashDumpFolder(u""));
    EXPECT_EQ(platform::crash::GetDumpFolder(), platform::os::GetUserTempFolder());
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("[core][2]: crash dumps go to"), warnings);
}

TEST_F(CrashDumpFolder, AFolderOthersMayEnterIsRefusedWithAWarning)
{
    platform::crash::PrepareCrashDumps();
    const std::string shared = folder / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // The mode given to mkdir is cut down by the umask: 0777 under 022 would end up as 0755. A
    // separate chmod sets the bits exactly.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    EXPECT_FALSE(zj::core::SetCrashDumpFolder(zj::core::Utf8ToWide(shared)));
    EXPECT_EQ(platform::crash::GetDumpFolder(), platform::os::GetUserTempFolder());
    // The folder's path is part of the text searched for, so warnings about other folders do not
    // count.
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(shared + " is not a private folder of the user"), 1u);
}

} // namespace
