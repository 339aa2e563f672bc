/*
 * Runs a private Xvfb server for a test and points this process at it. Start spawns the server
 * with the writing end of a pipe, and the server reports the display number it chose there. Once
 * that line has arrived, the environment names the display, so Start must come before anything
 * connects to X. Stop ends and reaps the server.
 */
#include "XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace demotest {

namespace {

// Bounds each wait for bytes, not the whole read.
constexpr int kStartTimeoutMs = 10000;

// The display number Xvfb writes, one line.
bool ReadDisplayNumber(int descriptor, std::string* number)
{
    char buffer[32];
    size_t used = 0;
    pollfd wait{descriptor, POLLIN, 0};
    // A pipe may deliver the line in pieces, so reading goes on until a line feed, a timeout, the
    // end of the stream or a full buffer. "99\n" yields "99"; text without a line feed is refused.
    while (used < sizeof(buffer) && poll(&wait, 1, kStartTimeoutMs) == 1) {
        const ssize_t got = read(descriptor, buffer + used, sizeof(buffer) - used);
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
        if (std::memchr(buffer, '\n', used) != nullptr)
            break;
    }
    *number = std::string(buffer, used);
    const size_t end = number->find('\n');
    if (end == std::string::npos || end == 0)
        return false;
    number->resize(end);
    return true;
}

} // namespace

bool CXvfbDisplay::Start(std::string* error)
{
    int report[2];
    if (pipe(report) != 0) {
        *error = "pipe failed";
        return false;
    }
    // Only the writing end reaches the server, under its own number.
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    std::string descriptorText = std::to_string(report[1]);
    char program[] = "Xvfb";
    char displayFd[] = "-displayfd";
    char* descriptor = descriptorText.data();
    char screen[] = "-screen";
    char screenNumber[] = "0";
    char geometry[] = "1280x1024x24";
    char noListen[] = "-nolisten";
    char tcp[] = "tcp";
    char* arguments[] = {program, displayFd, descriptor, screen, screenNumber, geometry, noListen, tcp, nullptr};
    const int spawned = posix_spawnp(&m_pid, program, nullptr, nullptr, arguments, environ);
    // With this copy left open, a server that died early would never produce an end of stream, and
    // the read would sit out its timeout.
    close(report[1]);
    std::string number;
    const bool reported = spawned == 0 && ReadDisplayNumber(report[0], &number);
    close(report[0]);
    if (!reported) {
        *error = spawned != 0 ? std::string("Xvfb cannot be started: ") + std::strerror(spawned)
                              : "Xvfb reported no display";
        Stop();
        return false;
    }
    m_name = ":" + number;
    setenv("DISPLAY", m_name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

void CXvfbDisplay::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // A signal may interrupt the wait, which is then repeated so that the server is reaped.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

} // namespace demotest
