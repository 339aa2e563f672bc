#pragma once

// A private X server for one test on a free display of its own; the test process talks to
// it through DISPLAY with SDL's X11 driver, and it is stopped at the end.
#include <string>
#include <sys/types.h>

namespace platform::window::test {

class CXvfbDisplay {
public:
    CXvfbDisplay() = default;
    CXvfbDisplay(const CXvfbDisplay&) = delete;
    CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;
    ~CXvfbDisplay() { Stop(); }

    // A screen of width x height at 24 bits; false (with the reason) when the server does
    // not come up within ten seconds.
    bool Start(std::string* error, int width = 1280, int height = 1024);
    void Stop();
    const std::string& GetName() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace platform::window::test
