#include "platform/d3d9/BandExecutor.h"

#include <algorithm>
#include <atomic>

namespace platform::d3d9 {
namespace {

// More bands than this cost more in setting up each draw than they share out.
constexpr UINT kMaxBands = 64;
constexpr UINT kMinBandRows = 8;

std::atomic<IBandExecutor*> g_executor{nullptr};
std::atomic<UINT> g_bands{1};

} // namespace

void SetBandExecutor(IBandExecutor* executor, UINT bands)
{
    g_executor.store(executor);
    g_bands.store(bands);
}

IBandExecutor* GetBandExecutor()
{
    return g_executor.load();
}

UINT GetBandCount(UINT height)
{
    IBandExecutor* executor = g_executor.load();
    if (!executor)
        return 1;
    UINT bands = g_bands.load();
    if (bands == 0)
        bands = executor->GetWorkerCount();
    return std::clamp<UINT>(std::min(bands, height / kMinBandRows), 1, kMaxBands);
}

} // namespace platform::d3d9
