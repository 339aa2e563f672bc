#pragma once

// Stands in for the game application on the event bus: a transmitter over its own
// receiver list, and a debug output that records every line. Installs itself as the
// process's application link for its lifetime and puts the previous one back.
#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/EventTransmitter.h"
#include "game/app/Value.h"

#include <cstdio>
#include <string>
#include <vector>

namespace game::test {

class CTestApplication : public IEventTransmitter, public IDebugLog {
public:
    CTestApplication() : m_previous(GetApplicationLink())
    {
        m_link.transmitter = this;
        m_link.receivers = &receivers;
        m_link.debugLog = this;
        SetApplicationLink(&m_link);
    }
    ~CTestApplication() override { SetApplicationLink(m_previous); }
    CTestApplication(const CTestApplication&) = delete;
    CTestApplication& operator=(const CTestApplication&) = delete;

    void Transmit(const Value& event) override
    {
        transmitted.push_back(event.ToString());
        receivers.Transmit(event);
    }

    void DebugLog(const char* format, va_list args) override
    {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        debugLines.emplace_back(line);
    }

    CEventReceiverList receivers;
    std::vector<std::string> transmitted;
    std::vector<std::string> debugLines;

private:
    const CApplicationLink* m_previous;
    CApplicationLink m_link;
};

} // namespace game::test
