/*
 * Holds one process-wide size bound in an atomic, so that it can be replaced while other threads
 * read it.
 */
#include "netlib/src/detail/AnswerLimits.h"

#include <atomic>

namespace netlib::detail {

namespace {

std::atomic<uint32_t> g_MaxDecodedAnswer{kDefaultMaxDecodedAnswer};

} // namespace

uint32_t GetMaxDecodedAnswer()
{
    return g_MaxDecodedAnswer.load(std::memory_order_relaxed);
}

void ReplaceMaxDecodedAnswerForTesting(uint32_t limit)
{
    g_MaxDecodedAnswer = limit == 0 ? kDefaultMaxDecodedAnswer : limit;
}

} // namespace netlib::detail
