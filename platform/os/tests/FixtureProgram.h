#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The fixture program of the process tests (its path comes from the build) and the
// running copies a test starts. Every copy a test starts is stopped and reaped by it.
namespace platform::os::test {

inline std::string FixtureProgram()
{
    return ZJ_PROCESS_FIXTURE;
}

// A file name no other process carries: the test's pid and a running number.
inline std::string UniqueProgramName(const std::string& stem)
{
    static std::atomic<int> s_counter{0};
    return "zjfx-" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(s_counter++);
}

// Copies the fixture to folder/name with mode 0755; returns the copy's path.
inline std::string CopyFixture(const std::string& folder, const std::string& name)
{
    const std::string target = folder + "/" + name;
    const int in = ::open(FixtureProgram().c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    char buffer[65536];
    ssize_t length;
    while (in >= 0 && out >= 0 && (length = ::read(in, buffer, sizeof(buffer))) > 0) {
        if (::write(out, buffer, static_cast<size_t>(length)) != length)
            ADD_FAILURE() << "cannot copy the fixture";
    }
    if (in < 0 || out < 0)
        ADD_FAILURE() << "cannot copy the fixture to " << target;
    ::close(in);
    ::close(out);
    ::chmod(target.c_str(), 0755);
    return target;
}

// Reads from fd up to its end, or up to the first line feed; waits at most
// timeoutMs for each piece.
inline std::string ReadFrom(int fd, bool toEnd, int timeoutMs = 20000)
{
    std::string text;
    for (;;) {
        pollfd item{fd, POLLIN, 0};
        if (::poll(&item, 1, timeoutMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t length = ::read(fd, buffer, sizeof(buffer));
        if (length <= 0)
            break;
        text.append(buffer, static_cast<size_t>(length));
        if (!toEnd && text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

// One running copy of the fixture, started with arguments and its output on a pipe.
class CFixtureProcess {
public:
    CFixtureProcess(const std::string& path, const std::vector<std::string>& arguments)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        std::vector<std::string> texts{path};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        m_output = pipe[0];
        if (error != 0)
            ADD_FAILURE() << "cannot start " << path << ": " << error;
        else
            m_pid = pid;
    }

    ~CFixtureProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Reap();
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    CFixtureProcess(const CFixtureProcess&) = delete;
    CFixtureProcess& operator=(const CFixtureProcess&) = delete;

    int Pid() const { return m_pid; }
    // The next line of output (waits for it).
    std::string ReadLine() { return ReadFrom(m_output, false); }
    // All output up to its end.
    std::string ReadAll() { return ReadFrom(m_output, true); }

    // Waits for the end; the wait status.
    int Reap()
    {
        int status = 0;
        while (m_pid > 0 && ::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        return status;
    }

private:
    int m_pid = 0;
    int m_output = -1;
};

} // namespace platform::os::test
