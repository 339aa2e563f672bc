// A program that crashes on purpose, for the crash filter's tests (built beside them;
// its own extension keeps it out of the test binary). Usage:
//   CrashingProgram <how> [settings]
// <how>: segv, abort, fpe, overflow, thread (one other thread), threads (eight at once).
// With "settings" it makes its own folder the current folder and loads the application
// settings from the "game.xml" there, which hands the user data folder to the crash
// filter; then it crashes the way <how> says.
#include "engine/core/AppSettings.h"
#include "engine/diag/CrashFilter.h"
#include "engine/mt/Thread.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Folders.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int* volatile g_target = nullptr; // read at run time, so the store below is really made

// The store through the null pointer is the crash itself, not something to report.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThroughNull()
{
    *g_target = 42;
}

// Each frame keeps a buffer alive, so the recursion runs out of stack.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth < 0 ? frame[0] : Recurse(depth + 1) + frame[0];
}

void CrashOnThread(void*)
{
    WriteThroughNull();
}

constexpr int kTogether = 8;
std::atomic<int> g_arrived{0};

// Every thread waits for the others, so they all fault at one moment.
void CrashTogether(void*)
{
    g_arrived.fetch_add(1);
    while (g_arrived.load() < kTogether) {
    }
    WriteThroughNull();
}

void LoadSettings()
{
    const std::string path = platform::os::GetModulePath();
    if (!platform::os::SetCurrentFolder(path.substr(0, path.rfind('/'))) || !zj::core::GetAppSettings())
        std::exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !zj::core::InstallCrashHandler())
        return 2;
    if (argc >= 3 && std::strcmp(argv[2], "settings") == 0)
        LoadSettings();
    const std::string how = argv[1];
    if (how == "segv") {
        WriteThroughNull();
    } else if (how == "abort") {
        std::abort();
    } else if (how == "fpe") {
        raise(SIGFPE);
    } else if (how == "overflow") {
        return Recurse(argc);
    } else if (how == "thread") {
        zj::mt::CThread thread;
        thread.Start(CrashOnThread, nullptr);
        thread.Join();
    } else if (how == "threads") {
        zj::mt::CThread threads[kTogether];
        for (zj::mt::CThread& thread : threads)
            thread.Start(CrashTogether, nullptr);
        for (zj::mt::CThread& thread : threads)
            thread.Join();
    }
    return 1; // still alive: the crash did not happen
}
