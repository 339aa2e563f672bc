// ZeroMQ sessions against real peers of the test: receiving, keep-alive pings, peer
// status, queued events, sending, disconnecting and the socket options.

#include "netlib/src/SessionManager.h"
#include "netlib/src/ZmqSession.h"
#include "netlib/src/detail/ZmqSessionSeams.h"
#include "netlib/tests/support/ZmqTestSupport.h"

#include "gemkplatform/tests/support/LogCapture.h"
#include "platform/os/WallClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netlib::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int64_t kStart = 1000000000000; // an arbitrary clock reading
constexpr Duration kFarKeepAlive{10000000000}; // far beyond any test
// Enough for a worker to make several passes, where a test cannot count them.
constexpr std::chrono::milliseconds kSomePasses{100};

MATCHER_P(IsStatus, status, "")
{
    return arg.kind == SCallback::Status && arg.value == status;
}

MATCHER_P(IsMessage, frames, "")
{
    return arg.kind == SCallback::Message && arg.frames == Frames(frames);
}

class CZmqSessionTest : public ::testing::Test {
protected:
    ~CZmqSessionTest() override
    {
        m_Clock->Open();
        m_Session.reset();
    }

    // A session of the manager on the test clock, whose frame sends are recorded, with the
    // recording handler registered for immediate delivery.
    void MakeSession(zmq::SocketType type, const std::string& endpoint)
    {
        m_Session = std::static_pointer_cast<ZmqSession>(m_Manager.CreateZmqSession("s", endpoint, type));
        ASSERT_TRUE(m_Session);
        const std::shared_ptr<CTestClock> clock = m_Clock;
        detail::ZmqSessionSeams::SetClock(*m_Session, [clock] { return clock->Read(); });
        detail::ZmqSessionSeams::SetFrameSender(*m_Session, [this](void* socket, const void* data, size_t size, int flags) {
            const std::string frame(static_cast<const char*>(data), size);
            int refusal = 0;
            {
                std::lock_guard<std::mutex> lock(m_SentMutex);
                m_Sent.push_back(frame);
                if (m_Refuse)
                    refusal = m_Refuse(frame);
            }
            return refusal != 0 ? refusal : detail::ZmqSessionSeams::SendFrame(socket, data, size, flags);
        });
        m_Session->AddHandler(&m_Handler, false);
    }

    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> lock(m_SentMutex);
        return m_Sent;
    }

    // Connects a session to the peer's endpoint and waits for the first message.
    void ConnectAndReceive(CZmqPeer& peer, const Frames& frames)
    {
        ASSERT_TRUE(m_Session->Connect());
        peer.Send(frames);
        ASSERT_TRUE(m_Handler.WaitFor(2));
    }

    // Connects again, to a fresh peer that cannot have kept the old link, and expects its
    // message to come as the next two callbacks after the status.
    void ExpectWorkingAfterReconnect()
    {
        const size_t before = m_Handler.Callbacks().size();
        CZmqPeer other(m_PeerContext, ZMQ_PUSH);
        m_Session->SetAddress(other.Endpoint());
        ASSERT_TRUE(m_Session->Connect());
        other.Send({"again"});
        ASSERT_TRUE(m_Handler.WaitFor(before + 2));
        const auto callbacks = m_Handler.Callbacks();
        EXPECT_THAT(callbacks[before], IsStatus(kReachableZmqStatus));
        EXPECT_THAT(callbacks[before + 1], IsMessage(Frames{"again"}));
    }

    ::zmq::context_t m_PeerContext{1};
    SessionManager m_Manager;
    std::shared_ptr<CTestClock> m_Clock = std::make_shared<CTestClock>(kStart);
    CRecordingZmqHandler m_Handler;
    std::mutex m_SentMutex;
    std::vector<std::string> m_Sent;
    std::function<int(const std::string&)> m_Refuse; // an error number refuses the frame
    std::shared_ptr<ZmqSession> m_Session;
};

TEST_F(CZmqSessionTest, FirstPassQueuesAPingAndTheSecondSendsIt)
{
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    m_Session->SetKeepAliveTime(kFarKeepAlive);
    m_Clock->Hold();
    ASSERT_TRUE(m_Session->Connect());
    // The first pass reads the clock to decide on the ping, having sent nothing.
    ASSERT_TRUE(m_Clock->WaitForRequests(1));
    EXPECT_THAT(Sent(), IsEmpty());
    m_Clock->Grant(1);
    // The second pass sends it, then notes the time of sending.
    ASSERT_TRUE(m_Clock->WaitForRequests(2));
    EXPECT_THAT(Sent(), ElementsAre("ping"));
    m_Clock->Open();
    const Frames ping = router.Receive();
    ASSERT_EQ(ping.size(), 2u);
    EXPECT_EQ(ping[1], "ping");
    ASSERT_TRUE(m_Clock->WaitForReads(3));
    EXPECT_THAT(Sent(), ElementsAre("ping")) << "the keep-alive time has not passed again";
}

struct SSilentCase {
    const char* name;
    zmq::SocketType sessionType;
    int peerType;
};

class CZmqSilentSession : public CZmqSessionTest, public ::testing::WithParamInterface<SSilentCase> {};

// Sockets that cannot send never ping, however many passes go by.
TEST_P(CZmqSilentSession, NeverSendsAPing)
{
    CZmqPeer peer(m_PeerContext, GetParam().peerType);
    MakeSession(GetParam().sessionType, peer.Endpoint());
    if (GetParam().sessionType == zmq::kSubSocket) {
        ASSERT_TRUE(m_Session->SetSubscribeFilter("m"));
    }
    ASSERT_TRUE(m_Session->Connect());
    if (GetParam().peerType == ZMQ_XPUB) {
        // Publish only once both subscriptions have arrived, so that nothing is dropped.
        std::vector<Frames> subscriptions{peer.Receive(), peer.Receive()};
        EXPECT_THAT(subscriptions, ::testing::UnorderedElementsAre(Frames{"\x01ping"}, Frames{"\x01m"}));
    }
    for (const char* text : {"m1", "m2", "m3"})
        peer.Send({text});
    ASSERT_TRUE(m_Handler.WaitFor(4));
    EXPECT_THAT(m_Handler.Callbacks(), ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(Frames{"m1"}),
                                           IsMessage(Frames{"m2"}), IsMessage(Frames{"m3"})));
    EXPECT_THAT(Sent(), IsEmpty());
}

const SSilentCase kSilentCases[] = {
    {"Subscriber", zmq::kSubSocket, ZMQ_XPUB},
    {"Pull", zmq::kPullSocket, ZMQ_PUSH},
};

INSTANTIATE_TEST_SUITE_P(Sockets, CZmqSilentSession, ::testing::ValuesIn(kSilentCases),
    [](const ::testing::TestParamInfo<SSilentCase>& info) { return std::string(info.param.name); });

TEST_F(CZmqSessionTest, ThreeFramesReachOnMessageOnceWithThreeBuffers)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ConnectAndReceive(push, {"a", "", "c"});
    push.Send({"end"});
    ASSERT_TRUE(m_Handler.WaitFor(3));
    EXPECT_THAT(m_Handler.Callbacks(), ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(Frames{"a", "", "c"}),
                                           IsMessage(Frames{"end"})));
}

struct SPingCase {
    const char* name;
    Frames frames;
    bool ordinary;
};

class CZmqPingCase : public CZmqSessionTest, public ::testing::WithParamInterface<SPingCase> {};

// A ping counts as received and posts the status, but reaches no handler; a later
// message then finds the peer reachable already.
TEST_P(CZmqPingCase, OnlyAOneFramePingIsKeptFromTheHandlers)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ASSERT_TRUE(m_Session->Connect());
    push.Send(GetParam().frames);
    push.Send({"end"});
    const size_t expected = GetParam().ordinary ? 3 : 2;
    ASSERT_TRUE(m_Handler.WaitFor(expected));
    const auto callbacks = m_Handler.Callbacks();
    if (GetParam().ordinary) {
        EXPECT_THAT(callbacks, ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(GetParam().frames),
                                   IsMessage(Frames{"end"})));
    } else {
        EXPECT_THAT(callbacks, ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(Frames{"end"})));
    }
}

const SPingCase kPingCases[] = {
    {"Ping", {"ping"}, false},
    {"Pings", {"pings"}, true},
    {"PingAndMore", {"ping", "x"}, true},
    {"Pin", {"pin"}, true},
};

INSTANTIATE_TEST_SUITE_P(Messages, CZmqPingCase, ::testing::ValuesIn(kPingCases),
    [](const ::testing::TestParamInfo<SPingCase>& info) { return std::string(info.param.name); });

// Lost only after more than the keep-alive time plus its time-out, once, and reachable
// again with the next message.
TEST_F(CZmqSessionTest, SilencePastTheKeepAliveLimitLosesThePeerOnce)
{
    constexpr int64_t kKeepAlive = 100;
    constexpr int64_t kTimeout = 50;
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    m_Session->SetKeepAliveTime(Duration(kKeepAlive));
    m_Session->SetKeepAliveTimeout(Duration(kTimeout));
    ConnectAndReceive(push, {"x"});
    m_Clock->Set(kStart + kKeepAlive + kTimeout);
    ASSERT_TRUE(m_Clock->WaitForReads(2));
    EXPECT_EQ(m_Handler.Callbacks().size(), 2u) << "exactly the limit is not yet a time-out";
    m_Clock->Set(kStart + kKeepAlive + kTimeout + 1);
    ASSERT_TRUE(m_Handler.WaitFor(3));
    push.Send({"y"});
    ASSERT_TRUE(m_Handler.WaitFor(5));
    EXPECT_THAT(m_Handler.Callbacks(),
        ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(Frames{"x"}), IsStatus(kLostZmqStatus),
            IsStatus(kReachableZmqStatus), IsMessage(Frames{"y"})));
}

TEST_F(CZmqSessionTest, ProcessNextEventGivesQueuedEventsOldestFirst)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    EXPECT_EQ(m_Session->ProcessNextEvent().kind, kNoZmqEvent);
    ASSERT_TRUE(m_Session->Connect());
    push.Send({"a"});
    push.Send({"b", "c"});
    ASSERT_TRUE(m_Handler.WaitFor(3));
    const ZmqEvent status = m_Session->ProcessNextEvent();
    EXPECT_EQ(status.kind, kStatusZmqEvent);
    EXPECT_EQ(status.statusCode, kReachableZmqStatus);
    const ZmqEvent first = m_Session->ProcessNextEvent();
    EXPECT_EQ(first.kind, kMessageZmqEvent);
    EXPECT_EQ(ToFrames(first.message), Frames{"a"});
    const ZmqEvent second = m_Session->ProcessNextEvent();
    EXPECT_EQ(second.kind, kMessageZmqEvent);
    EXPECT_EQ(ToFrames(second.message), (Frames{"b", "c"}));
    const ZmqEvent none = m_Session->ProcessNextEvent();
    EXPECT_EQ(none.kind, kNoZmqEvent);
    EXPECT_THAT(none.message, IsEmpty());
}

TEST_F(CZmqSessionTest, DisconnectBeforeAnyMessagePostsNoStatus)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ASSERT_TRUE(m_Session->Connect());
    m_Session->Disconnect();
    EXPECT_THAT(m_Handler.Callbacks(), IsEmpty());
    EXPECT_EQ(m_Session->ProcessNextEvent().kind, kNoZmqEvent);
}

TEST_F(CZmqSessionTest, DisconnectAfterAMessagePostsLostOnTheCallingThread)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ConnectAndReceive(push, {"x"});
    m_Session->Disconnect();
    const auto callbacks = m_Handler.Callbacks();
    ASSERT_EQ(callbacks.size(), 3u);
    EXPECT_THAT(callbacks[2], IsStatus(kLostZmqStatus));
    EXPECT_EQ(callbacks[2].thread, std::this_thread::get_id());
    EXPECT_NE(callbacks[0].thread, std::this_thread::get_id());
    ExpectWorkingAfterReconnect();
}

TEST_F(CZmqSessionTest, HandlerRepliesFromInsideItsCallback)
{
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    m_Session->SetKeepAliveTime(kFarKeepAlive);
    m_Handler.reaction = [](const SCallback& callback, IZmqSession* session) {
        if (callback.kind == SCallback::Message)
            session->SendMessage(ToMessage({"re:" + callback.frames.at(0), "tail"}));
    };
    ASSERT_TRUE(m_Session->Connect());
    const Frames ping = router.Receive();
    ASSERT_EQ(ping.size(), 2u);
    router.Send({ping[0], "hello"});
    EXPECT_EQ(router.ReceiveSkippingPings(true), (Frames{ping[0], "re:hello", "tail"}));
}

// No frame is sent for it, yet it leaves the queue and counts as sent: the keep-alive
// time then runs from that moment.
TEST_F(CZmqSessionTest, EmptyMessageLeavesTheQueueAndSetsLastSent)
{
    constexpr int64_t kKeepAlive = 1000;
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    m_Session->SetKeepAliveTime(Duration(kKeepAlive));
    m_Clock->Set(kKeepAlive); // a ping would be due at once after a connect
    m_Session->SendMessage(ZmqMessage{});
    ASSERT_TRUE(m_Session->Connect());
    ASSERT_TRUE(m_Clock->WaitForReads(3));
    EXPECT_THAT(Sent(), IsEmpty());
    m_Clock->Set(2 * kKeepAlive);
    const Frames ping = router.Receive();
    ASSERT_EQ(ping.size(), 2u);
    EXPECT_EQ(ping[1], "ping");
}

TEST_F(CZmqSessionTest, MessageRefusedBySubscriberStaysFirstAndBlocksTheQueue)
{
    CWaitingCapture capture(gemk::log::Level::Error, "::zmq::socket_t::send");
    CZmqPeer publisher(m_PeerContext, ZMQ_XPUB);
    MakeSession(zmq::kSubSocket, publisher.Endpoint());
    m_Session->SendMessage(ToMessage({"first", "more"}));
    m_Session->SendMessage(NetworkData("second"));
    ASSERT_TRUE(m_Session->Connect());
    ASSERT_TRUE(capture.Sink().WaitFor(3));
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    for (const std::string& frame : sent)
        EXPECT_EQ(frame, "first") << "every pass starts again from its first frame, and nothing passes it";
}

class CZmqRefusedFrame : public CZmqSessionTest, public ::testing::WithParamInterface<size_t> {};

// A message goes out whole or not at all: a first frame without room keeps the whole
// message queued for the next pass, and a later frame is handed over until it is taken,
// so the next message is never glued on.
TEST_P(CZmqRefusedFrame, MessageArrivesWholeAndAlone)
{
    const Frames first{"a0", "a1", "a2"};
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    m_Session->SetKeepAliveTime(kFarKeepAlive);
    // Called by the worker under the fixture's lock, possibly after this body ends.
    auto refused = std::make_shared<bool>(false);
    const std::string refusedFrame = first.at(GetParam());
    m_Refuse = [refused, refusedFrame](const std::string& frame) {
        if (frame != refusedFrame || *refused)
            return 0;
        *refused = true;
        return EAGAIN;
    };
    m_Session->SendMessage(ToMessage(first));
    m_Session->SendMessage(ToMessage({"b0", "b1"}));
    ASSERT_TRUE(m_Session->Connect());
    const Frames a = router.ReceiveSkippingPings(true);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(Frames(a.begin() + 1, a.end()), first);
    const Frames b = router.ReceiveSkippingPings(true);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(Frames(b.begin() + 1, b.end()), (Frames{"b0", "b1"}));
    EXPECT_TRUE(*refused);
}

INSTANTIATE_TEST_SUITE_P(Positions, CZmqRefusedFrame, ::testing::Values(0u, 1u, 2u),
    [](const ::testing::TestParamInfo<size_t>& info) { return "Frame" + std::to_string(info.param); });

// A request socket may send only after each reply: no ping piles up before the user's
// request while the answer to the last one is awaited.
TEST_F(CZmqSessionTest, RequestSocketSendsTheUsersRequestBetweenPings)
{
    CZmqPeer reply(m_PeerContext, ZMQ_REP);
    MakeSession(zmq::kReqSocket, reply.Endpoint());
    m_Session->SetKeepAliveTime(Duration(0));
    m_Session->SetKeepAliveTimeout(kFarKeepAlive);
    m_Clock->Open();
    ASSERT_TRUE(m_Session->Connect());
    const Frames ping = reply.Receive();
    EXPECT_EQ(ping, Frames{"ping"});
    m_Session->SendMessage(NetworkData("hello"));
    // Give the session passes in which its keep-alive is due while it awaits the reply.
    std::this_thread::sleep_for(kSomePasses);
    reply.Send({"ping"});
    EXPECT_EQ(reply.Receive(), Frames{"hello"});
    reply.Send({"world"});
    ASSERT_TRUE(m_Handler.WaitUntil([](const std::vector<SCallback>& all) { return all.back().kind == SCallback::Message; }));
    EXPECT_THAT(m_Handler.Callbacks(), ElementsAre(IsStatus(kReachableZmqStatus), IsMessage(Frames{"world"})));
}

// A reply socket answers the peer's ping with a ping, and leaves every other request to
// its user, whose answer is never taken by a ping.
TEST_F(CZmqSessionTest, ReplySocketAnswersPingsAndLeavesRequestsToItsUser)
{
    CZmqPeer request(m_PeerContext, ZMQ_REQ);
    MakeSession(zmq::kRepSocket, request.Endpoint());
    m_Session->SetKeepAliveTime(Duration(0));
    m_Session->SetKeepAliveTimeout(kFarKeepAlive);
    m_Clock->Open();
    m_Handler.reaction = [](const SCallback& callback, IZmqSession* session) {
        if (callback.kind == SCallback::Message)
            session->SendMessage(NetworkData(("re:" + callback.frames.at(0)).c_str()));
    };
    ASSERT_TRUE(m_Session->Connect());
    std::this_thread::sleep_for(kSomePasses);
    EXPECT_THAT(Sent(), IsEmpty()) << "nothing may be sent before a request";
    request.Send({"ping"});
    EXPECT_EQ(request.Receive(), Frames{"ping"});
    request.Send({"question"});
    EXPECT_EQ(request.Receive(), Frames{"re:question"});
    std::this_thread::sleep_for(kSomePasses);
    EXPECT_THAT(Sent(), ElementsAre("ping", "re:question"));
}

// A handler that disconnects on the worker stops the pass from sending: what it queued
// goes out after the next Connect.
TEST_F(CZmqSessionTest, MessagesQueuedBeforeADisconnectFromAHandlerWaitForTheNextConnect)
{
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    m_Session->SetKeepAliveTime(kFarKeepAlive);
    m_Handler.reaction = [](const SCallback& callback, IZmqSession* session) {
        if (callback.kind != SCallback::Message)
            return;
        session->SendMessage(NetworkData("after"));
        session->Disconnect();
    };
    ASSERT_TRUE(m_Session->Connect());
    const Frames ping = router.Receive();
    ASSERT_EQ(ping.size(), 2u);
    router.Send({ping[0], "stop"});
    ASSERT_TRUE(m_Handler.WaitFor(3));
    EXPECT_THAT(m_Handler.Callbacks()[2], IsStatus(kLostZmqStatus));
    ASSERT_TRUE(m_Session->Connect());
    const Frames after = router.ReceiveSkippingPings(true);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], "after");
}

// With a keep-alive of 0 a silent peer gets one ping per time-out, not one per pass: the
// pings never fill ZeroMQ's queue, and every user message sent during the outage arrives,
// in order, once the peer is back.
TEST_F(CZmqSessionTest, OutageWithKeepAliveZeroKeepsEveryMessage)
{
    constexpr int kMessages = 12;
    auto router = std::make_unique<CZmqPeer>(m_PeerContext, ZMQ_ROUTER);
    const std::string endpoint = router->Endpoint();
    MakeSession(zmq::kDealerSocket, endpoint);
    detail::ZmqSessionSeams::SetClock(*m_Session, &platform::os::WallClockTicks);
    m_Session->SetKeepAliveTime(Duration(0));
    m_Session->SetKeepAliveTimeout(std::chrono::seconds(1));
    ASSERT_TRUE(m_Session->Connect());
    ASSERT_EQ(router->Receive().size(), 2u);
    router.reset();
    // Each message a second into the outage, once the link's end has been noticed: one
    // sent while the peer is still closing may go down with it, as with any TCP peer.
    for (int index = 0; index < kMessages; ++index) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        m_Session->SendMessage(NetworkData(("m" + std::to_string(index)).c_str()));
    }
    router = std::make_unique<CZmqPeer>(m_PeerContext, ZMQ_ROUTER, endpoint);
    for (int index = 0; index < kMessages; ++index) {
        const Frames message = router->ReceiveSkippingPings(true);
        ASSERT_EQ(message.size(), 2u) << "message " << index;
        EXPECT_EQ(message[1], "m" + std::to_string(index));
    }
    const auto sent = Sent();
    EXPECT_LT(std::count(sent.begin(), sent.end(), "ping"), 20);
}

TEST_F(CZmqSessionTest, OptionsWorkWhileTheWorkerIsStopped)
{
    CZmqPeer publisher(m_PeerContext, ZMQ_XPUB);
    MakeSession(zmq::kSubSocket, publisher.Endpoint());
    EXPECT_EQ(m_Session->GetSocketId(), "");
    EXPECT_TRUE(m_Session->SetSocketId("me"));
    EXPECT_EQ(m_Session->GetSocketId(), "me");
    EXPECT_TRUE(m_Session->SetSubscribeFilter("topic"));
    EXPECT_TRUE(m_Session->UnsetSubscribeFilter("topic"));
    m_Session->SetKeepAliveTime(Duration(12345));
    m_Session->SetKeepAliveTimeout(Duration(-7));
    EXPECT_EQ(m_Session->GetKeepAliveTime(), Duration(12345));
    EXPECT_EQ(m_Session->GetKeepAliveTimeout(), Duration(-7));
}

TEST_F(CZmqSessionTest, OptionsAreRefusedWhileTheWorkerRuns)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    CZmqPeer publisher(m_PeerContext, ZMQ_XPUB);
    MakeSession(zmq::kSubSocket, publisher.Endpoint());
    ASSERT_TRUE(m_Session->Connect());
    EXPECT_FALSE(m_Session->SetSocketId("me"));
    EXPECT_EQ(m_Session->GetSocketId(), "");
    EXPECT_FALSE(m_Session->SetSubscribeFilter("topic"));
    EXPECT_FALSE(m_Session->UnsetSubscribeFilter("topic"));
    EXPECT_FALSE(m_Session->Connect());
    EXPECT_EQ(capture.Records().size(), 5u);
    EXPECT_THAT(capture.Texts().back(), HasSubstr("ZMQ s Connect refused while the worker thread runs"));
    m_Session->Disconnect();
    EXPECT_TRUE(m_Session->SetSocketId("me"));
}

TEST_F(CZmqSessionTest, OptionFailuresAreLoggedAndReported)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    CZmqPeer router(m_PeerContext, ZMQ_ROUTER);
    MakeSession(zmq::kDealerSocket, router.Endpoint());
    // Subscriptions belong to subscribers only.
    EXPECT_FALSE(m_Session->SetSubscribeFilter("topic"));
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_THAT(capture.Texts()[0], HasSubstr("ZMQ s ::zmq::socket_t::send"));
}

TEST_F(CZmqSessionTest, KeepAliveSettingsAreLoggedInMilliseconds)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    const gemk::testing::CLogCapture capture(gemk::log::Level::Info);
    m_Session->SetKeepAliveTime(std::chrono::milliseconds(1500));
    m_Session->SetKeepAliveTimeout(std::chrono::milliseconds(250));
    const auto texts = capture.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "ZMQ s setting keep alive to 1500 ms");
    EXPECT_EQ(texts[1], "ZMQ s setting keep alive timeout to 250 ms");
}

TEST_F(CZmqSessionTest, WorkerThreadPriorityReadsBack)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    EXPECT_EQ(m_Session->GetThreadPriority().value, 0);
    ASSERT_TRUE(m_Session->Connect());
    m_Session->SetThreadPriority(gemk::common::ThreadPriority{2});
    EXPECT_EQ(m_Session->GetThreadPriority().value, 2);
}

TEST_F(CZmqSessionTest, ConnectToABadAddressFails)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    MakeSession(zmq::kPullSocket, "nowhere://x");
    EXPECT_FALSE(m_Session->Connect());
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_THAT(capture.Texts()[0], HasSubstr("ZMQ s ::zmq::socket_t::connect nowhere://x"));
}

TEST_F(CZmqSessionTest, DestroyingARunningSessionJoinsItsWorker)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ConnectAndReceive(push, {"x"});
    m_Session.reset();
    EXPECT_EQ(m_Handler.Callbacks().size(), 2u);
    EXPECT_THAT(m_Handler.m_Registrations, IsEmpty());
}

// The worker cannot wait for itself: it stops after the handler returns, and the next
// Connect joins it.
TEST_F(CZmqSessionTest, DisconnectFromAHandlerOnTheWorkerThread)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    m_Handler.reaction = [](const SCallback& callback, IZmqSession* session) {
        if (callback.kind == SCallback::Message && callback.frames == Frames{"stop"})
            session->Disconnect();
    };
    ConnectAndReceive(push, {"stop"});
    ASSERT_TRUE(m_Handler.WaitFor(3));
    const auto callbacks = m_Handler.Callbacks();
    EXPECT_THAT(callbacks[2], IsStatus(kLostZmqStatus));
    EXPECT_EQ(callbacks[2].thread, callbacks[1].thread);
    ExpectWorkingAfterReconnect();
}

// A queued handler delivers on the owner's thread while holding the event lock, which
// the worker needs to post its next event: the disconnect must not wait for the worker.
TEST_F(CZmqSessionTest, DisconnectFromAQueuedHandlerWhileTheWorkerIsPosting)
{
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    CRecordingZmqHandler queued;
    const std::shared_ptr<CTestClock> clock = m_Clock;
    queued.reaction = [clock](const SCallback& callback, IZmqSession* session) {
        if (callback.kind == SCallback::Status && callback.value == kReachableZmqStatus) {
            clock->Open(); // the worker goes on to post the message, and waits for the lock
            session->Disconnect();
        }
    };
    m_Session->AddHandler(&queued, true);
    m_Clock->Hold();
    ASSERT_TRUE(m_Session->Connect());
    push.Send({"x"});
    // The status is posted; the worker now reads the time of the message.
    ASSERT_TRUE(m_Clock->WaitForRequests(1));
    EXPECT_EQ(m_Session->ProcessNextEvent().kind, kStatusZmqEvent);
    // The message still comes, after the lost status when the disconnect saw its time.
    ASSERT_TRUE(m_Handler.WaitUntil([](const std::vector<SCallback>& all) { return all.back().kind == SCallback::Message; }));
    const auto callbacks = m_Handler.Callbacks();
    ASSERT_THAT(callbacks.size(), ::testing::AllOf(::testing::Ge(2u), ::testing::Le(3u)));
    EXPECT_THAT(callbacks.front(), IsStatus(kReachableZmqStatus));
    EXPECT_THAT(callbacks.back(), IsMessage(Frames{"x"}));
    if (callbacks.size() == 3) {
        EXPECT_THAT(callbacks[1], IsStatus(kLostZmqStatus));
    }
    // The worker has ended by itself; the next connect joins it.
    ExpectWorkingAfterReconnect();
}

TEST_F(CZmqSessionTest, RoutesReservedAndUnknownEvents)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    CZmqPeer push(m_PeerContext, ZMQ_PUSH);
    MakeSession(zmq::kPullSocket, push.Endpoint());
    ZmqSessionStatusEvent reserved(static_cast<ZmqStatus>(42));
    reserved.type = kReservedZmqSessionEvent;
    const ZmqEvent routed = m_Session->RedirectEventToHandlers(&reserved, {&m_Handler});
    EXPECT_EQ(routed.kind, kReservedZmqEvent);
    EXPECT_EQ(routed.reservedValue, 42);
    ASSERT_EQ(m_Handler.Callbacks().size(), 1u);
    EXPECT_EQ(m_Handler.Callbacks()[0].kind, SCallback::Reserved);
    const ZmqSessionEvent unknown(9);
    EXPECT_EQ(m_Session->RedirectEventToHandlers(&unknown, {&m_Handler}).kind, kNoZmqEvent);
    EXPECT_EQ(m_Handler.Callbacks().size(), 1u);
    EXPECT_THAT(capture.Texts(), ElementsAre("ZMQ s unknown _event type 9"));
}

} // namespace
} // namespace netlib::testing
