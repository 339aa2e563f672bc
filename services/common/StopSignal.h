#pragma once

#include <cstdio>
#include <utility>

// A stand-in ends on SIGTERM, SIGINT or SIGHUP, and when its standard input closes, so
// that none outlives the test or the shell that started it.
namespace services {

class CStopSignal {
public:
    // Blocks the three signals for the whole process and opens a descriptor that
    // reports them. Call it before any thread is started, so every thread inherits the
    // blocked mask.
    CStopSignal();
    ~CStopSignal();
    CStopSignal(const CStopSignal&) = delete;
    CStopSignal& operator=(const CStopSignal&) = delete;

    bool IsValid() const { return m_signalFd >= 0; }
    // Readable once a stop signal has come.
    int SignalDescriptor() const { return m_signalFd; }
    // Readable when standard input has data or has closed.
    static int InputDescriptor() { return 0; }

    // Reads what waits on standard input; false once it has closed.
    static bool DrainInput();

    // Waits until a stop signal comes or standard input closes, or (when given) until
    // the descriptor `alsoEndsOn` becomes readable or closes.
    void Wait(int alsoEndsOn = -1) const;

private:
    int m_signalFd = -1;
};

// Runs a stand-in made from its options until it is told to stop; the exit status for main.
// The signals are blocked before the service, and so any thread of it, exists.
template <class TService, class TOptions>
int RunUntilStopped(const char* name, TOptions options)
{
    CStopSignal stop;
    if (!stop.IsValid()) {
        std::fprintf(stderr, "%s: cannot watch for stop signals\n", name);
        return 1;
    }
    TService service(std::move(options));
    return service.Run(stop);
}

} // namespace services
