// Sequences and parallel actions over journaling test actions in stepped test time:
// durations, order, children skipped when their time has passed, finishing, aborting.
#include "qe/actions/ActionList.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/SequenceAction.h"
#include "qe/tests/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qe::actions::test {
namespace {

using zj::misc::CRefPtr;

// Adds a second clock to the inherited one, so that a test can tell which child a composite took
// its clock from.
class CompositeActionsTest : public CActionClockTest {
protected:
    // Steps ms one millisecond at a time, updating the list each time.
    void Run(CActionList& list, uint32_t ms)
    {
        // The clock moves before each update, so an action started just before Run sees its first
        // update at 1 ms, not at 0. Small steps also give the list many updates in which to hand
        // over from one child to the next.
        for (uint32_t i = 0; i < ms; ++i) {
            m_time.Step(1);
            list.Update();
        }
    }

    // Whether the journal has the entry.
    bool Has(const std::string& entry) const
    {
        return std::find(m_journal.begin(), m_journal.end(), entry) != m_journal.end();
    }

    // Inherited m_time is already constructed when this initializer runs, because base classes
    // come first.
    zj::core::CClock* m_other = m_time.Get().CreateClock(zj::res::MakeKey("other"), nullptr);
};

TEST_F(CompositeActionsTest, DurationsAndClocks)
{
    const CRefPtr<CAction> late(new CProbeAction("late", 70, m_other, nullptr));
    // The Probe temporaries give up their references at the end of this statement, so the sequence
    // must take references of its own while it is being constructed. The durations add up to 100 +
    // 70 + 30 = 200.
    const CRefPtr<CSequenceAction> sequence(new CSequenceAction(Probe("a", 100).get(), late.get(), Probe("c", 30).get()));
    EXPECT_EQ(sequence->GetDuration(), 200u) << "the sum";
    EXPECT_EQ(sequence->GetClock(), m_clock) << "the first child's";
    // With late in front the clock changes to m_other, which shows that the position decides and
    // not the kind of clock. The sum is 70 + 100 = 170.
    const CRefPtr<CSequenceAction> two(new CSequenceAction(late.get(), Probe("a", 100).get()));
    EXPECT_EQ(two->GetDuration(), 170u);
    EXPECT_EQ(two->GetClock(), m_other);

    const CRefPtr<CParallelAction> parallel(new CParallelAction(Probe("a", 100).get(), late.get(), Probe("c", 130).get()));
    EXPECT_EQ(parallel->GetDuration(), 130u) << "the longest";
    EXPECT_EQ(parallel->GetClock(), m_clock);
    const CRefPtr<CProbeAction> b = Probe("b", 20);
    // The array form takes a pointer and a count. Element 0 is on m_other and the other child is
    // not, so the expected clock again comes from the first child.
    CAction* const array[] = {late.get(), b.get()};
    const CRefPtr<CParallelAction> fromArray(new CParallelAction(array, 2));
    EXPECT_EQ(fromArray->GetDuration(), 70u);
    EXPECT_EQ(fromArray->GetClock(), m_other);
}

TEST_F(CompositeActionsTest, ASequenceRunsItsChildrenOneAfterAnother)
{
    CActionList list;
    CRefPtr<CProbeAction> a = Probe("a", 100), b = Probe("b", 50), c = Probe("c", 30);
    const CRefPtr<CSequenceAction> sequence(new CSequenceAction(a.get(), b.get(), c.get()));
    // Passing true leaves no Start call to make here. The late-start test calls Start itself and
    // omits the argument.
    list.Add(sequence.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    // At 100 ms the duration of a is used up, but the sequence has not moved on yet and its index
    // is still 0.
    Run(list, 100);
    EXPECT_TRUE(Has("a update"));
    EXPECT_FALSE(Has("b update"));
    EXPECT_EQ(sequence->GetCurrentIndex(), 0u);
    // The change of child takes a few further updates, so the checks for b wait until 103 ms.
    Run(list, 3);
    EXPECT_TRUE(Has("a end"));
    EXPECT_TRUE(Has("b update")) << "b runs once a has called back";
    // The start of b is reckoned from the end of a, 0 + 100, and not from the later update that
    // noticed it. Delays in the handover therefore do not add up along the sequence.
    EXPECT_EQ(b->GetStartTime(), 100u) << "b starts where a ended";
    EXPECT_FALSE(sequence->IsFinished());
    // Now at 183 ms: c starts at 100 + 50 = 150 and lasts 30, so it is over at 180, with three
    // updates left for the callback.
    Run(list, 80);
    EXPECT_TRUE(c->IsFinished());
    EXPECT_EQ(c->GetStartTime(), 150u);
    EXPECT_EQ(m_recorder.done, std::vector<CAction*>({sequence.get()})) << "one callback for the sequence";
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "b end"), 1);
}

TEST_F(CompositeActionsTest, ASequenceStartedLateFinishesThePassedChildrenWithoutRunningThem)
{
    m_time.Step(1000);
    CActionList list;
    CRefPtr<CProbeAction> a = Probe("a", 100), b = Probe("b", 200), c = Probe("c", 300);
    const CRefPtr<CSequenceAction> sequence(new CSequenceAction(a.get(), b.get(), c.get()));
    // Started at 650 while the clock shows 1000: a covers 650 to 750, b 750 to 950 and c 950 to
    // 1250. Only c is still current, already 50 ms into its run.
    sequence->Start(1000 - 350); // a and b have passed
    EXPECT_EQ(m_journal, CJournal({"a end", "b end"}));
    EXPECT_EQ(sequence->GetCurrentIndex(), 2u);
    EXPECT_EQ(c->GetStartTime(), 950u);
    EXPECT_EQ(sequence->GetStartTime(), 950u) << "the start of its current child";
    // Added without the start argument, since the sequence is already running and must keep its
    // start time of 950.
    list.Add(sequence.get(), &CCallbackRecorder::Callback, &m_recorder);
    list.Update();
    EXPECT_EQ(m_journal.back(), "c update");

    // All of them passed: finished within its start, called back at the first update.
    m_journal.clear();
    CRefPtr<CProbeAction> x = Probe("x", 10), y = Probe("y", 20);
    const CRefPtr<CSequenceAction> gone(new CSequenceAction(x.get(), y.get()));
    // x covers 500 to 510 and y 510 to 530, both long before 1000, so no child is left to run.
    gone->Start(500);
    EXPECT_TRUE(gone->IsFinished());
    EXPECT_EQ(m_journal, CJournal({"x end", "y end"}));
    CActionList other;
    other.Add(gone.get(), &CCallbackRecorder::Callback, &m_recorder);
    other.Update();
    // The earlier sequence is not in this list, because c would run until 1250 and the clock still
    // stands at 1000.
    EXPECT_EQ(m_recorder.done, std::vector<CAction*>({gone.get()}));
}

TEST_F(CompositeActionsTest, AParallelActionFinishesOnceEveryChildHas)
{
    CActionList list;
    CRefPtr<CProbeAction> a = Probe("a", 100), b = Probe("b", 300);
    const CRefPtr<CParallelAction> parallel(new CParallelAction(a.get(), b.get()));
    list.Add(parallel.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    // At 150 ms a is over, while b, which lasts until 300, keeps the whole action unfinished.
    Run(list, 150);
    EXPECT_TRUE(a->IsFinished());
    EXPECT_FALSE(parallel->IsFinished());
    EXPECT_EQ(a->GetStartTime(), b->GetStartTime()) << "started with the same time";
    Run(list, 152);
    EXPECT_TRUE(b->IsFinished());
    EXPECT_TRUE(parallel->IsFinished());
    // The callback is looked for one update after the action reports itself finished.
    Run(list, 1);
    EXPECT_EQ(m_recorder.done, std::vector<CAction*>({parallel.get()}));
}

TEST_F(CompositeActionsTest, AbortingASequenceStopsItsRunningChildAndDropsItWithoutCallback)
{
    CActionList list;
    CRefPtr<CProbeAction> a = Probe("a", 10), b = Probe("b", 1000), c = Probe("c", 10);
    const CRefPtr<CSequenceAction> sequence(new CSequenceAction(a.get(), b.get(), c.get()));
    list.Add(sequence.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    // At 20 ms a is over, having lasted 10 ms, b is running and c has not been reached.
    Run(list, 20);
    ASSERT_EQ(sequence->GetCurrentIndex(), 1u);
    sequence->RequestStop();
    // One update is enough to pass the request to the current child and to make the list let go of
    // the sequence. The finished a and the waiting c receive no request.
    list.Update();
    EXPECT_TRUE(b->IsStopRequested());
    EXPECT_FALSE(a->IsStopRequested());
    EXPECT_FALSE(c->IsStopRequested());
    EXPECT_TRUE(list.IsEmpty()) << "dropped by its own list";
    EXPECT_TRUE(m_recorder.done.empty());
    EXPECT_FALSE(Has("c end"));
    // Only the test's own pointer is left, so the list has released its reference.
    EXPECT_EQ(sequence->GetRefCount(), 1u);
}

TEST_F(CompositeActionsTest, AbortingAParallelActionStopsEveryChild)
{
    CActionList list;
    CRefPtr<CProbeAction> a = Probe("a", 100), b = Probe("b", 300), c = Probe("c", 200);
    CAction* const array[] = {a.get(), b.get(), c.get()};
    const CRefPtr<CParallelAction> parallel(new CParallelAction(array, 3));
    list.Add(parallel.get(), &CCallbackRecorder::Callback, &m_recorder, true);
    Run(list, 10);
    parallel->RequestStop();
    list.Update();
    EXPECT_TRUE(a->IsStopRequested() && b->IsStopRequested() && c->IsStopRequested());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(m_recorder.done.empty());
}

TEST_F(CompositeActionsTest, CompositesReleaseTheirChildren)
{
    CRefPtr<CProbeAction> a = Probe("a", 10), b = Probe("b", 10);
    {
        CActionList list;
        // No pointer is kept here, so the list's references are what keeps the two composites
        // alive. Both share the same two children.
        list.Add(new CSequenceAction(a.get(), b.get()), nullptr, nullptr, true);
        list.Add(new CParallelAction(a.get(), b.get()), nullptr, nullptr, true);
        Run(list, 5);
        // One reference is the test's and each composite holds at least one, which makes three or
        // more.
        EXPECT_GT(a->GetRefCount(), 2u);
    }
    // The list went out of scope after 5 of the 10 ms, so the children are released even by
    // composites that never finished.
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(b->GetRefCount(), 1u);
}

} // namespace
} // namespace qe::actions::test
