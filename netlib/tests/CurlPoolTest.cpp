// Queueing, overlap, cancellation and shutdown of the curl pool and its sessions.

#include "netlib/tests/support/HttpTestSupport.h"
#include "netlib/tests/support/Watchdog.h"

#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace netlib::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// The routes differ in how long the server holds its answer: /slow keeps an operation running for
// as long as a test needs it, /paced long enough for others to queue behind it, and /fast does not
// wait. GoogleTest builds a new fixture for each test, so the record of requests starts empty.
class CCurlPoolTest : public CHttpTest {
protected:
    CCurlPoolTest()
    {
        RouteScript slow;
        slow.delay = 10s; // ended by the test, or by the server's stop
        m_Server.Script("/slow", slow);
        m_Server.Script("/fast", RouteScript{});
        RouteScript paced;
        paced.delay = 100ms;
        m_Server.Script("/paced", paced);
    }

    std::shared_ptr<HttpSession> NewSession(const std::string& name)
    {
        // Shares the fixture's pool, so that its operations meet those of the fixture's own
        // session there.
        return std::make_shared<HttpSession>(name, m_Pool);
    }

    HttpRequest Request(const std::string& path) const { return MakeRequest(kGetHttpMethod, m_Server.Url(path)); }

    void ExpectCancelled(const std::shared_ptr<IHttpOperation>& operation)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(operation->Wait(kHangGuard));
        EXPECT_EQ(operation->GetState(), kCancelledHttpState);
        EXPECT_EQ(operation->GetError(), kNoHttpError);
    }
};

// The fixed name is enough for a single value. A second identity would need a name of its own,
// since test names must be unique.
INSTANTIATE_TEST_SUITE_P(Http, CCurlPoolTest, ::testing::Values(ServerIdentity::Plain),
    [](const auto&) { return "Http"; });

TEST_P(CCurlPoolTest, OperationsOfOneSessionRunOneAfterAnotherInQueueOrder)
{
    std::vector<std::shared_ptr<IHttpOperation>> operations;
    // The number in the query travels in the recorded target, which lets the server's record show
    // the order.
    for (const char* query : {"n=0", "n=1", "n=2"}) {
        HttpRequest request = Request("/paced");
        request.query = ToData(query);
        operations.push_back(Start(request));
    }
    for (const auto& operation : operations) {
        ASSERT_TRUE(operation->Wait(kHangGuard));
        EXPECT_EQ(operation->GetState(), kCompletedHttpState);
    }
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].target, "/paced?n=" + std::to_string(i));
        if (i > 0) {
            // Both times are taken by the server. The 100 ms delay lies between a request's
            // arrival and its answer, so an overlapping request would show an earlier arrival.
            EXPECT_GE(requests[i].arrived, requests[i - 1].answered) << "request " << i << " overlapped";
        }
    }
}

// The server holds the first request until the second arrives: a pool that ran its
// sessions one after another would leave it alone until the time limit.
TEST_P(CCurlPoolTest, SessionsOfOnePoolRunSideBySide)
{
    m_Server.AddBarrier("/barrier", 2, 5s);
    // A second session is needed, because one session runs its operations one at a time and could
    // never fill the barrier.
    const auto other = NewSession("other");
    const auto first = Start(Request("/barrier"));
    const auto second = other->CreateOperation(Request("/barrier"), {});
    for (const auto& operation : {first, second}) {
        ASSERT_TRUE(operation->Wait(kHangGuard));
        EXPECT_EQ(operation->GetState(), kCompletedHttpState);
        // The barrier answers 504 when its limit passes, and that too is a completed operation.
        // The status is what proves the overlap.
        EXPECT_EQ(operation->GetResult().statusCode, 200);
    }
}

TEST_P(CCurlPoolTest, CancelledQueuedOperationEndsAtOnceAndIsNeverStarted)
{
    std::vector<HttpState> told;
    // Occupies the session for about 100 ms, so that the next operation is still queued when it is
    // cancelled.
    const auto running = Start(Request("/paced"));
    const auto queued = Start(Request("/never"), [&](const std::shared_ptr<IHttpOperation>& op) {
        told.push_back(op->GetState());
    });
    const auto next = Start(Request("/fast"));
    queued->Cancel();
    // Checked without a wait: a queued operation is in its final state by the time Cancel returns.
    EXPECT_EQ(queued->GetState(), kCancelledHttpState);
    EXPECT_EQ(queued->GetError(), kNoHttpError);
    // A cancelled operation counts as failed here although it carries no error.
    EXPECT_TRUE(queued->IsStateFailed());
    // This one stands last in the session's queue. Once it has completed, the running one has
    // ended and the cancelled one's turn has passed, so the checks below need no waits.
    ASSERT_TRUE(next->Wait(kHangGuard));
    EXPECT_EQ(next->GetState(), kCompletedHttpState);
    EXPECT_EQ(running->GetState(), kCompletedHttpState);
    // Cancelling a queued operation makes no callback, not even to report the cancellation.
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(m_Server.RequestsTo("/never").empty());
}

TEST_P(CCurlPoolTest, CancelledRunningOperationEndsCancelledNotFailed)
{
    std::vector<HttpState> told;
    // The callback runs on the pool's worker while the test reads the list from its own thread.
    std::mutex toldMutex;
    const auto operation = Start(Request("/slow"), [&](const std::shared_ptr<IHttpOperation>& op) {
        std::lock_guard<std::mutex> lock(toldMutex);
        told.push_back(op->GetState());
    });
    // The arrival shows that the transfer is under way, so the cancel meets a running operation
    // and not a queued one.
    ASSERT_TRUE(m_Server.WaitForArrivals(1, 10s));
    // Set up ahead of the cancel, so that there is a waiter for it to wake.
    CUnlimitedWaiter waiter(operation);
    operation->Cancel();
    ASSERT_TRUE(waiter.Woke());
    ExpectCancelled(operation);
    std::lock_guard<std::mutex> lock(toldMutex);
    // The cancelled state is not reported through the callback: the connecting state stays the one
    // entry.
    EXPECT_THAT(told, ElementsAre(kConnectingHttpState));
}

TEST_P(CCurlPoolTest, CancelFromTheConnectingCallbackEndsItAndFreesTheSession)
{
    // Cancels through the callback's argument, because the worker may call before Start has
    // returned and `cancelled` is assigned.
    const auto cancelled = Start(Request("/fast"), [](const std::shared_ptr<IHttpOperation>& op) {
        if (op->GetState() == kConnectingHttpState)
            op->Cancel();
    });
    ExpectCancelled(cancelled);
    EXPECT_EQ(Get("/fast")->GetState(), kCompletedHttpState);
    // The one arrival belongs to the Get above: the cancelled operation sent nothing, and its
    // session was free for the next.
    EXPECT_EQ(m_Server.RequestsTo("/fast").size(), 1u);
}

TEST_P(CCurlPoolTest, DestroyingASessionCancelsItsRunningAndQueuedOperations)
{
    const auto running = Start(Request("/slow"));
    const auto queued1 = Start(Request("/fast"));
    const auto queued2 = Start(Request("/fast"));
    // Makes sure the first operation is running, which leaves the other two queued behind it when
    // the session goes.
    ASSERT_TRUE(m_Server.WaitForArrivals(1, 10s));
    m_Session.reset();
    // The test's own pointers keep the operations alive past their session, so their states can
    // still be read.
    ExpectCancelled(running);
    ExpectCancelled(queued1);
    ExpectCancelled(queued2);
    EXPECT_TRUE(m_Server.RequestsTo("/fast").empty());
}

// The end depends on where an operation stood: one in flight fails with an internal error and its
// callback hears of it, a queued one is cancelled, and one cancelled beforehand stays cancelled.
TEST_P(CCurlPoolTest, DestroyingThePoolEndsEverythingAndWakesWaiters)
{
    const auto other = NewSession("other");
    std::vector<HttpError> toldErrors;
    const auto inFlight = Start(Request("/slow"), [&](const std::shared_ptr<IHttpOperation>& op) {
        if (op->GetState() == kFailedHttpState)
            toldErrors.push_back(op->GetError());
    });
    const auto queued = Start(Request("/fast"));
    // Uses a second session so that two requests can be in flight together; the wait for two
    // arrivals depends on it.
    const auto cancelled = other->CreateOperation(Request("/slow"), {});
    ASSERT_TRUE(m_Server.WaitForArrivals(2, 10s));
    // Cancelled just before the pool goes, whose shutdown must not turn the cancellation into a
    // failure.
    cancelled->Cancel();
    CUnlimitedWaiter waiter(queued);
    // The states below are read without waiting, and `toldErrors` without a lock: both rely on the
    // worker being done once the pool's destructor returns.
    m_Pool.reset();
    EXPECT_TRUE(waiter.Woke());
    EXPECT_EQ(queued->GetState(), kCancelledHttpState);
    EXPECT_EQ(inFlight->GetState(), kFailedHttpState);
    EXPECT_EQ(inFlight->GetError(), kInternalHttpError);
    EXPECT_THAT(toldErrors, ElementsAre(kInternalHttpError));
    EXPECT_EQ(cancelled->GetState(), kCancelledHttpState);
}

// The worker that runs the callback cannot join itself: the pool it drops ends there, and
// what it still held is cancelled and its waiters wake.
TEST_P(CCurlPoolTest, APoolDroppedFromItsOwnWorkersCallbackEndsWithoutJoiningItself)
{
    std::mutex mutex;
    std::shared_ptr<CurlPool> held;
    // Declared outside the watchdog's body so that the final states can be read after the session
    // in it is gone.
    std::shared_ptr<IHttpOperation> first;
    std::shared_ptr<IHttpOperation> queued;
    RunUnderWatchdog("a callback dropping its pool", [&] {
        const auto session = NewSession("s");
        first = session->CreateOperation(Request("/fast"), [&](const std::shared_ptr<IHttpOperation>& op) {
            // Earlier states call back as well; the pool is dropped on completion only.
            if (op->GetState() != kCompletedHttpState)
                return;
            std::shared_ptr<CurlPool> last;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                last = std::move(held);
            }
            last.reset(); // on the pool's own worker, with no lock held
        });
        queued = session->CreateOperation(Request("/slow"), {});
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Makes `held` the test's owner of the pool in place of the fixture. A session does
            // not keep its pool alive, so the callback's reset can be the one that destroys it.
            held = std::move(m_Pool);
        }
        ASSERT_TRUE(first->Wait(kHangGuard));
        ASSERT_TRUE(queued->Wait(kHangGuard));
    });
    EXPECT_EQ(first->GetState(), kCompletedHttpState);
    // Accepts a cancelled end too, since IsStateFailed covers both.
    EXPECT_TRUE(queued->IsStateFailed());
    const std::lock_guard<std::mutex> lock(mutex);
    // Null shows that the callback took the pool out.
    EXPECT_EQ(held, nullptr);
}

TEST_P(CCurlPoolTest, SessionThatOutlivesItsPoolFailsItsOperationsAtOnce)
{
    m_Pool.reset();
    std::vector<std::pair<HttpState, HttpError>> told;
    std::thread::id toldOn;
    const auto operation = Start(Request("/fast"), [&](const std::shared_ptr<IHttpOperation>& op) {
        told.emplace_back(op->GetState(), op->GetError());
        toldOn = std::this_thread::get_id();
    });
    // Already final when Start returns: with no worker left, creating the operation fails it on
    // the spot.
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kInternalHttpError);
    EXPECT_THAT(told, ElementsAre(std::make_pair(kFailedHttpState, kInternalHttpError)));
    // The callback ran on the calling thread, inside Start, which is why `told` and `toldOn` need
    // no lock.
    EXPECT_EQ(toldOn, std::this_thread::get_id());
    // A cancel after the end changes nothing: the failure stands.
    operation->Cancel();
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    m_Session.reset();
    EXPECT_TRUE(m_Server.Requests().empty());
}

// Each short operation is waited on by another thread, which must always wake.
TEST_P(CCurlPoolTest, WaitersOfShortOperationsAlwaysWake)
{
    // Repeated because the wait may begin before or after the operation ends, and a lost wake-up
    // would show in only some of the rounds.
    for (int round = 0; round < 40; ++round) {
        const auto operation = Start(Request("/fast"));
        bool finished = false;
        std::thread waiter([&] { finished = operation->Wait(kHangGuard); });
        // The join orders the waiter's write to the plain bool before the read below.
        waiter.join();
        ASSERT_TRUE(finished) << "round " << round;
        ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    }
}

TEST_P(CCurlPoolTest, OperationOfASessionGoneBeforeItsTurnEndsCancelled)
{
    auto doomed = NewSession("doomed");
    const auto orphan = doomed->CreateOperation(Request("/slow"), {});
    // The worker may or may not have begun the operation by now; either way it has to end
    // cancelled.
    doomed.reset();
    ExpectCancelled(orphan);
    // The pool still serves its other session afterwards.
    EXPECT_EQ(Get("/fast")->GetState(), kCompletedHttpState);
}

// Cancels from several threads race the worker's start of the operations: an operation
// that reached the cancelled state never calls back afterwards.
TEST_P(CCurlPoolTest, NoOperationCallsBackAfterItsCancellation)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> late{0};
    // Each thread touches its own vector only, so no lock is needed. Keeping the operations here
    // also keeps the raw pointers seen by the callbacks valid.
    std::vector<std::shared_ptr<IHttpOperation>> operations[kThreads];
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            const auto session = NewSession("racer" + std::to_string(thread));
            // A seed per thread gives each its own sequence of pauses, from 0 to 7999 turns. The
            // signal fence in the loop emits no instruction; it keeps the compiler from removing
            // the empty loop.
            std::mt19937 random(static_cast<unsigned>(thread));
            for (int index = 0; index < kPerThread; ++index) {
                // Callbacks can come before CreateOperation has returned, so they find the
                // operation through this slot and skip the check while it is null. A raw pointer
                // avoids an operation kept alive by its own callback.
                auto seen = std::make_shared<std::atomic<IHttpOperation*>>(nullptr);
                const auto check = [seen, &late] {
                    const IHttpOperation* operation = seen->load();
                    if (operation != nullptr && operation->GetState() == kCancelledHttpState)
                        ++late;
                };
                HttpRequest request = Request("/fast");
                // The headers callback is checked like the state callback, since a late call could
                // come through either.
                request.headersCallback = [check](int, const HttpHeaders&) {
                    check();
                    return true;
                };
                auto operation = session->CreateOperation(request, [check](const std::shared_ptr<IHttpOperation>&) { check(); });
                seen->store(operation.get());
                // Now before the worker looks, now while it starts the operation.
                for (unsigned spin = random() % 8000; spin != 0; --spin)
                    std::atomic_signal_fence(std::memory_order_seq_cst);
                operation->Cancel();
                operations[thread].push_back(std::move(operation));
            }
            // Waits while the session still exists, so that no operation owes its end to the
            // session's destruction.
            for (const auto& operation : operations[thread])
                EXPECT_TRUE(operation->Wait(kHangGuard));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(late.load(), 0);
}

TEST_P(CCurlPoolTest, WorkerThreadHandleIsThatOfTheCallbacksThread)
{
    pthread_t callbackThread{};
    Run(Request("/fast"), [&](const std::shared_ptr<IHttpOperation>&) { callbackThread = pthread_self(); });
    // pthread_t is opaque, so handles are compared with pthread_equal and not with ==.
    EXPECT_TRUE(pthread_equal(callbackThread, m_Pool->GetThreadHandle()));
}

} // namespace
} // namespace netlib::testing
