#pragma once

// An X client of its own for the test: reads what the screen shows, finds where a window
// lies, clicks on the screen as the player's mouse would (through XTest, into the server's
// own input) and asks a window to close, as a window manager would.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::window::test {

// The screen's pixels (0x00RRGGBB) of a rectangle, empty when they cannot be read.
std::vector<uint32_t> ReadScreen(const std::string& display, int x, int y, int width, int height);

// True when a top-level window of that title is on the display.
bool HasWindow(const std::string& display, const std::string& title);

// The screen position of the client area's top left corner of the top-level window of
// that title; false when there is none.
bool FindWindowOrigin(const std::string& display, const std::string& title, int* x, int* y);

// Moves the pointer to the screen point, then presses and releases button 1 there; false
// when the server has no XTest extension.
bool ClickAt(const std::string& display, int x, int y);

// Sends WM_DELETE_WINDOW to the top-level window of that title; false when there is none.
bool RequestClose(const std::string& display, const std::string& title);

} // namespace platform::window::test
