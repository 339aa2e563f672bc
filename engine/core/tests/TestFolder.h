#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zj::test {

// A fresh folder of one test inside the build tree (never the home folder or the shared
// /tmp), removed with everything in it.
class CTestFolder {
public:
    CTestFolder()
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        std::string pattern = std::string(root != nullptr && *root != 0 ? root : ".") + "/zj-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot create a test folder from " + pattern);
        m_path = std::filesystem::absolute(name.data()).string();
    }
    ~CTestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace zj::test
