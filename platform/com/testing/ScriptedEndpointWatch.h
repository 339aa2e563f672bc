#pragma once

#include "platform/com/MMDevice.h"

#include <atomic>

namespace platform::comtest {

// A watch that reports nothing by itself: the test calls NotifyDefaultDeviceChanged
// from a thread of its own, as the system's notification thread would. Installed for
// its lifetime.
class CScriptedEndpointWatch final : public IEndpointWatch {
public:
    CScriptedEndpointWatch() : m_previous(SetEndpointWatch(this)) {}
    ~CScriptedEndpointWatch() override { SetEndpointWatch(m_previous); }
    CScriptedEndpointWatch(const CScriptedEndpointWatch&) = delete;
    CScriptedEndpointWatch& operator=(const CScriptedEndpointWatch&) = delete;

    void Start() override { ++starts; }
    void Stop() override { ++stops; }

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    IEndpointWatch* m_previous;
};

} // namespace platform::comtest
