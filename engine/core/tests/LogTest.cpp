/*
 * Checks a log that writes to a start-up file until Open switches it to a named file. The fixture
 * gives each test its own folder and a clock it sets by hand, so whole lines can be compared, time
 * prefix included. The tests follow the time format, the switch between files and its failures,
 * the echo of errors, wide text and its length limit, and writing from several threads. The last
 * group covers file permissions, symbolic links and a missing start-up folder.
 */
#include "engine/core/Log.h"

#include "engine/core/TextConversion.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using zj::core::CLog;
using zj::fs::CPath;

using platform::os::test::ReadText;

// getline removes the line feeds, and a final one does not produce an extra empty entry, so the
// size equals the number of log lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// A log whose start-up file lives in the test's own folder and whose clock the test sets.
class LogTest : public ::testing::Test {
protected:
    std::unique_ptr<CLog> MakeLog()
    {
        // The clock captures the fixture, so the log must not outlive it; the tests keep it in a
        // local variable.
        return std::make_unique<CLog>(CPath(zj::core::Utf8ToWide(m_folder.Path())), [this] { return m_now.load(); });
    }

    std::string PathOf(const std::string& name) const { return m_folder.Path() + "/" + name; }
    CPath WidePathOf(const std::string& name) const { return CPath(zj::core::Utf8ToWide(PathOf(name))); }
    std::string Startup() const { return ReadText(PathOf("startup.zjlog")); }

    platform::os::test::CTestFolder m_folder;
    // Atomic, so the clock may be read from several writing threads at once.
    std::atomic<uint32_t> m_now{0};
};

TEST_F(LogTest, PrefixGivesHoursMinutesSecondsMillisecondsChannelAndLevel)
{
    auto log = MakeLog();
    // 62500 ms is one minute, two seconds and 500 ms.
    m_now = 62500;
    log->Write("core", 1, "loaded %d packages", 3);
    EXPECT_EQ(Startup(), "[00:01:02:500][core][1]: loaded 3 packages\n");
}

TEST_F(LogTest, HoursAreNotWrappedAtADay)
{
    auto log = MakeLog();
    // 25 hours, and 61001 ms for one minute, one second and one millisecond.
    m_now = 25 * 3600000u + 61001;
    log->Write("app", 0, "late");
    EXPECT_EQ(Startup(), "[25:01:01:001][app][0]: late\n");
}

TEST_F(LogTest, TicksWrapAround)
{
    // Times count from the clock's value when the log is made. Unsigned subtraction survives the
    // wrap: 0x100 - 0xFFFFFF00 is 0x200, or 512 ms.
    m_now = 0xFFFFFF00u;
    auto log = MakeLog();
    m_now = 0x100;
    log->Write("core", 1, "after the wrap");
    EXPECT_EQ(Startup(), "[00:00:00:512][core][1]: after the wrap\n");
}

TEST_F(LogTest, OpenMovesLaterLinesToTheLogFileAndRestartsTimes)
{
    auto log = MakeLog();
    m_now = 1500;
    log->Write("core", 1, "before");
    m_now = 5000;
    ASSERT_TRUE(log->Open(WidePathOf("log.zjlog")));
    EXPECT_TRUE(log->IsOpened());
    // Open at 5000 set a new zero, so this line is stamped 6250 - 5000 = 1250 ms.
    m_now = 6250;
    log->Write("core", 1, "after");

    EXPECT_EQ(Startup(), "[00:00:01:500][core][1]: before\n");
    EXPECT_EQ(ReadText(PathOf("log.zjlog")), "[00:00:00:000][log][1]: log created\n[00:00:01:250][core][1]: after\n");
}

TEST_F(LogTest, SecondOpenFailsAndKeepsTheFirstFile)
{
    auto log = MakeLog();
    ASSERT_TRUE(log->Open(WidePathOf("first.zjlog")));
    EXPECT_FALSE(log->Open(WidePathOf("second.zjlog")));
    log->Write("core", 1, "still here");
    // The refused name must not even have been created on disk.
    EXPECT_NE(access(PathOf("second.zjlog").c_str(), F_OK), 0);
    EXPECT_EQ(Lines(ReadText(PathOf("first.zjlog"))).back(), "[00:00:00:000][core][1]: still here");
}

TEST_F(LogTest, FailedOpenKeepsTheStartupFileAndMayBeRetried)
{
    auto log = MakeLog();
    // The folder named missing does not exist, so the file cannot be created.
    EXPECT_FALSE(log->Open(WidePathOf("missing/log.zjlog")));
    EXPECT_FALSE(log->IsOpened());
    log->Write("core", 1, "kept");
    const std::vector<std::string> lines = Lines(Startup());
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match just at the beginning, so this tests for a
    // prefix; the path after it depends on the test folder.
    EXPECT_EQ(lines[0].rfind("[00:00:00:000][log][3]: cannot open the log file ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("missing/log.zjlog"), std::string::npos);
    EXPECT_EQ(lines[1], "[00:00:00:000][core][1]: kept");

    EXPECT_TRUE(log->Open(WidePathOf("log.zjlog")));
    EXPECT_EQ(ReadText(PathOf("log.zjlog")), "[00:00:00:000][log][1]: log created\n");
}

TEST_F(LogTest, ErrorsReachTheFileAndStandardErrorEachWithALineFeed)
{
    auto log = MakeLog();
    m_now = 7;
    ::testing::internal::CaptureStderr();
    // Level 3 goes to the file and to standard error, level 2 to the file alone.
    log->Write("res", 3, "asset %s not found", "logo");
    log->Write("res", 2, "only a warning");
    log->Flush();
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(echoed, "[00:00:00:007][res][3]: asset logo not found\n");
    EXPECT_EQ(Startup(), "[00:00:00:007][res][3]: asset logo not found\n[00:00:00:007][res][2]: only a warning\n");
}

TEST_F(LogTest, WideFormatIsWrittenAsUtf8)
{
    auto log = MakeLog();
    ::testing::internal::CaptureStderr();
    // In the wide format %s takes char16_t text. The surrogate pair must come out as one four-byte
    // UTF-8 sequence, not as two units encoded separately.
    log->WriteW("font", 3, u"%s=%d", u"\u0416\U0001F600", 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[00:00:00:000][font][3]: \xD0\x96\xF0\x9F\x98\x80=5\n");
    EXPECT_EQ(Startup(), "[00:00:00:000][font][3]: \xD0\x96\xF0\x9F\x98\x80=5\n");
}

TEST_F(LogTest, WideLinesAreCutAt4096Units)
{
    auto log = MakeLog();
    const std::u16string text(5000, u'x');
    log->WriteW("core", 1, u"%s", text.c_str());
    // The limit of 4096 units includes the terminator, so 4095 characters remain; the prefix does
    // not count towards it.
    EXPECT_EQ(Startup(), "[00:00:00:000][core][1]: " + std::string(4095, 'x') + "\n");
}

TEST_F(LogTest, LinesFromSeveralThreadsNeverInterleave)
{
    auto log = MakeLog();
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            // Thread 0 writes a, thread 7 writes h, so the number in a line tells which letter
            // must follow.
            const std::string body(300, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                log->Write("mt", 1, "%d %s", t, body.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The back-reference asks for 299 more of the same letter, so a line with another thread's
    // text inside cannot match.
    const std::regex whole(R"(\[00:00:00:000\]\[mt\]\[1\]: ([0-7]) ([a-h])\2{299})");
    const std::vector<std::string> lines = Lines(Startup());
    // 8 threads with 200 lines give 1600; a lost or broken line changes the count.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line.substr(0, 80);
        EXPECT_EQ(match[2].str()[0], 'a' + (match[1].str()[0] - '0'));
    }
}

TEST_F(LogTest, FilesAreOnlyTheUsers)
{
    auto log = MakeLog();
    ASSERT_TRUE(log->Open(WidePathOf("log.zjlog")));
    for (const char* name : {"startup.zjlog", "log.zjlog"}) {
        EXPECT_EQ(platform::os::test::ModeOf(PathOf(name)), 0600) << name;
    }
}

TEST_F(LogTest, PlantedLinksAreNeverFollowed)
{
    const std::string victim = PathOf("victim.txt");
    platform::os::test::WriteText(victim, "precious");
    // The links are made before the log, because it would otherwise create an ordinary start-up
    // file under that name.
    ASSERT_EQ(symlink(victim.c_str(), PathOf("startup.zjlog").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), PathOf("log.zjlog").c_str()), 0);

    auto log = MakeLog();
    log->Write("core", 1, "dropped");
    EXPECT_FALSE(log->Open(WidePathOf("log.zjlog")));
    log->Write("core", 1, "dropped too");
    // The target must be neither emptied nor appended to, whichever of the two names was opened.
    EXPECT_EQ(ReadText(victim), "precious");
}

TEST_F(LogTest, WithoutAStartupFolderLinesAreDropped)
{
    // An empty path means there is no start-up folder, and the clock stands still at 0.
    CLog log(CPath(), [] { return 0u; });
    log.Write("core", 1, "nowhere");
    // The name alone would land in the working directory, so nothing may appear there either.
    EXPECT_NE(access("startup.zjlog", F_OK), 0);
    EXPECT_TRUE(log.Open(WidePathOf("log.zjlog")));
    EXPECT_EQ(ReadText(PathOf("log.zjlog")), "[00:00:00:000][log][1]: log created\n");
}

TEST(EngineLog, StartsInThePerUserTemporaryFolder)
{
    zj::core::GetLog().Write("app", 1, "engine log %s", "ready");
    const std::string text = ReadText(platform::os::GetUserTempFolder() + "startup.zjlog");
    // The real clock makes the time unpredictable and other lines may be present, so the search
    // begins just after the time.
    EXPECT_NE(text.find("][app][1]: engine log ready\n"), std::string::npos) << text;
    EXPECT_EQ(&zj::core::GetLog(), &zj::core::GetLog());
}

} // namespace
