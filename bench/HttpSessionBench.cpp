// Sequential small GETs through one HttpSession, against a bare libcurl easy handle
// reused in a loop, on the same local server: the difference is the cost of the
// operation machinery and any stall in the pool worker's cycle.
#include "bench/common/LocalBenchServer.h"
#include "netlib/src/CurlGlobalContext.h"
#include "netlib/src/CurlPool.h"
#include "netlib/src/HttpSession.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <pthread.h>
#include <time.h>

#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kGetsPerIteration = 200;

// The local server both runs talk to, for the whole program.
const std::string& SmallUrl()
{
    static netlib::CurlGlobalContext curl;
    static zj::bench::CLocalBenchServer server([](httplib::Server& routes) {
        routes.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("small answer", "application/octet-stream");
        });
    });
    static const std::string url = server.Url("/small");
    return url;
}

// Processor time of a thread so far, in milliseconds; 0 when it cannot be read.
double ThreadCpuMilliseconds(pthread_t thread)
{
    clockid_t clock{};
    timespec now{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void SessionGets(benchmark::State& state)
{
    const std::string url = SmallUrl();
    auto pool = std::make_shared<netlib::CurlPool>();
    auto session = std::make_shared<netlib::HttpSession>("bench", pool);
    netlib::HttpRequest request;
    request.url = url;
    // The transfers run on the pool's worker: its processor time is counted apart.
    const pthread_t worker = pool->GetThreadHandle();
    pthread_setname_np(worker, "netlib-pool"); // for profilers
    const double workerStart = ThreadCpuMilliseconds(worker);
    for (auto _ : state) {
        for (int i = 0; i < kGetsPerIteration; ++i) {
            const auto operation = session->CreateOperation(request, {});
            if (!operation->Wait(netlib::Duration(0)) || operation->GetResult().statusCode != 200) {
                state.SkipWithError("GET failed");
                return;
            }
        }
    }
    state.counters["worker_cpu_ms"] =
        benchmark::Counter(ThreadCpuMilliseconds(worker) - workerStart, benchmark::Counter::kAvgIterations);
}

void EasyHandleGets(benchmark::State& state)
{
    const std::string url = SmallUrl();
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        for (int i = 0; i < kGetsPerIteration; ++i) {
            if (curl_easy_perform(handle) != CURLE_OK) {
                state.SkipWithError("GET failed");
                curl_easy_cleanup(handle);
                return;
            }
        }
    }
    curl_easy_cleanup(handle);
}

// Compared on wall-clock time: a stall of the worker is time, not processor work. The
// caller's processor time is the CPU column; the worker's is the worker_cpu_ms counter.
BENCHMARK(SessionGets)->Name("HttpGets200/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EasyHandleGets)->Name("HttpGets200/reference")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
