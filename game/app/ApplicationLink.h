#pragma once

// The one process-wide link from the game's free functions (SendEvent, DebugPrint) and
// event receivers to the game application. The application sets it in its constructor
// and clears it in its destructor; with no link set, sends are dropped, debug output is
// discarded and receivers register nowhere. Read and written atomically, since DebugPrint
// is also called from worker threads.
#include <cstdarg>

namespace game {

class IEventTransmitter;
class CEventReceiverList;

// The application's debug output (the host writes it to the debugger output).
class IDebugLog {
public:
    virtual ~IDebugLog() = default;
    virtual void DebugLog(const char* format, va_list args) = 0;
};

struct CApplicationLink {
    IEventTransmitter* transmitter = nullptr;
    CEventReceiverList* receivers = nullptr;
    IDebugLog* debugLog = nullptr;
};

// The link stays owned by the caller and must outlive its being set; null clears it.
void SetApplicationLink(const CApplicationLink* link);
const CApplicationLink* GetApplicationLink();

// printf-style debug output through the application's DebugLog; nothing without one.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace game
