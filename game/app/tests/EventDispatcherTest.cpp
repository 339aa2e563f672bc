/*
 * Checks event delivery by name or number through EventDispatcher. Subscribe() returns a handle
 * and takes a flag: with true the dispatcher holds the handler weakly and the handle decides its
 * lifetime, with false the dispatcher is an owner too. The fixture's handlers append labels to
 * calls, and the "Destructed" debug lines collected by link show when handlers die. Many of the
 * tests change the subscriptions, or destroy the dispatcher, from inside a running handler.
 */
#include "game/app/EventDispatcher.h"

#include "TestLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Handle = std::shared_ptr<EventHandler>;

class EventDispatcherTest : public testing::Test {
protected:
    // A function that records its label.
    EventDispatcher::Function Record(const std::string& label)
    {
        // The label is captured by value because the function outlives the argument; this is
        // captured for calls, so handlers must not run after the fixture is gone.
        return [this, label](const EventObject&) { calls.push_back(label); };
    }
    // A handler writes one such line when it is destroyed, so the count gives the number of dead
    // handlers so far in this test.
    int Destructed() const
    {
        return static_cast<int>(std::count(link.debugLines.begin(), link.debugLines.end(), "Destructed"));
    }

    test::CTestApplication link;
    std::vector<std::string> calls;
};

TEST(EventObjectTest, FourConstructors)
{
    Value params(Value::ValueTypeObject);
    params["count"] = Value(3);
    EventObject named("house landed");
    EventObject namedWith("house landed", params);
    EventObject numbered(5);
    EventObject numberedWith(5, params);
    for (EventObject* event : {&named, &namedWith}) {
        EXPECT_EQ(event->GetName(), "house landed");
        // An event has either a name or a number. The unused half keeps a marker, -1 for the id
        // and an empty string for the name, which SendEvent must not take for a match.
        EXPECT_EQ(event->GetId(), -1);
    }
    for (EventObject* event : {&numbered, &numberedWith}) {
        EXPECT_EQ(event->GetName(), "");
        EXPECT_EQ(event->GetId(), 5);
    }
    EXPECT_EQ(named.GetParams().GetType(), Value::ValueTypeNull);
    EXPECT_EQ(numbered.GetParams().GetType(), Value::ValueTypeNull);
    // An independent copy of the given parameters.
    params["count"] = Value(4);
    EXPECT_EQ(namedWith.GetParam("count").AsInt(), 3);
    EXPECT_EQ(numberedWith.GetParam("count").AsInt(), 3);
}

TEST(EventObjectTest, ParameterSlots)
{
    EventObject withParams(1, Value(Value::ValueTypeObject));
    EXPECT_EQ(withParams.GetParam("absent").GetType(), Value::ValueTypeNull);
    // Works because this event was given an object as parameters: writing to an absent key adds
    // it.
    withParams["added"] = Value(7);
    EXPECT_EQ(withParams.GetParam("added").AsInt(), 7);
    EXPECT_TRUE(withParams.GetParams().HasKey("added"));

    // Without parameters the write goes to the shared null Value and is lost.
    EventObject without(1);
    Value& slot = without["lost"];
    EXPECT_EQ(&slot, &Value::SharedNull());
    slot = Value(9);
    EXPECT_EQ(without.GetParam("lost").GetType(), Value::ValueTypeNull);
    EXPECT_EQ(Value::SharedNull().GetType(), Value::ValueTypeNull);
}

TEST_F(EventDispatcherTest, DiscardedWeakSubscriptionIsNeverCalled)
{
    EventDispatcher dispatcher;
    // The returned handle is dropped at the end of this statement, and with it the handler's last
    // owner. A weak subscriber has to store the handle.
    dispatcher.Subscribe("tap", Record("weak"), true);
    EXPECT_EQ(Destructed(), 1); // nobody owns the handler any more
    dispatcher.SendEvent("tap");
    dispatcher.SendEvent("tap");
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, DiscardedStrongSubscriptionKeepsBeingCalled)
{
    auto dispatcher = std::make_unique<EventDispatcher>();
    // Dropping the handle is fine here, since the dispatcher itself keeps the handler until it is
    // destroyed.
    dispatcher->Subscribe(3, Record("strong"), false);
    dispatcher->SendEvent(3);
    dispatcher->SendEvent(3, Value(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"strong", "strong"}));
    EXPECT_EQ(Destructed(), 0);
    dispatcher.reset();
    EXPECT_EQ(Destructed(), 1); // once, when the dispatcher let go of the last owner
}

TEST_F(EventDispatcherTest, SubscriptionOrderAndEventKindsKeptApart)
{
    EventDispatcher dispatcher;
    // Weak and strong subscriptions are mixed under one name, so the expected order shows that
    // they share one sequence instead of being called group by group.
    const Handle a = dispatcher.Subscribe("stored", Record("name a"), true);
    const Handle b = dispatcher.Subscribe("stored", Record("name b"), false);
    const Handle c = dispatcher.Subscribe(5, Record("id 5"), true);
    const Handle d = dispatcher.Subscribe(6, Record("id 6"), true);
    // The same function under a name and an id is still two subscriptions.
    const EventDispatcher::Function both = Record("both");
    // The name "5" and the id 5 are different events: sending EventObject("5") reaches this
    // handler but not the one labelled "id 5".
    const Handle e = dispatcher.Subscribe("5", both, true);
    const Handle f = dispatcher.Subscribe(7, both, true);

    const struct {
        EventObject event;
        std::vector<std::string> expected;
    } cases[] = {
        {EventObject("stored"), {"name a", "name b"}},
        {EventObject(5), {"id 5"}},
        {EventObject(std::string(), Value(1)), {}}, // empty name and id -1
        {EventObject("5"), {"both"}},
        {EventObject(7), {"both"}},
        {EventObject("6"), {}},
        {EventObject("other"), {}},
        {EventObject(8), {}},
    };
    // The row with an empty name and id -1 expects no calls. It carries both unused markers, which
    // would match every subscription if the two halves were compared carelessly.
    for (const auto& c : cases) {
        calls.clear();
        dispatcher.SendEvent(c.event);
        EXPECT_EQ(calls, c.expected) << c.event.GetName() << "/" << c.event.GetId();
    }
}

TEST_F(EventDispatcherTest, SendFormsCarryTheirParameters)
{
    EventDispatcher dispatcher;
    std::vector<std::string> seen;
    // Writes each event as name/id/n/m, so one string shows both the kind of event and which
    // parameters arrived. Absent parameters read as null.
    const auto note = [&seen](const EventObject& event) {
        seen.push_back(event.GetName() + "/" + std::to_string(event.GetId()) + "/" + event.GetParam("n").ToString() +
            "/" + event.GetParam("m").ToString());
    };
    const Handle byName = dispatcher.Subscribe("e", note, true);
    const Handle byId = dispatcher.Subscribe(4, note, true);
    Value params(Value::ValueTypeObject);
    params["n"] = Value(2);
    dispatcher.SendEvent("e");
    dispatcher.SendEvent("e", params);
    dispatcher.SendEvent(4);
    dispatcher.SendEvent(4, params);
    EventObject built(4, params);
    // Adds a parameter to this event alone; params is unchanged, and the sends above it show null
    // for "m".
    built["m"] = Value(true);
    dispatcher.SendEvent(built);
    EXPECT_EQ(seen, (std::vector<std::string>{"e/-1/null/null", "e/-1/2/null", "/4/null/null", "/4/2/null",
                        "/4/2/true"}));
}

TEST_F(EventDispatcherTest, SubscribingDuringDispatch)
{
    EventDispatcher dispatcher;
    std::vector<Handle> added;
    const Handle first = dispatcher.Subscribe(1,
        [&](const EventObject&) {
            calls.push_back("first");
            // Subscribes on the first call only, since each further send would add two more. The
            // handles are stored because these subscriptions are weak.
            if (added.empty()) {
                added.push_back(dispatcher.Subscribe(1, Record("same event"), true));
                added.push_back(dispatcher.Subscribe(2, Record("other event"), true));
            }
        },
        true);
    const Handle second = dispatcher.Subscribe(1, Record("second"), true);
    dispatcher.SendEvent(1);
    // The handler added during the walk is reached by that same walk, after those already there.
    // The list can therefore grow while SendEvent goes through it, and the walk must not rely on
    // its old end or on positions in memory staying put.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "same event"}));
    calls.clear();
    dispatcher.SendEvent(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"other event"}));
}

TEST_F(EventDispatcherTest, DroppingHandlesDuringDispatch)
{
    EventDispatcher dispatcher;
    // Both handles are declared first because the lambda captures them by reference, and they are
    // filled in afterwards.
    Handle own;
    Handle later;
    own = dispatcher.Subscribe(1,
        [&](const EventObject&) {
            later.reset(); // an earlier handler drops a later weak one
            own.reset();   // and its own handle: the call still finishes
            // Uses the closure after its own handle is gone. The dispatcher has to keep the
            // handler alive for the length of the call, or this would read freed memory.
            calls.push_back("own finished");
        },
        true);
    later = dispatcher.Subscribe(1, Record("later"), true);
    const Handle last = dispatcher.Subscribe(1, Record("last"), true);
    dispatcher.SendEvent(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"own finished", "last"}));
    // Both dropped handlers are dead by the time SendEvent returns, so the temporary hold lasts no
    // longer than the call.
    EXPECT_EQ(Destructed(), 2);
    calls.clear();
    dispatcher.SendEvent(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"last"}));
}

TEST_F(EventDispatcherTest, NestedSendsWithDeadHoldersRemoveEachOnce)
{
    EventDispatcher dispatcher;
    std::vector<Handle> handles;
    int depth = 0;
    for (const char* label : {"a", "b", "c"})
        handles.push_back(dispatcher.Subscribe(1, Record(label), true));
    const Handle resend = dispatcher.Subscribe(1,
        [&](const EventObject&) {
            calls.push_back("resend " + std::to_string(depth));
            // The value before the increment is compared, so the handler sends again at depths 0
            // and 1 and stops at 2. That makes three walks, one inside the other.
            if (depth++ < 2)
                dispatcher.SendEvent(1);
        },
        true);
    handles.push_back(dispatcher.Subscribe(1, Record("tail"), true));
    // Index 0 is "a" and 2 is "c", so dead entries stand both at the start and in the middle of
    // the list when the nested walks begin.
    handles[0].reset();
    handles[2].reset();
    dispatcher.SendEvent(1);
    // Every walk skips the dead ones and reaches every live one once.
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "resend 0", "b", "resend 1", "b", "resend 2", "tail", "tail",
                        "tail"}));
    calls.clear();
    // Any depth from 2 up prevents further sends. This single walk shows that the list is still
    // intact after the nested ones dealt with the dead entries.
    depth = 5;
    dispatcher.SendEvent(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "resend 5", "tail"}));
    EXPECT_EQ(Destructed(), 2);
}

TEST_F(EventDispatcherTest, OwnerDestroyedByItsHandler)
{
    auto owner = std::make_unique<EventDispatcher>();
    const Handle first = owner->Subscribe(1, Record("first"), true);
    const Handle destroyer = owner->Subscribe(1,
        [&](const EventObject&) {
            calls.push_back("destroyer");
            // Destroys the dispatcher while its SendEvent is still running. After this handler
            // returns, the walk must not touch the dispatcher's members again.
            owner.reset();
        },
        false);
    const Handle after = owner->Subscribe(1, Record("after"), true);
    owner->Subscribe(1, Record("dead"), true);
    owner->SendEvent(1);
    EXPECT_EQ(owner, nullptr);
    // "after" is alive, yet isn't called: the walk ends with its dispatcher instead of finishing
    // the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "destroyer"}));
    // The handles outlive their dispatcher and still work.
    first->Call(EventObject(1));
    EXPECT_EQ(calls.back(), "first");
}

TEST_F(EventDispatcherTest, OwnerDestroyedInANestedDispatch)
{
    auto owner = std::make_unique<EventDispatcher>();
    const Handle outer = owner->Subscribe(1,
        [&](const EventObject&) {
            calls.push_back("outer");
            owner->SendEvent(2);
        },
        true);
    const Handle after = owner->Subscribe(1, Record("after outer"), true);
    const Handle inner = owner->Subscribe(2,
        [&](const EventObject&) {
            calls.push_back("inner");
            // Two SendEvent calls are under way on the same object here, for ids 2 and 1. Both
            // have to notice that it is gone, not just the inner one.
            owner.reset();
        },
        true);
    owner->SendEvent(1);
    // "after outer" is missing because the outer walk stopped as well, though the dispatcher was
    // destroyed one level further down.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(EventDispatcherTest, EmptyFunctionIsNeverCalled)
{
    EventDispatcher dispatcher;
    // An empty std::function throws when called, so the handler has to check it first. Subscribing
    // one still gives a usable handle.
    const Handle strong = dispatcher.Subscribe(1, EventDispatcher::Function(), false);
    Handle weak = dispatcher.Subscribe("e", EventDispatcher::Function(), true);
    // Follows the empty one under the same id, to show that the walk carries on past it.
    const Handle after = dispatcher.Subscribe(1, Record("after"), true);
    ASSERT_NE(strong, nullptr);
    ASSERT_NE(weak, nullptr);
    EXPECT_NO_THROW(dispatcher.SendEvent(1));
    EXPECT_NO_THROW(dispatcher.SendEvent("e"));
    EXPECT_NO_THROW(strong->Call(EventObject(1)));
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    // It ages like any other weak subscription.
    weak.reset();
    // One death, the weak handler's. The strong one is still held, both by its handle and by the
    // dispatcher.
    EXPECT_EQ(Destructed(), 1);
    EXPECT_NO_THROW(dispatcher.SendEvent("e"));
}

TEST_F(EventDispatcherTest, HoldersAnswerForTheirHandler)
{
    const Handle handler = std::make_shared<EventHandler>(Record("h"));
    const Handle other = std::make_shared<EventHandler>(Record("o"));
    // Holders are what the dispatcher keeps for each subscription. They are used directly here:
    // IsSame() compares the handler's address, so two handlers with equal functions would still
    // differ.
    EventHolder strong(handler);
    Handle held = handler;
    WeakEventHolder weak(held);
    EXPECT_TRUE(strong.IsSame(handler.get()));
    EXPECT_FALSE(strong.IsSame(other.get()));
    EXPECT_TRUE(weak.IsSame(handler.get()));
    EXPECT_FALSE(weak.IsSame(other.get()));
    EXPECT_TRUE(weak.IsAlive());
    strong.Invoke(EventObject(1));
    weak.Invoke(EventObject(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"h", "h"}));

    auto lone = std::make_shared<EventHandler>(Record("lone"));
    WeakEventHolder expiring(lone);
    lone.reset();
    EXPECT_FALSE(expiring.IsAlive());
    // Invoking a holder whose handler has died does nothing, and the unchanged size of calls below
    // confirms it.
    expiring.Invoke(EventObject(1));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EventDispatcherTest, DestructedIsWrittenOnceWhenTheLastOwnerLetsGo)
{
    // Declared outside the block so that it outlives the dispatcher. Even a strong subscription is
    // shared ownership, so the handler dies with whichever owner lets go last.
    Handle kept;
    {
        EventDispatcher dispatcher;
        kept = dispatcher.Subscribe(1, Record("strong"), false);
    }
    EXPECT_EQ(Destructed(), 0); // the subscriber still owns it
    kept->Call(EventObject(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"strong"}));
    kept.reset();
    EXPECT_EQ(Destructed(), 1);
    // The full list is compared, so neither the dispatcher's own destruction nor the call in
    // between wrote a debug line.
    EXPECT_EQ(link.debugLines, (std::vector<std::string>{"Destructed"}));
}

} // namespace
} // namespace game
