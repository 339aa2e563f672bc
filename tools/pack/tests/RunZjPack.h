#pragma once

// Runs the zjpack program that the build names in ZJPACK_PROGRAM, for the tests that pack
// content with it.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace zj::packtest {

// What a run printed (standard output and error together) and its exit code.
struct CZjPackRun {
    int exitCode = -1;
    std::string output;
};

inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs zjpack with args from folder (the current one when empty).
inline CZjPackRun RunZjPack(const std::string& folder, const std::vector<std::string>& args)
{
    std::string command = folder.empty() ? "" : "cd " + ShellQuote(folder) + " && ";
    command += ShellQuote(ZJPACK_PROGRAM);
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    command += " 2>&1";
    CZjPackRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, count);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The same, for tests that want the exit code and the output apart.
inline int RunZjPack(const std::string& folder, const std::vector<std::string>& args, std::string* output)
{
    CZjPackRun run = RunZjPack(folder, args);
    *output += run.output;
    return run.exitCode;
}

} // namespace zj::packtest
