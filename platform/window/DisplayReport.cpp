/*
 * Passes display problems to one process-wide reporter, or to standard error while none is set.
 */
#include "platform/window/DisplayReport.h"

#include <atomic>
#include <cstdio>

namespace platform::window {

namespace {

std::atomic<DisplayReporter> g_reporter{nullptr};

} // namespace

DisplayReporter SetDisplayReporter(DisplayReporter reporter)
{
    return g_reporter.exchange(reporter);
}

void ReportDisplayProblem(const std::string& text)
{
    // Loaded once, so that a reporter cleared by another thread after the test is not called as
    // null.
    if (DisplayReporter reporter = g_reporter.load()) {
        reporter(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace platform::window
