#pragma once

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zj::test {

// The engine log of this test process, opened once into a private folder below the
// build's test root, so tests can read what was logged. The per-user temporary folder
// (where the start-up file goes) is pointed into the same folder first. Test cases may
// share the process, so each looks for its own lines.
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

    ~CProcessLog()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    CProcessLog()
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::string base = std::string(root != nullptr && root[0] == '/' ? root : ".") + "/test-tmp";
        ::mkdir(base.c_str(), 0700);
        std::string pattern = base + "/engine-log-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a folder below " << base;
        m_folder = std::filesystem::absolute(pattern).string();
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", m_folder.c_str(), 1);
        m_path = m_folder + "/log.zjlog";
        if (!zj::core::GetLog().Open(zj::fs::CPath(zj::core::Utf8ToWide(m_path))))
            ADD_FAILURE() << "the engine log was opened elsewhere before";
    }

    std::string m_folder;
    std::string m_path;
};

} // namespace zj::test
