#include "engine/mt/ThreadPool.h"
#include "engine/mt/tests/Latches.h"
#include "platform/os/System.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using zj::mt::CThreadPool;
using zj::mt::testing::CGate;

// Holds its worker at the gate and records whether the gate let it go or the bound did.
class CHeldTask final : public CThreadPool::CTask {
public:
    explicit CHeldTask(CGate& gate) : m_gate(gate) {}
    bool Run(const CThreadPool::CWorker&) override
    {
        opened.store(m_gate.Pass());
        finished.store(true);
        return false;
    }
    std::atomic<bool> opened{false};
    std::atomic<bool> finished{false};

private:
    CGate& m_gate;
};

// A failed ASSERT returns from the gated section before its own Open: the guard opens
// the gate on the way out, so the held workers go and the pool stops at once.
TEST(Gate, AFailedAssertionInTheGatedSectionReleasesTheWorkers)
{
    CGate gate;
    std::vector<std::unique_ptr<CHeldTask>> tasks;
    std::vector<int32_t> ids;
    CThreadPool pool;
    const CGate::COpenAtExit backstop(gate); // this test's own, should the section not open it
    ASSERT_TRUE(pool.Start());
    // Two workers where there are two: the pool has one per processor.
    const int held = static_cast<int>(std::min(2u, std::max(1u, platform::os::GetProcessorCount())));
    const auto gatedSection = [&] {
        const CGate::COpenAtExit release(gate);
        for (int i = 0; i < held; ++i) {
            tasks.push_back(std::make_unique<CHeldTask>(gate));
            ids.push_back(pool.Enqueue(tasks.back().get()));
            ASSERT_GE(ids.back(), 0);
            ASSERT_TRUE(gate.WaitForArrivals(i + 1)) << "held task " << i << " never started";
        }
        ASSERT_TRUE(false) << "the failure under test";
        gate.Open(); // not reached
    };
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        gatedSection();
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("the failure under test"), std::string::npos);
    ASSERT_EQ(tasks.size(), static_cast<size_t>(held));
    for (const int32_t id : ids)
        EXPECT_TRUE(pool.WaitForTask(id));
    for (const auto& task : tasks) {
        EXPECT_TRUE(task->finished.load());
        EXPECT_TRUE(task->opened.load()) << "released by the bound, not by the gate";
    }
    EXPECT_TRUE(pool.Stop());
}

} // namespace
