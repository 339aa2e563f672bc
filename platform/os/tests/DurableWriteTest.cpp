/*
 * Checks that WriteFileDurably replaces a file as a whole or leaves it as it was. The tests look
 * at content, mode and the names left in the folder after success and failure, then steer the
 * writer through two hooks: one supplies the suffix of its temporary file, the other is told of
 * each step. The last test uses the step hook to kill a child process in the middle of a write and
 * reads the file from the parent.
 */
#include "platform/os/FileOperations.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace platform::os;
using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::ModeOf;
using platform::os::test::NamesIn;
using platform::os::test::ReadText;
using platform::os::test::WriteText;

bool Write(const std::string& path, const std::string& text)
{
    return WriteFileDurably(path, text.data(), text.size());
}

TEST(DurableWriteTest, ReplacesTheFileWithAPrivateOneAndLeavesNothingBeside)
{
    CTestFolder folder;
    // With no umask in effect, the modes checked below come from the writer and not from the mask.
    CScopedUmask none(0);
    WriteText(folder / "state", "old content");
    ASSERT_TRUE(Write(folder / "state", "new"));
    EXPECT_EQ(ReadText(folder / "state"), "new");
    EXPECT_EQ(ModeOf(folder / "state"), 0600);
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"state"});
    ASSERT_TRUE(Write(folder / "fresh", ""));
    EXPECT_EQ(ReadText(folder / "fresh"), "");
    const std::string shared = "read by all";
    ASSERT_TRUE(WriteFileDurably(folder / "shared", shared.data(), shared.size(), 0644));
    EXPECT_EQ(ModeOf(folder / "shared"), 0644);
}

TEST(DurableWriteTest, AFailureLeavesTheTargetAndNoTemporary)
{
    CTestFolder folder;
    // A folder under the target's name makes the write fail with EISDIR; finding it alone
    // afterwards shows that no temporary was left.
    ASSERT_EQ(::mkdir((folder / "state").c_str(), 0700), 0);
    errno = 0;
    EXPECT_FALSE(Write(folder / "state", "new"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"state"});
    errno = 0;
    EXPECT_FALSE(Write(folder / "missing/state", "new"));
    EXPECT_EQ(errno, ENOENT);
}

// The first name given is taken by a planted link; the writer passes over it.
std::string PlantedThenFree()
{
    static int s_calls = 0;
    return s_calls++ == 0 ? "planted" : "free";
}

TEST(DurableWriteTest, ALinkAtTheTemporaryNameIsNotFollowed)
{
    CTestFolder folder;
    WriteText(folder / "victim", "kept");
    // The link must bear the exact name that the writer forms: a dot, the target's name, a dot and
    // the suffix.
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / ".state.planted").c_str()), 0);
    const TemporarySuffixCall before = SetTemporarySuffixCall(&PlantedThenFree);
    const bool written = Write(folder / "state", "new");
    // Put back before the first ASSERT, which leaves the test on failure and would keep the
    // planted names in force for later tests.
    SetTemporarySuffixCall(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadText(folder / "victim"), "kept");
    EXPECT_EQ(ReadText(folder / "state"), "new");
    // lstat examines the link itself, so this shows that the writer neither replaced nor removed
    // it.
    struct stat link {};
    ASSERT_EQ(::lstat((folder / ".state.planted").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// The hook is a plain function and cannot capture a value, so the chosen step is passed through
// this global. It is set before the fork, and the child inherits it.
EDurableStep g_killAt = EDurableStep::Synced;

void KillAtChosenStep(EDurableStep step, const std::string&)
{
    // SIGKILL cannot be caught, so no cleanup code of the child runs, much as in a sudden stop.
    if (step == g_killAt)
        ::raise(SIGKILL);
}

struct SKillCase {
    const char* name;
    EDurableStep step;
    const char* expected;
};

class CKilledWriter : public ::testing::TestWithParam<SKillCase> {};

// A child process writes and is killed at the step; the file then holds one whole content.
TEST_P(CKilledWriter, LeavesTheOldContentOrTheNew)
{
    CTestFolder folder;
    WriteText(folder / "state", "old content");
    g_killAt = GetParam().step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child alone; the parent's writer keeps its own hook.
        SetDurableStepHook(&KillAtChosenStep);
        Write(folder / "state", "the new content, longer than the old");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the chosen step were never reached, the child would exit with 0 and this would fail, so
    // the test cannot pass without the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The two texts differ in length and wording, so a cut or mixed file would match neither.
    EXPECT_EQ(ReadText(folder / "state"), GetParam().expected);
}

// The rename is the dividing point: killed after Synced the target still has the old text, killed
// after Renamed it has the new one.
INSTANTIATE_TEST_SUITE_P(Steps, CKilledWriter,
    ::testing::Values(SKillCase{"BeforeTheRename", EDurableStep::Synced, "old content"},
        SKillCase{"AfterTheRename", EDurableStep::Renamed, "the new content, longer than the old"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
