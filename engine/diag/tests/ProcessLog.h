#pragma once

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "platform/crash/tests/ProcessTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zj::test {

// The engine log of this test process, opened once in the process's own temporary
// root (where the start-up file goes too), so tests can read what was logged. Test
// cases may share the process, so each looks for its own lines.
class CProcessLog {
public:
    static CProcessLog& Get()
    {
        static CProcessLog log;
        return log;
    }

    std::string Read() const
    {
        std::ifstream file(m_path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // How often text occurs in the log.
    size_t Count(const std::string& text) const
    {
        const std::string log = Read();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }

private:
    CProcessLog() : m_path(platform::crash::testing::UseProcessTempRoot() + "/log.zjlog")
    {
        if (!zj::core::GetLog().Open(zj::fs::CPath(zj::core::Utf8ToWide(m_path))))
            ADD_FAILURE() << "the engine log was opened elsewhere before";
    }

    std::string m_path;
};

} // namespace zj::test
