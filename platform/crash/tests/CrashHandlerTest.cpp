/*
 * Tests which folders are accepted for crash dumps, where and under what name a dump is written,
 * and how the signal handlers are installed. The fixture sets up a temporary root and prepares
 * dumps before each test, and hands over an empty folder afterwards, because the chosen dump
 * folder belongs to the whole process and would otherwise carry over into the next test. The dump
 * tests pass a context captured with getcontext straight to the writer, so no signal is raised and
 * the test goes on to inspect the result.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/crash/tests/MinidumpReader.h"
#include "platform/crash/tests/ProcessTempFolder.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using platform::crash::ExceptionPointers;
using platform::os::test::CTestFolder;

// A folder that cannot be opened gives an empty list, just like an empty folder. The names come in
// the order readdir returns them, unsorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

class CrashHandler : public ::testing::Test {
protected:
    CrashHandler()
    {
        // The root comes first, so that the preparation already runs with it in place.
        platform::crash::testing::UseProcessTempRoot();
        platform::crash::PrepareCrashDumps();
    }
    ~CrashHandler() override { platform::crash::SetDumpFolder(""); }

    std::string MakeFolder(const std::string& name, mode_t mode)
    {
        const std::string path = folder / name;
        EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
        // mkdir's mode is reduced by the umask, chmod's is not. Under a umask of 077 a folder
        // asked for with 0755 would come out as 0700, and the test that expects it to be refused
        // would fail.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    CTestFolder folder;
};

TEST_F(CrashHandler, APrivateFolderOfTheUserIsTakenForDumps)
{
    const std::string data = MakeFolder("data", 0700);
    EXPECT_TRUE(platform::crash::SetDumpFolder(data));
    EXPECT_EQ(platform::crash::GetDumpFolder(), data);
}

TEST_F(CrashHandler, AnyOtherFolderLeavesDumpsInThePerUserTemporaryFolder)
{
    const std::string data = MakeFolder("data", 0700);
    const std::string open = MakeFolder("open", 0755);
    const std::string link = folder / "link";
    ASSERT_EQ(::symlink(data.c_str(), link.c_str()), 0);
    const std::string file = folder / "file";
    platform::os::test::WriteText(file, "");
    ::chmod(file.c_str(), 0600);
    const std::string temporary = platform::os::GetUserTempFolder();

    // Each round first sets a good folder, so a refusal is seen to drop the earlier choice and not
    // merely to leave the default alone. Refused are a folder others may read, a link to an
    // acceptable folder, a plain file, a missing path, a relative name and the empty string.
    for (const std::string& refused : {open, link, file, folder / "missing", std::string("data"), std::string()}) {
        ASSERT_TRUE(platform::crash::SetDumpFolder(data));
        EXPECT_FALSE(platform::crash::SetDumpFolder(refused)) << refused;
        EXPECT_EQ(platform::crash::GetDumpFolder(), temporary) << refused;
    }
}

TEST_F(CrashHandler, AHandedOverFolderIsCopied)
{
    std::string data = MakeFolder("data", 0700);
    ASSERT_TRUE(platform::crash::SetDumpFolder(data));
    const std::string expected = data;
    // Text of the same length is written into the string's existing buffer, so a folder kept as a
    // mere pointer would now read as a row of x.
    data.assign(data.size(), 'x');
    EXPECT_EQ(platform::crash::GetDumpFolder(), expected);
}

TEST_F(CrashHandler, ADumpIsWrittenIntoTheDumpFolderUnderTheLocalMinute)
{
    const std::string data = MakeFolder("data", 0700);
    ASSERT_TRUE(platform::crash::SetDumpFolder(data));
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    ExceptionPointers pointers;
    pointers.signal = SIGSEGV;
    pointers.context = &context;
    ASSERT_TRUE(platform::crash::WriteCrashDump(pointers));
    // The second dump normally falls into the same minute and gets the suffix -2. If the minute
    // turns between the two calls neither name has a suffix, which is why the pattern makes it
    // optional; the count of two shows that nothing was overwritten.
    ASSERT_TRUE(platform::crash::WriteCrashDump(pointers));

    const std::vector<std::string> names = Names(data);
    ASSERT_EQ(names.size(), 2u);
    const std::regex pattern(R"(crashdump-\d{4}-\d\d-\d\d-\d\d-\d\d(-2)?\.dmp)");
    for (const std::string& name : names) {
        EXPECT_TRUE(std::regex_match(name, pattern)) << name;
        struct stat status {};
        ASSERT_EQ(::stat((data + "/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        const platform::crash::testing::CMinidumpReader dump(data + "/" + name);
        ASSERT_TRUE(dump.Header());
        EXPECT_EQ(dump.Header()->signature, platform::crash::minidump::kSignature);
    }
}

TEST_F(CrashHandler, WithoutAHandedOverFolderTheDumpGoesToThePerUserTemporaryFolder)
{
    ucontext_t context{};
    ASSERT_EQ(getcontext(&context), 0);
    ExceptionPointers pointers;
    pointers.signal = SIGABRT;
    pointers.context = &context;
    const std::string temporary = platform::crash::GetDumpFolder();
    ASSERT_EQ(temporary, platform::os::GetUserTempFolder());
    // The folder may already hold files, so the test compares counts before and after the dump and
    // expects no particular name.
    const size_t before = Names(temporary).size();
    ASSERT_TRUE(platform::crash::WriteCrashDump(pointers));
    EXPECT_EQ(Names(temporary).size(), before + 1);
}

TEST_F(CrashHandler, HandlersGoOnTheAlternateStackForTheFiveCrashSignals)
{
    // No signal is raised here, so the filter only has to exist; the test reads the installed
    // actions back from the kernel.
    const auto filter = [](const ExceptionPointers*) { return platform::crash::kContinueSearch; };
    ASSERT_TRUE(platform::crash::InstallCrashHandlers(filter));
    struct sigaction first {};
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_NE(action.sa_flags & SA_SIGINFO, 0) << signal;
        EXPECT_NE(action.sa_flags & SA_ONSTACK, 0) << signal;
        // With SIGSEGV in the mask, a second segmentation fault inside a handler does not enter a
        // handler again; the kernel ends the process.
        EXPECT_EQ(sigismember(&action.sa_mask, SIGSEGV), 1) << signal;
        // SIGSEGV leads the list, so its action is stored before the other four are compared with
        // it.
        if (signal == SIGSEGV)
            first = action;
        else
            EXPECT_EQ(action.sa_sigaction, first.sa_sigaction);
    }
    // SA_ONSTACK has an effect only when the thread has an alternate stack, so the installing
    // thread must have one too.
    stack_t stack{};
    ASSERT_EQ(::sigaltstack(nullptr, &stack), 0);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);

    ASSERT_TRUE(platform::crash::InstallCrashHandlers(filter)); // changes nothing
    struct sigaction again {};
    ::sigaction(SIGSEGV, nullptr, &again);
    EXPECT_EQ(again.sa_sigaction, first.sa_sigaction);
}

} // namespace
