#include "engine/graphics/D3D9BandExecutor.h"

#include "engine/mt/ThreadPool.h"
#include "platform/os/System.h"

#include <algorithm>

namespace zj::graphics {

using platform::UINT;

// One band offered to the pool. A task the pool runs late, after its frame, finds its
// band no longer open and does nothing.
class CD3D9BandExecutor::CBandTask : public zj::mt::CThreadPool::CTask {
public:
    CBandTask(CD3D9BandExecutor& owner, UINT band) : m_owner(owner), m_band(band) {}

    bool Run(const zj::mt::CThreadPool::CWorker&) override
    {
        if (m_owner.TakeAndRun(m_band)) {
            std::lock_guard<std::mutex> lock(m_owner.m_lock);
            ++m_owner.m_done;
            m_owner.m_finished.notify_one();
        }
        return false;
    }

private:
    CD3D9BandExecutor& m_owner;
    UINT m_band;
};

UINT CD3D9BandExecutor::GetWorkerCount()
{
    zj::mt::CThreadPool* pool = zj::mt::CThreadPool::GetInstance();
    return pool != nullptr && pool->IsStarted() ? std::max(1u, platform::os::GetProcessorCount()) : 0;
}

bool CD3D9BandExecutor::TakeAndRun(UINT band)
{
    int open = Open;
    if (!m_bands[band].compare_exchange_strong(open, Taken, std::memory_order_acquire))
        return false;
    m_run(m_context, band);
    return true;
}

void CD3D9BandExecutor::RunBands(UINT count, void (*run)(void* context, UINT band), void* context)
{
    count = std::min(count, kMaxBands);
    m_run = run;
    m_context = context;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = 0;
    }
    while (m_tasks.size() < count)
        m_tasks.push_back(std::make_unique<CBandTask>(*this, static_cast<UINT>(m_tasks.size())));
    for (UINT band = 0; band < count; ++band)
        m_bands[band].store(Open, std::memory_order_release);
    zj::mt::CThreadPool* pool = zj::mt::CThreadPool::GetInstance();
    for (UINT band = 1; band < count && pool != nullptr; ++band)
        pool->Enqueue(m_tasks[band].get()); // a full queue leaves the band to this thread
    UINT mine = 0;
    for (UINT band = 0; band < count; ++band)
        mine += TakeAndRun(band) ? 1 : 0;
    std::unique_lock<std::mutex> lock(m_lock);
    m_done += mine;
    // Only bands a worker has taken are left, and a taken band is being drawn.
    m_finished.wait(lock, [&] { return m_done == count; });
    for (UINT band = 0; band < count; ++band)
        m_bands[band].store(Idle, std::memory_order_relaxed);
}

void UseThreadPoolForBands(int32_t bands)
{
    // Never destroyed: the pool may still hold one of its tasks at exit.
    static CD3D9BandExecutor* executor = new CD3D9BandExecutor;
    if (bands == 1)
        platform::d3d9::SetBandExecutor(nullptr, 1);
    else
        platform::d3d9::SetBandExecutor(executor, static_cast<UINT>(std::max(bands, 0)));
}

} // namespace zj::graphics
