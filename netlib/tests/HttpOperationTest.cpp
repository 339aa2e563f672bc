/*
 * Drives operations by hand, with no network or session, to pin down the rules of their life
 * cycle. States and errors are stored directly; each change is told to the state callback, and a
 * final one also wakes threads blocked in Wait. The first final state sticks, whether it comes
 * from SetState, from SetError or from a cancel. Cancel asks the handler if one still exists and
 * otherwise ends the operation itself. The tests with threads check that callbacks run unlocked
 * and that no wake-up is lost.
 */
#include "netlib/src/HttpOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace netlib {
namespace {

using namespace std::chrono_literals;

// Records the operations it is asked to cancel and cancels nothing itself.
class CRecordingCancelHandler : public IHttpOperationCancelHandler {
public:
    void CancelOperation(const std::shared_ptr<HttpOperation>& operation) override { asked.push_back(operation); }
    std::vector<std::shared_ptr<HttpOperation>> asked;
};

// Notes the state and the error as they are during each call, so a test can see what a callback's
// reader would see. The callback holds a bare pointer to this log, so the log must stay in place
// for as long as the operation may call it.
struct CallbackLog {
    std::vector<HttpState> states;
    std::vector<HttpError> errors;
    HttpStateCallback Callback()
    {
        return [this](const std::shared_ptr<IHttpOperation>& operation) {
            states.push_back(operation->GetState());
            errors.push_back(operation->GetError());
        };
    }
};

TEST(HttpRequestTest, DefaultsAreAPlainGetWithOpenRangeAndNoLimits)
{
    const HttpRequest request;
    EXPECT_EQ(request.method, kGetHttpMethod);
    EXPECT_TRUE(request.url.empty());
    EXPECT_TRUE(request.headers.empty());
    EXPECT_EQ(request.query.size, 0u);
    EXPECT_EQ(request.body.size, 0u);
    EXPECT_FALSE(request.headersCallback || request.uploadCallback || request.dataCallback);
    EXPECT_EQ(request.uploadSize, 0);
    // -1 stands for an open end of the range, because 0 is itself a usable byte offset. For the
    // timeouts and the low speed settings below, 0 means that no limit applies.
    EXPECT_EQ(request.rangeBegin, -1);
    EXPECT_EQ(request.rangeEnd, -1);
    EXPECT_EQ(request.timeout.count(), 0);
    EXPECT_EQ(request.connectTimeout.count(), 0);
    EXPECT_EQ(request.lowSpeedLimit, 0);
    EXPECT_EQ(request.lowSpeedTime.count(), 0);
    EXPECT_TRUE(request.followRedirects);
    EXPECT_FALSE(request.gzipBody);
    EXPECT_FALSE(request.tcpKeepAlive.enable);
    EXPECT_EQ(request.tcpKeepAlive.idleDelay.count(), 0);
    EXPECT_EQ(request.tcpKeepAlive.interval.count(), 0);
}

TEST(HttpHeadersTest, NamesMatchInAnyLetterCase)
{
    HttpHeaders headers;
    headers["Content-Encoding"] = "gzip";
    // The map compares names without regard to case, so this overwrites the first entry instead of
    // adding a second: the size stays 1 and the value becomes br.
    headers["content-encoding"] = "br";
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers.at("CONTENT-ENCODING"), "br");
    EXPECT_EQ(headers.count("Content-Encoding"), 1u);
    EXPECT_TRUE(EqualsIgnoringCase("GZIP", "gzip"));
    // A shared beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(EqualsIgnoringCase("gzip2", "gzip"));
}

TEST(HttpOperationTest, StartsQueuedWithoutErrorOrResult)
{
    const auto operation = std::make_shared<HttpOperation>();
    EXPECT_EQ(operation->GetState(), kQueuedHttpState);
    EXPECT_EQ(operation->GetError(), kNoHttpError);
    EXPECT_FALSE(operation->IsStateFinished());
    EXPECT_FALSE(operation->IsStateFailed());
    EXPECT_EQ(operation->GetResult().statusCode, 0);
    EXPECT_EQ(operation->GetProgress().downloaded, 0u);
}

TEST(HttpOperationTest, CallbackHearsEachStateOnceAndNeverTheCancellation)
{
    CallbackLog log;
    const auto operation = std::make_shared<HttpOperation>();
    operation->SetStateCallback(log.Callback());
    operation->SetState(kConnectingHttpState);
    operation->SetState(kExecutingHttpState);
    operation->SetState(kCompletedHttpState);
    // Completed is final, so this later failure is neither stored nor told, and the log ends with
    // three states.
    operation->SetState(kFailedHttpState);
    EXPECT_EQ(log.states, (std::vector<HttpState>{kConnectingHttpState, kExecutingHttpState, kCompletedHttpState}));

    CallbackLog cancelled;
    const auto other = std::make_shared<HttpOperation>();
    other->SetStateCallback(cancelled.Callback());
    // A cancellation is stored without a call to the callback. It is final as well, so the
    // Connecting that follows is dropped in silence.
    other->SetState(kCancelledHttpState);
    other->SetState(kConnectingHttpState);
    EXPECT_TRUE(cancelled.states.empty());
    EXPECT_EQ(other->GetState(), kCancelledHttpState);
}

// Another thread reads the operation while its callback runs: no lock of it is held.
TEST(HttpOperationTest, CallbackRunsWithoutTheOperationsLock)
{
    const auto operation = std::make_shared<HttpOperation>();
    bool readMeanwhile = false;
    operation->SetStateCallback([&readMeanwhile](const std::shared_ptr<IHttpOperation>& self) {
        // The read has to come from a second thread: on the callback's own thread it could succeed
        // even under a held lock, if that lock were recursive.
        std::future<HttpState> read = std::async(std::launch::async, [self] { return self->GetState(); });
        // Bounded: with the lock held the read would end only once the callback returned.
        readMeanwhile = read.wait_for(20s) == std::future_status::ready && read.get() == kConnectingHttpState;
    });
    operation->SetState(kConnectingHttpState);
    EXPECT_TRUE(readMeanwhile);
}

// A state stored from inside the callback is told after the callback returns, in order.
TEST(HttpOperationTest, StatesStoredFromTheCallbackAreToldAfterItInOrder)
{
    const auto operation = std::make_shared<HttpOperation>();
    std::vector<std::string> events;
    // The operation is captured by reference, because a shared pointer kept inside its own
    // callback could keep the operation alive for good.
    operation->SetStateCallback([&events, &operation](const std::shared_ptr<IHttpOperation>& self) {
        const HttpState state = self->GetState();
        events.push_back("told " + std::to_string(state));
        if (state == kConnectingHttpState) {
            // Both calls return before their states are told, which is why "stored" comes ahead of
            // them in the expected events. Telling them at once would nest the callback inside
            // itself.
            operation->SetState(kExecutingHttpState);
            operation->SetState(kCompletedHttpState);
            events.push_back("stored");
        }
    });
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        // A limit of 0 waits without end, so only the Completed stored inside the callback can
        // release this thread.
        operation->Wait(Duration(0));
        woke = true;
    });
    operation->SetState(kConnectingHttpState);
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(events, (std::vector<std::string>{"told " + std::to_string(kConnectingHttpState), "stored",
                          "told " + std::to_string(kExecutingHttpState), "told " + std::to_string(kCompletedHttpState)}));
}

TEST(HttpOperationTest, ErrorIsStoredBeforeTheFailedStateIsTold)
{
    CallbackLog log;
    const auto operation = std::make_shared<HttpOperation>();
    operation->SetStateCallback(log.Callback());
    operation->SetError(kTimeoutHttpError);
    // The first error wins. SetError itself moves the operation to Failed, so this second call
    // finds it finished and changes nothing, and the callback hears one failure with the timeout
    // error already readable.
    operation->SetError(kTransferHttpError);
    EXPECT_EQ(log.states, std::vector<HttpState>{kFailedHttpState});
    EXPECT_EQ(log.errors, std::vector<HttpError>{kTimeoutHttpError});
    EXPECT_EQ(operation->GetError(), kTimeoutHttpError);
}

TEST(HttpOperationTest, CancelOfAFinishedOperationChangesNothing)
{
    auto handler = std::make_shared<CRecordingCancelHandler>();
    const auto operation = std::make_shared<HttpOperation>();
    operation->SetCancelHandler(handler);
    operation->SetState(kCompletedHttpState);
    // A finished operation does not even ask its handler, though the handler still exists here.
    operation->Cancel();
    EXPECT_TRUE(handler->asked.empty());
    EXPECT_EQ(operation->GetState(), kCompletedHttpState);
}

TEST(HttpOperationTest, CancelGoesToTheHandlerWhileItExists)
{
    auto handler = std::make_shared<CRecordingCancelHandler>();
    const auto operation = std::make_shared<HttpOperation>();
    operation->SetCancelHandler(handler);
    operation->Cancel();
    ASSERT_EQ(handler->asked.size(), 1u);
    EXPECT_EQ(handler->asked.front(), operation);
    // With a living handler, Cancel only passes the request on. Ending the operation is the
    // handler's task, and since this one merely records, the state stays Queued.
    EXPECT_EQ(operation->GetState(), kQueuedHttpState);
}

TEST(HttpOperationTest, CancelWithTheHandlerGoneEndsItAndWakesAWaiterWithoutLimit)
{
    CallbackLog log;
    const auto operation = std::make_shared<HttpOperation>();
    operation->SetStateCallback(log.Callback());
    {
        // The block drops the last owner of the handler before Cancel runs. This works because the
        // operation does not keep its handler alive; if it did, Cancel would go to the recorder
        // and the waiter would never wake.
        auto handler = std::make_shared<CRecordingCancelHandler>();
        operation->SetCancelHandler(handler);
    }
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        operation->Wait(Duration(0));
        woke = true;
    });
    operation->Cancel();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(operation->GetState(), kCancelledHttpState);
    // A cancelled operation counts as failed but carries no error, so code that looks at the error
    // alone cannot tell it from a success.
    EXPECT_EQ(operation->GetError(), kNoHttpError);
    EXPECT_TRUE(operation->IsStateFailed());
    EXPECT_TRUE(log.states.empty());
}

TEST(HttpOperationTest, WaitReturnsAtOnceWhenFinishedOrWithANegativeLimit)
{
    const auto operation = std::make_shared<HttpOperation>();
    // A negative limit turns Wait into a plain question: false while unfinished, true once
    // finished. A limit of 0 would block here for ever, and is used below only after the final
    // state is set.
    EXPECT_FALSE(operation->Wait(Duration(-1)));
    operation->SetState(kCompletedHttpState);
    EXPECT_TRUE(operation->Wait(Duration(0)));
    EXPECT_TRUE(operation->Wait(Duration(-1)));
}

TEST(HttpOperationTest, WaitWithALimitGivesUpOnAnUnfinishedOperation)
{
    const auto operation = std::make_shared<HttpOperation>();
    // The false result reports that the time ran out; giving up neither cancels nor fails the
    // operation.
    EXPECT_FALSE(operation->Wait(std::chrono::milliseconds(100)));
    EXPECT_EQ(operation->GetState(), kQueuedHttpState);
}

// Each final state set on another thread at any moment wakes the one waiter.
TEST(HttpOperationTest, NoWakeUpIsLostBetweenTheTestAndTheSleep)
{
    // Many rounds vary how the two threads interleave. Even rounds finish through SetState and odd
    // ones through SetError, as both must wake the waiter. With no limit on the wait, a lost
    // wake-up shows as a hang.
    for (int round = 0; round < 2000; ++round) {
        const auto operation = std::make_shared<HttpOperation>();
        std::thread finisher([operation, round] {
            if (round % 2 == 0)
                operation->SetState(kCompletedHttpState);
            else
                operation->SetError(kTransferHttpError);
        });
        ASSERT_TRUE(operation->Wait(Duration(0)));
        finisher.join();
    }
}

TEST(HttpOperationTest, ResultCopiesShareTheBodyBlock)
{
    const auto operation = std::make_shared<HttpOperation>();
    const char text[] = "body";
    // The size of 4 leaves out the terminating zero of the array.
    operation->SetBody(NetworkData(text, 4));
    operation->SetHeader("Name", "value");
    const HttpResult first = operation->GetResult();
    const HttpResult second = operation->GetResult();
    // Equal addresses show that copying a result copies no body bytes, so a change made through
    // one copy would show in the other.
    EXPECT_EQ(first.body.data.get(), second.body.data.get());
    EXPECT_EQ(first.headers.at("name"), "value");
}

} // namespace
} // namespace netlib
