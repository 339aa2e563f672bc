#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/Log.h"
#include "platform/os/Folders.h"

#include <fstream>
#include <iterator>
#include <string>

namespace zj::test {

using CTestKey = zj::core::CKeyStringStorage<88>;

inline CTestKey Key(const std::string& text)
{
    CTestKey key;
    key.Assign(zj::core::CKeyString::kNarrow, text.c_str());
    return key;
}

// What the engine log writes from now on (its start-up file, which this test program
// keeps in a private temporary folder).
class CLogTail {
public:
    CLogTail() : m_start((zj::core::GetLog(), ReadAll().size())) {}

    std::string Text() const
    {
        const std::string all = ReadAll();
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    static std::string ReadAll()
    {
        std::ifstream in(platform::os::GetUserTempFolder() + "startup.zjlog", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    size_t m_start;
};

} // namespace zj::test
