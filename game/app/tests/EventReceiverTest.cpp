/*
 * Follows events from SendEvent through the application link to the handlers of each receiver. A
 * test application stands at the link and keeps the transmitted events, the debug lines and the
 * list of live receivers, while a receiver enters that list when made and leaves it when
 * destroyed. Many of the tests let a handler change its own receiver during a dispatch, by adding,
 * removing, sending again or destroying it, and fix which entries still run and in what order.
 */
#include "game/app/EventReceiver.h"

#include "game/app/Events.h"
#include "game/app/tests/TestLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

class EventReceiverTest : public testing::Test {
protected:
    // Made before the test body starts, so receivers created there find an application to register
    // with, and destroyed after them.
    test::CTestApplication app;
    std::vector<std::string> calls;
};

TEST_F(EventReceiverTest, MadeEventReachesItsHandlerAsThatObject)
{
    CEventReceiver receiver;
    std::string received;
    receiver.AddEventHandler("x", [&](const Value& event) { received = event.ToString(); }, false);
    Value event = MakeEvent("x");
    EventParam(event, "count") = Value(3);
    // The text lists count before id although the id was set first, so comparisons with literal
    // text must use that order.
    EXPECT_EQ(R"({"count":3,"id":"x"})", event.ToString());
    SendEvent(event);
    EXPECT_EQ(R"({"count":3,"id":"x"})", received);
}

TEST_F(EventReceiverTest, SendEventDropsEventsWithoutATextId)
{
    const struct {
        const char* json;
        bool sent;
    } cases[] = {
        {R"({"id":"x"})", true},
        {R"({"other":"x"})", false},
        {R"({"id":""})", false},
        {R"({"id":5})", false},
        {R"({"id":["x"]})", false},
        {R"("x")", false},
    };
    for (const auto& c : cases) {
        app.transmitted.clear();
        // SendEvent is stricter than the list's own Transmit: an id of 5 stops here, while the
        // list passes a numeric id on. Clearing transmitted for each case keeps the expected size
        // at 0 or 1.
        SendEvent(Value::FromJson(c.json));
        EXPECT_EQ(c.sent ? 1u : 0u, app.transmitted.size()) << c.json;
    }
}

TEST(EventBusWithoutApplicationTest, EverythingIsDropped)
{
    // The test uses no fixture because that would bring an application along. A link left over
    // from elsewhere would make the rest meaningless, hence the assertion.
    ASSERT_EQ(nullptr, GetApplicationLink());
    SendGoMapShutdownEvent();
    SendEvent(MakeEvent("x"));
    DebugPrint("nobody %d", 1);
    // A receiver made and destroyed with no application registers nowhere.
    auto receiver = std::make_unique<CEventReceiver>();
    receiver->AddEventCallback("x", [] {}, false);
    // An application that appears later does not pick up the receiver made before it, and
    // destroying that receiver now must cope with a list it was never in.
    test::CTestApplication app;
    EXPECT_EQ(0, app.receivers.Size());
    receiver.reset();
    EXPECT_EQ(0, app.receivers.Size());
}

TEST_F(EventReceiverTest, ReceiverRegistersForItsLifetime)
{
    {
        // The inner scope ends the receiver's life before the last check, which expects an empty
        // list.
        CEventReceiver receiver;
        EXPECT_TRUE(app.receivers.Contains(&receiver));
        // Registering again leaves one entry, so each event arrives once.
        app.receivers.Add(&receiver);
        // A null pointer is ignored and takes no entry.
        app.receivers.Add(nullptr);
        EXPECT_EQ(1, app.receivers.Size());
        int count = 0;
        receiver.AddEventCallback("x", [&] { ++count; }, false);
        SendEvent(MakeEvent("x"));
        EXPECT_EQ(1, count);
        // This one registers itself on construction, so the first Remove takes it out and the
        // second finds nothing. Its destructor then meets a list it has already left. The size
        // stays 1 for receiver alone.
        CEventReceiver unknown;
        app.receivers.Remove(&unknown);
        app.receivers.Remove(&unknown);
        app.receivers.Remove(nullptr);
        EXPECT_EQ(1, app.receivers.Size());
    }
    EXPECT_EQ(0, app.receivers.Size());
}

TEST_F(EventReceiverTest, DebugPrintReachesTheApplicationsOutput)
{
    const char* hostile = "%s%n%x";
    DebugPrint("BEGIN %s", "scene");
    // Directives inside an argument are plain text: only the format itself is interpreted, so
    // %s%n%x comes out unchanged, followed by -3.
    DebugPrint("%s %d", hostile, -3);
    EXPECT_EQ((std::vector<std::string>{"BEGIN scene", "%s%n%x -3"}), app.debugLines);
}

TEST_F(EventReceiverTest, GoMapShutdownEvent)
{
    CEventReceiver receiver;
    std::string reason;
    // AsString gives the bare text go_map, without the quotes that ToString would put around it.
    receiver.AddEventHandler("shutdown_app", [&](const Value& event) { reason = event["reason"].AsString(); }, false);
    SendGoMapShutdownEvent();
    EXPECT_EQ("go_map", reason);
    EXPECT_EQ((std::vector<std::string>{R"({"id":"shutdown_app","reason":"go_map"})"}), app.transmitted);
}

TEST_F(EventReceiverTest, EntriesAnswerTheirNameInOrder)
{
    CEventReceiver receiver;
    receiver.AddEventCallback("a", [&] { calls.push_back("a1"); }, false);
    receiver.AddEventHandler("b", [&](const Value&) { calls.push_back("b"); }, false);
    receiver.AddEventHandler("a", [&](const Value&) { calls.push_back("a2"); }, false);
    // An empty handler must not be called when a is sent. Callbacks and handlers share one order
    // of registration, giving a1 then a2, and names match as a whole, so the entry for ab stays
    // silent.
    receiver.AddEventHandler("a", nullptr, false);
    receiver.AddEventCallback("ab", [&] { calls.push_back("ab"); }, false);
    SendEvent(MakeEvent("a"));
    EXPECT_EQ((std::vector<std::string>{"a1", "a2"}), calls);
}

TEST_F(EventReceiverTest, HandlerAddingSameNameSeesItCalledInTheSamePass)
{
    CEventReceiver receiver;
    receiver.AddEventCallback("x", [&] {
        calls.push_back("first");
        // The new entry lands behind the running one and the same pass still reaches it. Both are
        // once entries, so the second event finds none left and the count of calls stays at 2.
        receiver.AddEventCallback("x", [&] { calls.push_back("added"); }, true);
    }, true);
    SendEvent(MakeEvent("x"));
    EXPECT_EQ((std::vector<std::string>{"first", "added"}), calls);
    SendEvent(MakeEvent("x"));
    EXPECT_EQ(2u, calls.size());
}

TEST_F(EventReceiverTest, OnceHandlerFiresForTheFirstOfTwoEvents)
{
    CEventReceiver receiver;
    int count = 0;
    receiver.AddEventHandler("x", [&](const Value&) { ++count; }, true);
    SendEvent(MakeEvent("x"));
    SendEvent(MakeEvent("x"));
    EXPECT_EQ(1, count);
}

TEST_F(EventReceiverTest, HandlerRemovingItsNameFinishesAndLaterEntriesGo)
{
    CEventReceiver receiver;
    receiver.AddEventCallback("x", [&] { calls.push_back("before"); }, false);
    receiver.AddEventCallback("x", [&] {
        // The removal covers all entries named x: the running one finishes its call, the one after
        // it is not reached, and the second x calls nobody. The entry for y is untouched.
        receiver.RemoveEventHandler("x");
        calls.push_back("remover finished");
    }, false);
    receiver.AddEventCallback("x", [&] { calls.push_back("after"); }, false);
    receiver.AddEventCallback("y", [&] { calls.push_back("y"); }, false);
    SendEvent(MakeEvent("x"));
    SendEvent(MakeEvent("x"));
    SendEvent(MakeEvent("y"));
    EXPECT_EQ((std::vector<std::string>{"before", "remover finished", "y"}), calls);
}

TEST_F(EventReceiverTest, RemoveAllFromInsideKeepsOnlyTheRunningEntry)
{
    CEventReceiver receiver;
    receiver.AddEventCallback("x", [&] {
        // First x: everything is cleared, the running call goes on, and the entry added after the
        // clearing is called in the same pass. Then y finds nothing, and the second x finds only
        // the added entry, which is not a once entry and so is logged a second time.
        receiver.RemoveAllEventHandlers();
        calls.push_back("running");
        receiver.AddEventCallback("x", [&] { calls.push_back("added after clear"); }, false);
    }, false);
    receiver.AddEventCallback("x", [&] { calls.push_back("removed"); }, false);
    receiver.AddEventCallback("y", [&] { calls.push_back("removed y"); }, false);
    SendEvent(MakeEvent("x"));
    SendEvent(MakeEvent("y"));
    SendEvent(MakeEvent("x"));
    EXPECT_EQ((std::vector<std::string>{"running", "added after clear", "added after clear"}), calls);
}

// The running entry must survive a removal made after a nested dispatch on the same receiver.
TEST_F(EventReceiverTest, NestedSendThenRemovingOwnNameRunsToCompletion)
{
    CEventReceiver receiver;
    auto payload = std::make_shared<std::string>("captured state");
    // payload is captured by value, so the lambda owns a share of the text. If the end of the
    // inner pass made the receiver count as idle, the removal would free this entry while its
    // lambda still runs.
    receiver.AddEventCallback("outer", [&, payload] {
        SendEvent(MakeEvent("inner"));
        receiver.RemoveEventHandler("outer");
        calls.push_back(*payload); // reads the lambda's own capture after the removal
    }, false);
    receiver.AddEventCallback("inner", [&] { calls.push_back("inner"); }, false);
    receiver.AddEventCallback("outer", [&] { calls.push_back("later outer"); }, false);
    // Drops the test's own share, leaving the text alive through the registered entry only. A
    // freed entry would then really take the text with it.
    payload.reset();
    SendEvent(MakeEvent("outer"));
    SendEvent(MakeEvent("outer"));
    EXPECT_EQ((std::vector<std::string>{"inner", "captured state"}), calls);
}

TEST_F(EventReceiverTest, RecursiveSendOfTheSameEvent)
{
    CEventReceiver receiver;
    int depth = 0;
    // Traced: the once entry logs depth 0 and raises it to 1, the nested event skips that entry
    // and logs every 1, then depth returns to 0 and the outer pass goes on to every 0. A once
    // entry that was retired only after its call would recurse forever.
    receiver.AddEventCallback("x", [&] {
        calls.push_back("once " + std::to_string(depth));
        ++depth;
        SendEvent(MakeEvent("x")); // the once entry is already having its call
        --depth;
    }, true);
    receiver.AddEventCallback("x", [&] { calls.push_back("every " + std::to_string(depth)); }, false);
    SendEvent(MakeEvent("x"));
    EXPECT_EQ((std::vector<std::string>{"once 0", "every 1", "every 0"}), calls);
}

TEST_F(EventReceiverTest, HandlerDestroyingItsReceiverEndsTheWalk)
{
    auto receiver = std::make_unique<CEventReceiver>();
    auto payload = std::make_shared<std::string>("still alive");
    receiver->AddEventCallback("x", [&, payload] {
        // Destroys the receiver whose entry is running. The lambda and its payload must last until
        // the call returns, and the walk must then stop without touching the receiver or its
        // second entry.
        receiver.reset();
        calls.push_back(*payload);
    }, false);
    receiver->AddEventCallback("x", [&] { calls.push_back("not reached"); }, false);
    payload.reset();
    SendEvent(MakeEvent("x"));
    EXPECT_EQ(nullptr, receiver);
    EXPECT_EQ((std::vector<std::string>{"still alive"}), calls);
    EXPECT_EQ(0, app.receivers.Size());
}

} // namespace
} // namespace game
