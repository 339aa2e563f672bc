// End-to-end runs of the SproutUpdater program: the update loop, the service's
// answers, the arguments and the host.
#include "updater/tests/UpdaterProgramFixture.h"

namespace {

using updater::test::CaseName;
using updater::test::CUpdaterProgram;
using updater::test::FreePort;
using updater::test::Line;
using updater::test::ReadText;
using updater::test::UpdaterRun;
using updater::test::WriteText;

// These are the conditions as the log prints them. The doubled escapes leave a backslash before
// each inner quote, so kHasUpdate reads jsonRoot.isMember(\"update\") in the log. The texts are
// matched character by character, so a reworded condition in the program must be changed here too.
const char kLinkParse[] = "jsonReader.parse(resp, jsonRoot)";
const char kHasUpdate[] = "jsonRoot.isMember(\\\"update\\\")";
const char kUpdateIsObject[] = "jsonRoot[\\\"update\\\"].isObject()";
const char kHasVersion[] = "jsonRoot[\\\"update\\\"].isMember(\\\"version\\\")";
const char kHasLink[] = "jsonRoot[\\\"update\\\"].isMember(\\\"link\\\")";

// Builds the whole masked line for a failed check of the service's answer. HasLine compares entire
// lines, so the blank after the closing quote has to stay.
std::string AssertionLine(const char* condition)
{
    return Line("WARN", "SproutUpdater::GetUpdateFrom", std::string("ERROR: Assertion failed: \"") + condition + "\" ");
}

using UpdaterRunTest = CUpdaterProgram;

TEST_F(UpdaterRunTest, NothingNewerRecordsTheFirstVersion)
{
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(m_host.Texts(), std::vector<std::string>{"completed"});
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "0.0.0"}}));
    const std::vector<std::string> requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The time stamp differs from run to run, so the request is matched by a pattern instead of a
    // fixed text.
    EXPECT_TRUE(std::regex_match(requests[0], std::regex("GET /abc/17/next_update/\\?version=0\\.0\\.0&ts=[0-9]+")))
        << requests[0];
    const char* run_ = "SproutUpdater::RunUpdate";
    const char* query = "SproutUpdater::GetUpdateFrom";
    const char* leftovers = "SproutUpdater::CheckUnprocessedFiles";
    // The list is compared in full and in order, so an added, dropped or respelled log line in the
    // program fails here. RunLines also checks that "updater.log" holds the same lines as the
    // console.
    EXPECT_EQ(RunLines(run),
              (std::vector<std::string>{
                  Line("INFO", run_, "Call update with abc 17"),
                  Line("INFO", run_, "Target config is. up_abc.bin"),
                  Line("INFO", run_, "Current version is: 0.0.0"),
                  Line("INFO", query, "Formed update URL: http://127.0.0.1:PORT/abc/17/next_update/?version=0.0.0&ts=N"),
                  Line("INFO", query, "Update URL responce: {}"),
                  AssertionLine(kHasUpdate),
                  Line("INFO", run_, "abc_17 update key to 0.0.0"),
                  Line("INFO", run_, "Update updater config finsih."),
                  Line("INFO", leftovers, "call"),
                  Line("INFO", leftovers, "Cheking unprocessed files. updater\\abc17"),
                  Line("INFO", leftovers, "No target dir"),
                  Line("INFO", run_, "Update process finish"),
              }));
}

// Each installed version becomes the next question: 1.0 leads to 1.1, 1.1 to 1.2, and 1.2 has no
// scripted answer, which ends the loop after three queries.
TEST_F(UpdaterRunTest, ChainOfUpdatesIsInstalledInTurnAndTheLastRecorded)
{
    // The abc_18 entry belongs to another key and must come through the rewrite of the
    // configuration unchanged.
    WriteConfig({{"abc_17", "1.0"}, {"abc_18", "3.0"}});
    const std::string first = Zip({DataEntry("data.bin", 150000, 'a'), DataEntry("only11.txt", 10, 'o'),
                                   FolderEntry("docs/"), DataEntry("docs/one.txt", 20, 'd')});
    // Both packages carry data.bin with different sizes and seeds, so the file left at the end
    // tells which package was installed last. The files found just in the first package must
    // outlive the second installation.
    const std::string second = Zip({DataEntry("data.bin", 180000, 'b')});
    Serve("p11.zip", first);
    Serve("p12.zip", second);
    Offer("1.0", "1.1", Link("p11.zip"));
    Offer("1.1", "1.2", Link("p12.zip"));

    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    // DataEntry computes its bytes from size and seed alone, so calling it again with the same
    // values gives the expected content.
    EXPECT_EQ(ReadText(InRun("data.bin")), DataEntry("data.bin", 180000, 'b').data);
    EXPECT_EQ(ReadText(InRun("only11.txt")), DataEntry("only11.txt", 10, 'o').data);
    EXPECT_EQ(ReadText(InRun("docs/one.txt")), DataEntry("docs/one.txt", 20, 'd').data);
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.2"}, {"abc_18", "3.0"}}));
    // The sizes are those of the zip files, not of their contents. HostSummary expects the first
    // as the total until the first "DownloadFinish" and the second after it, so their order must
    // follow the chain.
    EXPECT_EQ(HostSummary({first.size(), second.size()}),
              (std::vector<std::string>{"progress", "DownloadFinish", "progress", "DownloadFinish", "completed"}));
    EXPECT_EQ(QueriedVersions(), (std::vector<std::string>{"1.0", "1.1", "1.2"}));
    const std::vector<std::string> lines = RunLines(run);
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::RunUpdate", "Update to version: 1.1")));
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::RunUpdate", "Update to version: 1.2")));
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::RunUpdate", "abc_17 update key to 1.2")));
    // Progress lines come from the shared source.
    EXPECT_TRUE(HasLineContaining(lines, " INFO hh:mm:ss General progress_cb_func progress "));
    // The last report of a download has the received count equal to the total, here the size of
    // the second zip.
    EXPECT_TRUE(HasLine(lines, " INFO hh:mm:ss General progress_cb_func progress " + std::to_string(second.size())
                                   + " " + std::to_string(second.size())));
}

// The test reads one console line and then closes its end of the pipe while the updater is still
// working. The updater must carry on: install the package, start the game again, record 1.1 and
// write the rest of its log to the file.
TEST_F(UpdaterRunTest, ConsoleReaderThatQuitsDoesNotStopTheInstallation)
{
    InstallGame();
    updater::test::CChildProgram& game = StartGame();
    WriteConfig({{"abc_17", "1.0"}});
    Serve("w.zip",
          Zip({{"wrapper.dll", std::string(5000, 'w'), true, S_IFREG | 0644}, DataEntry("level.dat", 60000, 'l')}));
    // The download takes a while, so its progress lines come after the reader has gone.
    OverrideFile("w.zip", "pause_ms", 20);
    Offer("1.0", "1.1", Link("w.zip"));

    updater::test::CChildProgram program;
    UpdaterRun run;
    // The empty braces keep the usual arguments and environment, and the last argument selects the
    // pipe. No output file is set then, so FinishUpdater leaves run.output empty.
    ASSERT_TRUE(StartUpdater(&program, &run, {}, {}, true));
    // Waiting for the first line proves that the console worked before the pipe was closed, so the
    // failure reported later comes from the closed pipe.
    EXPECT_EQ(Lines(program.ReadLine()), std::vector<std::string>{Line("INFO", "SproutUpdater::RunUpdate", "Call update with abc 17")});
    program.CloseOutput();
    FinishUpdater(&program, &run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game.Wait(), -1);
    // One start was recorded by StartGame and the second comes from the updater. The restarted
    // game is detached and may record its start after the updater has ended, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return GameStarts().size() == 2; }));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.1"}}));
    EXPECT_EQ(ReadText(InRun("level.dat")), DataEntry("level.dat", 60000, 'l').data);
    // RunLines would fail here, as it compares the log file with run.output, which is empty for a
    // piped run. The log file is read by itself instead.
    const std::vector<std::string> lines = LogFileLines(run.logStart);
    // Exactly one report is expected: the console log goes off at the first failed write, so later
    // lines cause no further errors.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         " ERR hh:mm:ss General SproutConsoleLogListener::Write Console output failed: Broken pipe; the "
                         "console log is off"),
              1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Line("INFO", "SproutUpdater::RunUpdate", "Update process finish"));
}

// An offer of the version already held is still downloaded and installed, but its version counts
// as reached, so the service is not asked a second time.
TEST_F(UpdaterRunTest, SameVersionOfferedAgainIsInstalledOnce)
{
    WriteConfig({{"abc_17", "1.0"}});
    Serve("again.zip", Zip({DataEntry("again.txt", 100, 'x')}));
    Offer("1.0", "1.0", Link("again.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(QueriedVersions(), std::vector<std::string>{"1.0"});
    EXPECT_EQ(CountRequests("GET /pkg/again.zip"), 1u);
    EXPECT_TRUE(platform::os::Exists(InRun("again.txt")));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    // No package sizes are passed, so HostSummary skips the check of the total and checks just
    // that the received count neither falls nor passes it.
    EXPECT_EQ(HostSummary(), (std::vector<std::string>{"progress", "DownloadFinish", "completed"}));
}

// The offers go 1.0, 1.1, 1.2 and back to 1.1. The step back is installed like the others, and the
// loop stops before asking about 1.1 a second time.
TEST_F(UpdaterRunTest, CycleOfVersionsStopsAtTheRepeat)
{
    WriteConfig({{"abc_17", "1.0"}});
    Serve("c11.zip", Zip({DataEntry("c.txt", 100, '1')}));
    Serve("c12.zip", Zip({DataEntry("c.txt", 100, '2')}));
    Offer("1.0", "1.1", Link("c11.zip"));
    Offer("1.1", "1.2", Link("c12.zip"));
    Offer("1.2", "1.1", Link("c11.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(QueriedVersions(), (std::vector<std::string>{"1.0", "1.1", "1.2"}));
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.1"}}));
    // The content from c11.zip is back in place of that from c12.zip, which shows that the third
    // package was installed before the loop stopped.
    EXPECT_EQ(ReadText(InRun("c.txt")), DataEntry("c.txt", 100, '1').data);
    EXPECT_TRUE(HasLine(RunLines(run), Line("WARN", "SproutUpdater::RunUpdate",
                                            "Version 1.1 was reached before in this run; stop asking.")));
    EXPECT_EQ(m_host.Texts().back(), "completed");
}

// One answer of the service and the check that must reject it. CaseName makes the name part of the
// test's name, so it has to be unique in the table and made of letters, digits or underscores.
struct BadAnswer {
    const char* name;
    int status;
    std::string body;
    const char* failedCheck;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const BadAnswer& answer)
{
    return out << answer.name;
}

class UpdaterBadAnswer : public CUpdaterProgram, public ::testing::WithParamInterface<BadAnswer> {};

// A rejected answer counts as nothing newer: the run ends with status 0, the host hears
// "completed" with no download messages, and the configuration keeps 1.0.
TEST_P(UpdaterBadAnswer, IsLoggedAndLeavesTheVersion)
{
    WriteConfig({{"abc_17", "1.0"}});
    Serve("p.zip", Zip({DataEntry("never.txt", 10, 'n')}));
    // The body is sent as it stands, unlike with Offer, which builds valid JSON. This is how
    // broken answers reach the updater.
    AnswerQuery("1.0", GetParam().status, GetParam().body);
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(HasLine(RunLines(run), AssertionLine(GetParam().failedCheck))) << run.output;
    EXPECT_EQ(m_host.Texts(), std::vector<std::string>{"completed"});
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
    EXPECT_FALSE(platform::os::Exists(InRun("never.txt")));
}

// Nested(2) gives "[[]]". The brackets balance, so the text is well formed and its depth is the
// one reason for the parser to refuse it.
std::string Nested(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The checks run in order: parsing, "update" present, "update" an object, version, link. A member
// of the wrong type is reported like a missing one, as NumberVersion and ObjectLink show. A status
// of 500 is reported as a parsing failure although the body is valid. NestedPastTheLimit must fail
// at parsing; were it parsed, it would fail at kHasUpdate like ArrayRoot.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterBadAnswer,
    ::testing::Values(
        BadAnswer{"Empty", 200, "{}", kHasUpdate}, BadAnswer{"NullUpdate", 200, "{\"update\":null}", kUpdateIsObject},
        BadAnswer{"NoLink", 200, "{\"update\":{\"version\":\"1.1\"}}", kHasLink},
        BadAnswer{"NoVersion", 200, "{\"update\":{\"link\":\"http://127.0.0.1:1/p.zip\"}}", kHasVersion},
        BadAnswer{"ArrayRoot", 200, "[1]", kHasUpdate},
        BadAnswer{"NumberVersion", 200, "{\"update\":{\"version\":1.1,\"link\":\"http://127.0.0.1:1/p.zip\"}}",
                  kHasVersion},
        BadAnswer{"ObjectLink", 200, "{\"update\":{\"version\":\"1.1\",\"link\":{}}}", kHasLink},
        BadAnswer{"NotFoundPage", 200,
                  "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>{\"update\":{}}</body></html>",
                  kLinkParse},
        BadAnswer{"ServerError", 500, "{\"update\":{\"version\":\"1.1\",\"link\":\"http://127.0.0.1:1/p.zip\"}}",
                  kLinkParse},
        BadAnswer{"NotJson", 200, "update 1.1", kLinkParse},
        BadAnswer{"NestedPastTheLimit", 200, Nested(1100), kLinkParse}),
    CaseName());

struct VersionCase {
    const char* name;
    std::string version;
    std::optional<std::string> logged; // the version as the refusal shows it; none: accepted
};

std::ostream& operator<<(std::ostream& out, const VersionCase& value)
{
    return out << value.name;
}

class UpdaterOfferedVersion : public CUpdaterProgram, public ::testing::WithParamInterface<VersionCase> {};

// An accepted version is installed and recorded. A refused one is logged and ends the updating
// before its package is requested, with both configuration entries as they were.
TEST_P(UpdaterOfferedVersion, IsAPlainShortTextOrRefused)
{
    WriteConfig({{"abc_17", "1.0"}, {"abc_18", "3.0"}});
    Serve("v.zip", Zip({DataEntry("v.txt", 100, 'v')}));
    Offer("1.0", GetParam().version, Link("v.zip"));
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(m_host.Texts().back(), "completed");
    const std::vector<std::string> lines = RunLines(run);
    // This asks whether a refusal text is present, not whether it is empty: the Empty case holds
    // "" and is still a refusal.
    if (!GetParam().logged) {
        EXPECT_EQ(Config(), ConfigText({{"abc_17", GetParam().version}, {"abc_18", "3.0"}}));
        EXPECT_TRUE(platform::os::Exists(InRun("v.txt")));
        return;
    }
    EXPECT_TRUE(HasLine(lines, Line("WARN", "SproutUpdater::GetUpdateFrom",
                                    "Version refused: \"" + *GetParam().logged + "\"")))
        << run.output;
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}, {"abc_18", "3.0"}}));
    EXPECT_EQ(CountRequests("GET /pkg/v.zip"), 0u);
    EXPECT_FALSE(platform::os::Exists(InRun("v.txt")));
}

// The limit is 64 characters: Longest has 59 nines and 5 others, TooLong has 65. ZeroByte passes
// its length, 8, because the text would otherwise end at the zero. Markup would close its own
// element in the configuration. The log shows control bytes as \x00 or \x0A but leaves the bytes
// of a non-ASCII letter as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterOfferedVersion,
    ::testing::Values(VersionCase{"Longest", std::string(59, '9') + "a.Z-_", std::nullopt},
                      VersionCase{"ZeroByte", std::string("1.1\0<x/>", 8), "1.1\\x00<x/>"},
                      VersionCase{"Empty", "", ""}, VersionCase{"TooLong", std::string(65, '1'), std::string(65, '1')},
                      VersionCase{"Markup", "1.1</abc_17>", "1.1</abc_17>"},
                      VersionCase{"LineFeed", "1.1\n2", "1.1\\x0A2"}, VersionCase{"Space", "1 2", "1 2"},
                      VersionCase{"NotAscii", "1.\xC3\xA9", "1.\xC3\xA9"}),
    CaseName());

TEST_F(UpdaterRunTest, NoServiceListeningCountsAsNothingNewer)
{
    WriteConfig({{"abc_17", "1.0"}});
    const UpdaterRun run = RunUpdater({}, {{"SPROUT_UPDATE_SERVICE", "http://127.0.0.1:" + std::to_string(FreePort())}});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = RunLines(run);
    EXPECT_TRUE(HasLine(lines, AssertionLine(kLinkParse)));
    EXPECT_TRUE(HasLine(lines, Line("INFO", "SproutUpdater::GetUpdateFrom", "Update URL responce: ")));
    EXPECT_EQ(m_host.Texts(), std::vector<std::string>{"completed"});
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "1.0"}}));
}

// A failed save does not stop the run: the host still gets "completed" and the status stays 0.
TEST_F(UpdaterRunTest, FailedConfigurationSaveIsLogged)
{
    // A folder standing at the configuration's name: it reads as empty and cannot be replaced.
    ASSERT_EQ(::mkdir(InRun("up_abc.bin").c_str(), 0700), 0);
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = RunLines(run);
    const auto failed = std::find(lines.begin(), lines.end(),
                                  Line("ERR", "SproutUpdater::RunUpdate", "Config save failed: up_abc.bin"));
    ASSERT_NE(failed, lines.end());
    // The error must stand directly before the line that closes the configuration step, so the two
    // are compared as neighbours.
    EXPECT_EQ(*(failed + 1), Line("INFO", "SproutUpdater::RunUpdate", "Update updater config finsih."));
    EXPECT_EQ(m_host.Texts(), std::vector<std::string>{"completed"});
}

// The characters &, = and the blank become %26, %3D and %20. A bare & would end the captured
// version early and the request would not match the pattern of QueriedVersions, leaving the list
// empty.
TEST_F(UpdaterRunTest, VersionTextIsPercentEncodedInTheQuery)
{
    WriteConfig({{"abc_17", "1.0&x=1 2"}});
    const UpdaterRun run = RunUpdater();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(QueriedVersions(), std::vector<std::string>{"1.0%26x%3D1%202"});
}

// The arguments replace the usual ones as a whole, so all four are given. The fixture's own host
// keeps running on another port and must hear nothing.
TEST_F(UpdaterRunTest, NoHostOnThePortStillEndsTheRun)
{
    const UpdaterRun run = RunUpdater({"abc", "17", std::to_string(FreePort()), GamePath()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "0.0.0"}}));
    EXPECT_EQ(RunLines(run).back(), Line("INFO", "SproutUpdater::RunUpdate", "Update process finish"));
    EXPECT_TRUE(m_host.Texts().empty());
}

// One set of starting conditions that the program must refuse, with a part of the message it must
// print.
struct BadStart {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> service; // the service address; nullopt: the stand-in's
    const char* message;                // on standard error
};

std::ostream& operator<<(std::ostream& out, const BadStart& start)
{
    return out << start.name;
}

class UpdaterBadStart : public CUpdaterProgram, public ::testing::WithParamInterface<BadStart> {};

// Bad starting values are refused before anything is written: even "updater.log" is absent. The
// captured output files lie beside the run folder, so they don't disturb the check for an empty
// folder.
TEST_P(UpdaterBadStart, EndsWithStatusTwoAndCreatesNothing)
{
    std::map<std::string, std::optional<std::string>> environment;
    if (GetParam().service)
        environment["SPROUT_UPDATE_SERVICE"] = GetParam().service;
    const UpdaterRun run = RunUpdater(GetParam().arguments, environment);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
    std::vector<platform::os::DirEntry> entries;
    platform::os::ListFolder(RunFolder(), "*", &entries);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(m_host.Texts().empty());
}

const char kUsage[] = "usage: SproutUpdater <AppClass> <AppCode> <port> <game path>";

// Class and code become parts of names such as "up_abc.bin" and "updater/abc17", so "../x" and
// "a/b" would change the folder. The class also begins the key, which is an element name in the
// configuration, and such a name cannot start with a digit; the code can, as 17 does.
// ServiceNotHttp has good arguments and fails on the address alone.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterBadStart,
    ::testing::Values(BadStart{"ThreeArguments", {"abc", "17", "5555"}, std::nullopt, kUsage},
                      BadStart{"ClassLeavesTheFolder", {"../x", "17", "5555", "/g/game"}, std::nullopt, kUsage},
                      BadStart{"CodeWithSlash", {"abc", "a/b", "5555", "/g/game"}, std::nullopt, kUsage},
                      BadStart{"ClassStartsWithDigit", {"1abc", "17", "5555", "/g/game"}, std::nullopt, kUsage},
                      BadStart{"ServiceNotHttp", {"abc", "17", "5555", "/g/game"}, "ftp://127.0.0.1/", "ftp://"}),
    CaseName());

// Unlike the arguments in the table above, a port that is not a number does not prevent the start:
// the run records its version and ends normally.
TEST_F(UpdaterRunTest, PortThatIsNoNumberGivesPortZeroAndTheRunGoesOn)
{
    const UpdaterRun run = RunUpdater({"abc", "17", "abc", GamePath()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Config(), ConfigText({{"abc_17", "0.0.0"}}));
    EXPECT_EQ(RunLines(run).back(), Line("INFO", "SproutUpdater::RunUpdate", "Update process finish"));
}

// A negative number does get as far as ZeroMQ, which rejects it. The log is already open by then,
// so the error appears in it, but the configuration has not yet been written.
TEST_F(UpdaterRunTest, PortTheMessagingLibraryRefusesEndsWithStatusThree)
{
    const UpdaterRun run = RunUpdater({"abc", "17", "-5", GamePath()});
    EXPECT_EQ(run.status, 3);
    const std::vector<std::string> lines = RunLines(run);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " CRIT hh:mm:ss UnName_0 main ZeroMQ error: Invalid argument");
    EXPECT_FALSE(platform::os::Exists(InRun("up_abc.bin")));
}

// A second host with its own log file takes the place of the fixture's. Its empty answers must
// leave the outcome as with the usual host: status 0 and the single message "completed".
TEST_F(UpdaterRunTest, HostAnsweringEmptyFramesChangesNothing)
{
    updater::test::CUpdaterHostProcess emptyHost;
    ASSERT_TRUE(emptyHost.Start(m_folder / "empty-host.log", true));
    const UpdaterRun run = RunUpdater({"abc", "17", std::to_string(emptyHost.Port()), GamePath()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(emptyHost.Texts(), std::vector<std::string>{"completed"});
}

} // namespace
