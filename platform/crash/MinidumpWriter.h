#pragma once

#include <signal.h>
#include <ucontext.h>

// Writing a minidump of a crashing thread from inside its signal handler.
namespace platform::crash {

// What a handler receives about a crash.
struct ExceptionPointers {
    int signal = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
};

// Gathers, outside any handler, what a dump needs and a handler may not ask for: the
// system's version text, the processor count and the processor's identity. Safe to
// call again.
void PrepareMinidumps();

// Writes a minidump of the crash into fd: system information, the exception, the
// calling thread with its registers and stack memory, and the mapped files that hold
// code (from /proc/self/maps, read now). Only open, read, write, lseek, close and
// clock_gettime are called, into buffers that exist before the crash; one dump at a
// time. False when a write failed.
bool WriteMinidump(int fd, const ExceptionPointers& pointers);

} // namespace platform::crash
