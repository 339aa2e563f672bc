#pragma once

// The window back end of the program: SDL2 windows, events, cursors, clipboard, display
// modes and window surfaces. While it exists, message boxes are SDL's own, or lines on
// the standard error stream when there is no display.
#include "platform/window/WindowBackend.h"

#include <memory>

namespace platform::window {

std::unique_ptr<IWindowBackend> CreateSdlWindowBackend();

} // namespace platform::window
