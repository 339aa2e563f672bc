// The session event manager: immediate and queued delivery, event lifetimes, detaching
// in either order of destruction, and calls from inside a delivery.

#include "netlib/src/EventManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace netlib::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An event that counts its own destruction.
class CCountedEvent {
public:
    CCountedEvent(int eventValue, std::atomic<int>* destroyed) : value(eventValue), m_Destroyed(destroyed) {}
    // The counter is atomic because events are destroyed on more than one thread in the two-thread
    // test.
    virtual ~CCountedEvent() { ++*m_Destroyed; }

    int value;

private:
    std::atomic<int>* m_Destroyed;
};

class ITestHandler {
public:
    using Event = CCountedEvent;

    // Runs after the derived part is gone but before `m_Registrations` is destroyed, so the list
    // of managers to detach from is still there.
    virtual ~ITestHandler() { helpers::DetachFromManagers(m_Registrations); }
    virtual void OnValue(int value) = 0;

    helpers::HandlerRegistrations m_Registrations;
};

class CRecordingHandler : public ITestHandler {
public:
    void OnValue(int value) override
    {
        // Records the value before the hook runs, so a value posted from inside the hook lands
        // after the one that caused it.
        seen.push_back(value);
        if (onValue)
            onValue(value);
    }

    std::vector<int> seen;
    std::function<void(int)> onValue;
};

// Routes every event to all handlers and gives back its value.
class CTestOwner {
public:
    // Takes the list by value, so handlers added or removed during the walk cannot invalidate it.
    // The value returned comes out of ProcessNextEvent, whose default is 0; the tests therefore
    // post values other than 0.
    int RedirectEventToHandlers(CCountedEvent* event, std::list<ITestHandler*> handlers)
    {
        listSizes.push_back(handlers.size());
        for (ITestHandler* handler : handlers)
            handler->OnValue(event->value);
        return event->value;
    }

    std::vector<size_t> listSizes;
};

using CTestManager = helpers::EventManager<ITestHandler, CTestOwner, int>;

// Public, so that the table's scripts can use it.
class CEventManagerTest : public ::testing::Test {
public:
    std::unique_ptr<CCountedEvent> Event(int value) { return std::make_unique<CCountedEvent>(value, &destroyed); }
    // The manager owns the event from here on, and the tests follow its fate through `destroyed`.
    void Post(int value) { manager->PostEvent(Event(value)); }

    // Declared ahead of the manager because members are destroyed in reverse order: events still
    // queued at the end of a test count themselves here, so the counter has to outlive them.
    std::atomic<int> destroyed{0};
    CTestOwner owner;
    // Held by pointer so that a test can destroy the manager ahead of its handlers.
    std::unique_ptr<CTestManager> manager = std::make_unique<CTestManager>(&owner);
};

struct SEdgeCase {
    const char* name;
    std::function<void(CEventManagerTest&)> run;
};

// The edge cases, each a short script with its expectations.
const SEdgeCase kEdgeCases[] = {
    {"NoHandlersStillDeliversToAnEmptyListAndDestroysAtOnce",
        [](CEventManagerTest& t) {
            t.Post(7);
            // The owner is called even without handlers: one delivery, with a list of size 0.
            EXPECT_THAT(t.owner.listSizes, ElementsAre(0u));
            EXPECT_EQ(t.destroyed.load(), 1);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 0);
        }},
    {"QueuedHandlerGetsThreeEventsOldestFirstThenTheDefault",
        [](CEventManagerTest& t) {
            CRecordingHandler queued;
            t.manager->AddHandler(&queued, true);
            t.Post(1);
            t.Post(2);
            t.Post(3);
            // The queue keeps the events alive until each has been processed.
            EXPECT_EQ(t.destroyed.load(), 0);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 1);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 2);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 3);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 0);
            EXPECT_THAT(queued.seen, ElementsAre(1, 2, 3));
            EXPECT_EQ(t.destroyed.load(), 3);
        }},
    {"EventsWaitForAQueuedHandlerAndGoToTheNextOneAdded",
        [](CEventManagerTest& t) {
            CRecordingHandler first;
            t.manager->AddHandler(&first, true);
            t.Post(1);
            t.Post(2);
            t.manager->RemoveHandler(&first);
            // Two events are waiting, but without a queued handler the call gives the default and
            // takes nothing out.
            EXPECT_EQ(t.manager->ProcessNextEvent(), 0);
            EXPECT_EQ(t.destroyed.load(), 0);
            CRecordingHandler second;
            t.manager->AddHandler(&second, true);
            // Takes the oldest event only. The other stays in the queue and is destroyed with the
            // manager.
            EXPECT_EQ(t.manager->ProcessNextEvent(), 1);
            EXPECT_THAT(second.seen, ElementsAre(1));
            EXPECT_THAT(first.seen, IsEmpty());
        }},
    {"EventPostedToImmediateHandlersOnlyNeverReachesALaterQueuedOne",
        [](CEventManagerTest& t) {
            CRecordingHandler immediate;
            t.manager->AddHandler(&immediate, false);
            t.Post(5);
            EXPECT_THAT(immediate.seen, ElementsAre(5));
            // Whether an event is queued depends on the handlers present when it is posted. With
            // none that queue, it is gone before the post returns.
            EXPECT_EQ(t.destroyed.load(), 1);
            CRecordingHandler queued;
            t.manager->AddHandler(&queued, true);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 0);
            EXPECT_THAT(queued.seen, IsEmpty());
        }},
    {"RemovingAHandlerNeverAddedDoesNothing",
        [](CEventManagerTest& t) {
            CTestOwner otherOwner;
            CTestManager other(&otherOwner);
            CRecordingHandler stranger;
            other.AddHandler(&stranger, false);
            // The handler belongs to the other manager, and that registration must survive a
            // removal asked of this one.
            t.manager->RemoveHandler(&stranger);
            EXPECT_EQ(stranger.m_Registrations.size(), 1u);
            EXPECT_EQ(stranger.m_Registrations.count(&other), 1u);
            t.Post(1);
            EXPECT_THAT(t.owner.listSizes, ElementsAre(0u));
        }},
    {"DestroyedHandlerIsDetached",
        [](CEventManagerTest& t) {
            auto immediate = std::make_unique<CRecordingHandler>();
            CRecordingHandler stays;
            t.manager->AddHandler(immediate.get(), false);
            t.manager->AddHandler(&stays, false);
            // The handler's destructor detaches it, so the next post walks a list of one.
            immediate.reset();
            t.Post(1);
            EXPECT_THAT(t.owner.listSizes, ElementsAre(1u));
            EXPECT_THAT(stays.seen, ElementsAre(1));
        }},
    {"DestroyedManagerLeavesNoRegistrationAndDestroysItsQueue",
        [](CEventManagerTest& t) {
            CRecordingHandler queued;
            CRecordingHandler immediate;
            t.manager->AddHandler(&queued, true);
            t.manager->AddHandler(&immediate, false);
            t.Post(1);
            // The waiting event is destroyed undelivered, and both handlers lose their
            // registration; otherwise their destructors would reach for a manager that is gone.
            t.manager.reset();
            EXPECT_EQ(t.destroyed.load(), 1);
            EXPECT_THAT(queued.m_Registrations, IsEmpty());
            EXPECT_THAT(immediate.m_Registrations, IsEmpty());
            // The handlers go at the end of the scope and call nothing.
        }},
    {"RemovingTheOnlyQueuedHandlerKeepsItsEventsAndQueuesNoMore",
        [](CEventManagerTest& t) {
            CRecordingHandler queued;
            t.manager->AddHandler(&queued, true);
            t.Post(1);
            t.manager->RemoveHandler(&queued);
            EXPECT_THAT(queued.m_Registrations, IsEmpty());
            t.Post(2);
            EXPECT_EQ(t.destroyed.load(), 1); // only the second
            t.manager->AddHandler(&queued, true);
            // The handler gets the event queued during its first registration. The second was
            // posted while nobody queued, so the default follows.
            EXPECT_EQ(t.manager->ProcessNextEvent(), 1);
            EXPECT_EQ(t.manager->ProcessNextEvent(), 0);
        }},
};

// Joins the fixture with the table, so that each script runs on a fresh manager and counter.
class CEventManagerEdge : public CEventManagerTest, public ::testing::WithParamInterface<SEdgeCase> {};

TEST_P(CEventManagerEdge, Holds)
{
    GetParam().run(*this);
}

// The names become test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CEventManagerEdge, ::testing::ValuesIn(kEdgeCases),
    [](const ::testing::TestParamInfo<SEdgeCase>& info) { return std::string(info.param.name); });

TEST_F(CEventManagerTest, ImmediateHandlersSeeAnEventBeforeItIsQueued)
{
    CRecordingHandler queued;
    CRecordingHandler immediate;
    // The queued handler is added first, which shows that the immediate one does not owe its
    // earlier turn to the order of adding.
    manager->AddHandler(&queued, true);
    manager->AddHandler(&immediate, false);
    Post(4);
    EXPECT_THAT(immediate.seen, ElementsAre(4));
    EXPECT_THAT(queued.seen, IsEmpty());
    EXPECT_EQ(manager->ProcessNextEvent(), 4);
    EXPECT_THAT(queued.seen, ElementsAre(4));
    // Processing the queue goes to queued handlers only; the immediate one does not see the event
    // again.
    EXPECT_THAT(immediate.seen, ElementsAre(4));
}

TEST_F(CEventManagerTest, AHandlerKeepsOneRegistrationPerManager)
{
    CTestOwner otherOwner;
    auto other = std::make_unique<CTestManager>(&otherOwner);
    CRecordingHandler handler;
    manager->AddHandler(&handler, false);
    // Registrations are kept by manager, so one handler can be immediate with one and queued with
    // another.
    other->AddHandler(&handler, true);
    EXPECT_EQ(handler.m_Registrations.size(), 2u);
    manager->RemoveHandler(&handler);
    EXPECT_EQ(handler.m_Registrations.count(other.get()), 1u);
    // The manager's destructor removes the last registration, although the handler itself lives
    // on.
    other.reset();
    EXPECT_THAT(handler.m_Registrations, IsEmpty());
}

// Calls from inside a delivery on the delivering thread do not take the lock again.
TEST_F(CEventManagerTest, HandlerListsChangeAtOnceFromInsideADelivery)
{
    CRecordingHandler added;
    CRecordingHandler removed;
    CRecordingHandler changer;
    changer.onValue = [&](int value) {
        // Acts on the first value only, so that the second post finds the changed lists and does
        // not add the handler twice.
        if (value == 1) {
            manager->AddHandler(&added, false);
            manager->RemoveHandler(&removed);
        }
    };
    // Added before `removed`, so the removal happens before that handler's turn in the same walk.
    manager->AddHandler(&changer, false);
    manager->AddHandler(&removed, false);
    Post(1);
    // The delivery in progress walked its copy.
    EXPECT_THAT(removed.seen, ElementsAre(1));
    EXPECT_THAT(added.seen, IsEmpty());
    Post(2);
    EXPECT_THAT(added.seen, ElementsAre(2));
    EXPECT_THAT(removed.seen, ElementsAre(1));
    EXPECT_THAT(removed.m_Registrations, IsEmpty());
}

TEST_F(CEventManagerTest, PostFromInsideADeliveryIsRoutedBeforeTheOuterPostReturns)
{
    CRecordingHandler queued;
    CRecordingHandler poster;
    poster.onValue = [&](int value) {
        if (value < 3)
            Post(value + 1);
    };
    manager->AddHandler(&poster, false);
    manager->AddHandler(&queued, true);
    Post(1);
    EXPECT_THAT(poster.seen, ElementsAre(1, 2, 3));
    // The queue keeps the order of posting. If each event were queued only after its handlers and
    // all the posts nested in them had finished, this would read 3, 2, 1.
    EXPECT_EQ(manager->ProcessNextEvent(), 1);
    EXPECT_EQ(manager->ProcessNextEvent(), 2);
    EXPECT_EQ(manager->ProcessNextEvent(), 3);
    EXPECT_EQ(destroyed.load(), 3);
}

TEST_F(CEventManagerTest, ProcessFromInsideADeliveryGivesTheDefault)
{
    CRecordingHandler queued;
    // Starts at -1 so that the 0 checked below proves the nested call was made.
    int nested = -1;
    queued.onValue = [&](int) {
        // Event 2 is waiting at this moment, but a call from inside a delivery does not take it.
        nested = manager->ProcessNextEvent();
        Post(9);
    };
    manager->AddHandler(&queued, true);
    Post(1);
    Post(2);
    EXPECT_EQ(manager->ProcessNextEvent(), 1);
    EXPECT_EQ(nested, 0);
    // The queue still holds 2, then the 9 posted from inside.
    EXPECT_EQ(manager->ProcessNextEvent(), 2);
    EXPECT_EQ(manager->ProcessNextEvent(), 9);
    // The hook posts a 9 on every delivery, so two more are still queued here; they are destroyed
    // with the manager.
    EXPECT_THAT(queued.seen, ElementsAre(1, 2, 9));
}

TEST_F(CEventManagerTest, HandlerDestroyedFromInsideADeliveryIsDetached)
{
    auto doomed = std::make_unique<CRecordingHandler>();
    CRecordingHandler killer;
    // Destroys the queued handler while the post is still with the immediate ones.
    killer.onValue = [&](int) { doomed.reset(); };
    manager->AddHandler(&killer, false);
    manager->AddHandler(doomed.get(), true);
    Post(1);
    // Whether to queue is settled after the immediate handlers have run. The only queued handler
    // is gone by then, so the event is destroyed with the post and nothing waits.
    EXPECT_EQ(manager->ProcessNextEvent(), 0);
    EXPECT_EQ(destroyed.load(), 1);
}

// Deliveries from several threads never overlap, and none is lost.
TEST_F(CEventManagerTest, DeliveriesFromTwoThreadsNeverOverlap)
{
    constexpr int kPerThread = 500;
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    CRecordingHandler immediate;
    // exchange returns the previous value: true means that another delivery was inside at the same
    // time. The handlers' plain vectors have no lock of their own and rely on the manager to keep
    // deliveries apart.
    immediate.onValue = [&](int) {
        if (inside.exchange(true))
            ++overlaps;
        inside = false;
    };
    CRecordingHandler queued;
    manager->AddHandler(&immediate, false);
    manager->AddHandler(&queued, true);
    std::atomic<int> taken{0};
    auto post = [&] {
        for (int i = 0; i < kPerThread; ++i) {
            // The value is 1, so a 0 from ProcessNextEvent can only be the default. A thread may
            // take an event the other one posted, so totals are checked and not shares.
            manager->PostEvent(std::make_unique<CCountedEvent>(1, &destroyed));
            if (manager->ProcessNextEvent() != 0)
                ++taken;
        }
    };
    std::thread first(post);
    std::thread second(post);
    first.join();
    second.join();
    // Drains whatever the threads left, so the count does not depend on how they interleaved.
    while (manager->ProcessNextEvent() != 0)
        ++taken;
    EXPECT_EQ(overlaps.load(), 0);
    // Two threads with 500 posts each: 1000 deliveries, 1000 events taken and 1000 destroyed.
    EXPECT_EQ(immediate.seen.size(), 2u * kPerThread);
    EXPECT_EQ(taken.load(), 2 * kPerThread);
    EXPECT_EQ(destroyed.load(), 2 * kPerThread);
}

} // namespace
} // namespace netlib::testing
