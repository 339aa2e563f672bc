// The HTTP session event wrapper: finished operations reach its handlers on the pool's
// worker thread, cancelled ones do not, and nothing reaches a wrapper that has gone.

#include "netlib/src/HttpSessionEventWrapper.h"
#include "netlib/src/SessionManager.h"
#include "netlib/tests/support/HttpTestSupport.h"

#include "gemkplatform/tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netlib::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One call of a handler. It shares ownership of the operation, so a test can inspect it after its
// creator has let go. The session is a bare pointer, used here only for comparison.
struct SDelivery {
    std::string handler;
    std::shared_ptr<IHttpOperation> operation;
    IHttpSession* session;
    std::thread::id thread;
};

// The deliveries of every handler of a test, in the order they came.
class CDeliveryLog {
public:
    // Called from the worker thread while the test thread waits or reads. The lock is released
    // before the notification, so the woken thread need not wait for it.
    void Add(SDelivery delivery)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Deliveries.push_back(std::move(delivery));
        }
        m_Changed.notify_all();
    }

    // Returns at once if enough deliveries are already there, and false if they do not come within
    // the hang guard. More than count also satisfies it, so tests that need an exact number check
    // the size afterwards.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, kHangGuard, [&] { return m_Deliveries.size() >= count; });
    }

    // Hands out a copy made under the lock, so callers can walk through it while the worker adds
    // more.
    std::vector<SDelivery> Deliveries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Deliveries;
    }

    std::vector<std::string> Handlers() const
    {
        std::vector<std::string> names;
        // Loops over the copy, so the lock is not held while the names are gathered.
        for (const SDelivery& delivery : Deliveries())
            names.push_back(delivery.handler);
        return names;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SDelivery> m_Deliveries;
};

class CLoggingHandler : public IHttpEventsHandler {
public:
    CLoggingHandler(std::string name, std::shared_ptr<CDeliveryLog> log) : m_Name(std::move(name)), m_Log(std::move(log)) {}

    void OnRequestCompleted(const std::shared_ptr<IHttpOperation>& operation, IHttpSession* session) override
    {
        // The thread id is taken here, inside the call, because it is the delivering thread that
        // the tests compare.
        m_Log->Add(SDelivery{m_Name, operation, session, std::this_thread::get_id()});
    }

private:
    std::string m_Name;
    std::shared_ptr<CDeliveryLog> m_Log;
};

// Gives each test a local server with a quick, a slow and a slightly delayed route, and two
// handlers that write to one shared log under different names.
class CHttpSessionEventWrapperTest : public ::testing::Test {
protected:
    CHttpSessionEventWrapperTest()
    {
        RouteScript hello;
        hello.body = "hello";
        m_Server.Script("/hello", hello);
        RouteScript slow;
        slow.delay = 10s; // ended by a cancel, or by the server's stop
        m_Server.Script("/slow", slow);
        RouteScript paced;
        paced.delay = 2ms;
        m_Server.Script("/paced", paced);
    }

    HttpRequest Get(const std::string& path) const { return MakeRequest(kGetHttpMethod, m_Server.Url(path)); }

    // A request to a port that nothing listens on any more.
    static HttpRequest Refused()
    {
        std::string url;
        {
            // The inner scope stops this server before its URL is used, while the string lives on
            // outside. A connection to that port is then refused, which gives a quick failure.
            CLocalHttpServer gone;
            url = gone.Url("/x");
        }
        return MakeRequest(kGetHttpMethod, url);
    }

    // Members are destroyed in reverse order: the handlers and the log go first, then the manager,
    // and the server last, so it is still there while the manager shuts down.
    CLocalHttpServer m_Server;
    SessionManager m_Manager;
    std::shared_ptr<CDeliveryLog> m_Log = std::make_shared<CDeliveryLog>();
    CLoggingHandler m_First{"first", m_Log};
    CLoggingHandler m_Second{"second", m_Log};
};

TEST_F(CHttpSessionEventWrapperTest, EndToEndTheHandlerReceivesTheCompletedGet)
{
    const auto session = m_Manager.CreateHttpSession("wrapped", 0);
    HttpSessionEventWrapper wrapper(session);
    wrapper.AddHandler(&m_First, false);
    // The caller keeps no reference, so the delivery must not depend on one. The log's entry then
    // keeps the operation alive for the checks.
    wrapper.CreateOperation(Get("/hello")); // dropped at once
    ASSERT_TRUE(m_Log->WaitFor(1));
    const SDelivery delivery = m_Log->Deliveries()[0];
    EXPECT_EQ(delivery.session, session.get());
    EXPECT_EQ(delivery.operation->GetState(), kCompletedHttpState);
    EXPECT_EQ(delivery.operation->GetResult().statusCode, 200);
    EXPECT_EQ(ToText(delivery.operation->GetResult().body), "hello");
}

struct SEndCase {
    const char* name;
    bool refused;
    HttpState state;
};

class CWrapperEnd : public CHttpSessionEventWrapperTest, public ::testing::WithParamInterface<SEndCase> {};

// Completed and failed operations reach every immediate handler once, in the order they
// were added, on the worker thread that ran the operation.
TEST_P(CWrapperEnd, ReachesEveryHandlerOnceInOrderOnTheWorkerThread)
{
    const auto session = m_Manager.CreateHttpSession("wrapped", 0);
    auto workerThread = std::make_shared<std::thread::id>();
    // The probe learns which thread runs the session's operations. It goes to the session directly
    // and before the wrapper exists, so it leaves no entry in the log.
    const auto probe = session->CreateOperation(Get("/hello"),
        [workerThread](const std::shared_ptr<IHttpOperation>&) { *workerThread = std::this_thread::get_id(); });
    ASSERT_TRUE(probe->Wait(kHangGuard));
    HttpSessionEventWrapper wrapper(session);
    wrapper.AddHandler(&m_First, false);
    wrapper.AddHandler(&m_Second, false);
    const auto operation = wrapper.CreateOperation(GetParam().refused ? Refused() : Get("/hello"));
    ASSERT_TRUE(operation->Wait(kHangGuard));
    // Wait on the operation says only that it has ended; the handlers may still be running, so the
    // log is waited for separately.
    ASSERT_TRUE(m_Log->WaitFor(2));
    EXPECT_EQ(operation->GetState(), GetParam().state);
    EXPECT_THAT(m_Log->Handlers(), ElementsAre("first", "second"));
    for (const SDelivery& delivery : m_Log->Deliveries()) {
        EXPECT_EQ(delivery.operation, operation);
        EXPECT_EQ(delivery.thread, *workerThread);
    }
}

// The name becomes the test's suffix, and refused selects the dead port, which must end in Failed.
const SEndCase kEndCases[] = {
    {"Completed", false, kCompletedHttpState},
    {"Failed", true, kFailedHttpState},
};

INSTANTIATE_TEST_SUITE_P(States, CWrapperEnd, ::testing::ValuesIn(kEndCases),
    [](const ::testing::TestParamInfo<SEndCase>& info) { return std::string(info.param.name); });

TEST_F(CHttpSessionEventWrapperTest, CancelledOperationReachesNoHandler)
{
    HttpSessionEventWrapper wrapper(m_Manager.CreateHttpSession("wrapped", 0));
    wrapper.AddHandler(&m_First, false);
    const auto operation = wrapper.CreateOperation(Get("/slow"));
    // Cancels only once the request has reached the server, so that a running transfer is hit and
    // not one still queued. The route's delay of 10 seconds keeps it from completing first.
    ASSERT_TRUE(m_Server.WaitForArrivals(1, std::chrono::duration_cast<std::chrono::milliseconds>(kHangGuard)));
    operation->Cancel();
    ASSERT_TRUE(operation->Wait(kHangGuard));
    EXPECT_EQ(operation->GetState(), kCancelledHttpState);
    // A later operation of the session is delivered alone.
    wrapper.CreateOperation(Get("/hello"));
    ASSERT_TRUE(m_Log->WaitFor(1));
    // An absent delivery cannot be waited for, so the later operation serves as the marker: by the
    // time it is logged, the log must hold it and nothing else.
    EXPECT_EQ(m_Log->Deliveries().size(), 1u);
    EXPECT_NE(m_Log->Deliveries()[0].operation, operation);
}

TEST_F(CHttpSessionEventWrapperTest, HandlerDestroyedEarlierIsNotCalled)
{
    HttpSessionEventWrapper wrapper(m_Manager.CreateHttpSession("wrapped", 0));
    auto early = std::make_unique<CLoggingHandler>("early", m_Log);
    wrapper.AddHandler(early.get(), false);
    wrapper.AddHandler(&m_Second, false);
    // The wrapper was given a bare pointer, so the handler's end must also undo its registration;
    // otherwise the next delivery would call freed memory.
    early.reset();
    ASSERT_TRUE(wrapper.CreateOperation(Get("/hello"))->Wait(kHangGuard));
    ASSERT_TRUE(m_Log->WaitFor(1));
    EXPECT_THAT(m_Log->Handlers(), ElementsAre("second"));
}

// Operations finish while their wrapper goes: whatever the timing, no delivery comes
// after its destructor began (the sanitizers would see one reach the freed wrapper).
TEST_F(CHttpSessionEventWrapperTest, DestroyedWrapperIsNeverDeliveredTo)
{
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        auto wrapper = std::make_unique<HttpSessionEventWrapper>(m_Manager.CreateHttpSession("racing", 0));
        wrapper->AddHandler(&m_First, false);
        const auto operation = wrapper->CreateOperation(Get("/paced"));
        // Each round yields 50 times more than the last, from 0 up to 1950, which moves the
        // destruction across the 2 ms answer: before, during and after the finish.
        for (int spin = 0; spin < round * 50; ++spin)
            std::this_thread::yield();
        wrapper.reset();
        // Counted once the destructor has returned. The test still holds the operation, which runs
        // to its end regardless, and the count must not move after that.
        const size_t delivered = m_Log->Deliveries().size();
        ASSERT_TRUE(operation->Wait(kHangGuard));
        EXPECT_EQ(m_Log->Deliveries().size(), delivered) << "round " << round;
        // m_First outlives all rounds, so each wrapper must take its registration back from the
        // handler as it goes.
        EXPECT_THAT(m_First.m_Registrations, IsEmpty());
    }
}

TEST_F(CHttpSessionEventWrapperTest, UnknownEventTypeIsCheckedAndNotDelivered)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    HttpSessionEventWrapper wrapper(m_Manager.CreateHttpSession("wrapped", 0));
    wrapper.AddHandler(&m_First, false);
    wrapper.PostEvent(std::make_unique<HttpSessionEvent>(7));
    // Checked right after PostEvent with no wait, so the unknown type must be reported within that
    // call.
    EXPECT_THAT(capture.Texts(), ElementsAre("Unknown event type 7"));
    EXPECT_THAT(m_Log->Deliveries(), IsEmpty());
}

} // namespace
} // namespace netlib::testing
