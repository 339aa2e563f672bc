// Stopping an idle thread pool (one worker per processor), against starting and joining
// as many plain threads that wait on a condition variable and are woken by one broadcast.
#include "engine/mt/ThreadPool.h"
#include "platform/os/System.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

unsigned WorkerCount()
{
    return std::max(1u, platform::os::GetProcessorCount());
}

void StartStopOurs(benchmark::State& state)
{
    zj::mt::CThreadPool pool;
    for (auto _ : state) {
        if (!pool.Start())
            state.SkipWithError("the pool did not start");
        pool.Stop();
    }
}

void StartStopReference(benchmark::State& state)
{
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < WorkerCount(); ++i) {
            threads.emplace_back([&] {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stop; });
            });
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
}

} // namespace

BENCHMARK(StartStopOurs)->Name("ThreadPoolStartStop/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StartStopReference)->Name("ThreadPoolStartStop/reference")->Unit(benchmark::kMillisecond);
