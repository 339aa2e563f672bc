/*
 * Checks the log manager together with its sources and its capture, console and file listeners. In
 * the usual path a listener is registered, a source is tied to the manager, AddLog queues records,
 * and a dispatch thread hands them to the listeners. A test therefore calls Flush or Stop before
 * it reads what a listener got. Most tests use a manager of their own, so their records do not mix
 * with those of the shared instance.
 */
#include "updater/ConsoleLogListener.h"
#include "updater/FileLogListener.h"
#include "updater/LogManager.h"
#include "updater/LogSource.h"
#include "updater/tests/LogTestSupport.h"

#include "platform/os/tests/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using updater::AddLog;
using updater::SproutFileLogListener;
using updater::SproutLogManager;
using updater::SproutLogRecord;
using updater::SproutLogSource;
using updater::test::CCaptureListener;

// Logs the numbers from "from" up to but not including "to", so consecutive calls such as 0 to 10
// and 10 to 20 join without a gap.
void LogNumbers(const SproutLogSource& source, int from, int to)
{
    for (int i = from; i < to; ++i)
        AddLog("here", std::to_string(i), source, 3, 1, "LogNumbers");
}

// The lines a default capture listener should hold after LogNumbers with the same range: a space,
// the number and a line feed, so 7 gives " 7\n".
std::vector<std::string> NumberLines(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i)
        lines.push_back(" " + std::to_string(i) + "\n");
    return lines;
}

TEST(LogManager, RecordsReachEveryListenerInQueueOrder)
{
    SproutLogManager manager;
    CCaptureListener first;
    CCaptureListener second;
    manager.AddListener(&first);
    manager.AddListener(&second);
    manager.AddListener(&first); // a second registration changes nothing
    const SproutLogSource source("ordered", &manager);
    LogNumbers(source, 0, 300);
    manager.Flush();
    // Comparing the whole list checks order and count at once: a doubled registration would show
    // as 600 lines instead of 300.
    EXPECT_EQ(first.Lines(), NumberLines(0, 300));
    EXPECT_EQ(second.Lines(), NumberLines(0, 300));
}

TEST(LogManager, RecordCarriesSourceAndCallerFields)
{
    SproutLogManager manager;
    // Fields are written in the order listed, not by number. Here 3 and 0 both give the source
    // name, 5 turns severity 2 into WARN, and 9 is the message.
    CCaptureListener listener({3, 0, 1, 2, 4, 5, 9});
    manager.AddListener(&listener);
    const SproutLogSource source("Src", &manager);
    AddLog("file.cpp(3)", "hello\n", source, 2, 5, "Fn");
    manager.Flush();
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{" Src Src file.cpp(3) Fn lvl=5 WARN hello\n"}));
}

TEST(LogManager, OneTrailingLineFeedIsRemoved)
{
    SproutLogManager manager;
    CCaptureListener listener({9});
    manager.AddListener(&listener);
    const SproutLogSource source("s", &manager);
    // The listener ends each line with a line feed of its own. So "x\n" loses one and gets one
    // back, "x\n\n" still shows two, and a lone "\n" becomes an empty message.
    AddLog("", "x\n", source, 3, 1, "f");
    AddLog("", "x\n\n", source, 3, 1, "f");
    AddLog("", "\n", source, 3, 1, "f");
    manager.Flush();
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{" x\n", " x\n\n", " \n"}));
}

TEST(LogManager, RecordIdsGrowByOne)
{
    SproutLogManager manager;
    CCaptureListener listener({10});
    manager.AddListener(&listener);
    const SproutLogSource source("s", &manager);
    LogNumbers(source, 0, 2);
    manager.Flush();
    const std::vector<std::string> lines = listener.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The number starts after the first four characters of the line. Only the difference is
    // checked, so the test does not depend on where the ids start.
    EXPECT_EQ(std::stoi(lines[1].substr(4)), std::stoi(lines[0].substr(4)) + 1);
}

TEST(LogManager, StopWritesEveryQueuedRecordAndIsIdempotent)
{
    SproutLogManager manager;
    CCaptureListener listener;
    manager.AddListener(&listener);
    const SproutLogSource source("s", &manager);
    LogNumbers(source, 0, 1000);
    // There is no Flush before this, so Stop itself must deliver what is still queued.
    manager.Stop();
    EXPECT_EQ(listener.Lines(), NumberLines(0, 1000));
    LogNumbers(source, 1000, 1001); // after the stop records are dropped
    manager.Flush();
    manager.Stop();
    EXPECT_EQ(listener.Lines().size(), 1000u);
}

TEST(LogManager, TeardownWritesQueuedRecordsAndReleasesListeners)
{
    CCaptureListener listener;
    {
        // The manager is on the heap in a scope of its own, so that it is destroyed before the
        // listener. No Flush or Stop is called: the destructor has to deliver the 500 records.
        auto manager = std::make_unique<SproutLogManager>();
        manager->AddListener(&listener);
        const SproutLogSource source("s", manager.get());
        LogNumbers(source, 0, 500);
    }
    EXPECT_EQ(listener.Lines(), NumberLines(0, 500));
    // The listener outlives the manager; its destructor must not reach it.
}

TEST(LogManager, UnregisteredListenerGetsNothingMore)
{
    SproutLogManager manager;
    CCaptureListener kept;
    auto leaving = std::make_unique<CCaptureListener>();
    manager.AddListener(&kept);
    manager.AddListener(leaving.get());
    const SproutLogSource source("s", &manager);
    LogNumbers(source, 0, 10);
    // Without this Flush some of the first ten records could still be queued when the listener
    // leaves, and its count would depend on timing.
    manager.Flush();
    manager.RemoveListener(leaving.get());
    LogNumbers(source, 10, 20);
    manager.Flush();
    EXPECT_EQ(leaving->Lines(), NumberLines(0, 10));
    EXPECT_EQ(kept.Lines(), NumberLines(0, 20));
}

// A listener destroyed while another thread logs is never called after its
// destructor returned: AddressSanitizer reports any call into the freed object.
TEST(LogManager, ListenerDestroyedWhileRecordsFlow)
{
    SproutLogManager manager;
    const SproutLogSource source("s", &manager);
    std::atomic<bool> running{true};
    // Logs without a pause, so that records are likely to be in flight at each moment a listener
    // is destroyed.
    std::thread producer([&] {
        while (running)
            AddLog("", "flowing", source, 3, 1, "producer");
    });
    for (int round = 0; round < 25; ++round) {
        auto listener = std::make_unique<CCaptureListener>();
        manager.AddListener(listener.get());
        // Not an ASSERT: the producer must still be stopped and joined.
        EXPECT_TRUE(listener->WaitForLines(3)) << "round " << round << ": no lines came";
        // RemoveListener is not called, so the listener's destructor must take it out of the
        // manager while the producer goes on logging.
        listener.reset();
    }
    running = false;
    producer.join();
    manager.Stop();
}

// Ignores SIGPIPE for a scope, as the updater does, and puts the old action back.
class CScopedIgnoredBrokenPipe {
public:
    CScopedIgnoredBrokenPipe()
    {
        // The braces clear the mask and the flags, so that sigaction reads no indeterminate
        // values.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &m_saved);
    }
    ~CScopedIgnoredBrokenPipe() { sigaction(SIGPIPE, &m_saved, nullptr); }
    CScopedIgnoredBrokenPipe(const CScopedIgnoredBrokenPipe&) = delete;
    CScopedIgnoredBrokenPipe& operator=(const CScopedIgnoredBrokenPipe&) = delete;

private:
    struct sigaction m_saved {};
};

TEST(ConsoleLogListener, FailedWriteTurnsItOffAndIsLoggedOnceForTheOthers)
{
    const CScopedIgnoredBrokenPipe ignored;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With no reader left, a write to the other end fails with EPIPE. The default action of
    // SIGPIPE would end the test program before that error could be seen, hence the guard above.
    close(ends[0]); // the reader is gone
    // The stream takes over the descriptor, so the fclose at the end closes both.
    std::FILE* out = fdopen(ends[1], "w");
    ASSERT_NE(out, nullptr);
    {
        SproutLogManager manager;
        const SproutLogSource source("Test", &manager);
        updater::SproutConsoleLogListener console(out);
        console.SetFields({9});
        CCaptureListener others;
        manager.AddListener(&console);
        manager.AddListener(&others);
        LogNumbers(source, 0, 3);
        manager.Flush();
        manager.Flush(); // the report of the failure is queued while the first record is handed out
        EXPECT_TRUE(console.HasFailed());
        // The other listener must get all three records as well as the report: one failing
        // listener does not cost the others anything.
        std::vector<std::string> expected = NumberLines(0, 3);
        expected.push_back(" Console output failed: Broken pipe; the console log is off\n");
        // The report comes once, wherever the dispatch thread was when the write failed.
        EXPECT_THAT(others.Lines(), ::testing::UnorderedElementsAreArray(expected));
        // The listeners were declared after the manager and are destroyed before it, so
        // dispatching is ended first. The stream is closed only after this scope, when the console
        // listener no longer exists.
        manager.Stop();
    }
    std::fclose(out);
}

TEST(LogSource, WithoutManagerPrintsAndQueuesNothing)
{
    const SproutLogSource detached("lonely", nullptr);
    ::testing::internal::CaptureStdout();
    // With no manager there is no queue to put the record in; the notice on standard output is all
    // that comes of the call, and the message is not in it.
    AddLog("", "lost", detached, 3, 1, "f");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Call AddLog on uninitialized SproutLogSource ");
}

TEST(LogSource, NamedSourceKeepsItsNameAsDisplayName)
{
    const SproutLogSource source("Updater", nullptr);
    EXPECT_EQ(source.Name(), "Updater");
    EXPECT_EQ(source.DisplayName(), "Updater");
}

TEST(LogSource, UnnamedSourcesAreNumberedFromZeroInAFreshProcess)
{
    // The counter is process-wide: run in a freshly started copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The named source sits between the unnamed ones to show that it uses up no number: the next
    // unnamed one is UnName_2, not UnName_3. The result comes back as the exit code, because the
    // statement runs in another process.
    EXPECT_EXIT(
        {
            const SproutLogSource first("", nullptr);
            const SproutLogSource second("", nullptr);
            const SproutLogSource named("named", nullptr);
            const SproutLogSource third("", nullptr);
            const bool ok = first.Name() == "UnName_0" && second.Name() == "UnName_1"
                            && third.Name() == "UnName_2" && third.DisplayName() == "UnName_2";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogManager, GeneralSourceBelongsToTheManager)
{
    SproutLogManager manager;
    EXPECT_EQ(manager.GeneralSource().Name(), "General");
    EXPECT_EQ(manager.GeneralSource().Manager(), &manager);
    EXPECT_EQ(SproutLogManager::Instance().GeneralSource().Manager(), &SproutLogManager::Instance());
}

// Builds a record by hand, so that the file listener can be tested without a manager or a dispatch
// thread.
SproutLogRecord FileRecord(const std::string& message)
{
    SproutLogRecord record;
    record.sourceName = "src";
    record.severity = 3;
    record.level = 1;
    record.message = message;
    return record;
}

TEST(FileLogListener, DefaultsAndFileName)
{
    const SproutFileLogListener listener;
    EXPECT_EQ(listener.FileName(), "updater.log");
    EXPECT_EQ(listener.Fields(), (std::vector<int>{3, 5, 9}));
    EXPECT_EQ(listener.MaxSeverity(), 3);
    EXPECT_EQ(listener.MaxLevel(), 10000);
}

TEST(FileLogListener, CreatesTheFileAndAppendsRecordsWithCrLf)
{
    platform::os::test::CTestFolder folder;
    SproutFileLogListener listener(folder / "updater.log");
    listener.OnRecord(FileRecord("first"));
    // The file is read while the listener still exists, so the text must have reached it by the
    // time OnRecord returns. An empty line follows each record.
    EXPECT_EQ(platform::os::test::ReadText(folder / "updater.log"), " src INFO first\r\n\r\n");
    // A line feed inside the message becomes CR LF too, and the second record is added after the
    // first instead of replacing it.
    listener.OnRecord(FileRecord("two\nlines"));
    EXPECT_EQ(platform::os::test::ReadText(folder / "updater.log"),
              " src INFO first\r\n\r\n src INFO two\r\nlines\r\n\r\n");
}

TEST(FileLogListener, WritesThroughTheManager)
{
    platform::os::test::CTestFolder folder;
    SproutLogManager manager;
    SproutFileLogListener listener(folder / "updater.log");
    manager.AddListener(&listener);
    const SproutLogSource source("Up", &manager);
    AddLog("", "kept", source, 3, 1, "f");
    // Severity 4 is above the listener's default maximum of 3, so this record must not reach the
    // file.
    AddLog("", "dropped", source, 4, 1, "f");
    manager.Stop();
    EXPECT_EQ(platform::os::test::ReadText(folder / "updater.log"), " Up INFO kept\r\n\r\n");
}

} // namespace
