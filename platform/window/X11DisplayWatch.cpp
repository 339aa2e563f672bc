#include "platform/window/X11DisplayWatch.h"

#include "platform/window/DisplayReport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace platform::window {

namespace {

XIOErrorHandler g_previous = nullptr;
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
    g_watching = true;
}

void StopWatchingX11Display()
{
    if (!g_watching)
        return;
    XSetIOErrorHandler(g_previous);
    g_watching = false;
}

} // namespace platform::window
