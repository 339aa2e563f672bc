/*
 * Runs a body on its own thread and waits for a promise that the thread fulfils afterwards. A body
 * that ends in time is joined; otherwise the process exits with a failure code.
 */
#include "netlib/tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace netlib::testing {

void RunUnderWatchdog(const char* what, const std::function<void()>& body, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread runner([body, done] {
        body();
        done->set_value();
    });
    if (finished.wait_for(limit) == std::future_status::ready) {
        runner.join();
        return;
    }
    ADD_FAILURE() << what << " did not finish within " << limit.count() << " ms: a deadlock";
    std::fprintf(stderr, "[  FAILED  ] %s: deadlocked, the test binary ends here\n", what);
    // _Exit runs no static destructors, which could block on the stuck thread, so buffered output
    // is flushed here first.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace netlib::testing
