// End-to-end runs of the SproutUpdater program: package checks, installers, the game's
// own program, failed installations and leftovers.
#include "updater/tests/UpdaterProgramFixture.h"

namespace {

using updater::test::CChildProgram;
using updater::test::CSigningKey;
using updater::test::CaseName;
using updater::test::CUpdaterProgram;
using updater::test::Line;
using updater::test::ReadText;
using updater::test::UpdaterRun;
using updater::test::WriteText;
using updater::test::ZipEntry;

// Function names as the program writes them in its log; Line joins them with a level and a message
// to form the expected line.
const char kInstall[] = "SproutUpdater::DownloadAndExtract";
const char kLeftovers[] = "SproutUpdater::CheckUnprocessedFiles";

// A shell script can stand in for an .exe because the system goes by the "#!" line, not the name.
// The marker's path is relative, so it lands in the folder the installer is started in, which the
// tests expect to be the run folder.
std::string InstallerScript(const std::string& marker)
{
    return "#!/bin/sh\necho " + marker + " > installer-marker\n";
}

using UpdaterInstallTest = CUpdaterProgram;

TEST_F(UpdaterInstallTest, GameInThePackageIsStoppedReplacedAndStartedAgain)
{
    InstallGame();
    CChildProgram& game = StartGame();
    // The version on record is what the updater asks with, so it must match the first argument of
    // Offer below. Without a record the updater asks with 0.0.0.
    WriteConfig({{"abc_17", "1.0"}});
    Serve("game.zip", Zip({GameEntry(), DataEntry("level.dat", 120000, 'l')}));
    Offer("1.0", "1.1", Link("game.zip"));

    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game.Wait(), -1); // stopped by a signal
    // When the package replaces the game there is no "completed"; the updater starts the new game
    // instead.
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish"}));
    // Read after the run, so this is the inode of the copy just installed. Each game start records
    // the inode it ran from, which tells the old copy from the new one even though both have the
    // same contents.
    const std::string newCopy = InodeOf(GamePath());
    // The game is started as a separate process that may write its record after the updater has
    // ended, so the test waits. The first of the two starts comes from StartGame.
    EXPECT_TRUE(WaitFor([&] { return GameStarts().size() == 2; }));
    const std::vector<std::string> starts = GameStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0], newCopy);
    EXPECT_EQ(starts[1], newCopy);
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.1"}}));
    EXPECT_TRUE(HasLine(RunLines(run), Line("INFO", kInstall, "Kill require 1")));
}

TEST_F(UpdaterInstallTest, GameInThePackageIsStartedEvenWhenItWasNotRunning)
{
    InstallGame();
    Serve("game.zip", Zip({GameEntry()}));
    Offer("0.0.0", "1.0", Link("game.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    // No game was running, so this one start can only come from the updater.
    EXPECT_TRUE(WaitFor([&] { return GameStarts().size() == 1; }));
    EXPECT_EQ(GameStarts(), std::vector<std::string>{InodeOf(GamePath())});
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish"}));
}

// The entries form the package, and replacesGame says whether the updater should treat it as a new
// game.
struct WrapperCase {
    const char* name;
    std::vector<ZipEntry> entries;
    bool replacesGame;
};

// Lets GoogleTest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const WrapperCase& value)
{
    return out << value.name;
}

class UpdaterWrapper : public CUpdaterProgram, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(UpdaterWrapper, OnlyATopLevelWrapperCountsAsTheGame)
{
    InstallGame();
    Serve("wrapper.zip", Zip(GetParam().entries));
    Offer("0.0.0", "1.0", Link("wrapper.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    // Counting as the game shows in two ways: "completed" is left out, and the game is started
    // although it was not running before.
    if (GetParam().replacesGame) {
        EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish"}));
        EXPECT_TRUE(WaitFor([&] { return GameStarts().size() == 1; }));
    } else {
        EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish", "completed"}));
        EXPECT_TRUE(GameStarts().empty());
    }
}

// Both packages hold the same wrapper.dll and differ only in where it lies. The "sub/" entry comes
// first because unpacking fails on a file whose folder has not been made yet.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterWrapper,
    ::testing::Values(WrapperCase{"TopLevel", {{"wrapper.dll", std::string(5000, 'w'), true, S_IFREG | 0644}}, true},
                      WrapperCase{"InSubFolder",
                                  {{"sub/", "", true, S_IFDIR | 0755},
                                   {"sub/wrapper.dll", std::string(5000, 'w'), true, S_IFREG | 0644}},
                                  false}),
    CaseName());

TEST_F(UpdaterInstallTest, GameThatCannotBeStartedIsLogged)
{
    // InstallGame is not called, so there is no program to start, while the top-level wrapper.dll
    // still makes the updater try. The failed start changes neither the exit status nor the new
    // version on record.
    Serve("wrapper.zip", Zip({{"wrapper.dll", std::string(5000, 'w'), true, S_IFREG | 0644}}));
    Offer("0.0.0", "1.0", Link("wrapper.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(HasLineContaining(RunLines(run), " ERR hh:mm:ss UnName_0 main Cannot start the game " + GamePath()))
        << run.output;
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
}

TEST_F(UpdaterInstallTest, InstallerStopsTheGameRunsAndEndsTheRun)
{
    InstallGame();
    CChildProgram& game = StartGame();
    WriteConfig({{"abc_17", "1.0"}});
    Serve("setup.exe", InstallerScript("one"));
    Offer("1.0", "1.1", Link("setup.exe"));

    const UpdaterRun first = RunUpdater();
    // Handing over to an installer ends the run with status 1, where an ordinary update ends with
    // 0.
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(game.Wait(), -1);
    // The installer runs on its own and may still be working when the updater has ended.
    EXPECT_TRUE(WaitFor([&] { return ReadText(InRun("installer-marker")) == "one\n"; }));
    // The installer waits beside the download folder, never among the files to move.
    const std::string installer = InRun("updater/abc17.zip.exe");
    EXPECT_EQ(ReadText(installer), InstallerScript("one"));
    // The owner's execute bit is needed to start the file at all, and nobody else gets access.
    EXPECT_EQ(platform::os::test::ModeOf(installer), 0700);
    EXPECT_FALSE(platform::os::Exists(InRun("updater/abc17.zip")));
    EXPECT_TRUE(FilesBelow("updater/abc17").empty());
    // The updater does not record 1.1 when it hands over to an installer. The next run therefore
    // asks with 1.0 again and gets the same offer, which the second half of this test relies on.
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish"}));
    const std::vector<std::string> lines = RunLines(first);
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::GetUpdateFrom", "Recive termitaning .exe.")));
    EXPECT_FALSE(HasLineContaining(lines, "Update updater config finsih."));

    // A second installer replaces the file the first left.
    Serve("setup.exe", InstallerScript("two"));
    const UpdaterRun second = RunUpdater();
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(WaitFor([&] { return ReadText(InRun("installer-marker")) == "two\n"; }));
    // The file of the first run is still there under the same name, so the new download has to
    // take its place; otherwise the old installer would run again.
    EXPECT_EQ(ReadText(installer), InstallerScript("two"));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
}

TEST_F(UpdaterInstallTest, LinkEndingInCapitalExeIsUnpackedAsAZip)
{
    // Only a link ending in lower-case ".exe" is taken for an installer. This one is unpacked like
    // any zip, and its version is recorded.
    Serve("PACKAGE.EXE", Zip({DataEntry("readme.txt", 300, 'r')}));
    Offer("0.0.0", "1.0", Link("PACKAGE.EXE"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadText(InRun("readme.txt")), DataEntry("readme.txt", 300, 'r').data);
    EXPECT_FALSE(platform::os::Exists(InRun("updater/abc17/abc17.zip.exe")));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish", "completed"}));
}

TEST_F(UpdaterInstallTest, TooLittleSpaceSendsCompletedAndEndsTheRun)
{
    Serve("huge.zip", Zip({DataEntry("huge.txt", 100, 'h')}));
    // Announces 2^60 bytes, about 1.153e18. The updater asks for four times the announced length,
    // which gives the 4.61169e+18 in the expected log line.
    OverrideFile("huge.zip", "head_length", Json::UInt64(1) << 60);
    Offer("0.0.0", "1.0", Link("huge.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 1);
    // Neither progress nor "DownloadFinish" is sent, because the HEAD request alone settles the
    // matter and the package is never fetched.
    EXPECT_EQ(m_host.Texts(), std::vector<std::string>{"completed"});
    EXPECT_EQ(CountRequests("HEAD /pkg/huge.zip"), 1u);
    EXPECT_EQ(CountRequests("GET /pkg/huge.zip"), 0u);
    EXPECT_FALSE(platform::os::Exists(InRun("up_abc.bin")));
    const std::vector<std::string> lines = RunLines(run);
    // The free space differs from machine to machine, so the pattern accepts any number there,
    // with or without an exponent, and fixes only the required amount.
    const std::regex space(" ERR hh:mm:ss UnName_0 SproutUpdater::DownloadAndExtract Unsefisecnt free space on disc\\. "
                           "Space [0-9.e+]+ require 4\\.61169e\\+18");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return std::regex_match(line, space); }))
        << run.output;
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::GetUpdateFrom", "Unable update")));
}

enum class CheckFault { kNoSignature, kOtherKey, kChangedByte, kKeyFileNotAKey };

struct CheckCase {
    const char* name;
    CheckFault fault;
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& value)
{
    return out << value.name;
}

class UpdaterPackageCheck : public CUpdaterProgram, public ::testing::WithParamInterface<CheckCase> {};

// Each case spoils one part of the check and leaves the rest good, so the logged reason shows
// which part refused the package. The game is in the package, so a check made too late would show
// as a changed inode or a start.
TEST_P(UpdaterPackageCheck, FailedCheckInstallsNothing)
{
    InstallGame();
    WriteConfig({{"abc_17", "1.0"}});
    const std::string package = Zip({GameEntry(), DataEntry("data.txt", 4000, 'd')});
    Serve("p.zip", package, GetParam().fault != CheckFault::kNoSignature);
    std::map<std::string, std::optional<std::string>> environment;
    // The signature is correct for these bytes but made with a freshly created key, so it must not
    // match the publisher's.
    if (GetParam().fault == CheckFault::kOtherKey)
        WriteText(Root() + "/pkg/p.zip.sig", CSigningKey().Sign(package));
    // The package is changed after Serve has signed it; the signature and the length stay as they
    // were.
    if (GetParam().fault == CheckFault::kChangedByte) {
        std::string changed = package;
        changed[changed.size() - 30] ^= 1;
        WriteText(Root() + "/pkg/p.zip", changed);
    }
    // The file has the outer form of a PEM key but holds none. A key that cannot be loaded has to
    // fail the check, not turn it off.
    if (GetParam().fault == CheckFault::kKeyFileNotAKey) {
        WriteText(m_folder / "not-a-key.pem", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
        environment["SPROUT_PUBLISHER_KEY"] = m_folder / "not-a-key.pem";
    }
    Offer("1.0", "1.1", Link("p.zip"));
    const std::string installedGame = InodeOf(GamePath());

    const UpdaterRun run = RunUpdater({}, environment);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(FilesBelow("updater").empty());
    EXPECT_FALSE(platform::os::Exists(InRun("data.txt")));
    // An equal inode shows that the game was not even replaced by an identical copy.
    EXPECT_EQ(InodeOf(GamePath()), installedGame);
    EXPECT_TRUE(GameStarts().empty());
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    // The download itself succeeded, so "DownloadFinish" comes first; "completed" follows because
    // no new game takes over.
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish", "completed"}));
    const std::vector<std::string> lines = RunLines(run);
    EXPECT_TRUE(HasLine(lines, Line("ERR", kInstall, std::string("Package check failed: ") + GetParam().reason)));
    EXPECT_TRUE(HasLine(lines, Line("ERR", "SproutUpdater::GetUpdateFrom", "Update to version 1.1 not installed.")));
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterPackageCheck,
                         ::testing::Values(CheckCase{"NoSignature", CheckFault::kNoSignature, "no signature"},
                                           CheckCase{"OtherKey", CheckFault::kOtherKey, "bad signature"},
                                           CheckCase{"ChangedByte", CheckFault::kChangedByte, "bad signature"},
                                           CheckCase{"KeyFileNotAKey", CheckFault::kKeyFileNotAKey,
                                                     "no publisher key"}),
                         CaseName());

// Ways an installation can fail before any file reaches the game folder. kPackageNotFound has no
// branch in the test: nothing is served, so the request gets status 404.
enum class InstallFault { kPackageNotFound, kCutShort, kUnzipRefuses, kNameNotUtf8 };

// The logged text is matched as part of a line, so a case can leave its end open, as CutShort does
// for the reason of the broken transfer.
struct InstallCase {
    const char* name;
    InstallFault fault;
    const char* logged;
};

std::ostream& operator<<(std::ostream& out, const InstallCase& value)
{
    return out << value.name;
}

class UpdaterFailedInstall : public CUpdaterProgram, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(UpdaterFailedInstall, LeavesNothingAndKeepsTheVersion)
{
    WriteConfig({{"abc_17", "1.0"}});
    if (GetParam().fault == InstallFault::kCutShort) {
        Serve("p.zip", Zip({DataEntry("data.txt", 50000, 'c')}));
        OverrideFile("p.zip", "cut_after", 1000);
    }
    if (GetParam().fault == InstallFault::kUnzipRefuses) {
        // A file before its folder's entry: the first file is written, then unpacking fails.
        Serve("p.zip", Zip({DataEntry("first.txt", 100, 'f'), DataEntry("dir/second.txt", 100, 's')}));
    }
    if (GetParam().fault == InstallFault::kNameNotUtf8) {
        // "café.txt" as an archiver writes it in code page 437.
        Serve("p.zip", Zip({DataEntry("first.txt", 100, 'f'), DataEntry("caf\x82.txt", 100, 'c')}));
    }
    Offer("1.0", "1.1", Link("p.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    // Covers the partial download, the files unpacked before the failure and the record of checked
    // files; none of them may stay for a later run to pick up.
    EXPECT_TRUE(FilesBelow("updater").empty());
    EXPECT_FALSE(platform::os::Exists(InRun("first.txt")));
    EXPECT_FALSE(platform::os::Exists(InRun("data.txt")));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    const std::vector<std::string> texts = m_host.Texts();
    // Guards the index below. The number of progress messages depends on the fault, so only the
    // last two texts are compared.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "DownloadFinish");
    EXPECT_EQ(texts.back(), "completed");
    EXPECT_TRUE(HasLineContaining(RunLines(run), GetParam().logged)) << run.output;
}

// The name that is not UTF-8 is logged with its byte spelled out as the four characters \x82,
// which keeps the log plain text.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterFailedInstall,
    ::testing::Values(InstallCase{"PackageNotFound", InstallFault::kPackageNotFound,
                                  " ERR hh:mm:ss UnName_0 SproutUpdater::DownloadAndExtract Download failed: HTTP status 404"},
                      InstallCase{"CutShort", InstallFault::kCutShort,
                                  " ERR hh:mm:ss UnName_0 SproutUpdater::DownloadAndExtract Download failed: "},
                      InstallCase{"UnzipRefuses", InstallFault::kUnzipRefuses,
                                  " ERR hh:mm:ss UnName_0 SproutUpdater::DownloadAndExtract Unzip failed."},
                      InstallCase{"NameNotUtf8", InstallFault::kNameNotUtf8,
                                  " ERR hh:mm:ss UnName_0 SproutUpdater::DownloadAndExtract Entry not unpacked: "
                                  "caf\\x82.txt"}),
    CaseName());

TEST_F(UpdaterInstallTest, DownloadLongerThanAnnouncedStopsAtTheLimit)
{
    WriteConfig({{"abc_17", "1.0"}});
    const std::string package = Zip({DataEntry("big.bin", 3000000, 'b')});
    Serve("p.zip", package); // signed: only its length is wrong
    // The HEAD answer announces 1000 bytes, and that figure becomes the limit for the transfer,
    // however much the server then sends.
    OverrideFile("p.zip", "head_length", 1000);
    Offer("1.0", "1.1", Link("p.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(FilesBelow("updater").empty());
    EXPECT_FALSE(platform::os::Exists(InRun("big.bin")));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    EXPECT_TRUE(HasLine(RunLines(run), Line("ERR", kInstall,
                                            "Download failed: the package is longer than the 1000 bytes allowed")))
        << run.output;
    // The transfer ends at the first piece past the limit, far short of the whole file.
    double received = 0;
    // Finds the highest byte count reported. The prefix "progress " is 9 characters long, and stod
    // reads the number after it and stops at the first character that does not belong to it.
    for (const std::string& text : m_host.Texts()) {
        if (text.rfind("progress ", 0) == 0)
            received = std::max(received, std::stod(text.substr(9)));
    }
    // A quarter of the package leaves room for pieces of any reasonable size, yet would be passed
    // if the transfer ran to its end.
    EXPECT_LT(received, package.size() / 4.0);
    EXPECT_EQ(m_host.Texts().back(), "completed");
}

TEST_F(UpdaterInstallTest, LeftoversOfAnEarlierRunAreMovedIntoPlace)
{
    InstallGame();
    CChildProgram& game = StartGame();
    // From here to the record, the test builds what a run leaves when it ends between checking a
    // package and moving its files: the unpacked files and a record of their names and contents.
    // The folders must exist before files are put in them.
    ASSERT_TRUE(platform::os::CreateFolderChain(InRun("updater/abc17/assets")));
    InstallGame(InRun("updater/abc17/" + m_gameName));
    WriteText(InRun("updater/abc17/assets/left.txt"), "left");
    // Names in the record are relative to the package folder and use backslashes.
    WriteLeftoverRecord({{m_gameName, GameBytes()}, {"assets\\left.txt", "left"}});
    const std::string leftGame = InodeOf(InRun("updater/abc17/" + m_gameName));

    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game.Wait(), -1);
    EXPECT_EQ(ReadText(InRun("assets/left.txt")), "left");
    // Moving a file within one file system keeps its inode, so this shows the leftover itself was
    // moved into place.
    EXPECT_EQ(InodeOf(GamePath()), leftGame);
    EXPECT_TRUE(FilesBelow("updater").empty());
    // One start is the test's own; the other is the updater starting the game it has just put in
    // place.
    EXPECT_TRUE(WaitFor([&] { return GameStarts().size() == 2; }));
    EXPECT_EQ(GameStarts().back(), leftGame);
    EXPECT_TRUE(m_host.Texts().empty()); // the game replaced: no "completed"
    const std::vector<std::string> lines = RunLines(run);
    EXPECT_TRUE(HasLine(lines, Line("INFO", kLeftovers, "Has dir")));
    EXPECT_TRUE(HasLine(lines, Line("INFO", kLeftovers, "Kill require 1")));
}

TEST_F(UpdaterInstallTest, InterruptedDownloadNeverReachesTheGameFolder)
{
    InstallGame();
    WriteConfig({{"abc_17", "1.0"}});
    Serve("slow.zip", Zip({GameEntry(), DataEntry("data.bin", 200000, 's')}));
    // Slows the transfer down so that the updater can be killed while the package is only partly
    // there.
    OverrideFile("slow.zip", "pause_ms", 20);
    Offer("1.0", "1.1", Link("slow.zip"));
    const std::string installedGame = InodeOf(GamePath());

    CChildProgram killed;
    UpdaterRun first;
    ASSERT_TRUE(StartUpdater(&killed, &first));
    // True once a progress message reports at least 8192 bytes. Other messages are read as "0", so
    // they never satisfy it.
    const auto partReceived = [&] {
        const std::vector<std::string> texts = m_host.Texts();
        return std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            std::istringstream numbers(text.rfind("progress ", 0) == 0 ? text.substr(9) : "0");
            double received = 0;
            numbers >> received;
            return received >= 8192;
        });
    };
    ASSERT_TRUE(WaitFor(partReceived));
    EXPECT_EQ(killed.Kill(), -1);

    // The next run is offered nothing, so whatever changes now comes from its handling of
    // leftovers.
    AnswerQuery("1.0", 200, "{}");
    const UpdaterRun next = RunUpdater();
    EXPECT_EQ(next.status, 0);
    std::vector<platform::os::DirEntry> entries;
    // Lists the whole run folder, so a stray file of any name fails the comparison below, not just
    // the ones a test would think to look for.
    ASSERT_TRUE(platform::os::ListFolder(RunFolder(), "*", &entries));
    std::vector<std::string> names;
    for (const platform::os::DirEntry& entry : entries)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"up_abc.bin", "updater", "updater.log", m_gameName}));
    EXPECT_EQ(InodeOf(GamePath()), installedGame);
    EXPECT_TRUE(FilesBelow("updater").empty());
    EXPECT_TRUE(GameStarts().empty());
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    EXPECT_TRUE(HasLine(RunLines(next), Line("WARN", kLeftovers, "Interrupted download deleted: updater\\abc17.zip")));
}

// Reasons not to trust a file left in the package folder: no record, a different size, different
// bytes, an unreadable record, or a link in place of a file.
enum class LeftoverFault { kNotRecorded, kOtherSize, kOtherBytes, kRecordNotJson, kRecordedLink };

struct LeftoverCase {
    const char* name;
    LeftoverFault fault;
};

std::ostream& operator<<(std::ostream& out, const LeftoverCase& value)
{
    return out << value.name;
}

class UpdaterUncheckedLeftover : public CUpdaterProgram, public ::testing::WithParamInterface<LeftoverCase> {};

// What no passed package check recorded, unchanged, is deleted and never moved or run.
TEST_P(UpdaterUncheckedLeftover, IsDeletedAndLogged)
{
    // The game runs throughout. A leftover with the game's name would normally stop and replace
    // it, so a game still running shows that the leftover was refused before that step.
    InstallGame();
    CChildProgram& game = StartGame();
    const std::string installedGame = InodeOf(GamePath());
    ASSERT_TRUE(platform::os::CreateFolderChain(InRun("updater/abc17")));
    const std::string recorded = "new game";
    switch (GetParam().fault) {
    case LeftoverFault::kNotRecorded:
        WriteText(InRun("updater/abc17/" + m_gameName), recorded);
        break;
    // Nine bytes against the eight on record, so the size alone gives it away.
    case LeftoverFault::kOtherSize:
        WriteText(InRun("updater/abc17/" + m_gameName), recorded + "!");
        WriteLeftoverRecord({{m_gameName, recorded}});
        break;
    // "New game" has the same length as "new game", so only comparing contents can tell them
    // apart.
    case LeftoverFault::kOtherBytes:
        WriteText(InRun("updater/abc17/" + m_gameName), "New game");
        WriteLeftoverRecord({{m_gameName, recorded}});
        break;
    // The file is unchanged, but its record breaks off in the middle. A record that cannot be read
    // counts as none.
    case LeftoverFault::kRecordNotJson:
        WriteText(InRun("updater/abc17/" + m_gameName), recorded);
        WriteText(InRun("updater/abc17.files"), "{\"files\": [");
        break;
    // The link leads to exactly the recorded bytes, so comparing size and contents through it
    // would pass. It has to be refused for being a link.
    case LeftoverFault::kRecordedLink:
        WriteText(m_folder / "elsewhere", recorded);
        ASSERT_EQ(::symlink((m_folder / "elsewhere").c_str(), InRun("updater/abc17/" + m_gameName).c_str()), 0);
        WriteLeftoverRecord({{m_gameName, recorded}});
        break;
    }

    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(game.IsRunning());
    EXPECT_EQ(InodeOf(GamePath()), installedGame);
    EXPECT_EQ(ReadText(GamePath()), GameBytes());
    EXPECT_TRUE(FilesBelow("updater").empty());
    // Deleting the leftover must remove the link and not the file it points to. The other cases
    // never create "elsewhere", and ReadText gives an empty string for it.
    EXPECT_EQ(ReadText(m_folder / "elsewhere"), GetParam().fault == LeftoverFault::kRecordedLink ? recorded : "");
    const std::vector<std::string> lines = RunLines(run);
    EXPECT_TRUE(HasLine(lines, Line("WARN", kLeftovers, "Unchecked leftover deleted: updater\\abc17\\" + m_gameName)))
        << run.output;
    // The refused file does not count as a new game, so nothing needs stopping and the run ends
    // with "completed".
    EXPECT_TRUE(HasLine(lines, Line("INFO", kLeftovers, "Kill require 0")));
    EXPECT_EQ(m_host.Texts().back(), "completed");
}

INSTANTIATE_TEST_SUITE_P(Table, UpdaterUncheckedLeftover,
                         ::testing::Values(LeftoverCase{"NotRecorded", LeftoverFault::kNotRecorded},
                                           LeftoverCase{"OtherSize", LeftoverFault::kOtherSize},
                                           LeftoverCase{"OtherBytes", LeftoverFault::kOtherBytes},
                                           LeftoverCase{"RecordNotJson", LeftoverFault::kRecordNotJson},
                                           LeftoverCase{"RecordedLink", LeftoverFault::kRecordedLink}),
                         CaseName());

TEST_F(UpdaterInstallTest, FileThatCannotBeMovedStaysCheckedForTheNextRun)
{
    WriteConfig({{"abc_17", "1.0"}});
    Serve("p.zip", Zip({DataEntry("blocked.dat", 3000, 'b'), DataEntry("free.dat", 3000, 'f')}));
    Offer("1.0", "1.1", Link("p.zip"));
    // A folder standing at the file's name in the game folder keeps it from being moved.
    ASSERT_TRUE(platform::os::CreateFolderChain(InRun("blocked.dat/inside")));
    // One file that cannot be moved does not fail the run; the other file still reaches the game
    // folder.
    ASSERT_EQ(RunUpdater().status, 0);
    EXPECT_EQ(ReadText(InRun("free.dat")), DataEntry("free.dat", 3000, 'f').data);
    // The record stays beside the file left behind. Without it the next run would delete
    // blocked.dat as unchecked instead of moving it.
    EXPECT_EQ(FilesBelow("updater"), (std::vector<std::string>{"abc17/blocked.dat", "abc17.files"}));

    // Clears the way from the inside out, since the outer folder still holds "inside".
    ASSERT_TRUE(platform::os::RemoveFolder(InRun("blocked.dat/inside")));
    ASSERT_TRUE(platform::os::RemoveFolder(InRun("blocked.dat")));
    // Answers for 1.1, the version the first run is expected to have recorded although one file
    // was left. With nothing new offered, blocked.dat can only come from the leftover.
    AnswerQuery("1.1", 200, "{}");
    const UpdaterRun next = RunUpdater();
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(ReadText(InRun("blocked.dat")), DataEntry("blocked.dat", 3000, 'b').data);
    EXPECT_TRUE(FilesBelow("updater").empty());
    // The last check tells a file moved after matching its record from one thrown away and fetched
    // again.
    EXPECT_FALSE(HasLineContaining(RunLines(next), "Unchecked leftover deleted"));
}

TEST_F(UpdaterInstallTest, AfterASuccessfulRunTheNextFindsTheFolderAndStopsNothing)
{
    InstallGame();
    Serve("data.zip", Zip({DataEntry("data.txt", 2000, 'd')}));
    Offer("0.0.0", "1.0", Link("data.zip"));
    ASSERT_EQ(RunUpdater().status, 0);
    // The emptied package folder stays after a successful run, so the next run does find a folder,
    // but with nothing in it to move.
    EXPECT_TRUE(platform::os::IsFolder(InRun("updater/abc17")));

    CChildProgram& game = StartGame();
    const UpdaterRun next = RunUpdater();
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(game.IsRunning());
    // The first run asks twice: with 0.0.0, then with the 1.0 it has just installed, to see
    // whether a further update follows. The next run asks once.
    EXPECT_EQ(QueriedVersions(), (std::vector<std::string>{"0.0.0", "1.0", "1.0"}));
    const std::vector<std::string> lines = RunLines(next);
    EXPECT_TRUE(HasLine(lines, Line("INFO", kLeftovers, "Has dir")));
    // An empty folder must not be taken for a waiting update, or every start of the updater would
    // stop a running game.
    EXPECT_TRUE(HasLine(lines, Line("INFO", kLeftovers, "Kill require 0")));
    EXPECT_EQ(m_host.Texts().back(), "completed");
}

} // namespace
