#include "platform/window/X11DisplayWatch.h"

#include "platform/window/DisplayReport.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace platform::window {

namespace {

XIOErrorHandler g_previous = nullptr;
struct sigaction g_previousPipe {};
bool g_watching = false;

int OnDisplayLost(Display* display)
{
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    ReportDisplayProblem(std::string("The connection to the display \"") + (name != nullptr ? name : "") +
                         "\" was lost; the program ends.");
    std::_Exit(kDisplayLostExitCode);
}

} // namespace

void WatchForLostX11Display()
{
    if (g_watching)
        return;
    g_previous = XSetIOErrorHandler(OnDisplayLost);
    // A write to a server that has gone would end the process by SIGPIPE before Xlib
    // sees the broken connection; ignored, the write fails and the handler above runs.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
    g_watching = true;
}

void StopWatchingX11Display()
{
    if (!g_watching)
        return;
    XSetIOErrorHandler(g_previous);
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_watching = false;
}

} // namespace platform::window
