#pragma once

#include "engine/core/Log.h"
#include "platform/crash/tests/ProcessTempFolder.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zj::test {

// The engine log of this test process, read back: its start-up file in the per-user
// temporary folder, which is pointed into the process's own temporary root when it is
// still to be formed. The log is never opened here, so other tests of the program see it
// as it starts. Test cases may share the process, so each looks for its own lines.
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
    CProcessLog()
    {
        platform::crash::testing::UseProcessTempRoot();
        zj::core::GetLog();
        m_path = platform::os::GetUserTempFolder() + "startup.zjlog";
    }

    std::string m_path;
};

// How often text occurs in this process's log; the tests' usual question.
inline size_t Logged(const std::string& text) { return CProcessLog::Get().Count(text); }

// Every program that reads its log points it first, before main: a fixture that opens the
// log earlier would otherwise write into the shared per-user folder, where the whole-binary
// run of the same tests, side by side, adds its own lines to the counts.
[[maybe_unused]] inline const CProcessLog& kProcessLogFirst = CProcessLog::Get();

} // namespace zj::test
