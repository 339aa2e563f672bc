#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace platform::crash::testing {

// The platform's per-user temporary folder is formed once per process, and test cases
// may share a process: this points it, once, into a private folder below the build's
// test root that lives as long as the process, and returns that folder. Call before
// anything asks for the temporary folder.
inline const std::string& UseProcessTempRoot()
{
    struct CRoot {
        CRoot()
        {
            const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
            const std::string base = std::string(root != nullptr && root[0] == '/' ? root : ".") + "/test-tmp";
            ::mkdir(base.c_str(), 0700);
            std::string pattern = base + "/process-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr)
                ADD_FAILURE() << "cannot make a folder below " << base;
            path = std::filesystem::absolute(pattern).string();
            ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("TMPDIR", path.c_str(), 1);
        }
        ~CRoot()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static CRoot root;
    return root.path;
}

} // namespace platform::crash::testing
