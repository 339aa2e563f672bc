// The action base and the action list: start and over times on a clock of stepped test
// time, completion callbacks, stop requests, actions added from callbacks, clearing, and
// the references the list holds.
#include "qe/actions/ActionClock.h"
#include "qe/actions/ActionList.h"
#include "qe/actions/DelayAction.h"
#include "qe/tests/ActionTestSupport.h"

#include <gtest/gtest.h>

namespace qe::actions::test {
namespace {

using zj::misc::CRefPtr;

using ActionListTest = CActionClockTest;

TEST_F(ActionListTest, StartTakesNowAndOverIsPastStartPlusDuration)
{
    m_time.Step(100);
    const uint32_t now = static_cast<uint32_t>(m_clock->total);
    CRefPtr<CProbeAction> action = Probe("a", 50);
    EXPECT_EQ(action->GetRefCount(), 1u);
    EXPECT_EQ(action->GetClockTime(), now);
    action->Start(0);
    EXPECT_EQ(action->GetStartTime(), now);
    EXPECT_EQ(action->GetLastUpdateTime(), now);
    m_time.Step(50);
    EXPECT_EQ(action->GetElapsed(), 50u);
    // With start 100 and duration 50, the action is over once 150 is below the clock, so at 151
    // and not at 150.
    EXPECT_FALSE(action->IsOver()) << "start + duration is not below now";
    m_time.Step(1);
    EXPECT_TRUE(action->IsOver());

    action->Start(now + 500);
    EXPECT_EQ(action->GetStartTime(), now + 500) << "a given time is taken as it is";
    // The start now lies ahead of the clock (600 against 151), and an action that has not begun
    // must not count as over.
    EXPECT_FALSE(action->IsOver());

    action->Start(now);
    m_time.Step(7);
    action->Update();
    // Start(now) set the last update time back to the given 100, not to the clock's 151. The clock
    // now reads 158, so the first delta is 158 - 100 = 58; measured from the call to Start it
    // would be 7.
    EXPECT_EQ(action->GetLastDelta(), 58u);
    EXPECT_EQ(action->GetLastUpdateTime(), now + 58);
    m_time.Step(5);
    action->Update();
    EXPECT_EQ(action->GetLastDelta(), 5u);
}

TEST_F(ActionListTest, AnActionWithoutAClockReadsTheActionsClock)
{
    EXPECT_EQ(m_time.Get().FindClock(zj::res::MakeKey("qe_actions")), nullptr);
    CRefPtr<CProbeAction> action(new CProbeAction("a", 0, nullptr, nullptr));
    // This read is what creates the "qe_actions" clock, so the check above that it does not exist
    // has to come first.
    EXPECT_EQ(action->GetClockTime(), 0u);
    zj::core::CClock* actions = m_time.Get().FindClock(zj::res::MakeKey("qe_actions"));
    ASSERT_NE(actions, nullptr) << "made on first use";
    EXPECT_EQ(actions->GetParent(), &m_time.Get().GetRootClock());
    EXPECT_EQ(&GetActionsClock(), actions) << "found again, not made twice";
    m_time.Step(40);
    EXPECT_EQ(action->GetClockTime(), 40u);
    // The probe keeps its null clock and falls back at each read, while the delay below takes the
    // shared clock at construction.
    EXPECT_EQ(action->GetClock(), nullptr);

    const CRefPtr<CDelayAction> delay(new CDelayAction(10));
    EXPECT_EQ(delay->GetClock(), actions) << "a delay given no clock runs on qe_actions";
    EXPECT_EQ(CRefPtr<CDelayAction>(new CDelayAction(10, m_clock))->GetClock(), m_clock);
}

TEST_F(ActionListTest, AnAddedActionRunsFromTheNextUpdateAndCallsBackOnce)
{
    CActionList list;
    CRefPtr<CProbeAction> action = Probe("a", 20);
    list.Add(action.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    EXPECT_EQ(action->GetRefCount(), 2u) << "the entry holds a reference";
    EXPECT_TRUE(m_journal.empty()) << "not updated by Add";
    list.Update();
    EXPECT_EQ(m_journal, CJournal({"a update"}));
    // One more than the duration of 20, because an action is over only when start + duration is
    // below the clock.
    m_time.Step(21);
    list.Update();
    EXPECT_TRUE(action->IsFinished());
    EXPECT_TRUE(m_recorder.done.empty()) << "the callback comes at the update after the one that finished it";
    list.Update();
    ASSERT_EQ(m_recorder.done.size(), 1u);
    EXPECT_EQ(m_recorder.done[0], action.get());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(action->GetRefCount(), 1u) << "the entry released its reference";
    list.Update();
    EXPECT_EQ(m_recorder.done.size(), 1u) << "once";
    // There is no third "a update": the last list update saw a finished entry, called back and
    // dropped it without updating it. The end state is noted after the second update because the
    // probe journals before it calls Finish.
    EXPECT_EQ(m_journal, CJournal({"a update", "a update", "a end"}));
}

TEST_F(ActionListTest, CallbacksNeedBothTheFunctionAndTheUserPointer)
{
    CActionList list;
    int calls = 0;
    CRefPtr<CProbeAction> noUser = Probe("u", 0);
    CRefPtr<CProbeAction> noFunction = Probe("f", 0);
    // The recorder's callback writes through its user pointer, so calling it with the null given
    // here would crash the test rather than fail a check.
    list.Add(noUser.get(), &CCallbackRecorder::Callback, nullptr, true);
    list.Add(noFunction.get(), nullptr, &calls, true);
    // A duration of 0 still needs 1 ms to pass, since start + 0 is not below the same time. The
    // first update then finishes both entries and the second one drops them.
    m_time.Step(1);
    list.Update();
    list.Update();
    EXPECT_TRUE(list.IsEmpty()) << "finished entries leave all the same";
    EXPECT_EQ(noUser->GetRefCount(), 1u);
    EXPECT_EQ(noFunction->GetRefCount(), 1u);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActionListTest, AStopRequestAbortsAndDropsWithoutCallback)
{
    CActionList list;
    CRefPtr<CProbeAction> action = Probe("a", 1000);
    list.Add(action.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list.Update();
    // The request is a flag that the list acts on at its next update, where it aborts the entry
    // instead of updating it; hence the single "a update" in the journal.
    action->RequestStop();
    list.Update();
    EXPECT_EQ(m_journal, CJournal({"a update", "a abort"}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(m_recorder.done.empty());
    EXPECT_FALSE(action->IsFinished());
    EXPECT_EQ(action->GetRefCount(), 1u);
}

TEST_F(ActionListTest, AnActionAddedFromACallbackWaitsForTheNextUpdate)
{
    CActionList list;
    CRefPtr<CProbeAction> first = Probe("first", 0);
    CRefPtr<CProbeAction> next = Probe("next", 1000);
    m_recorder.then = [&](CAction* done) {
        if (done == first.get())
            list.Add(next.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    };
    list.Add(first.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(1);
    // Finishes the first action; its callback, which adds the next one, runs in the following
    // update. Clearing the journal in between leaves just what that second update does.
    list.Update();
    m_journal.clear();
    list.Update();
    EXPECT_EQ(m_recorder.done.size(), 1u);
    EXPECT_TRUE(m_journal.empty()) << "the new action is not updated in the update that added it";
    EXPECT_EQ(list.GetCount(), 1u);
    list.Update();
    EXPECT_EQ(m_journal, CJournal({"next update"}));
}

TEST_F(ActionListTest, CancelAllRequestsEveryEntryToStop)
{
    CActionList list;
    CRefPtr<CProbeAction> active = Probe("active", 1000);
    CRefPtr<CProbeAction> pending = Probe("pending", 1000);
    list.Add(active.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list.Update();
    // Added after the update, so this entry is still waiting for its first one when CancelAll
    // runs. The request must reach waiting entries too, and the entry is then aborted without
    // having been updated.
    list.Add(pending.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list.CancelAll();
    EXPECT_TRUE(active->IsStopRequested());
    EXPECT_TRUE(pending->IsStopRequested());
    list.Update();
    EXPECT_EQ(m_journal, CJournal({"active update", "active abort", "pending abort"}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(m_recorder.done.empty());
}

TEST_F(ActionListTest, ClearDropsEverythingWithoutAbortOrCallback)
{
    auto list = std::make_unique<CActionList>();
    // The temporary reference dies with this statement, which leaves the entry as the sole owner.
    // The "destroyed" note therefore marks the moment the list lets go.
    list->Add(Probe("active", 0).get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(1);
    // The first probe is finished here with its callback still due, so Clear has to drop a
    // completion that was not yet reported.
    list->Update();
    list->Add(Probe("pending", 0).get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_journal.clear();
    list->Clear();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(m_journal, CJournal({"active destroyed", "pending destroyed"}));

    // Destroying a list releases its entries alike.
    list->Add(Probe("left", 0).get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list->Update();
    m_journal.clear();
    // The list is held by pointer so that its destruction happens here, while the journal can
    // still be checked.
    list.reset();
    EXPECT_EQ(m_journal, CJournal({"left destroyed"}));
    EXPECT_TRUE(m_recorder.done.empty());
}

TEST_F(ActionListTest, ClearFromACallbackEndsTheWalkAndReleasesAfterIt)
{
    CActionList list;
    CRefPtr<CProbeAction> first = Probe("first", 0);
    list.Add(first.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list.Add(Probe("second", 1000).get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(1);
    // Both entries are updated and the first finishes, so the next update starts with its callback
    // while the second entry is still to be visited.
    list.Update();
    m_journal.clear();
    CRefPtr<CProbeAction> next = Probe("next", 1000);
    m_recorder.then = [&](CAction*) {
        list.Clear();
        EXPECT_TRUE(m_journal.empty()) << "nothing is released inside the callback";
        list.Add(next.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    };
    list.Update();
    // The first probe is not in the journal because the test still holds a reference to it; the
    // second was owned by its entry alone.
    EXPECT_EQ(m_journal, CJournal({"second destroyed"})) << "the second entry was not updated, then released";
    EXPECT_EQ(m_recorder.done.size(), 1u);
    EXPECT_EQ(list.GetCount(), 1u) << "what the callback added after clearing stays";
    EXPECT_EQ(first->GetRefCount(), 1u);
    list.Update();
    EXPECT_EQ(m_journal.back(), "next update");
}

TEST_F(ActionListTest, CancelAllFromACallbackOnlySetsTheRequests)
{
    CActionList list;
    CRefPtr<CProbeAction> other = Probe("other", 1000);
    list.Add(Probe("first", 0).get(), &CCallbackRecorder::Callback, &m_recorder, true);
    list.Add(other.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    m_time.Step(1);
    list.Update();
    m_journal.clear();
    m_recorder.then = [&](CAction*) { list.CancelAll(); };
    list.Update();
    // The order shows that the first entry was released before the walk reached the other one. The
    // other is aborted but not destroyed, as the test keeps a reference.
    EXPECT_EQ(m_journal, CJournal({"first destroyed", "other abort"}))
        << "the later entry is aborted in the same walk";
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace
} // namespace qe::actions::test
