#pragma once

// The software device's bands drawn on the engine's thread pool: each band but the
// first is offered to the pool, the calling thread draws the first and then every band
// no worker has taken yet, so a busy, full or stopped pool slows a frame but never
// holds it.
#include "platform/d3d9/BandExecutor.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zj::graphics {

class CD3D9BandExecutor : public platform::d3d9::IBandExecutor {
public:
    platform::UINT GetWorkerCount() override;
    void RunBands(platform::UINT count, void (*run)(void* context, platform::UINT band), void* context) override;

private:
    static constexpr platform::UINT kMaxBands = 64;
    enum EBand : int { Idle, Open, Taken };

    class CBandTask;
    // Draws the band when it is still open; true when this call drew it.
    bool TakeAndRun(platform::UINT band);

    std::array<std::atomic<int>, kMaxBands> m_bands{};
    void (*m_run)(void*, platform::UINT) = nullptr;
    void* m_context = nullptr;
    std::mutex m_lock;
    std::condition_variable m_finished;
    platform::UINT m_done = 0;                      // guarded by m_lock
    std::vector<std::unique_ptr<CBandTask>> m_tasks; // never shrinks: the pool may still hold one
};

// Hands the engine's pool to the software device for that many bands (0: one per
// worker), or takes it back with bands 1.
void UseThreadPoolForBands(int32_t bands);

} // namespace zj::graphics
