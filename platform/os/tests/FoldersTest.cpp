/*
 * Checks the folder functions against real folders made in a scratch folder: the user data root,
 * the shared data root, the per-user temporary folder, the current folder and the module path. The
 * tests set environment variables, modes and owners, then compare the returned path, where an
 * empty string means that no folder qualified. FormUserTempFolder takes its candidates as
 * arguments, so most temporary folder tests leave the environment alone. GetUserTempFolder keeps
 * its first answer for the whole process, so its test must set TMPDIR before calling it. Tests
 * that give a folder to another owner are skipped where the process may not do that.
 */
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform::os;
using platform::os::test::CanChangeOwners;
using platform::os::test::CScopedCurrentFolder;
using platform::os::test::CScopedEnvironment;
using platform::os::test::CScopedUmask;
using platform::os::test::CTestFolder;
using platform::os::test::kForeignUid;
using platform::os::test::ModeOf;
using platform::os::test::WriteText;

// The owner of path itself.
uid_t OwnerOf(const std::string& path)
{
    struct stat info {};
    // lstat does not follow a link, so a link gives its own owner. A failed call gives uid -1,
    // which chown reserves and no file has.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// True when a folder itself stands at path. A symbolic link to a folder gives false because lstat
// reports the link, and so does a missing path.
bool IsRealFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Uses the effective uid, the one that owns newly made files: uid 1000 gives zj-1000.
std::string PerUserName()
{
    return "zj-" + std::to_string(::geteuid());
}

// Makes a folder with exactly the given mode. mkdir alone is cut by the umask: with 022, a wanted
// 0777 would become 0755 and a refusal case would test the wrong mode. A failed assertion leaves
// this helper only; the calling test goes on.
void MakeFolder(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// ---- User data root

class UserDataRootTest : public ::testing::Test {
protected:
    // The test for an unset XDG_DATA_HOME sets nothing but HOME, so it relies on this member to
    // clear the variable.
    CScopedEnvironment environment{"XDG_DATA_HOME", "HOME"};

    void SetUp() override { ::setenv("HOME", "/home/tester", 1); }
};

// The trailing slash is dropped, so callers can append "/name" to the root.
TEST_F(UserDataRootTest, AbsoluteXdgDataHomeIsTaken)
{
    ::setenv("XDG_DATA_HOME", "/srv/data/", 1);
    EXPECT_EQ(GetUserDataRoot(), "/srv/data");
}

// A relative value would depend on the current folder, so the default below HOME is used instead.
TEST_F(UserDataRootTest, RelativeXdgDataHomeIsIgnored)
{
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(GetUserDataRoot(), "/home/tester/.local/share");
}

TEST_F(UserDataRootTest, EmptyXdgDataHomeIsIgnored)
{
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(GetUserDataRoot(), "/home/tester/.local/share");
}

// HOME ends in a slash here; the result must still have a single slash before .local.
TEST_F(UserDataRootTest, UnsetXdgDataHomeGivesTheHomeDefault)
{
    ::setenv("HOME", "/home/tester/", 1);
    EXPECT_EQ(GetUserDataRoot(), "/home/tester/.local/share");
}

// ---- Shared data root

class SharedDataRootTest : public ::testing::Test {
protected:
    // Names folder (or "" to unset) and returns the shared data root that results.
    std::string RootFor(const std::string& path)
    {
        CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", path.empty() ? nullptr : path.c_str());
        // The root is worked out anew on each call, which lets one test try several paths in a
        // row.
        return GetSharedDataRoot();
    }

    CScopedEnvironment environment{"ZJ_SHARED_DATA_HOME"};
    CTestFolder folder;
};

TEST_F(SharedDataRootTest, PrivateFolderOfTheUserIsAccepted)
{
    MakeFolder(folder / "shared", 0755);
    EXPECT_EQ(RootFor(folder / "shared"), folder / "shared");
    EXPECT_EQ(RootFor(folder / "shared/"), folder / "shared");
}

// One mode of the shared folder and whether a folder with it may serve as the root.
struct SharedModeCase {
    mode_t mode;
    bool accepted;
};

void PrintTo(const SharedModeCase& c, std::ostream* out)
{
    *out << "mode" << std::oct << c.mode;
}

class SharedDataModeTest : public SharedDataRootTest, public ::testing::WithParamInterface<SharedModeCase> {};

// Write permission for group or others is what refuses a folder. 0720 and 0702 fail on that one
// bit, and the sticky bit of 01777 does not make up for it. 0555 passes, so the owner need not be
// able to write.
TEST_P(SharedDataModeTest, WritableByOthersIsRefused)
{
    MakeFolder(folder / "shared", GetParam().mode);
    EXPECT_EQ(RootFor(folder / "shared"), GetParam().accepted ? folder / "shared" : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedDataModeTest,
    ::testing::Values(SharedModeCase{0700, true}, SharedModeCase{0755, true}, SharedModeCase{0555, true},
                      SharedModeCase{0770, false}, SharedModeCase{0720, false}, SharedModeCase{0702, false},
                      SharedModeCase{0777, false}, SharedModeCase{01777, false}));

TEST_F(SharedDataRootTest, ForeignOwnedFolderIsRefused)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "making a folder of another user needs root";
    MakeFolder(folder / "shared", 0755);
    ASSERT_EQ(::chown((folder / "shared").c_str(), kForeignUid, kForeignUid), 0);
    EXPECT_EQ(RootFor(folder / "shared"), "");
}

TEST_F(SharedDataRootTest, RootOwnedFolderIsAccepted)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "making a folder of root needs root";
    MakeFolder(folder / "shared", 0755);
    ASSERT_EQ(::chown((folder / "shared").c_str(), 0, 0), 0);
    EXPECT_EQ(RootFor(folder / "shared"), folder / "shared");
}

TEST_F(SharedDataRootTest, AbsentRelativeOrFileGivesNone)
{
    EXPECT_EQ(RootFor(""), "");
    EXPECT_EQ(RootFor(folder / "missing"), "");
    WriteText(folder / "file", "");
    EXPECT_EQ(RootFor(folder / "file"), "");
    MakeFolder(folder / "shared", 0755);
    // The folder made above would be accepted by its absolute path, so the two refusals below come
    // from the relative form alone.
    const CScopedCurrentFolder current;
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    EXPECT_EQ(RootFor("shared"), "");
    EXPECT_EQ(RootFor("./shared"), "");
}

// ---- Per-user temporary folder

class UserTempFolderTest : public ::testing::Test {
protected:
    std::string Temp() const { return folder / "tmp"; }
    // The folder expected when no runtime folder is usable, such as <scratch>/tmp/zj-1000.
    std::string PerUser() const { return Temp() + "/" + PerUserName(); }

    void SetUp() override { MakeFolder(Temp(), 0755); }

    CTestFolder folder;
};

// The result ends in exactly one slash, whether the given path had none or two. Nothing may be
// created below the temporary folder when the runtime folder is taken.
TEST_F(UserTempFolderTest, PrivateRuntimeFolderIsTaken)
{
    MakeFolder(folder / "run", 0700);
    EXPECT_EQ(FormUserTempFolder((folder / "run").c_str(), Temp().c_str()), folder / "run/");
    EXPECT_EQ(FormUserTempFolder((folder / "run//").c_str(), Temp().c_str()), folder / "run/");
    EXPECT_FALSE(IsRealFolder(PerUser()));
}

struct RuntimeCase {
    const char* name;
    mode_t mode; // 0: not made
};

void PrintTo(const RuntimeCase& c, std::ostream* out)
{
    *out << c.name;
}

class RuntimeFolderRefusedTest : public UserTempFolderTest, public ::testing::WithParamInterface<RuntimeCase> {};

// Each unsuitable runtime folder leads to the same per-user folder as having none. NotWritable
// also runs as root, who can write to a 0500 folder anyway, so the mode bits have to decide and
// not a trial of access.
TEST_P(RuntimeFolderRefusedTest, FallsBackToThePerUserFolder)
{
    const RuntimeCase& c = GetParam();
    const std::string run = folder / "run";
    if (c.mode != 0)
        MakeFolder(run, c.mode);
    EXPECT_EQ(FormUserTempFolder(run.c_str(), Temp().c_str()), PerUser() + "/");
}

INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeFolderRefusedTest,
    ::testing::Values(RuntimeCase{"Missing", 0}, RuntimeCase{"GroupReadable", 0750},
                      RuntimeCase{"OthersReadable", 0705}, RuntimeCase{"NotWritable", 0500}));

// The run folder is private and reachable from the current folder, so the relative name is the
// sole ground for refusing it.
TEST_F(UserTempFolderTest, RelativeOrUnsetRuntimeFolderIsIgnored)
{
    MakeFolder(folder / "run", 0700);
    const CScopedCurrentFolder current;
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    EXPECT_EQ(FormUserTempFolder("run", Temp().c_str()), PerUser() + "/");
    EXPECT_EQ(FormUserTempFolder(nullptr, Temp().c_str()), PerUser() + "/");
}

TEST_F(UserTempFolderTest, RuntimeFolderOfAnotherUserIsRefused)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "making a folder of another user needs root";
    MakeFolder(folder / "run", 0700);
    ASSERT_EQ(::chown((folder / "run").c_str(), kForeignUid, kForeignUid), 0);
    EXPECT_EQ(FormUserTempFolder((folder / "run").c_str(), Temp().c_str()), PerUser() + "/");
}

TEST_F(UserTempFolderTest, PerUserFolderIsCreatedPrivate)
{
    // The mask is 0277, so a plain mkdir with 0700 would leave 0500, a folder its owner cannot
    // write to. The mode must therefore be set again after creation.
    const CScopedUmask umask(0077 | 0200); // a umask must not change what is made
    const std::string made = FormUserTempFolder(nullptr, (Temp() + "/").c_str());
    EXPECT_EQ(made, PerUser() + "/");
    EXPECT_TRUE(IsRealFolder(PerUser()));
    EXPECT_EQ(ModeOf(PerUser()), 0700);
    EXPECT_EQ(OwnerOf(PerUser()), ::geteuid());
    // The next process finds it and takes it as it is.
    EXPECT_EQ(FormUserTempFolder(nullptr, Temp().c_str()), made);
}

// Something already at zj-<uid> that must not be used: the fallback is a fresh private folder.
class PlantedPerUserTest : public UserTempFolderTest {
protected:
    // Checks the fallback: a new folder beside the planted entry, named like it plus "-" and a
    // suffix, private and owned by this user. The first assertion guards back() and substr(),
    // which need a non-empty string.
    void ExpectFreshFolder(const std::string& made)
    {
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back(), '/');
        // The slash has to go before the checks: with it, lstat would follow a link at this path
        // and report the folder behind it.
        const std::string path = made.substr(0, made.size() - 1);
        // rfind with start 0 can match at the very beginning only, so this is a prefix test.
        EXPECT_EQ(path.rfind(PerUser() + "-", 0), 0u) << path;
        EXPECT_TRUE(IsRealFolder(path));
        EXPECT_EQ(ModeOf(path), 0700);
        EXPECT_EQ(OwnerOf(path), ::geteuid());
    }
};

// The link's target is private and belongs to the user, so it would pass if the link were
// followed. The link itself must be the reason for refusal.
TEST_F(PlantedPerUserTest, SymbolicLinkIsNotFollowed)
{
    MakeFolder(folder / "elsewhere", 0700);
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), PerUser().c_str()), 0);
    ExpectFreshFolder(FormUserTempFolder(nullptr, Temp().c_str()));
    EXPECT_EQ(ModeOf(folder / "elsewhere"), 0700);
}

// The mode is right and the owner alone is wrong. The owner is checked again at the end, since
// root could have taken the folder over.
TEST_F(PlantedPerUserTest, ForeignOwnedFolderIsNotUsed)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "making a folder of another user needs root";
    MakeFolder(PerUser(), 0700);
    ASSERT_EQ(::chown(PerUser().c_str(), kForeignUid, kForeignUid), 0);
    ExpectFreshFolder(FormUserTempFolder(nullptr, Temp().c_str()));
    EXPECT_EQ(OwnerOf(PerUser()), kForeignUid);
}

TEST_F(PlantedPerUserTest, FolderOpenToOthersIsNotUsed)
{
    MakeFolder(PerUser(), 0777);
    ExpectFreshFolder(FormUserTempFolder(nullptr, Temp().c_str()));
    EXPECT_EQ(ModeOf(PerUser()), 0777); // left as found, not taken over
}

TEST_F(PlantedPerUserTest, FileIsNotUsed)
{
    WriteText(PerUser(), "");
    ExpectFreshFolder(FormUserTempFolder(nullptr, Temp().c_str()));
}

// The test's own folder stands for /tmp.
TEST_F(UserTempFolderTest, AnUnusableTempDirGivesWayToTheFallbackRoot)
{
    WriteText(folder / "file", "");
    MakeFolder(folder / "closed", 0500);
    const std::string missing = folder / "missing";
    const std::string file = folder / "file";
    const std::string closed = folder / "closed";
    // In order: unset, empty, relative, absent, not a folder, and not writable.
    const char* const refused[] = {nullptr, "", "tmp", missing.c_str(), file.c_str(), closed.c_str()};
    for (const char* tempDir : refused) {
        SCOPED_TRACE(tempDir == nullptr ? "(unset)" : tempDir);
        // Compares pointers, not text. It works because the array holds the very pointer
        // closed.c_str() returned, and closed is not changed in between.
        if (tempDir == closed.c_str() && CanChangeOwners())
            continue; // root may write anywhere
        // The third argument is the root used when tempDir fails. The first round creates the
        // per-user folder there; later rounds find it and must accept it again.
        EXPECT_EQ(FormUserTempFolder(nullptr, tempDir, Temp().c_str()), PerUser() + "/");
        EXPECT_EQ(ModeOf(PerUser()), 0700);
    }
    EXPECT_FALSE(IsRealFolder(missing));
}

// With neither root usable the result is empty, not a path that does not exist.
TEST_F(UserTempFolderTest, NoUsableRootGivesNone)
{
    const std::string missing = folder / "missing";
    EXPECT_EQ(FormUserTempFolder(nullptr, missing.c_str(), missing.c_str()), "");
}

// Needs to make the first call of GetUserTempFolder in the process; after an earlier call, the
// answer would name a folder of that moment and not this test's.
TEST_F(UserTempFolderTest, AccessorFormsTheFolderOncePerProcess)
{
    CScopedEnvironment environment{"XDG_RUNTIME_DIR", "TMPDIR"};
    ::setenv("TMPDIR", Temp().c_str(), 1);
    const std::string first = GetUserTempFolder();
    EXPECT_EQ(first, PerUser() + "/");
    // A private runtime folder would win if the path were formed again, so an unchanged answer
    // shows that the first one was kept.
    MakeFolder(folder / "run", 0700);
    ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    EXPECT_EQ(GetUserTempFolder(), first);
}

// ---- Current folder and module path

TEST(CurrentFolder, SetAndGet)
{
    CTestFolder folder;
    const CScopedCurrentFolder current;
    const std::string before = GetCurrentFolder();
    ASSERT_FALSE(before.empty());
    ::mkdir((folder / "sub").c_str(), 0700);
    // A backslash is accepted as a separator in the given path.
    EXPECT_TRUE(SetCurrentFolder(folder.Path() + "\\sub"));
    // The current folder is reported with links resolved, so the expected path is resolved too, in
    // case the scratch folder is reached through a link. realpath allocates the string, hence the
    // free below.
    char* resolved = ::realpath((folder / "sub").c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(GetCurrentFolder(), resolved);
    std::free(resolved);
    EXPECT_FALSE(SetCurrentFolder(folder / "missing"));
    EXPECT_TRUE(SetCurrentFolder(before));
}

TEST(ModulePath, IsTheRunningTestProgram)
{
    const std::string path = GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Tied to the name of the test binary in the build: renaming the target means changing this
    // text.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_os_tests");
}

} // namespace
