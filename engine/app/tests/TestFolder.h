#pragma once

// A fresh folder of one test program below the build tree (test-tmp/<area>/<prefix>-XXXXXX),
// never the shared temporary folder; empty when it cannot be made.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace apptest {

inline std::filesystem::path MakeTestFolder(const std::string& area, const std::string& prefix)
{
    const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
    const std::filesystem::path base =
        std::filesystem::absolute(root != nullptr && *root != 0 ? root : ".") / "test-tmp" / area;
    std::filesystem::create_directories(base);
    std::string name = (base / (prefix + "-XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr)
        return {};
    std::filesystem::create_directories(std::filesystem::path(name) / "tmp");
    return name;
}

} // namespace apptest
