/*
 * Catches fatal signals, offers the first one to a filter, and then hands the signal to whatever
 * handled it before. Setup runs in normal code under a mutex and prepares what the handler will
 * need: the minidump writer, the clock offset and a fallback folder. WriteCrashDump takes the
 * pointers the filter receives and reads that state through atomics and fixed buffers, without
 * taking the setup mutex. A folder handed over by SetDumpFolder comes before the temporary one.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/crash/DumpFile.h"
#include "platform/crash/SignalStack.h"
#include "platform/os/Folders.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kNameRoom = 64; // "/crashdump-YYYY-MM-DD-HH-MM-NNNN.dmp" and more
constexpr size_t kFolderCapacity = 4096;

std::atomic<ExceptionFilter> g_filter{nullptr};
// Entries run parallel to kSignals, so SignalIndex finds the disposition to restore.
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
std::atomic<pid_t> g_dumper{0}; // the thread writing a dump, 0 when none
// Set once a fault has been reported: the process is ending, and a later thread's
// dump would be cut off half written when the first signal ends it.
std::atomic<bool> g_reported{false};

char g_tempFolder[kFolderCapacity];
std::atomic<bool> g_tempFolderReady{false};
// Worked out ahead because localtime_r may take locks and is not for use in a signal handler; a
// later clock change counts after the next PrepareCrashDumps.
std::atomic<int64_t> g_utcOffset{0};
std::atomic<const char*> g_handedOverFolder{nullptr};
// One static buffer, which keeps more than 4 KB off the signal stack; writers must therefore come
// one at a time, as g_dumper arranges for the filter.
char g_dumpPath[kFolderCapacity + kNameRoom];

std::mutex& SetupMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Every folder text ever handed over stays alive: a handler may be reading an old one.
std::vector<std::unique_ptr<char[]>>& PublishedFolders()
{
    static auto* folders = new std::vector<std::unique_ptr<char[]>>();
    return *folders;
}

bool IsPrivateFolderOfUser(const std::string& folder)
{
    struct stat status {};
    // Any group or other permission bit disqualifies the folder: 0700 passes, while 0750 masked
    // with 077 leaves 050 and fails.
    return !folder.empty() && folder[0] == '/' && lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

int64_t LocalOffsetFromUtc()
{
    tzset();
    const time_t now = time(nullptr);
    tm local{};
    // Seconds east of UTC, so two hours ahead gives 7200; a failed conversion falls back to UTC.
    return localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

size_t SignalIndex(int signal)
{
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal)
            return i;
    }
    return kSignalCount;
}

// Gives the signal back to its previous disposition and raises it again; it is
// delivered once the handler returns.
void PassOn(int signal)
{
    const size_t index = SignalIndex(signal);
    if (index < kSignalCount)
        sigaction(signal, &g_previous[index], nullptr);
    raise(signal);
}

void TakeDefaultAction(int signal)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t self = gettid();
    pid_t expected = 0;
    // A failed exchange loads the current owner into expected, so it shows whether this thread or
    // another one holds the slot, and must be reset to 0 before the next try.
    while (!g_dumper.compare_exchange_weak(expected, self)) {
        if (expected == self) { // a fault inside the handler itself
            TakeDefaultAction(signal);
            errno = savedErrno;
            return;
        }
        expected = 0;
        __builtin_ia32_pause(); // another thread is writing its dump
    }
    ExceptionFilter filter = g_filter.load();
    // The filter is tested first, so g_reported is set only when there is a filter to call; later
    // faults skip it and go straight to PassOn.
    if (filter != nullptr && !g_reported.exchange(true)) {
        ExceptionPointers pointers;
        pointers.signal = signal;
        pointers.info = info;
        pointers.context = static_cast<const ucontext_t*>(context);
        filter(&pointers); // every answer continues the search
    }
    PassOn(signal);
    // The previous disposition may be a handler that returns, so the slot is freed for waiting
    // threads and errno is put back for the interrupted code.
    g_dumper.store(0);
    errno = savedErrno;
}

} // namespace

void PrepareCrashDumps()
{
    std::lock_guard<std::mutex> lock(SetupMutex());
    PrepareMinidumps();
    g_utcOffset.store(LocalOffsetFromUtc());
    // The folder text is written once and its flag set afterwards, so a handler that sees the flag
    // reads a complete text that no longer changes.
    if (!g_tempFolderReady.load()) {
        const std::string folder = platform::os::GetUserTempFolder();
        if (!folder.empty() && folder.size() < kFolderCapacity) {
            std::memcpy(g_tempFolder, folder.c_str(), folder.size() + 1);
            g_tempFolderReady.store(true);
        }
    }
}

bool InstallCrashHandlers(ExceptionFilter filter)
{
    // Takes and releases the same non-recursive mutex, so it must run before the lock below or the
    // thread would deadlock.
    PrepareCrashDumps();
    std::lock_guard<std::mutex> lock(SetupMutex());
    // A second call keeps the first filter. Saving the dispositions again would store
    // OnCrashSignal as its own predecessor.
    if (g_installed)
        return true;
    // A stack overflow leaves no room for a handler on the normal stack, so SA_ONSTACK needs
    // another one in place; signal stacks belong to single threads.
    EnsureThreadSignalStack();
    g_filter.store(filter);
    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal); // a crash inside the handler takes the default action
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            // If the third signal fails, i is 2 and the loop restores entries 1 and 0.
            while (i-- > 0)
                sigaction(kSignals[i], &g_previous[i], nullptr);
            return false;
        }
    }
    g_installed = true;
    return true;
}

bool SetDumpFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(SetupMutex());
    if (folder.size() >= kFolderCapacity || !IsPrivateFolderOfUser(folder)) {
        // A refused folder also withdraws the earlier one, so dumps go to the temporary folder
        // from then on.
        g_handedOverFolder.store(nullptr);
        return false;
    }
    auto copy = std::make_unique<char[]>(folder.size() + 1);
    std::memcpy(copy.get(), folder.c_str(), folder.size() + 1);
    g_handedOverFolder.store(copy.get());
    // Moving the owner does not move the characters, so the pointer published above stays valid.
    PublishedFolders().push_back(std::move(copy));
    return true;
}

std::string GetDumpFolder()
{
    if (const char* folder = g_handedOverFolder.load())
        return folder;
    return g_tempFolderReady.load() ? g_tempFolder : "";
}

bool WriteCrashDump(const ExceptionPointers& pointers)
{
    const char* folder = g_handedOverFolder.load();
    if (folder == nullptr)
        folder = g_tempFolderReady.load() ? g_tempFolder : nullptr;
    if (folder == nullptr)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = ToCivilTime(now.tv_sec, g_utcOffset.load());
    const int fd = CreateDumpFile(folder, time, g_dumpPath, sizeof(g_dumpPath));
    if (fd < 0)
        return false;
    // The descriptor is closed whether or not writing succeeded, and the result tells the caller
    // which it was.
    const bool written = WriteMinidump(fd, pointers);
    close(fd);
    return written;
}

} // namespace platform::crash
