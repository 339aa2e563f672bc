#pragma once

// Kept apart from the other window code: the X11 headers define names such as None,
// Bool and Status that clash with the window layer's own.
namespace platform::window {

// From now on a lost X server connection is reported and ends the process at once with
// kDisplayLostExitCode; Xlib's own handler would exit through the destructors, which
// call into the dead connection and spin there. SIGPIPE is ignored meanwhile, so that a
// write to the lost server fails instead of killing the process.
void WatchForLostX11Display();
// Gives Xlib the handler it had before, once the connection is closed.
void StopWatchingX11Display();

} // namespace platform::window
