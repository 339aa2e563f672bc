#include "ProfileLogTail.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/Path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace game::test {
namespace {

class CProfileLogEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base =
            std::filesystem::absolute(root != nullptr && root[0] != '\0' ? root : ".") / "test-tmp";
        std::filesystem::create_directories(base);
        std::string folder = (base / "profile-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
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

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CProfileLogEnvironment);

} // namespace

std::string CProfileLogTail::ReadAll()
{
    zj::core::GetLog().Flush();
    std::ifstream in(CProfileLogEnvironment::Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace game::test
