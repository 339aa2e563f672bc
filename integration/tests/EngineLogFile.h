#pragma once

// The engine log of the integration tests, opened into a file of the test binary's own
// before any test runs, so that a test can read back what it wrote there. Test cases share
// the process: each takes the text written after its own start.
#include <cstddef>
#include <string>

namespace integration::test {

class CEngineLogTail {
public:
    // Starts at the log's current end.
    CEngineLogTail();
    // What was written since.
    std::string Text() const;
    // How often the text occurs in it.
    size_t Count(const std::string& text) const;

private:
    size_t m_start;
};

} // namespace integration::test
