#include "platform/window/testing/XvfbDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::window::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr int kAttempts = 50;

// True once a client can open the display; false when the server ended (server becomes
// -1, it is reaped) or the bound passed.
bool WaitUntilServing(pid_t& server, const std::string& name)
{
    const auto giveUp = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(server, nullptr, WNOHANG) != 0) {
            server = -1; // it ended: the display was taken
            return false;
        }
        if (Display* display = XOpenDisplay(name.c_str())) {
            XCloseDisplay(display);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting for the server, not timing it
    }
    return false;
}

} // namespace

// Each test process tries display numbers of its own: servers that pick the first free
// number themselves race when several start at once, and a client may then reach the
// wrong one.
bool CXvfbDisplay::Start(std::string* error, int width, int height)
{
    std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const int first = 1000 + static_cast<int>(getpid() % 20000);
    for (int number = first; number < first + kAttempts; ++number) {
        const std::string name = ":" + std::to_string(number);
        std::string display = name;
        char program[] = "Xvfb";
        char screen[] = "-screen";
        char screenNumber[] = "0";
        char noListen[] = "-nolisten";
        char tcp[] = "tcp";
        // Without it the server resets when its last client leaves, as the readiness probe
        // below does, and refuses the next one meanwhile.
        char noReset[] = "-noreset";
        char* arguments[] = {program, display.data(), screen, screenNumber, geometry.data(), noListen, tcp, noReset, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, program, &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = -1;
            *error = std::string("Xvfb cannot be started: ") + std::strerror(spawned);
            return false;
        }
        if (WaitUntilServing(m_pid, name)) {
            m_name = name;
            setenv("DISPLAY", m_name.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            return true;
        }
        Stop();
    }
    *error = "Xvfb found no free display";
    return false;
}

void CXvfbDisplay::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

} // namespace platform::window::test
