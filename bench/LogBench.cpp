// A disabled platform log call site against the bare read of a mask word that it stands for.
#include "gemkplatform/src/common/Log.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<uint32_t> g_referenceMask{0};

void DisabledCallSite(benchmark::State& state)
{
    int value = 1;
    for (auto _ : state) {
        GEMK_LOG(gemk::log::Level::Info).Message("never built") << value;
    }
}

void RelaxedMaskRead(benchmark::State& state)
{
    int value = 1;
    for (auto _ : state) {
        if ((g_referenceMask.load(std::memory_order_relaxed) & gemk::log::Level::Info) != 0)
            benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(DisabledCallSite)->Name("DisabledLogCallSite/ours");
BENCHMARK(RelaxedMaskRead)->Name("DisabledLogCallSite/reference");

} // namespace
