#pragma once

#include "platform/os/Event.h"

#include <cstdint>
#include <memory>

namespace zj::mt {

// An automatic-reset event, not signalled at first: one Set lets one Wait through.
class CEvent {
public:
    static constexpr uint32_t kInfinite = platform::os::kWaitInfinite;
    static constexpr int kSignalled = 1;
    static constexpr int kTimedOut = -1;
    static constexpr int kFailed = 0;

    CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // False once closed.
    bool Set();
    // kSignalled, kTimedOut after the milliseconds (kInfinite: no limit), or kFailed on
    // failure and once closed.
    int Wait(uint32_t milliseconds);
    // No thread may be waiting.
    void Close();
    bool IsValid() const { return m_event != nullptr; }

private:
    std::unique_ptr<platform::os::CAutoResetEvent> m_event;
};

} // namespace zj::mt
