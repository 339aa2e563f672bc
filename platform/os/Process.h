#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Processes of the system: listing, stopping and starting programs.
namespace platform::os {

struct ProcessEntry {
    int pid = 0;
    // The program file the process runs; a file replaced or removed while the process
    // runs keeps its old path (the kernel's " (deleted)" mark is not part of it).
    std::string programPath;
    uint32_t ownerUid = 0; // the effective user
};

// The running processes whose program file can be read (those of other users
// usually cannot), in ascending pid order. Zombies and kernel threads have none.
std::vector<ProcessEntry> ListProcesses();

int GetCurrentProcessId();
// The effective user of the calling process.
uint32_t GetCurrentUserId();

// Stops the process at once (SIGKILL); false when it cannot be signalled.
bool StopProcess(int pid);

// True for a regular file (links followed) with an execute bit.
bool IsProgramFile(const std::string& path);

// Starts the program file exactly as given (no search, no shell, no arguments; it is
// also argv[0]) in the caller's current folder, in a session of its own, with only
// descriptors 0 to 2 inherited; the caller is never left with a zombie. False when the
// program cannot be executed, with the reason in GetLastError().
bool StartDetached(const std::string& programPath);
// The same, with arguments after argv[0], each handed over as it stands.
bool StartDetached(const std::string& programPath, const std::vector<std::string>& arguments);

// The first program file (IsProgramFile) called name in the folders of PATH, tried in
// order. Only absolute folders count: an empty or relative entry would let the current
// folder decide which program runs. name is a bare file name; one holding "/" is never
// looked up. Empty, with ENOENT in GetLastError(), when there is none.
std::string FindProgramOnPath(const std::string& name);

// StartDetached of the program that FindProgramOnPath finds for name.
bool StartDetachedFromPath(const std::string& name, const std::vector<std::string>& arguments);

} // namespace platform::os
