/*
 * Lists processes from /proc, kills them, and starts programs that live on independently of the
 * caller. StartDetached forks twice: the first child makes a new session, forks the program's
 * process and exits, while the caller reaps it and waits on a pipe. The pipe carries an errno
 * value if a step fails and closes without data when exec succeeds. FindProgramOnPath supplies the
 * full path for StartDetachedFromPath, and both report their reason through errno.
 */
#include "platform/os/Process.h"

#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::os {

namespace {

const char kDeletedMark[] = " (deleted)";

bool IsNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// readlink neither terminates its result nor says when it cut it short. A length equal to the
// buffer size is therefore taken as possibly cut and read again with double the room: 256, 512 and
// so on up to 65536, after which the call fails.
bool ReadLink(const std::string& path, std::string* target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            *target = std::move(buffer);
            return true;
        }
        if (buffer.size() >= 65536)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// The program file of one /proc entry; false for processes that cannot be examined.
bool ReadProcess(const char* name, ProcessEntry* entry)
{
    const std::string folder = std::string("/proc/") + name;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return false;
    std::string program;
    // A process may also end between the directory listing and this point; it is then left out
    // like one that cannot be read.
    if (!ReadLink(folder + "/exe", &program) || program.empty())
        return false;
    const size_t markLength = sizeof(kDeletedMark) - 1;
    // The mark is 10 characters long, so "/opt/a (deleted)" with 16 becomes "/opt/a" with 6. The
    // strict size comparison keeps a path from being cut down to nothing.
    if (program.size() > markLength && program.compare(program.size() - markLength, markLength, kDeletedMark) == 0)
        program.resize(program.size() - markLength);
    entry->pid = std::atoi(name);
    entry->programPath = std::move(program);
    entry->ownerUid = info.st_uid;
    return true;
}

// In the started program's process, before exec: only async-signal-safe calls.
void CloseDescriptorsAbove2Except(int keep)
{
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last)
            return;
        if (syscall(SYS_close_range, first, last, 0) == 0)
            return;
        // Fallback for kernels that refuse close_range: descriptors are closed one by one, with a
        // cap so that a huge descriptor limit does not make the loop very long.
        const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
        for (long fd = first; fd <= static_cast<long>(last) && fd < limit; ++fd)
            close(static_cast<int>(fd));
    };
    if (keep < 3) {
        closeRange(3, ~0u);
        return;
    }
    // With keep at 7 this closes 3 to 6 and then 8 upwards. With keep at 3 the first range would
    // be 3 to 2, which closeRange skips as empty.
    closeRange(3, static_cast<unsigned>(keep) - 1);
    closeRange(static_cast<unsigned>(keep) + 1, ~0u);
}

// Ignored signals and the blocked mask survive exec, so without this the program would start with
// the caller's settings. The kernel refuses the change for SIGKILL and SIGSTOP, and that result is
// not looked at.
void ResetSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The grandchild: runs the program or reports why it could not. argv is made before
// the fork, since nothing may allocate in the child of a threaded process.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, int reportFd)
{
    CloseDescriptorsAbove2Except(reportFd);
    ResetSignals();
    // Returns only on failure. On success the close-on-exec flag shuts reportFd, which is how the
    // caller learns that the program runs.
    execve(path, argv, environ);
    const int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

} // namespace

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return processes;
    while (const dirent* item = readdir(proc)) {
        ProcessEntry entry;
        if (IsNumber(item->d_name) && ReadProcess(item->d_name, &entry))
            processes.push_back(std::move(entry));
    }
    closedir(proc);
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

int GetCurrentProcessId()
{
    return static_cast<int>(getpid());
}

uint32_t GetCurrentUserId()
{
    return static_cast<uint32_t>(geteuid());
}

bool StopProcess(int pid)
{
    // 0 and negative ids name process groups, never one process.
    if (pid <= 0) {
        // No system call has been made here, so the reason is set by hand.
        errno = EINVAL;
        return false;
    }
    return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    return stat(ToNativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode)
           && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool StartDetached(const std::string& programPath)
{
    return StartDetached(programPath, {});
}

bool StartDetached(const std::string& programPath, const std::vector<std::string>& arguments)
{
    const std::string path = ToNativePath(programPath);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    // argv borrows the characters of path and arguments, which stay alive through the fork. The
    // room reserved covers argv[0] and the closing null pointer.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        // close may change errno, so the reason for the failed fork is kept across both calls.
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return false;
    }
    if (child == 0) {
        // The intermediate process leaves the session and exits at once, so that the
        // program is adopted by init instead of waiting to be reaped by the caller.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
            ExecProgram(path.c_str(), argv.data(), report[1]);
        // A failed second fork travels through the same pipe as a failed exec, so the caller
        // handles both alike.
        if (grandchild < 0) {
            const int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof(error));
            (void)ignored;
        }
        // _exit skips exit handlers and the flushing of stdio buffers, which are copies of the
        // caller's and would otherwise run or be written twice.
        _exit(0);
    }
    // The caller's own write end must go before the read below, or the pipe would never reach its
    // end and the read would block for good.
    close(report[1]);
    int status = 0;
    // This reaps the intermediate process, which exits right after its fork, so the wait does not
    // last as long as the program.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t length;
    while ((length = read(report[0], &error, sizeof(error))) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A full int means that a step failed and holds its errno; a read of 0 bytes means that exec
    // closed the pipe.
    if (length == static_cast<ssize_t>(sizeof(error))) {
        errno = error;
        return false;
    }
    return true;
}

std::string FindProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!name.empty() && name.find('/') == std::string::npos && path != nullptr) {
        const std::string folders = path;
        // For "ls" in "/usr/bin:bin:/opt/" this tries "/usr/bin/ls", skips the relative "bin" and
        // tries "/opt/ls" without doubling the slash. The last entry ends at 18, so start becomes
        // 19, past the size, and the loop stops.
        for (size_t start = 0; start <= folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            if (!folder.empty() && folder.front() == '/') {
                const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
                if (IsProgramFile(candidate))
                    return candidate;
            }
            start = end + 1;
        }
    }
    // Set after the search, so that the error of the last candidate's stat does not show through.
    errno = ENOENT;
    return {};
}

bool StartDetachedFromPath(const std::string& name, const std::vector<std::string>& arguments)
{
    const std::string program = FindProgramOnPath(name);
    return !program.empty() && StartDetached(program, arguments);
}

} // namespace platform::os
