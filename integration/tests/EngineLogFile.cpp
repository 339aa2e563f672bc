#include "integration/tests/EngineLogFile.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/Path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace integration::test {

namespace {

// Opens the log before the first test; an application made later finds it open and
// leaves it where it is.
class CEngineLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base =
            std::filesystem::absolute(root != nullptr && root[0] != '\0' ? root : ".") / "test-tmp";
        std::filesystem::create_directories(base);
        std::string folder = (base / "integration-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        Folder() = folder;
        ASSERT_TRUE(zj::core::GetLog().Open(zj::fs::CPath(zj::core::Utf8ToWide(Path()), 0)));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }

    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    static std::string Path() { return Folder() + "/engine.zjlog"; }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CEngineLogEnvironment);

std::string ReadAll()
{
    zj::core::GetLog().Flush();
    std::ifstream in(CEngineLogEnvironment::Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

CEngineLogTail::CEngineLogTail() : m_start(ReadAll().size()) {}

std::string CEngineLogTail::Text() const
{
    const std::string all = ReadAll();
    return all.size() > m_start ? all.substr(m_start) : std::string();
}

size_t CEngineLogTail::Count(const std::string& text) const
{
    const std::string log = Text();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

} // namespace integration::test
