#pragma once

// The engine log of a test program, opened into "engine.zjlog" of a private folder below
// the build folder's "test-tmp" before any test runs, so that tests can read back what
// they wrote; an application made later finds the log open and leaves it there. The
// folder goes when the tests end. A program registers one with
// testing::AddGlobalTestEnvironment.
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/Path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace zj::test {

class CPrivateLogFile : public testing::Environment {
public:
    // prefix names the folder.
    explicit CPrivateLogFile(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base =
            std::filesystem::absolute(root != nullptr && root[0] != '\0' ? root : ".") / "test-tmp";
        std::filesystem::create_directories(base);
        std::string folder = (base / (m_prefix + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        Folder() = folder;
        ASSERT_TRUE(zj::core::GetLog().Open(zj::fs::CPath(zj::core::Utf8ToWide(Path()), 0)));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }

    // The whole file as it stands.
    static std::string ReadAll()
    {
        zj::core::GetLog().Flush();
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    static std::string Path() { return Folder() + "/engine.zjlog"; }

    std::string m_prefix;
};

} // namespace zj::test
