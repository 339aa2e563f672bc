#pragma once

// What a test program's log file gains from the moment a tail is made. Each program
// knows where its own log lives, so it hands over the reader of the whole file.
#include <cstddef>
#include <string>

namespace zj::test {

class CLogTailOf {
public:
    using Reader = std::string (*)();

    explicit CLogTailOf(Reader readAll) : m_readAll(readAll), m_start(readAll().size()) {}

    std::string Text() const
    {
        const std::string all = m_readAll();
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    Reader m_readAll;
    size_t m_start;
};

} // namespace zj::test
