/*
 * Drives the time system with hand-set readings in place of real time and checks the millisecond
 * deltas and totals that come out. The usual path is a fake reading moved forward, an update of
 * the manager, then a look at the root clock and at clocks and timers below it. The fixture owns
 * the readings and passes them to a manager by reference, so they have to be set before a manager
 * is made. Later tests use the time source directly, and the last one swaps the process-wide
 * manager and puts it back.
 */
#include "engine/core/TimeManager.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/diag/tests/ProcessLog.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace {

using zj::core::CClock;
using zj::core::CKeyStringStorage;
using zj::core::CTimeManager;
using zj::core::CTimer;
using zj::core::CTimeSource;
using zj::core::ITimeReadings;

// Readings that the test sets. The counter is refused unless asked for; calibration
// sleeps are recorded, never slept.
class CFakeReadings final : public ITimeReadings {
public:
    // Counts the request whether or not it is granted, so a test can tell that the set-up asked
    // once.
    bool RequestTimerResolution() override
    {
        ++requests;
        return grantResolution;
    }
    void ReleaseTimerResolution() override { ++releases; }
    // Queued values are handed out first, one per call; after that the last one repeats. With
    // {5000, 6000} the reads give 5000, 6000, 6000 and so on, until a test changes the field
    // itself. While the queue has entries, a value set in the field is overwritten by the next
    // read.
    uint64_t ReadTimer() override
    {
        if (!timerSequence.empty()) {
            timer = timerSequence.front();
            timerSequence.pop_front();
        }
        return timer;
    }
    // Works like ReadTimer but on its own queue, so the two sources can advance by unrelated
    // amounts during a calibration.
    uint64_t ReadCounter() override
    {
        if (!counterSequence.empty()) {
            counter = counterSequence.front();
            counterSequence.pop_front();
        }
        return counter;
    }
    // Does not move the timer or the counter. The time that seems to pass during a calibration
    // comes from the two queues alone.
    void Sleep(uint32_t milliseconds) override { slept += milliseconds; }

    bool grantResolution = true;
    uint64_t timer = 0;
    uint64_t counter = 0;
    std::deque<uint64_t> timerSequence;
    std::deque<uint64_t> counterSequence;
    int requests = 0;
    int releases = 0;
    uint64_t slept = 0;
};

class TimeManager : public ::testing::Test {
protected:
    // Runs before the test body makes a manager, because making one already writes a line that
    // some tests count.
    TimeManager() { zj::test::CProcessLog::Get(); }

    // A manager whose source starts at start ms.
    std::unique_ptr<CTimeManager> MakeManager(uint64_t start = 1000)
    {
        // Has to come before the construction, which takes its base from this reading. A second
        // call in one test also resets the readings of the first manager, so that one should not
        // be updated afterwards.
        readings.timer = start;
        return std::make_unique<CTimeManager>(readings);
    }
    // Lets ms of source time pass and updates.
    void Advance(CTimeManager& manager, uint64_t milliseconds)
    {
        readings.timer += milliseconds;
        manager.Update();
    }

    // As a fixture member it outlives the managers that test bodies hold as locals and that read
    // from it.
    CFakeReadings readings;
};

TEST_F(TimeManager, TheFirstDeltaIsTheWallTimeLessTwentyMillisecondsAndNeverNegative)
{
    auto manager = MakeManager();
    Advance(*manager, 5); // within the first 20 ms: the clocks must not run backwards
    EXPECT_EQ(manager->GetLastDelta(), 0);
    EXPECT_EQ(manager->GetTime(), 0);
    // This delta runs from the previous update, at 1005, to 1021. The 15 ms missing from the first
    // frame are not carried over as a debt, or the result would be 1.
    Advance(*manager, 16);
    EXPECT_EQ(manager->GetLastDelta(), 16);

    auto later = MakeManager();
    Advance(*later, 50);
    EXPECT_EQ(later->GetLastDelta(), 30);
    EXPECT_EQ(later->GetCurrentTime(), 30);
    EXPECT_EQ(later->GetTime(), 30);
}

TEST_F(TimeManager, GetTimeIsTheRootTotal)
{
    auto manager = MakeManager();
    // The first frame loses 20 ms, so 36 counts as 16. Together with 16 at full speed and 16 * 0.5
    // = 8 at half speed, the total is 40.
    Advance(*manager, 36);
    Advance(*manager, 16);
    manager->GetRootClock().speed = 0.5f;
    Advance(*manager, 16);
    EXPECT_EQ(manager->GetTime(), manager->GetRootClock().total);
    EXPECT_EQ(manager->GetTime(), 16 + 16 + 8);
    EXPECT_EQ(manager->GetLastDelta(), 8);
}

TEST_F(TimeManager, SixteenMillisecondStepsStayExactAfterTenHours)
{
    auto manager = MakeManager(7);
    // That is 36,000,003 ms. A float holds every whole number only up to 16,777,216, so time kept
    // in one would no longer resolve single milliseconds here, and the small steps below would
    // come out wrong.
    Advance(*manager, 10ull * 3600 * 1000 + 3); // an odd offset from the base
    for (const uint64_t step : {16, 16, 17, 15, 16, 33, 1}) {
        Advance(*manager, step);
        EXPECT_EQ(manager->GetLastDelta(), static_cast<int32_t>(step));
    }
}

TEST_F(TimeManager, AResumeAfterAPauseDropsTheWallTimeBetween)
{
    auto manager = MakeManager();
    Advance(*manager, 36);
    manager->Pause(true);
    // The source goes from 1036 to 6036 while paused. The resume has to take a new starting point
    // there, so that the update at 6052 counts 16 ms and not 5016.
    readings.timer += 5000; // no updates meanwhile
    manager->Pause(false);
    Advance(*manager, 16);
    EXPECT_EQ(manager->GetLastDelta(), 16);
    EXPECT_EQ(manager->GetTime(), 32);
}

TEST_F(TimeManager, UpdatesWhilePausedCountNothingAndTheResumeGoesOnFromTheLastUpdate)
{
    auto manager = MakeManager();
    Advance(*manager, 36);
    manager->Pause(true);
    // Pauses nest: two calls need two resumes before time runs again.
    manager->Pause(true);
    Advance(*manager, 100);
    EXPECT_EQ(manager->GetLastDelta(), 0);
    manager->Pause(false); // still paused once
    Advance(*manager, 100);
    EXPECT_EQ(manager->GetLastDelta(), 0);
    // These 40 ms lie between the last paused update and the final resume and are dropped too: the
    // next delta is 16, not 56. The total is therefore the 16 from before the pause plus 16.
    readings.timer += 40;
    manager->Pause(false);
    Advance(*manager, 16);
    EXPECT_EQ(manager->GetLastDelta(), 16);
    EXPECT_EQ(manager->GetTime(), 32);
}

// One clock under the root with one timer, both set up by a row; the root advances 16 ms.
struct SpeedCase {
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    float clockSpeed;
    float timerSpeed;
    int clockPauses;
    int clockResumes;
    bool timerPaused;
    // Checked against both the last delta and the total, which are equal because the clock sees a
    // single update.
    int32_t clockDelta;
    int32_t timerDelta;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const SpeedCase& c, std::ostream* out)
{
    *out << c.name;
}

class TimeTree : public TimeManager, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(TimeTree, ClocksAndTimersScaleAndPause)
{
    const SpeedCase& row = GetParam();
    auto manager = MakeManager();
    // The first frame comes to exactly 0 ms, which leaves the full 16 for the update under test.
    Advance(*manager, 20); // past the first frame's offset
    CClock* clock = manager->CreateClock(CKeyStringStorage<24>("game"), nullptr);
    CTimer* timer = manager->CreateTimer(clock);
    clock->speed = row.clockSpeed;
    timer->speed = row.timerSpeed;
    for (int i = 0; i < row.clockPauses; ++i)
        clock->Pause(true);
    // The resumes come after all the pauses, so a row with more resumes than pauses checks that
    // the count stops at zero and does not wrap round to paused.
    for (int i = 0; i < row.clockResumes; ++i)
        clock->Pause(false);
    timer->Pause(row.timerPaused);

    Advance(*manager, 16);
    EXPECT_EQ(manager->GetLastDelta(), 16);
    EXPECT_EQ(clock->lastDelta, row.clockDelta);
    EXPECT_EQ(clock->total, row.clockDelta);
    EXPECT_EQ(timer->lastDelta, row.timerDelta);
    EXPECT_EQ(timer->total, row.timerDelta);
}

// The root's 16 ms is scaled by the clock first and the clock's result by the timer: 16 * 0.5 = 8,
// then 8 * 2 = 16. In the truncation row 16 * 0.3 = 4.8 becomes 4, where rounding would give 5,
// and 4 * 0.5 = 2. Two pauses with one resume leave a count of 1, so that clock stands still.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeTree,
    ::testing::Values(SpeedCase{"HalfSpeedClockDoubleSpeedTimer", 0.5f, 2.0f, 0, 0, false, 8, 16},
                      SpeedCase{"PausedTwiceResumedOnce", 1.0f, 1.0f, 2, 1, false, 0, 0},
                      SpeedCase{"ResumeWithoutPause", 1.0f, 1.0f, 0, 1, false, 16, 16},
                      SpeedCase{"PausedAndResumed", 1.0f, 1.0f, 1, 1, false, 16, 16},
                      SpeedCase{"PausedTimer", 1.0f, 1.0f, 0, 0, true, 16, 0},
                      SpeedCase{"TimerOfAPausedClock", 1.0f, 3.0f, 1, 0, false, 0, 0},
                      SpeedCase{"TruncatedNotRounded", 0.3f, 0.5f, 0, 0, false, 4, 2}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST_F(TimeManager, APausedClockStopsItsWholeSubtree)
{
    auto manager = MakeManager();
    Advance(*manager, 20);
    CClock* parent = manager->CreateClock(CKeyStringStorage<24>("parent"), nullptr);
    CClock* child = manager->CreateClock(CKeyStringStorage<24>("child"), parent);
    CTimer* timer = manager->CreateTimer(child);
    // Neither the child nor the timer is paused itself. Their zero comes from the parent passing
    // down a delta of 0.
    parent->Pause(true);
    Advance(*manager, 16);
    EXPECT_EQ(child->lastDelta, 0);
    EXPECT_EQ(timer->lastDelta, 0);
    parent->Pause(false);
    parent->speed = 2.0f;
    child->speed = 0.25f;
    // The root's 16 becomes 16 * 2 = 32 in the parent and 32 * 0.25 = 8 in the child, which its
    // timer takes over at speed 1.
    Advance(*manager, 16);
    EXPECT_EQ(parent->lastDelta, 32);
    EXPECT_EQ(child->lastDelta, 8); // speeds multiply down the tree
    EXPECT_EQ(timer->lastDelta, 8);
    EXPECT_EQ(child->GetParent(), parent);
    // A clock made with a null parent hangs directly under the root.
    EXPECT_EQ(parent->GetParent(), &manager->GetRootClock());
}

TEST_F(TimeManager, ThePauseCountStopsAtItsLargestValue)
{
    auto manager = MakeManager();
    CTimer* timer = manager->CreateTimer(nullptr);
    // One pause more than the count can hold. The extra one is lost; if the count wrapped to 0
    // instead, the timer would start running.
    for (int i = 0; i < 256; ++i)
        timer->Pause(true);
    EXPECT_TRUE(timer->IsPaused());
    EXPECT_EQ(timer->GetPauseCount(), 255);
    // Leaves a count of 1, so the timer is still paused and exactly one more resume frees it.
    for (int i = 0; i < 254; ++i)
        timer->Pause(false);
    EXPECT_TRUE(timer->IsPaused());
    timer->Pause(false);
    EXPECT_FALSE(timer->IsPaused());
}

TEST_F(TimeManager, DestroyingATimerTwiceDoesNothingTheSecondTime)
{
    auto manager = MakeManager();
    CClock* clock = manager->CreateClock(CKeyStringStorage<24>("c"), nullptr);
    CTimer* timer = manager->CreateTimer(clock);
    CTimer* other = manager->CreateTimer(clock);
    EXPECT_EQ(clock->GetTimers().size(), 2u);
    manager->DestroyTimer(timer);
    // The pointer serves only as a lookup key here and is not followed, since the timer is gone.
    EXPECT_EQ(clock->GetTimers().count(timer), 0u);
    // No timer may be created between the two calls: it could receive the same address, and the
    // old pointer would then name a live timer.
    manager->DestroyTimer(timer); // freed and forgotten: untouched
    manager->DestroyTimer(nullptr);
    EXPECT_EQ(clock->GetTimers().size(), 1u);
    EXPECT_EQ(clock->GetTimers().count(other), 1u);
}

TEST_F(TimeManager, CloneCopiesTheTimerIntoTheGivenOrTheSameClock)
{
    auto manager = MakeManager();
    CClock* first = manager->CreateClock(CKeyStringStorage<24>("first"), nullptr);
    CClock* second = manager->CreateClock(CKeyStringStorage<24>("second"), nullptr);
    CTimer* timer = manager->CreateTimer(first);
    timer->total = 1234;
    timer->lastDelta = 16;
    timer->speed = 1.5f;
    timer->Pause(true);
    // A second pause shows that the copy takes over the count and not just a paused flag.
    timer->Pause(true);

    // Null comes first and keeps the copy in the timer's own clock; the second round names another
    // clock. The cast gives both list elements one type, without which the loop would not compile.
    for (CClock* target : {static_cast<CClock*>(nullptr), second}) {
        CTimer* copy = timer->Clone(target);
        ASSERT_NE(copy, timer);
        EXPECT_EQ(copy->GetClock(), target != nullptr ? target : first);
        EXPECT_EQ(copy->GetClock()->GetTimers().count(copy), 1u);
        EXPECT_EQ(copy->total, 1234);
        EXPECT_EQ(copy->lastDelta, 16);
        EXPECT_EQ(copy->speed, 1.5f);
        EXPECT_EQ(copy->GetPauseCount(), 2);
        manager->DestroyTimer(copy);
    }
}

TEST_F(TimeManager, ALaterClockOfTheSameNameReplacesTheNameEntry)
{
    auto manager = MakeManager();
    const CKeyStringStorage<24> name("audio");
    CClock* first = manager->CreateClock(name, nullptr);
    EXPECT_EQ(manager->FindClock(name), first);
    // Made as a child of the first clock, so the lookup by name is shown to reach below the root's
    // direct children.
    CClock* second = manager->CreateClock(name, first);
    EXPECT_EQ(manager->FindClock(name), second);
    EXPECT_EQ(first->GetChildren().count(second), 1u); // both clocks stay in the tree
    // A clock with a default-constructed name joins the tree, but the lookup does not find it.
    CClock* unnamed = manager->CreateClock(CKeyStringStorage<24>(), nullptr);
    EXPECT_EQ(manager->FindClock(CKeyStringStorage<24>()), nullptr);
    EXPECT_EQ(manager->GetRootClock().GetChildren().count(unnamed), 1u);
    EXPECT_EQ(manager->FindClock(CKeyStringStorage<24>("video")), nullptr);
}

TEST_F(TimeManager, AClockWithALongNameIsFoundByThatName)
{
    auto manager = MakeManager();
    const CKeyStringStorage<64> name("background_music_fade_clock_01"); // 30 characters, cut when stored
    CClock* clock = manager->CreateClock(name, nullptr);
    EXPECT_LT(clock->GetName().GetLength(), name.GetLength());
    // The full name and its shorter stored form both lead to the same clock, so the lookup must
    // treat them as one key.
    EXPECT_EQ(manager->FindClock(name), clock);
    EXPECT_EQ(manager->FindClock(clock->GetName()), clock);
}

TEST_F(TimeManager, TheChoiceOfTimerIsLoggedOnceWhenTheManagerIsMade)
{
    const std::string line = "[core][1]: Time system choose multimedia timer";
    // The log is shared by the whole process and may hold this line from other tests, so the
    // growth is checked and not the count itself.
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    auto manager = MakeManager();
    for (int i = 0; i < 3; ++i)
        Advance(*manager, 16);
    manager->Pause(true);
    manager->Pause(false);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(line), before + 1);
    EXPECT_EQ(readings.requests, 1);
    EXPECT_EQ(readings.slept, 0u); // the timer path never calibrates
}

TEST_F(TimeManager, TheProcessManagerIsMadeOnce)
{
    const std::string line = "Time system choose";
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    CTimeManager& first = zj::core::GetTimeManager();
    CTimeManager& second = zj::core::GetTimeManager();
    EXPECT_EQ(&first, &second);
    // An earlier test in the same process may already have made this manager, in which case no
    // line is added. That is why the check allows 0 or 1 new lines.
    EXPECT_LE(zj::test::CProcessLog::Get().Count(line), before + 1);
    CTimer* timer = CTimer::Create(nullptr);
    EXPECT_EQ(timer->GetClock(), &first.GetRootClock());
    CTimer::Destroy(timer);
    EXPECT_EQ(first.GetRootClock().GetTimers().count(timer), 0u);
}

// Reuses the readings and the log set-up under a suite name of its own.
class TimeSource : public TimeManager {};

TEST_F(TimeSource, ARefusedResolutionCalibratesTheCounterAgainstTheTimer)
{
    readings.grantResolution = false;
    // The rate is the ticks divided by the microseconds: 3,000,000 / (1000 * 1000) = 3 per
    // microsecond. Once the queues are empty both readings stay at their last values, so the base
    // is taken at counter 3,001,000.
    readings.timerSequence = {5000, 6000};      // t0, t1: 1000 ms apart
    readings.counterSequence = {1000, 3001000}; // c0, c1: 3,000,000 ticks
    CTimeSource source(readings);
    const std::string line = "[core][1]: Time system choose rdtsc";
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    source.Init();
    EXPECT_TRUE(source.UsesCounter());
    EXPECT_DOUBLE_EQ(source.GetTicksPerMicrosecond(), 3.0);
    EXPECT_EQ(readings.slept, 1000u);
    // One release is expected on this path even though the request was refused.
    EXPECT_EQ(readings.releases, 1);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(line), before + 1);
    // The base is the reading at set-up: counter 3,001,000 is 1000.333 ms.
    EXPECT_DOUBLE_EQ(source.GetBase(), 3001000.0 / 3.0 / 1000.0);
    // 48,000 ticks at 3 per microsecond are 16,000 microseconds.
    readings.counter = 3001000 + 48000; // 16 ms later
    EXPECT_DOUBLE_EQ(source.Now() - source.GetBase(), 16.0);
}

TEST_F(TimeSource, AZeroTimerDifferenceKeepsTheTimer)
{
    // With 0 ms between the timer readings there is nothing to divide the 1990 ticks by, so the
    // calibration reports failure.
    readings.timerSequence = {700, 700};
    readings.counterSequence = {10, 2000};
    CTimeSource source(readings);
    EXPECT_FALSE(source.Calibrate());
    EXPECT_FALSE(source.UsesCounter());
    readings.timer = 750;
    EXPECT_DOUBLE_EQ(source.Now(), 750.0);
}

TEST_F(TimeSource, AGrantedResolutionUsesTheTimer)
{
    readings.timer = 123456;
    CTimeSource source(readings);
    source.Init();
    EXPECT_FALSE(source.UsesCounter());
    EXPECT_DOUBLE_EQ(source.GetBase(), 123456.0);
    readings.timer = 123472;
    // Now gives the absolute reading, not the time since the base; the difference of 16 is for the
    // caller to take.
    EXPECT_DOUBLE_EQ(source.Now(), 123472.0);
}

TEST_F(TimeSource, CountedMillisecondsDriveTheManager)
{
    readings.grantResolution = false;
    readings.timerSequence = {0, 1000};
    readings.counterSequence = {0, 2500000}; // 2.5 ticks per microsecond
    // The constructor does the calibration itself, so the queues must be filled before this line.
    CTimeManager manager(readings);
    // Adds to 2,500,000, the last queued value. The 100,000 ticks are 40,000 microseconds, or 40
    // ms, of which the first frame drops 20.
    readings.counter += 50000 + 20 * 2500; // 20 ms and the 20 ms of the first frame
    manager.Update();
    EXPECT_EQ(manager.GetLastDelta(), 20);
    readings.counter += 40000; // 16 ms
    manager.Update();
    EXPECT_EQ(manager.GetLastDelta(), 16);
}

} // namespace

TEST(InstalledTimeManager, ReplacesTheProcessManagerUntilNullPutsItBack)
{
    CTimeManager& platform = zj::core::GetTimeManager();
    {
        zj::test::CScopedTimeManager time;
        EXPECT_EQ(&zj::core::GetTimeManager(), &time.Get());
        CTimer* timer = CTimer::Create(nullptr);
        EXPECT_EQ(timer->GetClock(), &time.Get().GetRootClock());
        time.Step(16);
        time.Step(17);
        // The total is 16 + 17, so the first step is not shortened by 20 ms as it is with a
        // manager fresh from MakeManager.
        EXPECT_EQ(time.Get().GetTime(), 33);
        EXPECT_EQ(time.Get().GetLastDelta(), 17);
        // Destroyed inside the scope, while the manager that owns its clock is still installed.
        CTimer::Destroy(timer);
    }
    EXPECT_EQ(&zj::core::GetTimeManager(), &platform);

    // Declared before the manager that reads from it, so it is destroyed after it.
    CFakeReadings readings;
    CTimeManager mine(readings);
    zj::core::SetTimeManager(&mine);
    EXPECT_EQ(&zj::core::GetTimeManager(), &mine);
    // Must happen before the local manager goes out of scope, or the process would keep a pointer
    // to a dead object.
    zj::core::SetTimeManager(nullptr);
    EXPECT_EQ(&zj::core::GetTimeManager(), &platform);
}
