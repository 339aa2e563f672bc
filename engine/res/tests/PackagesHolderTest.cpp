/*
 * Drives package holders against the package manager and checks when packages load, when holders
 * are tracked and which hooks fire. Package one is made of a, b and c, package two of d and e, and
 * an Update of the manager creates or releases one of these and then polls the tracked holders.
 * Tests therefore count updates to reach an exact point in a load. The factory and the recording
 * holders write into one shared trace, and reading it through FactoryCalls or Hooks also empties
 * it.
 */
#include "engine/res/PackagesHolder.h"
#include "engine/res/tests/ResourceTestSupport.h"

#include "engine/core/TimeManager.h"
#include "engine/res/Package.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using Names = std::vector<std::string>;

const std::string kDeadPackageLine =
    "Abnormal usage of resources subsystem. One of your objects has link to the package which had been deleted";

// A holder that writes its hooks into a trace.
class CRecordingHolder : public CPackagesHolder {
public:
    // The trace is not owned and must outlive the holder, whose hooks write to it.
    explicit CRecordingHolder(Trace* trace) : m_trace(trace) {}

protected:
    void OnLoadStarted(bool asynchronous) override
    {
        m_trace->push_back(asynchronous ? "load started async" : "load started sync");
    }
    void OnReleased() override { m_trace->push_back("released"); }
    void OnLoaded() override { m_trace->push_back("loaded"); }
    void OnAllArrived() override { m_trace->push_back("all arrived"); }
    void OnTracked() override { m_trace->push_back("tracked"); }
    void OnUntracked() override { m_trace->push_back("untracked"); }

private:
    Trace* m_trace;
};

// Time readings the test moves forward.
class CSteppedReadings final : public zj::core::ITimeReadings {
public:
    bool RequestTimerResolution() override { return true; }
    void ReleaseTimerResolution() override {}
    // Both clocks give the same number, so time stands still until a test changes it.
    uint64_t ReadTimer() override { return now; }
    uint64_t ReadCounter() override { return now; }
    void Sleep(uint32_t) override {}

    uint64_t now = 1000;
};

// The two packages, with the factory's calls and the holders' hooks taken from the trace.
class PackagesHolderTest : public CTwoPackagesTest {
protected:
    // The factory's creates and releases since the last call.
    Names FactoryCalls()
    {
        // A line counts when it starts with the prefix, and the leading "f " is cut off: "f create
        // a" comes back as "create a".
        Names calls;
        for (const std::string& line : m_trace) {
            if (line.rfind("f create", 0) == 0 || line.rfind("f release", 0) == 0)
                calls.push_back(line.substr(2));
        }
        // This drops the hook lines as well, so a test that needs both kinds cannot get them from
        // one stretch of trace.
        m_trace.clear();
        return calls;
    }

    Names Hooks()
    {
        Names hooks;
        for (const std::string& line : m_trace) {
            // What the factory wrote starts with "f "; the rest comes from holders.
            if (line.rfind("f ", 0) != 0)
                hooks.push_back(line);
        }
        m_trace.clear();
        return hooks;
    }
};

TEST_F(PackagesHolderTest, AnIdNamedTwiceIsWantedOnce)
{
    CPackagesHolder holder;
    // The double blank yields no empty id. The result tells whether something new was added, so
    // naming two known ids below gives false.
    EXPECT_TRUE(holder.AddPackageIds("one  two one"));
    EXPECT_EQ(Texts(holder.GetWantedIds()), (Names{"one", "two"}));
    EXPECT_FALSE(holder.AddPackageIds("two one"));
    holder.SetPackageIds("two");
    EXPECT_EQ(Texts(holder.GetWantedIds()), (Names{"two"}));
    EXPECT_EQ(Texts(holder.GetLoadableIds()), (Names{"two"}));
}

TEST_F(PackagesHolderTest, AMissingPackageIsReportedPerRequestAndDoesNotHoldBackTheOthers)
{
    CPackagesHolder holder;
    CLogWatch log;
    holder.SetPackageIds("one nobody");
    // The report comes from setting the ids, before a load is asked for.
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not find package 'nobody'")), 1) << log.Text();
    EXPECT_EQ(Texts(holder.GetMissingIds()), (Names{"nobody"}));
    EXPECT_TRUE(holder.GetWaitingIds().empty()) << "no package source: nothing can arrive";
    EXPECT_EQ(Texts(holder.GetLoadableIds()), (Names{"one"}));

    holder.LoadPackages(true);
    // Three updates create a, b and c. The fourth, below, carries out the removal from tracking
    // that the poll queued.
    for (int i = 0; i < 3; ++i)
        m_manager->Update();
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoaded);
    m_manager->Update();
    EXPECT_TRUE(holder.IsAllLoaded());
    EXPECT_FALSE(m_manager->IsTracked(&holder));

    holder.Update(true);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not find package 'nobody'")), 2) << "once more for the new request";
    EXPECT_EQ(Texts(holder.GetMissingIds()), (Names{"nobody"}));
}

TEST_F(PackagesHolderTest, ASynchronousLoadReturnsWithEverythingLoaded)
{
    CRecordingHolder holder(&m_trace);
    holder.SetPackageIds("one two");
    // Empties the trace, so that what setting the ids may have written does not count below.
    Hooks();
    holder.LoadPackages(false);
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoaded);
    EXPECT_EQ(StateOf("two"), CPackage::kStateLoaded);
    EXPECT_TRUE(holder.IsAllLoaded());
    EXPECT_TRUE(holder.HoldsPackages());
    EXPECT_EQ(FactoryCalls(), (Names{"create a", "create b", "create c", "create d", "create e"}));
    m_trace = {};
    holder.LoadPackages(false);
    EXPECT_EQ(Hooks(), (Names{"load started sync", "loaded"}));
    m_manager->Update();
    EXPECT_FALSE(m_manager->IsTracked(&holder)) << "a synchronous load is never tracked";
}

TEST_F(PackagesHolderTest, ReloadingTheSameIdsNeitherUnloadsNorCreatesAnything)
{
    CPackagesHolder holder;
    holder.SetPackageIds("one two");
    holder.LoadPackages(false);
    FactoryCalls();

    // The three requests must neither add to the load count nor let it fall to zero on the way. A
    // second count would show as 2 below, and a drop would show as release lines during the
    // updates.
    holder.LoadPackages(false);
    holder.LoadPackages(true);
    for (int i = 0; i < 4; ++i)
        m_manager->Update();
    holder.RequestPackages();
    m_manager->Update();
    EXPECT_EQ(FactoryCalls(), Names{});
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoaded);
    EXPECT_EQ(Package("one")->GetLoadCount(), 1u);
    EXPECT_TRUE(holder.IsAllLoaded());
}

TEST_F(PackagesHolderTest, AsynchronousLoadingIsTrackedAndUntrackedOneUpdateLater)
{
    CRecordingHolder holder(&m_trace);
    holder.SetPackageIds("two");
    Hooks();
    holder.LoadPackages(true);
    EXPECT_EQ(Hooks(), (Names{"load started async"}));
    // Tracking is queued, so the manager takes the holder in at its next Update.
    EXPECT_FALSE(m_manager->IsTracked(&holder));

    m_manager->Update(); // d made, tracked, polled
    EXPECT_TRUE(m_manager->IsTracked(&holder));
    EXPECT_EQ(Hooks(), (Names{"tracked"}));
    EXPECT_FALSE(holder.IsAllLoaded());
    m_manager->Update(); // e made; the poll sees everything loaded and queues the removal
    EXPECT_TRUE(holder.IsAllLoaded());
    EXPECT_TRUE(m_manager->IsTracked(&holder));
    EXPECT_EQ(Hooks(), (Names{"loaded"}));
    m_manager->Update();
    EXPECT_FALSE(m_manager->IsTracked(&holder));
    EXPECT_EQ(Hooks(), (Names{"untracked"}));
    // One more update shows that nothing fires again after the removal.
    m_manager->Update();
    EXPECT_EQ(Hooks(), Names{});
}

TEST_F(PackagesHolderTest, FinishLoadingCompletesAnAsynchronousLoad)
{
    CRecordingHolder holder(&m_trace);
    holder.SetPackageIds("one");
    holder.LoadPackages(true);
    // Only a exists after this update, so FinishLoading has to create b and c itself.
    m_manager->Update();
    Hooks();
    holder.FinishLoading();
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoaded);
    EXPECT_TRUE(holder.IsAllLoaded());
    // The hook fires inside FinishLoading; the next update merely takes the holder off the tracked
    // list.
    EXPECT_EQ(Hooks(), (Names{"loaded"}));
    m_manager->Update();
    EXPECT_FALSE(m_manager->IsTracked(&holder));

    CPackagesHolder fresh;
    fresh.SetPackageIds("two");
    fresh.FinishLoading();
    EXPECT_EQ(StateOf("two"), CPackage::kStateLoaded) << "without a held list it loads synchronously";
}

TEST_F(PackagesHolderTest, DestroyingAHolderWhileLoadingUnloadsBackwardsFromWhereItStopped)
{
    auto holder = std::make_unique<CPackagesHolder>();
    holder->SetPackageIds("one");
    holder->LoadPackages(true);
    // Two updates make a and b, and c is not reached. Unloading then has to start at b, and two
    // updates bring the package back to registered.
    m_manager->Update();
    m_manager->Update();
    EXPECT_EQ(FactoryCalls(), (Names{"create a", "create b"}));

    // Destroying the holder gives up its packages but does not unload them on the spot, hence the
    // unloading state.
    holder.reset();
    EXPECT_EQ(StateOf("one"), CPackage::kStateUnloading);
    m_manager->Update();
    m_manager->Update();
    EXPECT_EQ(FactoryCalls(), (Names{"release b", "release a"}));
    EXPECT_EQ(StateOf("one"), CPackage::kStateRegistered);
}

TEST_F(PackagesHolderTest, ADestroyedHolderIsForgottenAtOnce)
{
    auto holder = std::make_unique<CRecordingHolder>(&m_trace);
    holder->SetPackageIds("one");
    holder->LoadPackages(true);
    m_manager->Update();
    // Saved because the manager is asked about this address after the holder is gone.
    const CPackagesHolder* address = holder.get();
    ASSERT_TRUE(m_manager->IsTracked(address));
    holder.reset();
    EXPECT_FALSE(m_manager->IsTracked(address));
    m_trace.clear();
    m_manager->Update();
    EXPECT_EQ(Hooks(), Names{});
}

TEST_F(PackagesHolderTest, ReleasingGivesThePackagesBackIncrementally)
{
    CRecordingHolder holder(&m_trace);
    holder.SetPackageIds("two");
    holder.LoadPackages(false);
    // Clears the creates and the load hooks together, leaving just the release to be seen by
    // Hooks.
    FactoryCalls();
    holder.ReleasePackages();
    EXPECT_FALSE(holder.HoldsPackages());
    EXPECT_FALSE(holder.IsAllLoaded());
    EXPECT_EQ(Hooks(), (Names{"released"}));
    EXPECT_EQ(StateOf("two"), CPackage::kStateUnloading);
    m_manager->Update();
    m_manager->Update();
    EXPECT_EQ(FactoryCalls(), (Names{"release e", "release d"}));
}

TEST_F(PackagesHolderTest, UnloadAllMakesTheTrackedHoldersLetGo)
{
    CPackagesHolder holder;
    holder.SetPackageIds("one");
    holder.LoadPackages(true);
    m_manager->Update();
    // UnloadAll reaches the holder through the tracked list, so the test makes no sense unless
    // this holds.
    ASSERT_TRUE(m_manager->IsTracked(&holder));
    EXPECT_EQ(m_manager->UnloadAll(false, true), zj::core::kResultOk);
    EXPECT_FALSE(holder.HoldsPackages());
    EXPECT_EQ(StateOf("one"), CPackage::kStateUnloading);
}

TEST_F(PackagesHolderTest, TheRetryIntervalSkipsPollsUntilGameTimePassesIt)
{
    // The order of declaration matters: the holder is given the time manager, which reads from
    // readings, so they must be destroyed in the reverse order.
    CSteppedReadings readings;
    zj::core::CTimeManager time(readings);
    CRecordingHolder holder(&m_trace);
    holder.SetTimeManager(&time);
    holder.SetRetryInterval(100);
    holder.SetPackageIds("two");
    holder.LoadPackages(true);
    // Two updates are enough to make d and e. The other two show that no poll gets through while
    // game time stands still, even with the package loaded.
    for (int i = 0; i < 4; ++i)
        m_manager->Update();
    EXPECT_EQ(StateOf("two"), CPackage::kStateLoaded);
    EXPECT_FALSE(holder.IsAllLoaded()) << "no poll has run yet";
    EXPECT_TRUE(m_manager->IsTracked(&holder));

    // Game time lags the readings by the initial pause offset, so the offset is added once to
    // arrive at 99, one short of the interval.
    readings.now += 99 + static_cast<uint64_t>(zj::core::CTimeManager::kInitialPauseOffset);
    time.Update();
    ASSERT_EQ(time.GetTime(), 99);
    m_manager->Update();
    EXPECT_FALSE(holder.IsAllLoaded());

    // At exactly 100 the poll runs, so the interval's end is included.
    readings.now += 1;
    time.Update();
    ASSERT_EQ(time.GetTime(), 100);
    m_manager->Update();
    EXPECT_TRUE(holder.IsAllLoaded());
    m_trace.clear();
    m_manager->Update();
    EXPECT_FALSE(m_manager->IsTracked(&holder));
    EXPECT_EQ(Hooks(), (Names{"untracked"}));
}

TEST_F(PackagesHolderTest, AHeldPackageThatWasUnregisteredIsReportedAsAbnormal)
{
    CPackagesHolder holder;
    holder.SetPackageIds("one two");
    holder.LoadPackages(false);
    // Unregistering succeeds although the holder still has the package in its list.
    ASSERT_EQ(m_manager->UnregisterPackage(Key("one"), true), zj::core::kResultOk);
    CLogWatch log;
    holder.FinishLoading();
    // Package two is still registered, so one call gives one report, not two. The retry below goes
    // over the list again and adds the second.
    EXPECT_EQ(log.Count(LogLine("res", 3, kDeadPackageLine)), 1) << log.Text();
    holder.RetryWaitingPackages();
    EXPECT_EQ(log.Count(LogLine("res", 3, kDeadPackageLine)), 2) << log.Text();
    EXPECT_TRUE(holder.IsAllLoaded()) << "a dead reference does not count against the flag";
}

} // namespace
} // namespace zj::res::test
