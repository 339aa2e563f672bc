/*
 * Checks the record of a single download without any network: which state changes it accepts, how
 * it reports them, when waiters are let go, and what Cancel and Restart do. The outcome of Cancel
 * and Restart depends on the current state and on whether a downloader or a queue is attached and
 * still alive. Two recording fakes take those roles: they note what is forwarded and change
 * nothing themselves, so a state seen after a call was set by the download or by the test. A
 * finished download refuses further changes until Restart puts it back to queued. The wait tests
 * and the last test add threads, to show that finishing wakes a waiter and that calls to the
 * downloader are made without the download's mutex held.
 */
#include "filedownloader/src/DownloadingFile.h"

#include "filedownloader/src/IDownloadRequeue.h"
#include "filedownloader/src/IFileDownloader.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace filedownloader {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Records what the download forwards; Cancel and Restart run a test's hook first.
class CRecordingFileDownloader : public IFileDownloader {
public:
    void SetMaxBlocks(unsigned int) override {}
    void SetConfirmCompletion(bool) override {}
    void StartDownload(const std::shared_ptr<DownloadingFile>&) override {}
    void Cancel(bool deleteFiles) override
    {
        // An empty std::function throws when called, so tests that set no hook must pass this
        // check. The hook runs before anything is recorded, in the middle of the forwarded call.
        if (hook)
            hook();
        cancels.push_back(deleteFiles);
    }
    void Restart() override
    {
        if (hook)
            hook();
        ++restarts;
        // State and error are read during the forwarded call, which shows whether the reset came
        // before it. A test whose Restart reaches this fake must set the file member first,
        // because lock() yields null otherwise.
        stateAtRestart = file.lock()->GetState();
        errorAtRestart = file.lock()->GetError();
    }
    const std::shared_ptr<DownloadingFile>& GetDownloadingFile() override { return m_None; }
    bool IsFinished() override { return false; }

    std::function<void()> hook;
    // Weak, so the fake does not keep alive the download under test.
    std::weak_ptr<DownloadingFile> file;
    std::vector<bool> cancels;
    int restarts = 0;
    // The states run from 0 to 5, so a value still at -1 shows that Restart was not forwarded.
    int stateAtRestart = -1;
    int errorAtRestart = -1;

private:
    // GetDownloadingFile returns a reference, so the empty pointer it hands out has to be a member
    // that outlives the call.
    std::shared_ptr<DownloadingFile> m_None;
};

class CRecordingQueue : public IDownloadRequeue {
public:
    void RequeueDownload(const std::shared_ptr<DownloadingFile>& file) override { requeued.push_back(file); }
    std::vector<std::shared_ptr<DownloadingFile>> requeued;
};

struct SRecorded {
    // Filled together in one callback: states[i] and files[i] belong to the same report.
    std::vector<int> states;
    std::vector<const DownloadingFile*> files;
};

// The callback holds the record by reference, so the caller must keep it alive until the
// download's last state change.
std::shared_ptr<DownloadingFile> MakeRecordedFile(SRecorded& recorded)
{
    auto file = std::make_shared<DownloadingFile>();
    file->SetStateCallback([&recorded](const std::shared_ptr<DownloadingFile>& changed) {
        // The callback is given the download and not a state value. Reading the state back here
        // also shows that the new state is already in place when the report is made.
        recorded.states.push_back(changed->GetState());
        recorded.files.push_back(changed.get());
    });
    return file;
}

// The ways a download becomes finished.
struct SFinishCase {
    const char* name;
    std::function<void(DownloadingFile&)> finish;
    // State and error are plain numbers in the table: 3 is completed, 4 failed, 5 cancelled.
    // Renumbering the constants therefore fails the tests.
    int state;
    int error;
};

class CFinishedDownload : public ::testing::TestWithParam<SFinishCase> {};

TEST_P(CFinishedDownload, TakesNoFurtherChange)
{
    SRecorded recorded;
    const auto file = MakeRecordedFile(recorded);
    file->SetState(kStartedDownloadState);
    GetParam().finish(*file);
    // Counted after the finishing call, so that one more report from any of the calls below makes
    // the comparison fail.
    const size_t calls = recorded.states.size();
    // Covers the six state codes, among them the download's own final state and 0, queued. Neither
    // a repeat nor a way back is accepted through SetState; going back is left to Restart.
    for (int state : {0, 1, 2, 3, 4, 5})
        file->SetState(state);
    // An accepted SetFailed would replace the error code: the Failed case must keep its 2. Cancel
    // has no downloader to forward to here, so it could act on the download alone.
    file->SetFailed(kServerDownloadError);
    file->Cancel(true);
    EXPECT_EQ(file->GetState(), GetParam().state);
    EXPECT_EQ(file->GetError(), GetParam().error);
    EXPECT_EQ(recorded.states.size(), calls);
    EXPECT_TRUE(file->IsFinished());
    // A duration of 0 waits without a limit. It returns at once here because the download is
    // finished.
    EXPECT_TRUE(file->Wait(netlib::Duration(0)));
}

// FailedByState sets the failed state without SetFailed and so keeps error 0: state and error code
// are stored separately.
const SFinishCase kFinishCases[] = {
    {"Completed", [](DownloadingFile& file) { file.SetState(kCompletedDownloadState); }, 3, 0},
    {"Failed", [](DownloadingFile& file) { file.SetFailed(kDiskSpaceDownloadError); }, 4, 2},
    {"FailedByState", [](DownloadingFile& file) { file.SetState(kFailedDownloadState); }, 4, 0},
    {"Cancelled", [](DownloadingFile& file) { file.SetState(kCancelledDownloadState); }, 5, 0},
};

// GoogleTest builds the test names from these, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CFinishedDownload, ::testing::ValuesIn(kFinishCases),
    [](const ::testing::TestParamInfo<SFinishCase>& info) { return std::string(info.param.name); });

TEST(DownloadingFileTest, StateCallbackGetsEveryAcceptedChangeWithTheDownload)
{
    SRecorded recorded;
    const auto file = MakeRecordedFile(recorded);
    EXPECT_EQ(file->GetState(), kQueuedDownloadState);
    file->SetState(kStartedDownloadState);
    file->SetState(kDownloadingDownloadState);
    file->SetFailed(kNotFoundDownloadError);
    // Refused, since the failure before it was final: the record ends with 4 and holds no 3. The
    // initial queued state is not reported either, so the list starts with 1.
    file->SetState(kCompletedDownloadState);
    EXPECT_THAT(recorded.states, ElementsAre(1, 2, 4));
    EXPECT_THAT(recorded.files, ElementsAre(file.get(), file.get(), file.get()));
    EXPECT_EQ(file->GetError(), kNotFoundDownloadError);
    EXPECT_TRUE(file->IsStateFailed());
    EXPECT_FALSE(file->IsStateSucceeded());
}

TEST(DownloadingFileTest, AnEmptyStateCallbackIsSkipped)
{
    const auto file = std::make_shared<DownloadingFile>();
    // One change that leaves the download running and one that finishes it, both with no callback
    // set.
    EXPECT_NO_THROW(file->SetState(kStartedDownloadState));
    EXPECT_NO_THROW(file->SetState(kCompletedDownloadState));
    EXPECT_TRUE(file->IsStateSucceeded());
}

TEST(DownloadingFileTest, RecordFieldsAreKept)
{
    const auto file = std::make_shared<DownloadingFile>();
    DownloadRequest request;
    // The unescaped space shows that the record returns the URL as it was given.
    request.url = "http://127.0.0.1/a b";
    request.parameters.blocksCount = 3;
    file->SetRequest(request);
    file->SetTargetPath(gemk::filesystem::Path("folder\\target"));
    file->SetSecondPath(gemk::filesystem::Path("index.html"));
    file->SetProgress({10, 20, 1.5f});
    int called = 0;
    file->SetCompletionCallback([&called](const std::shared_ptr<IDownloadingFile>&) { ++called; });
    // The completion callback is only stored and returned; this test calls it itself, with the
    // download passed through its interface type.
    file->GetCompletionCallback()(file);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(file->GetRequest().url, "http://127.0.0.1/a b");
    EXPECT_EQ(file->GetRequest().parameters.blocksCount, 3);
    EXPECT_EQ(file->GetTargetPath(), gemk::filesystem::Path("folder\\target"));
    EXPECT_EQ(file->GetSecondPath(), gemk::filesystem::Path("index.html"));
    EXPECT_EQ(file->GetProgress().downloaded, 10u);
    EXPECT_EQ(file->GetProgress().total, 20u);
    EXPECT_FLOAT_EQ(file->GetProgress().speed, 1.5f);
}

TEST(DownloadingFileWaitTest, BoundedWaitOnARunningDownloadEndsAtItsLimit)
{
    const auto file = std::make_shared<DownloadingFile>();
    file->SetState(kStartedDownloadState);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(file->Wait(std::chrono::duration_cast<netlib::Duration>(100ms)));
    // Measured with the steady clock, which is not moved by changes of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    // A negative duration asks for the answer as it stands: false while running, true once
    // finished. A duration of 0 would block here for good, as nothing else finishes the download.
    EXPECT_FALSE(file->Wait(netlib::Duration(-1)));
    file->SetState(kCompletedDownloadState);
    EXPECT_TRUE(file->Wait(netlib::Duration(-1)));
    EXPECT_TRUE(file->Wait(std::chrono::duration_cast<netlib::Duration>(100ms)));
}

TEST(DownloadingFileWaitTest, UnboundedWaitWakesOnCompletionFromAnotherThread)
{
    const auto file = std::make_shared<DownloadingFile>();
    file->SetState(kStartedDownloadState);
    auto waiter = std::async(std::launch::async, [&] { return file->Wait(netlib::Duration(0)); });
    // No result after 50 ms shows that the waiter is really blocked and did not return early.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    file->SetState(kCompletedDownloadState);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
}

TEST(DownloadingFileWaitTest, UnboundedWaitWakesOnCancelOfAQueuedDownload)
{
    const auto file = std::make_shared<DownloadingFile>();
    auto waiter = std::async(std::launch::async, [&] { return file->Wait(netlib::Duration(0)); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // Cancelling a queued download counts as finishing it, so waiters wake even though no
    // downloader was ever attached.
    file->Cancel(false);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
}

TEST(DownloadingFileWaitTest, NoWakeUpIsLostWhileFinishingRacesTheWaiter)
{
    // Many rounds, to hit the short gap between the waiter's look at the state and its going to
    // sleep. A wake-up sent in that gap without proper locking would be lost, and the wait would
    // not return.
    for (int round = 0; round < 500; ++round) {
        const auto file = std::make_shared<DownloadingFile>();
        file->SetState(kStartedDownloadState);
        auto waiter = std::async(std::launch::async, [&] { return file->Wait(netlib::Duration(0)); });
        // No pause separates the two threads, so either may come first. Even rounds complete and
        // odd rounds fail, which covers both finishing states.
        std::thread finisher([&] { file->SetState(round % 2 == 0 ? kCompletedDownloadState : kFailedDownloadState); });
        finisher.join();
        ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready) << "round " << round;
        EXPECT_TRUE(waiter.get());
    }
}

TEST(DownloadingFileCancelTest, QueuedDownloadIsCancelledWithoutCallback)
{
    SRecorded recorded;
    const auto file = MakeRecordedFile(recorded);
    // With the download still queued, the download sets the cancelled state itself, and the state
    // callback is not told.
    file->Cancel(true);
    EXPECT_EQ(file->GetState(), kCancelledDownloadState);
    EXPECT_TRUE(recorded.states.empty());
}

TEST(DownloadingFileCancelTest, StartedDownloadForwardsToItsDownloaderWithTheFlag)
{
    const auto file = std::make_shared<DownloadingFile>();
    const auto downloader = std::make_shared<CRecordingFileDownloader>();
    file->SetFileDownloader(downloader);
    file->SetState(kStartedDownloadState);
    file->Cancel(true);
    // The fake leaves the state at started, so the download is still running and the second Cancel
    // is forwarded too, with its own flag.
    file->Cancel(false);
    EXPECT_THAT(downloader->cancels, ElementsAre(true, false));
    EXPECT_EQ(file->GetState(), kStartedDownloadState);
    file->SetState(kCompletedDownloadState);
    file->Cancel(true);
    // Still two: a Cancel after the end does not reach the downloader.
    EXPECT_EQ(downloader->cancels.size(), 2u);
}

TEST(DownloadingFileRestartTest, RunningDownloadOnlyLogs)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    const auto file = std::make_shared<DownloadingFile>();
    const auto downloader = std::make_shared<CRecordingFileDownloader>();
    file->SetFileDownloader(downloader);
    file->SetState(kDownloadingDownloadState);
    // Refused while running: the state stays, the downloader is not called, and one record names
    // the message and the condition that failed.
    file->Restart();
    EXPECT_EQ(file->GetState(), kDownloadingDownloadState);
    EXPECT_EQ(downloader->restarts, 0);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, gemk::log::Level::Check);
    EXPECT_THAT(records[0].text, HasSubstr("Can't restart download while it is in progress"));
    EXPECT_THAT(records[0].text, HasSubstr("IsFinished()"));
}

TEST(DownloadingFileRestartTest, FinishedDownloadWithItsDownloaderIsResetThenForwarded)
{
    const auto file = std::make_shared<DownloadingFile>();
    const auto downloader = std::make_shared<CRecordingFileDownloader>();
    downloader->file = file;
    file->SetFileDownloader(downloader);
    file->SetState(kStartedDownloadState);
    file->SetFailed(kServerDownloadError);
    file->Restart();
    EXPECT_EQ(downloader->restarts, 1);
    // Queued and without error already when the downloader is called. Were the reset to come
    // later, the download would still be finished and would refuse the state changes of the new
    // run.
    EXPECT_EQ(downloader->stateAtRestart, kQueuedDownloadState);
    EXPECT_EQ(downloader->errorAtRestart, kNoDownloadError);
    EXPECT_FALSE(file->Wait(netlib::Duration(-1)));
    // The restarted download takes changes again.
    file->SetState(kCompletedDownloadState);
    EXPECT_TRUE(file->Wait(netlib::Duration(0)));
}

TEST(DownloadingFileRestartTest, FinishedDownloadWithoutItsDownloaderGoesBackToItsQueue)
{
    const auto file = std::make_shared<DownloadingFile>();
    const auto queue = std::make_shared<CRecordingQueue>();
    file->SetQueue(queue);
    {
        // The test's pointer is the sole owner, so the downloader is gone at the end of this
        // block: the download holds it weakly. Restart then has to fall back to the queue.
        const auto downloader = std::make_shared<CRecordingFileDownloader>();
        file->SetFileDownloader(downloader);
        file->SetState(kStartedDownloadState);
        file->SetFailed(kTooManyErrorsDownloadError);
    }
    file->Restart();
    ASSERT_EQ(queue->requeued.size(), 1u);
    EXPECT_EQ(queue->requeued[0], file);
    EXPECT_EQ(file->GetState(), kQueuedDownloadState);
    EXPECT_EQ(file->GetError(), kNoDownloadError);
}

TEST(DownloadingFileRestartTest, WithoutDownloaderOrQueueOnlyLogs)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    const auto file = std::make_shared<DownloadingFile>();
    file->SetQueue(std::make_shared<CRecordingQueue>()); // gone at once
    file->SetFailed(kFileDownloadError);
    file->Restart();
    // With nobody to run it again, the download keeps its failed state and error. Had it been
    // reset to queued, a waiter would block on a download that nothing will finish.
    EXPECT_EQ(file->GetState(), kFailedDownloadState);
    EXPECT_EQ(file->GetError(), kFileDownloadError);
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(capture.Records()[0].level, gemk::log::Level::Check);
}

// The downloader's Cancel and Restart wait for another thread's SetState on the same
// download, as the worker thread does while holding the downloader's mutex.
TEST(DownloadingFileLockOrderTest, DownloaderCallsRunWithoutTheDownloadsMutex)
{
    const auto file = std::make_shared<DownloadingFile>();
    const auto downloader = std::make_shared<CRecordingFileDownloader>();
    downloader->file = file;
    file->SetFileDownloader(downloader);
    // The state the hook's worker sets. It differs from the state before each call, so the checks
    // on GetState show that the worker's change arrived while the call was running.
    std::atomic<int> nextState{kStartedDownloadState};
    std::atomic<bool> blocked{false};
    downloader->hook = [&] {
        // Shared with the worker, because a worker that gets detached may still use the promise
        // after this hook has returned.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread worker([file, state = nextState.load(), done] {
            file->SetState(state);
            done->set_value();
        });
        // Ten seconds is below the 20 s the test waits for the whole call, so a blocked worker is
        // noted before that wait runs out.
        blocked = finished.wait_for(10s) != std::future_status::ready;
        // A worker stuck on the download's mutex must not hang the test as well.
        if (blocked)
            worker.detach();
        else
            worker.join();
    };
    file->SetState(kStartedDownloadState);
    nextState = kDownloadingDownloadState;
    auto cancel = std::async(std::launch::async, [&] { file->Cancel(false); });
    ASSERT_EQ(cancel.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(blocked.load());
    EXPECT_EQ(file->GetState(), kDownloadingDownloadState);

    file->SetState(kCompletedDownloadState);
    // Restart has to put the finished download back to queued before it calls the downloader;
    // otherwise the worker's change to started would be refused and the last state check would
    // fail.
    nextState = kStartedDownloadState;
    auto restart = std::async(std::launch::async, [&] { file->Restart(); });
    ASSERT_EQ(restart.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(blocked.load());
    EXPECT_EQ(file->GetState(), kStartedDownloadState);
    EXPECT_EQ(downloader->restarts, 1);
}

} // namespace
} // namespace filedownloader
