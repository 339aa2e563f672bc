#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace services::testing {

// How a program is started.
struct ChildOptions {
    std::vector<std::string> arguments;             // after argv[0]
    std::map<std::string, std::optional<std::string>> environment; // set, or (nullopt) removed
    std::string folder;     // current folder; empty: the test's
    std::string outputFile; // standard output goes here; empty: a pipe the test reads
    std::string errorFile;  // standard error goes here; empty: the test's
};

// A program the test starts (posix_spawn, safe in a threaded test) and always reaps:
// the destructor kills what still runs. Its standard input is a pipe that the test
// holds, so stand-ins that end when their input closes end with the test.
class CChildProgram {
public:
    CChildProgram() = default;
    ~CChildProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        CloseFd(&m_input);
        CloseFd(&m_output);
    }
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    bool Start(const std::string& program, const ChildOptions& options)
    {
        // A program started again lets go of the pipes of the one before.
        CloseFd(&m_input);
        CloseFd(&m_output);
        int input[2];
        int output[2] = {-1, -1};
        if (pipe2(input, O_CLOEXEC) != 0 || (options.outputFile.empty() && pipe2(output, O_CLOEXEC) != 0))
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        if (options.outputFile.empty())
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        if (!options.errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        if (!options.folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

        std::vector<std::string> argv{program};
        argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
        const std::vector<std::string> envp = Environment(options.environment);
        std::vector<char*> argPointers = Pointers(argv);
        std::vector<char*> envPointers = Pointers(envp);
        const int failed =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        m_input = input[1];
        if (output[1] >= 0)
            close(output[1]);
        m_output = output[0];
        if (failed != 0) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    pid_t Pid() const { return m_pid; }

    // One line of its standard output (a pipe), without the line feed; empty at the end.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (m_output >= 0) {
            const ssize_t got = read(m_output, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    // Waits for the end; the exit status, or -1 for an end by a signal.
    int Wait()
    {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

    // True while it runs (it has not been reaped and has not ended).
    bool IsRunning()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == 0)
            return true;
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }

    // SIGTERM, then the end.
    int Terminate()
    {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        return Wait();
    }

    void CloseInput() { CloseFd(&m_input); }
    // Closes the test's end of the output pipe, as a reader that quits does.
    void CloseOutput() { CloseFd(&m_output); }

    // SIGKILL, then the end.
    int Kill()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
        return Wait();
    }

private:
    static void CloseFd(int* fd)
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }

    static std::vector<std::string> Environment(const std::map<std::string, std::optional<std::string>>& changes)
    {
        std::vector<std::string> result;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (changes.count(text.substr(0, text.find('='))) == 0)
                result.push_back(text);
        }
        for (const auto& [name, value] : changes) {
            if (value)
                result.push_back(name + "=" + *value);
        }
        return result;
    }

    static std::vector<char*> Pointers(const std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (const std::string& text : texts)
            pointers.push_back(const_cast<char*>(text.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
};

} // namespace services::testing
