#pragma once

#include "platform/crash/MinidumpWriter.h"

#include <string>

// The process's crash handling: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT that run a filter (which normally writes a minidump) and then let the signal
// take its previous course.
namespace platform::crash {

// Answers of a filter.
constexpr int kContinueSearch = 0;

using ExceptionFilter = int (*)(const ExceptionPointers* pointers);

// Prepares the dumps (PrepareCrashDumps), gives the calling thread an alternate signal
// stack and installs the handlers, on the alternate stack. On a crash the filter runs
// on the faulting thread, one crash at a time (a second faulting thread waits; a fault
// inside the handler takes the default action); then the previous disposition of the
// signal is restored and the signal raised again, so the process ends as it would have
// without the handlers. The first call installs; later ones change nothing. True when
// the handlers are installed.
bool InstallCrashHandlers(ExceptionFilter filter);

// Makes everything a dump needs ready outside any handler: the minidump's system data,
// the per-user temporary folder (the dump folder until one is handed over) and the
// local zone's offset from UTC. Safe to call again.
void PrepareCrashDumps();

// Hands over the folder for dumps (the user data folder once it is formed). It is used
// only when it is an absolute path to a real folder of the user that no group or other
// user can enter; otherwise, and for an empty text, dumps go to the per-user temporary
// folder. The text is published as an immutable copy that a handler can read at any
// moment. True when the folder was taken.
bool SetDumpFolder(const std::string& folder);

// The folder the next dump goes to; empty when there is none.
std::string GetDumpFolder();

// Creates a new dump file in the dump folder, named "crashdump-" and the local year,
// month, day, hour and minute ("%i-%02i-%02i-%02i-%02i", then "-2", "-3", ... when the
// name exists) and ".dmp", mode 0600, and writes the minidump of the crash into it.
// Safe inside a signal handler once prepared. False when no dump was written.
bool WriteCrashDump(const ExceptionPointers& pointers);

} // namespace platform::crash
