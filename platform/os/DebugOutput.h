#pragma once

#include <cstddef>

// The debugger output: the text a program writes for whoever watches it, here standard
// error. Each call hands its text on in one piece, so that lines from several threads
// never interleave.
namespace platform::os {

class IDebugOutput {
public:
    virtual ~IDebugOutput() = default;
    // Called from any thread, at the same time from several.
    virtual void Write(const char* text, size_t length) = 0;
};

// The text, normally one line with its line feed, to the current output: by default one
// write to standard error (continued only where the system took less than all of it).
void WriteDebugOutput(const char* text, size_t length);

// Replaces the output (null: standard error) and answers the one before. Tests set it
// while no other thread writes.
IDebugOutput* SetDebugOutput(IDebugOutput* output);

} // namespace platform::os
