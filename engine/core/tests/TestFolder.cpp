#include "engine/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace zj::test {

namespace {

// Makes the platform's per-user temporary folder, and so the engine log's start-up
// file, a folder of this test program, held until the program ends.
class CPrivateTempEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<CTestFolder>();
        setenv("TMPDIR", m_folder->Path().c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override { m_folder.reset(); }

private:
    std::unique_ptr<CTestFolder> m_folder;
};

// Every test of this program that reaches the engine log uses the private folder.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CPrivateTempEnvironment);

} // namespace

} // namespace zj::test
