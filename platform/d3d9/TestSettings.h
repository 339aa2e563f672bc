#pragma once

// The process-wide test settings and injected failures, as the device reads them.
#include "platform/d3d9/TestControls.h"

#include <atomic>

namespace platform::d3d9 {

struct STestSettings {
    UINT queryPendingPolls = 0;
    UINT maxTextureWidth = 4096;
    UINT maxTextureHeight = 4096;
    UINT pitchPadding = 0;
    d3d9test::ESpanPath spanPath = d3d9test::ESpanPath::Auto;
    bool keepSpans = true;
};

const STestSettings& GetTestSettings();

extern std::atomic<bool> g_failuresPending;

bool TakeInjectedFailureSlow(d3d9test::ECall call, HRESULT* result);

// True (with the result to answer) when a failure of the call was injected.
inline bool TakeInjectedFailure(d3d9test::ECall call, HRESULT* result)
{
    return g_failuresPending.load(std::memory_order_relaxed) && TakeInjectedFailureSlow(call, result);
}

} // namespace platform::d3d9
