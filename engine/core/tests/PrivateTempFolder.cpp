// Makes the platform's per-user temporary folder, and so the engine log's start-up
// file, a folder of this test program (never the shared /tmp or the user's runtime
// folder), held until the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CPrivateTempEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base =
            std::filesystem::absolute(root != nullptr && *root != 0 ? root : ".") / "test-tmp" / "engine-core";
        std::filesystem::create_directories(base);
        std::string name = (base / "temp-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr) << "cannot make a folder below " << base;
        m_folder = name;
        setenv("TMPDIR", m_folder.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder;
};

[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CPrivateTempEnvironment);

} // namespace
