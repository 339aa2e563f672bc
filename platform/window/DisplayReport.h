#pragma once

#include <string>

// How the window layer tells of a display it cannot use: one that cannot be opened, or
// whose connection was lost. The program may route the text to its log; until it does,
// the text goes to the standard error stream.
namespace platform::window {

using DisplayReporter = void (*)(const std::string& text);

// Makes reporter the one told (null: the standard error stream) and returns the one it replaces.
DisplayReporter SetDisplayReporter(DisplayReporter reporter);
void ReportDisplayProblem(const std::string& text);

// The exit code of a process whose display went away: it ends at once, without tearing
// anything down, since every call into the lost connection would fail or wait for ever.
constexpr int kDisplayLostExitCode = 3;

} // namespace platform::window
