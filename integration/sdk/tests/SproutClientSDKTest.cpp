// The client's port file, poll thread, listeners, and its bounds when the wrapper is
// missing or silent.
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/SproutWrapperRPCZeroMQ.h"
#include "integration/sdk/tests/ReplyPeer.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {
namespace {

const char kEmptyUpdate[] = "{\"return_value\": 0, \"return_params\": {\"purchaseData\": []}}";

std::string PurchaseReply(const std::vector<std::string>& orderIds)
{
    std::string list;
    for (const std::string& id : orderIds)
        list += (list.empty() ? "" : ", ") + std::string("{\"orderId\": \"") + id + "\", \"productId\": \"p\"}";
    return "{\"return_value\": 0, \"return_params\": {\"purchaseData\": [" + list + "]}}";
}

// Answers GetUserId with a token of this process, Update with an empty list.
CReplyPeer::Handler IdAnswers(uint32_t id)
{
    return [id](const std::string& request) {
        if (MethodOf(request) == "Update")
            return Reply(kEmptyUpdate);
        return Reply("{\"return_value\": " + std::to_string(id) + "}");
    };
}

struct PortCase {
    const char* name;
    std::string text; // nullptr-like: "<missing>" leaves the file out
    int port;
};

class PortFile : public ::testing::TestWithParam<PortCase> {};

// The port is proven by where the client connects: the peer on that port answers with a
// number of this process.
TEST_P(PortFile, GivesThePortTheClientConnectsTo)
{
    CPortFile portFile;
    if (GetParam().text != "<missing>")
        portFile.Write(GetParam().text);
    EXPECT_EQ(SproutClientSDK::ReadPortFile(portFile.Path()), GetParam().port);

    const uint32_t token = static_cast<uint32_t>(getpid());
    CReplyPeer peer(IdAnswers(token), GetParam().port);
    ASSERT_EQ(peer.Port(), GetParam().port);
    SproutClientSDK client(portFile.Options(2000, kHour));
    EXPECT_EQ(client.GetPort(), GetParam().port);
    EXPECT_EQ(client.GetUserInfo().GetUserId(), token);
}

INSTANTIATE_TEST_SUITE_P(Texts, PortFile,
                         ::testing::Values(PortCase{"Missing", "<missing>", 5555}, PortCase{"Digits", "7000\n", 7000},
                                           PortCase{"MinusOne", "-1", 5555}, PortCase{"Letters", "abc", 5555},
                                           PortCase{"Beyond32Bits", "4294972851\n", 5555}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

TEST(PortFile, KeepsOtherNumbersAsRead)
{
    CPortFile portFile;
    for (const auto& [text, port] : std::vector<std::pair<std::string, int>>{
             {"  8123\n", 8123}, {"70000", 70000}, {"0", 0}, {"-7", -7}, {"2147483647", 2147483647}}) {
        portFile.Write(text);
        EXPECT_EQ(SproutClientSDK::ReadPortFile(portFile.Path()), port) << text;
    }
}

// A port no socket can use makes every call fail within its bound.
TEST(PortFile, OutOfRangePortFailsTheCalls)
{
    CPortFile portFile;
    portFile.Write("70000\n");
    SproutClientSDK client(portFile.Options(100, kHour));
    Json::Value result;
    EXPECT_FALSE(client.Call("SproutClientSDKUserInfo", "GetUserId", Json::Value(), &result));
}

// Listener calls in the order they happened: listener number and order id.
class CDeliveryLog {
public:
    SproutClientSDK::PurchaseDataListener Listener(int number)
    {
        return [this, number](const SproutClientSDK::PurchaseData& record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::to_string(number) + ":" + record.orderId);
        };
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

TEST(PollThread, AnEmptyReplyDeliversNothingAndPollingGoesOn)
{
    CReplyPeer peer([](const std::string&) { return Reply("{}"); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    CDeliveryLog log;
    SproutClientSDK client(portFile.Options(1000, 1));
    client.AddPurchaseDataListener(log.Listener(1));
    EXPECT_TRUE(WaitUntil([&] { return peer.CountOf("Update") >= 5; }));
    EXPECT_TRUE(log.Calls().empty());
}

TEST(PollThread, EveryListenerGetsARecordBeforeTheNextRecord)
{
    std::atomic<int> updates{0};
    CReplyPeer peer([&](const std::string&) {
        return Reply(updates++ == 0 ? PurchaseReply({"a", "b"}) : std::string(kEmptyUpdate));
    });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    CDeliveryLog log;
    {
        SproutClientSDK client(portFile.Options(1000, 1));
        client.AddPurchaseDataListener(log.Listener(1));
        client.AddPurchaseDataListener(log.Listener(2));
        // The first poll may run before the listeners are added: answer the list once
        // they are.
        updates = 0;
        ASSERT_TRUE(WaitUntil([&] { return updates >= 3; }));
    }
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"1:a", "2:a", "1:b", "2:b"}));
}

// A gate a listener waits at until the test opens it.
class CGate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Bounded, so that a test that fails before it opens the gate still ends.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(PollThread, RemovalWaitsForARunningCallAndEndsTheCalls)
{
    CReplyPeer peer([](const std::string&) { return Reply(PurchaseReply({"r"})); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    CGate gate; // outlives the client, whose poll thread may wait at it
    SproutClientSDK client(portFile.Options(1000, 1));

    std::atomic<int> blockedCalls{0};
    std::atomic<bool> callEnded{false};
    const SproutClientSDK::ListenerHandle blocked =
        client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData&) {
            if (blockedCalls++ == 0) {
                gate.Pass();
                callEnded = true;
            }
        });
    std::atomic<int> otherCalls{0};
    client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData&) { ++otherCalls; });
    ASSERT_TRUE(WaitUntil([&] { return blockedCalls == 1; }));

    std::atomic<bool> endedWhenRemoved{false};
    std::thread remover([&] {
        client.RemovePurchaseDataListener(blocked);
        endedWhenRemoved = callEnded.load();
    });
    // Give a removal that does not wait the chance to return early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
    remover.join();
    EXPECT_TRUE(endedWhenRemoved);

    const int otherBefore = otherCalls;
    ASSERT_TRUE(WaitUntil([&] { return otherCalls >= otherBefore + 3; }));
    EXPECT_EQ(blockedCalls, 1);
}

TEST(PollThread, ListenersMayAddAndRemoveListenersInsideTheirCall)
{
    CReplyPeer peer([](const std::string&) { return Reply(PurchaseReply({"x"})); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(1000, 1));
    std::atomic<int> addedCalls{0};
    std::atomic<int> selfCalls{0};
    SproutClientSDK::ListenerHandle self = 0;
    std::mutex selfMutex;
    {
        std::lock_guard<std::mutex> lock(selfMutex);
        self = client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData&) {
            if (selfCalls++ != 0)
                return;
            client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData&) { ++addedCalls; });
            std::lock_guard<std::mutex> lock(selfMutex);
            client.RemovePurchaseDataListener(self);
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return addedCalls >= 2; }));
    EXPECT_EQ(selfCalls, 1);
}

// Listeners come and go on another thread while the poll thread delivers; run under the
// address checks (and, advised, the thread checks).
TEST(PollThread, AddingAndRemovingWhileDeliveringIsClean)
{
    CReplyPeer peer([](const std::string&) { return Reply(PurchaseReply({"s1", "s2"})); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(1000, 0));
    std::atomic<int> calls{0};
    std::vector<SproutClientSDK::ListenerHandle> handles;
    for (int i = 0; i < 300; ++i) {
        handles.push_back(client.AddPurchaseDataListener([&](const SproutClientSDK::PurchaseData&) { ++calls; }));
        if (i % 3 == 2) {
            client.RemovePurchaseDataListener(handles[i / 2]);
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return calls > 300; }));
}

TEST(Bounds, WithoutAWrapperACallFailsAndLaterCallsFailAtOnce)
{
    // A peer that takes requests and never answers shows which calls were sent at all.
    CReplyPeer peer([](const std::string&) { return std::nullopt; });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(200, kHour));
    ASSERT_TRUE(WaitUntil([&] { return !client.IsReachable(); })) << "the first poll times out";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client.GetUserInfo().GetUserId(), 0u);
    EXPECT_EQ(peer.CountOf("GetUserId"), 0u) << "while unreachable, calls of other threads send nothing";
}

TEST(Bounds, NoListenerAtAllMakesTheCallFail)
{
    CPortFile portFile;
    portFile.WritePort(services::testing::FreePort());
    SproutClientSDK client(portFile.Options(200, kHour));
    Json::Value result;
    EXPECT_FALSE(client.Call("SproutClientSDKUserInfo", "GetFirstName", Json::Value(Json::objectValue), &result));
    // The call may have failed waiting for the poll's own exchange, which marks the client
    // unreachable only when its time runs out.
    EXPECT_TRUE(WaitUntil([&] { return !client.IsReachable(); }));
}

TEST(Bounds, AWrapperStartedLaterIsReached)
{
    const int port = services::testing::FreePort();
    CPortFile portFile;
    portFile.WritePort(port);
    SproutClientSDK client(portFile.Options(100, 20));
    ASSERT_TRUE(WaitUntil([&] { return !client.IsReachable(); }));
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 0u);

    CReplyPeer peer(IdAnswers(4242), port);
    ASSERT_TRUE(WaitUntil([&] { return client.IsReachable(); })) << "the poll thread keeps probing";
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 4242u);
}

TEST(Bounds, ASilentPeerFailsOneCallAndTheSocketIsReset)
{
    std::atomic<bool> silent{false};
    CReplyPeer peer([&](const std::string& request) -> std::optional<std::string> {
        if (MethodOf(request) == "GetUserId" && silent.exchange(false))
            return std::nullopt;
        return IdAnswers(77)(request);
    });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(200, 20));
    ASSERT_EQ(client.GetUserInfo().GetUserId(), 77u);

    silent = true;
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 0u);
    EXPECT_FALSE(silent) << "the peer received the call";
    // A request socket stuck after its failed receive would fail every later exchange.
    ASSERT_TRUE(WaitUntil([&] { return client.IsReachable(); }));
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 77u);
}

// Replies have a byte bound: a larger one drops the connection, and the call fails.
TEST(Bounds, AnOversizedReplyFailsTheCall)
{
    CReplyPeer peer([](const std::string& request) -> std::optional<std::string> {
        if (MethodOf(request) == "GetFirstName")
            return "{\"return_value\": \"" + std::string(SproutWrapperRPCZeroMQ::kMaxReplyBytes, 'a') + "\"}";
        return IdAnswers(5)(request);
    });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    SproutClientSDK client(portFile.Options(300, 20));
    EXPECT_EQ(client.GetUserInfo().GetFirstName(), "");
    ASSERT_TRUE(WaitUntil([&] { return client.IsReachable(); }));
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 5u);
}

TEST(Shutdown, WakesAPollThreadThatSleeps)
{
    CReplyPeer peer([](const std::string&) { return Reply("{}"); });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    auto client = std::make_unique<SproutClientSDK>(portFile.Options(1000, kHour));
    ASSERT_TRUE(WaitUntil([&] { return peer.CountOf("Update") == 1; }));
    client.reset(); // a thread left asleep would hold the test for an hour
    SUCCEED();
}

TEST(Shutdown, EndsAnExchangeInProgressWithinItsBound)
{
    CReplyPeer peer([](const std::string&) { return std::nullopt; });
    CPortFile portFile;
    portFile.WritePort(peer.Port());
    auto client = std::make_unique<SproutClientSDK>(portFile.Options(300, kHour));
    ASSERT_TRUE(WaitUntil([&] { return peer.CountOf("Update") == 1; })) << "the poll thread waits for its reply";
    client.reset();
    SUCCEED();
}

// The process's client reads the port file of the current folder. It stays for the rest
// of the process, so this is the binary's only test that makes it.
TEST(Instance, IsOneClientOnThePortFileOfTheCurrentFolder)
{
    CReplyPeer peer(IdAnswers(31337));
    gemk::testing::CTempTree folder;
    folder.File("OrvaneSDKData.bin", std::to_string(peer.Port()) + "\n");
    char* previous = getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(chdir(folder.Root().c_str()), 0);
    SproutClientSDK& client = SproutClientSDK::Instance();
    EXPECT_EQ(chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(&SproutClientSDK::Instance(), &client);
    EXPECT_EQ(client.GetPort(), peer.Port());
    EXPECT_EQ(client.GetUserInfo().GetUserId(), 31337u);
}

} // namespace
} // namespace orvane::test
