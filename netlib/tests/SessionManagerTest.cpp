// The session manager: unique names, lookups, one curl pool per pool number with its
// thread priority, ZeroMQ sockets and sessions, polling, and what its destruction does
// with sessions still held.

#include "netlib/src/SessionManager.h"
#include "netlib/src/ZmqSession.h"
#include "netlib/tests/support/HttpTestSupport.h"
#include "netlib/tests/support/Watchdog.h"
#include "netlib/tests/support/ZmqTestSupport.h"

#include "gemkplatform/tests/support/LogCapture.h"
#include "platform/os/ThreadPriority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netlib::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keeps a peer that sent once from counting as lost while a test runs.
constexpr Duration kLongKeepAlive = std::chrono::hours(1);

// One step of a naming script: "+name" makes a session of that name (expecting the
// unique name given), "-k" releases the session made at step k.
struct SNameStep {
    std::string action;
    // Left blank in a release step, where it is not compared.
    std::string expected;
};

struct SNameCase {
    const char* name;
    std::vector<SNameStep> steps;
};

// The first live session of a name gets it bare, later ones get it with __n__ and a number. The
// number starts from the count of live sessions and moves up past names in use. In the last case
// step 0 takes A__n__1 as a name of its own, so the second A, which would get the same, moves on
// to A__n__2. Step 3 frees A__n__1 and step 4 gets it again. Once steps 5 and 6 have released both
// sessions made as A, the next A is bare.
const SNameCase kNameCases[] = {
    {"OneNameCountsUp", {{"+N", "N"}, {"+N", "N__n__1"}, {"+N", "N__n__2"}}},
    {"EmptyNameIsUnnamed", {{"+", "_unnamed_httpsession"}, {"+", "_unnamed_httpsession__n__1"}}},
    {"NamesAreCountedApart", {{"+A", "A"}, {"+B", "B"}, {"+A", "A__n__1"}}},
    {"AllReleasedStartsAgain", {{"+N", "N"}, {"+N", "N__n__1"}, {"-0", ""}, {"-1", ""}, {"+N", "N"}}},
    {"LastReleasedIsGivenAgain", {{"+N", "N"}, {"+N", "N__n__1"}, {"-1", ""}, {"+N", "N__n__1"}}},
    // The count drops to 1 while N__n__1 still lives: the number is raised past it.
    {"FirstReleasedNeverTakesALiveName", {{"+N", "N"}, {"+N", "N__n__1"}, {"-0", ""}, {"+N", "N__n__2"}, {"+N", "N__n__3"}}},
    {"CallersNameWithTheMark",
        {{"+A__n__1", "A__n__1"}, {"+A", "A"}, {"+A", "A__n__2"}, {"-0", ""}, {"+A__n__1", "A__n__1"}, {"-1", ""},
            {"-2", ""}, {"+A", "A"}}},
};

class CHttpSessionNames : public ::testing::TestWithParam<SNameCase> {};

TEST_P(CHttpSessionNames, AreUniqueAmongLiveSessions)
{
    // Declared before the map and so destroyed after it: the sessions are gone by then, and the
    // manager has none left to report as held.
    SessionManager manager;
    std::map<size_t, std::shared_ptr<IHttpSession>> made;
    const auto& steps = GetParam().steps;
    for (size_t index = 0; index < steps.size(); ++index) {
        const SNameStep& step = steps[index];
        if (step.action[0] == '-') {
            // Erasing drops the test's reference, and that alone releases the session; no call to
            // the manager is involved.
            made.erase(std::stoul(step.action.substr(1)));
            continue;
        }
        made[index] = manager.CreateHttpSession(step.action.substr(1), 0);
        EXPECT_EQ(made[index]->GetName(), step.expected) << "step " << index;
    }
    // Every live session is found under its name.
    for (const auto& [index, session] : made)
        EXPECT_EQ(manager.GetActiveHttpSession(session->GetName()), session) << "step " << index;
}

INSTANTIATE_TEST_SUITE_P(Cases, CHttpSessionNames, ::testing::ValuesIn(kNameCases),
    [](const ::testing::TestParamInfo<SNameCase>& info) { return std::string(info.param.name); });

TEST(SessionManagerTest, LookupOfANameNeverMadeAddsNothing)
{
    SessionManager manager;
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check | gemk::log::Level::Error);
    EXPECT_EQ(manager.GetActiveHttpSession("X"), nullptr);
    EXPECT_EQ(manager.GetActiveHttpSession("X"), nullptr);
    EXPECT_EQ(manager.GetActiveZmqSession("Y"), nullptr);
    // Each failed lookup logs a check and then an error, so three lookups give six records.
    const auto records = capture.Records();
    // Both HTTP lookups miss: the first did not leave an entry behind.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].text, "Http session not found (Expected: sessionIter != m_HttpSessions.end())");
    EXPECT_THAT(records[0].params, ElementsAre(std::make_pair(std::string("name"), std::string("X"))));
    EXPECT_EQ(records[1].level, gemk::log::Level::Error);
    EXPECT_EQ(records[1].text, "HTTP session with name X not found. Returning nullptr");
    EXPECT_EQ(records[2].text, records[0].text);
    EXPECT_EQ(records[4].text, "Zmq session not found (Expected: sessionIter != m_ZmqSessions.end())");
    EXPECT_EQ(records[5].text, "ZMQ session with name Y not found. Returning nullptr");
    // The bare name is still free: the failed lookups did not count towards it.
    EXPECT_EQ(manager.CreateHttpSession("X", 0)->GetName(), "X");
}

TEST(SessionManagerTest, LookupOfAReleasedSessionGivesNothing)
{
    SessionManager manager;
    // The returned pointer is dropped at once and that ends the session, since the manager does
    // not keep it alive. The name stays known, so the lookup below gives null without a message,
    // unlike the lookup of a name never made.
    manager.CreateHttpSession("gone", 0);
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check | gemk::log::Level::Error);
    EXPECT_EQ(manager.GetActiveHttpSession("gone"), nullptr);
    EXPECT_THAT(capture.Texts(), IsEmpty()) << "the name is known";
}

// Members are destroyed in reverse order, so the manager and its workers end while the server is
// still there. The manager sits behind a pointer, which lets a test destroy it midway and look at
// what follows.
class CSessionManagerHttpTest : public ::testing::Test {
protected:
    CSessionManagerHttpTest() { m_Server.Script("/fast", RouteScript{}); }

    // The thread that ran the state callbacks of a GET on the session.
    std::thread::id CallbackThread(const std::shared_ptr<IHttpSession>& session)
    {
        // The callback runs on a worker thread and shares ownership of this pair, so one that came
        // after a timed-out wait would still write to live memory. Each callback overwrites the
        // id, so the last one counts.
        auto recorded = std::make_shared<std::pair<std::mutex, std::thread::id>>();
        auto operation = session->CreateOperation(MakeRequest(kGetHttpMethod, m_Server.Url("/fast")),
            [recorded](const std::shared_ptr<IHttpOperation>&) {
                std::lock_guard<std::mutex> lock(recorded->first);
                recorded->second = std::this_thread::get_id();
            });
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return one.
        EXPECT_TRUE(operation->Wait(kHangGuard));
        EXPECT_EQ(operation->GetState(), kCompletedHttpState);
        std::lock_guard<std::mutex> lock(recorded->first);
        return recorded->second;
    }

    CLocalHttpServer m_Server;
    std::unique_ptr<SessionManager> m_Manager = std::make_unique<SessionManager>();
};

TEST_F(CSessionManagerHttpTest, OneWorkerThreadPerPoolNumber)
{
    // Each session is a temporary, released at the end of its line. The second still runs on the
    // thread of the first, so the pool belongs to the number and outlives its sessions.
    const auto first = CallbackThread(m_Manager->CreateHttpSession("a", 0));
    const auto shared = CallbackThread(m_Manager->CreateHttpSession("b", 0));
    const auto other = CallbackThread(m_Manager->CreateHttpSession("c", 1));
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, shared);
    EXPECT_NE(first, other);
}

TEST_F(CSessionManagerHttpTest, ThreadPriorityMakesThePoolAndKeepsTheValue)
{
    EXPECT_EQ(m_Manager->GetThreadPriority(7).value, 0);
    m_Manager->SetThreadPriority(gemk::common::ThreadPriority{-1}, 7);
    EXPECT_EQ(m_Manager->GetThreadPriority(7).value, -1);
    m_Manager->SetThreadPriority(gemk::common::ThreadPriority{2}, 8);
    EXPECT_EQ(m_Manager->GetThreadPriority(8).value, 2);
    // A session of that number runs on the very thread that was given the priority.
    const auto session = m_Manager->CreateHttpSession("p", 8);
    // The callback stores the priority it reads on the worker itself. GetThreadPriority of the
    // manager would not be enough to prove that the thread really runs with the value.
    auto priority = std::make_shared<std::atomic<int32_t>>(0);
    auto operation = session->CreateOperation(MakeRequest(kGetHttpMethod, m_Server.Url("/fast")),
        [priority](const std::shared_ptr<IHttpOperation>&) { *priority = platform::os::GetThreadPriority(pthread_self()); });
    ASSERT_TRUE(operation->Wait(kHangGuard));
    EXPECT_EQ(priority->load(), 2);
    EXPECT_EQ(m_Manager->GetThreadPriority(7).value, -1);
}

TEST_F(CSessionManagerHttpTest, DestructionReportsAHeldHttpSessionWhoseOperationsThenFail)
{
    const auto session = m_Manager->CreateHttpSession("kept", 0);
    // Released at once, so the report below names only 'kept'.
    m_Manager->CreateHttpSession("dropped", 0);
    {
        const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
        m_Manager.reset();
        EXPECT_THAT(capture.Texts(), ElementsAre("HttpSession: 'kept' is not released. You must release all "
                                                 "HttpSessions before destroying netlib (Expected: "
                                                 "(session.use_count()) <= (1), actual: 2 vs 1)"));
    }
    // The session has outlived its pool. Creating an operation still gives one, and it ends as
    // failed instead of being null or never finishing.
    const auto operation = session->CreateOperation(MakeRequest(kGetHttpMethod, m_Server.Url("/fast")), {});
    ASSERT_TRUE(operation->Wait(kHangGuard));
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kInternalHttpError);
}

// The pool's worker ends the operation in flight while the manager is destroyed; its state
// callback reaches the manager and is refused instead of waiting for the manager's lock.
TEST_F(CSessionManagerHttpTest, DestructionWhileAStateCallbackCallsTheManager)
{
    RouteScript slow;
    slow.delay = 10s; // ended by the pool's end, or by the server's stop
    m_Server.Script("/slow", slow);
    // The address is taken beforehand because unique_ptr::reset clears the pointer before it
    // destroys the manager: m_Manager would be null inside the callback.
    SessionManager* const manager = m_Manager.get();
    auto late = std::make_shared<std::promise<std::shared_ptr<IHttpSession>>>();
    const auto session = m_Manager->CreateHttpSession("held", 0);
    const auto operation = session->CreateOperation(MakeRequest(kGetHttpMethod, m_Server.Url("/slow")),
        [manager, late](const std::shared_ptr<IHttpOperation>& ending) {
            if (ending->IsStateFinished())
                late->set_value(manager->CreateHttpSession("late", 0));
        });
    // Without this wait the manager could be destroyed before the request is under way, with
    // nothing in flight to end.
    ASSERT_TRUE(m_Server.WaitForArrivals(1, 20s));
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check | gemk::log::Level::Error);
    RunUnderWatchdog("destroying the manager", [this] { m_Manager.reset(); });
    ASSERT_TRUE(operation->Wait(kHangGuard));
    EXPECT_EQ(operation->GetError(), kInternalHttpError);
    // Null is the refusal. A call that waited for the manager's lock, while the destruction waited
    // for the worker making that call, would not return.
    EXPECT_EQ(late->get_future().get(), nullptr);
    EXPECT_THAT(capture.Texts(),
        Contains("CreateHttpSession refused: the session manager is being destroyed"));
}

// The worker that runs the callback cannot join itself: the pool goes once the callback
// has returned, and the worker ends.
TEST_F(CSessionManagerHttpTest, AStateCallbackReleasesTheLastReferenceToItsManager)
{
    struct SHeld {
        std::mutex mutex;
        std::shared_ptr<SessionManager> manager = std::make_shared<SessionManager>();
        std::shared_ptr<IHttpSession> session;
    };
    SHeld held;
    // The weak pointer watches without adding a reference, so expired() at the end shows that the
    // manager was destroyed.
    std::weak_ptr<SessionManager> watched = held.manager;
    held.session = held.manager->CreateHttpSession("s", 0);
    std::shared_ptr<IHttpOperation> operation;
    RunUnderWatchdog("a callback releasing the manager", [&] {
        operation = held.session->CreateOperation(MakeRequest(kGetHttpMethod, m_Server.Url("/fast")),
            [&held](const std::shared_ptr<IHttpOperation>& ending) {
                if (!ending->IsStateFinished())
                    return;
                std::lock_guard<std::mutex> lock(held.mutex);
                // The session goes first: in the other order the manager would be destroyed while
                // the session is still held, and would report it.
                held.session.reset();
                held.manager.reset();
            });
        ASSERT_TRUE(operation->Wait(kHangGuard));
    });
    EXPECT_EQ(operation->GetState(), kCompletedHttpState);
    EXPECT_TRUE(watched.expired());
}

// The peers have a context of their own, apart from the manager's. A context's end waits until its
// sockets are closed, so the peers must be gone before this fixture is; as locals of the test
// body, they are.
class CSessionManagerZmqTest : public ::testing::Test {
protected:
    ::zmq::context_t m_PeerContext{1};
    std::unique_ptr<SessionManager> m_Manager = std::make_unique<SessionManager>();
};

TEST_F(CSessionManagerZmqTest, UnnamedZmqSessionsAreCounted)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    const auto first = m_Manager->CreateZmqSession("", push.Endpoint(), zmq::kPullSocket);
    const auto second = m_Manager->CreateZmqSession("", push.Endpoint(), zmq::kPullSocket);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(m_Manager->GetActiveZmqSession("_unnamed_zmqsession"), first);
    EXPECT_EQ(m_Manager->GetActiveZmqSession("_unnamed_zmqsession__n__1"), second);
}

TEST_F(CSessionManagerZmqTest, EmptyAddressGivesNoSession)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    EXPECT_EQ(m_Manager->CreateZmqSession("z", "", zmq::kPullSocket), nullptr);
    EXPECT_THAT(capture.Texts(), ElementsAre("Address is empty"));
}

TEST_F(CSessionManagerZmqTest, ABadSocketTypeGivesNoSession)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    EXPECT_EQ(m_Manager->CreateZmqSession("z", "tcp://127.0.0.1:1", static_cast<zmq::SocketType>(99)), nullptr);
    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 2u);
    // The socket's failure is logged first, and the session's creation then gives up with its own
    // message. Only the fixed part of the first one is compared.
    EXPECT_THAT(texts[0], HasSubstr("::zmq::socket_t() "));
    EXPECT_EQ(texts[1], "CreateZmqSocket failed");
}

TEST_F(CSessionManagerZmqTest, ContextIsMadeOnceWithItsVersionLogged)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Info);
    EXPECT_TRUE(m_Manager->CreateZmqContext());
    // A socket needs the context, so this call and the next must both reuse the one already made;
    // the log shows one creation for all three calls.
    EXPECT_TRUE(m_Manager->CreateZmqSocket(zmq::kPushSocket));
    EXPECT_TRUE(m_Manager->CreateZmqContext());
    // Asked of the library at run time, so the expected text follows whichever ZeroMQ is linked.
    int major = 0;
    int minor = 0;
    int patch = 0;
    zmq_version(&major, &minor, &patch);
    const std::string version = "::zmq::version " + std::to_string(major) + " " + std::to_string(minor) + " "
        + std::to_string(patch);
    EXPECT_THAT(capture.Texts(), ElementsAre(version, "::zmq::context_t created"));
}

struct SSocketCase {
    const char* name;
    zmq::SocketType type;
};

// WithParamInterface adds the parameter to a fixture that is already a Test; TestWithParam would
// bring in a second Test base.
class CZmqSocketOptions : public CSessionManagerZmqTest, public ::testing::WithParamInterface<SSocketCase> {};

TEST_P(CZmqSocketOptions, LingerIsZero)
{
    const std::unique_ptr<::zmq::socket_t> socket = m_Manager->CreateZmqSocket(GetParam().type);
    ASSERT_TRUE(socket);
    // With linger 0 a closing socket drops what it has not sent. Otherwise the end of the context
    // could wait for a peer that does not take the messages.
    EXPECT_EQ(socket->get(::zmq::sockopt::linger), 0);
    EXPECT_EQ(socket->get(::zmq::sockopt::type), GetParam().type);
}

const SSocketCase kSocketCases[] = {
    {"Dealer", zmq::kDealerSocket},
    {"Subscriber", zmq::kSubSocket},
    {"Pull", zmq::kPullSocket},
    {"Push", zmq::kPushSocket},
    {"Request", zmq::kReqSocket},
};

INSTANTIATE_TEST_SUITE_P(Types, CZmqSocketOptions, ::testing::ValuesIn(kSocketCases),
    [](const ::testing::TestParamInfo<SSocketCase>& info) { return std::string(info.param.name); });

// The publisher sees what its subscribers ask for.
TEST_F(CSessionManagerZmqTest, SubscribersTakeThePings)
{
    CZmqPeer publisher(m_PeerContext, ZMQ_XPUB);
    const std::unique_ptr<::zmq::socket_t> socket = m_Manager->CreateZmqSocket(zmq::kSubSocket);
    ASSERT_TRUE(socket);
    socket->connect(publisher.Endpoint());
    // An XPUB socket receives a subscription as a message: a byte of 1 followed by the topic, here
    // "ping". The test does not subscribe itself, so the subscription comes from CreateZmqSocket.
    EXPECT_EQ(publisher.Receive(), Frames{"\x01ping"});
}

TEST_F(CSessionManagerZmqTest, PollIsTrueExactlyWhenASessionDelivered)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    const auto quiet = m_Manager->CreateZmqSession("quiet", push.Endpoint(), zmq::kPullSocket);
    CZmqPeer other(m_PeerContext, ZMQ_PUSH);
    const auto busy = m_Manager->CreateZmqSession("busy", other.Endpoint(), zmq::kPullSocket);
    CRecordingZmqHandler seen;
    CRecordingZmqHandler queued;
    // With false the handler is called directly on the worker; with true its callbacks are held
    // back until the owner polls.
    busy->AddHandler(&seen, false);
    busy->AddHandler(&queued, true);
    busy->SetKeepAliveTime(kLongKeepAlive);
    EXPECT_FALSE(m_Manager->PollZmqSessions());
    ASSERT_TRUE(busy->Connect());
    other.Send({"x"});
    ASSERT_TRUE(seen.WaitFor(2));
    // The one message makes two callbacks and each poll delivers one of them to the queued
    // handler, so two polls are true and the third finds nothing left.
    EXPECT_TRUE(m_Manager->PollZmqSessions());
    EXPECT_TRUE(m_Manager->PollZmqSessions());
    EXPECT_FALSE(m_Manager->PollZmqSessions());
    EXPECT_EQ(queued.Callbacks().size(), 2u);
    // The handlers are declared after the session and so are destroyed before it; disconnecting
    // here ends the calls to them while they still exist.
    busy->Disconnect();
}

TEST_F(CSessionManagerZmqTest, PollForgetsSessionsThatHaveGone)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    m_Manager->CreateZmqSession("gone", push.Endpoint(), zmq::kPullSocket);
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    // The name stays known until a poll, so this lookup is silent. The poll removes the entry, and
    // the same lookup then logs an error.
    EXPECT_EQ(m_Manager->GetActiveZmqSession("gone"), nullptr);
    EXPECT_THAT(capture.Texts(), IsEmpty());
    EXPECT_FALSE(m_Manager->PollZmqSessions());
    EXPECT_EQ(m_Manager->GetActiveZmqSession("gone"), nullptr);
    EXPECT_THAT(capture.Texts(), ElementsAre("ZMQ session with name gone not found. Returning nullptr"));
}

// A name counts again from its bare form once every session of it has gone, also when
// the poll was the one to forget them.
TEST_F(CSessionManagerZmqTest, PollUncountsTheSessionsItForgets)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    ASSERT_TRUE(m_Manager->CreateZmqSession("z", push.Endpoint(), zmq::kPullSocket));
    EXPECT_FALSE(m_Manager->PollZmqSessions());
    // Were the dropped session still counted, this one would be named z__n__1 and the lookup of
    // "z" below would not find it.
    const auto again = m_Manager->CreateZmqSession("z", push.Endpoint(), zmq::kPullSocket);
    ASSERT_TRUE(again);
    EXPECT_EQ(m_Manager->GetActiveZmqSession("z"), again);
}

// The worker holds the session's event lock while an immediate handler runs; the handler
// calls the manager while the owner polls, which must not wait for the event lock under
// the manager's lock.
TEST_F(CSessionManagerZmqTest, PollingBesideAnImmediateHandlerThatCallsTheManager)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    const auto session = m_Manager->CreateZmqSession("z", push.Endpoint(), zmq::kPullSocket);
    ASSERT_TRUE(session);
    session->SetKeepAliveTime(kLongKeepAlive);
    SessionManager* const manager = m_Manager.get();
    // Set from inside the handler, so the owner starts polling only once the worker is there. It
    // can be set just once, which fits the single message sent.
    std::promise<void> handling;
    std::atomic<bool> found{false};
    CRecordingZmqHandler handler;
    handler.reaction = [&](const SCallback& callback, IZmqSession*) {
        if (callback.kind != SCallback::Message)
            return;
        handling.set_value();
        std::this_thread::sleep_for(200ms); // the owner is polling by then
        // If the poll waited for the event lock while holding the manager's lock, this lookup
        // would wait for the manager's lock in turn and neither thread could go on.
        found = manager->GetActiveZmqSession("z") == session;
    };
    session->AddHandler(&handler, false);
    ASSERT_TRUE(session->Connect());
    push.Send({"x"});
    RunUnderWatchdog("polling beside a handler", [&] {
        handling.get_future().wait();
        EXPECT_TRUE(manager->PollZmqSessions());
        ASSERT_TRUE(handler.WaitFor(2));
    });
    EXPECT_TRUE(found);
    session->Disconnect();
}

// The held session keeps its context, so the manager's end does not wait for it.
TEST_F(CSessionManagerZmqTest, DestructionReportsAndDisconnectsAHeldZmqSession)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    const auto session = m_Manager->CreateZmqSession("held", push.Endpoint(), zmq::kPullSocket);
    CRecordingZmqHandler seen;
    session->AddHandler(&seen, false);
    session->SetKeepAliveTime(kLongKeepAlive);
    ASSERT_TRUE(session->Connect());
    push.Send({"x"});
    // Both callbacks of the message have to be in before the manager goes, so that the third one
    // below can be put down to its end.
    ASSERT_TRUE(seen.WaitFor(2));
    {
        const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
        m_Manager.reset();
        EXPECT_THAT(capture.Texts(), ElementsAre("ZmqSession: 'held' is not released. You must disconnect and "
                                                 "release all ZmqSessions before destroying netlib (Expected: "
                                                 "(session.use_count()) <= (1), actual: 2 vs 1)"));
    }
    const auto callbacks = seen.Callbacks();
    ASSERT_EQ(callbacks.size(), 3u);
    EXPECT_EQ(callbacks[2].kind, SCallback::Status);
    EXPECT_EQ(callbacks[2].value, kLostZmqStatus);
    // The lost status is delivered inside reset(), on the thread that destroys the manager and not
    // on the session's worker. A handler must therefore expect calls from either thread.
    EXPECT_EQ(callbacks[2].thread, std::this_thread::get_id());
}

} // namespace
} // namespace netlib::testing
