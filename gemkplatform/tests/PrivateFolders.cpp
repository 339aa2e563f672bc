// Gives this test program folders of its own for everything that platform/os derives from
// the environment: the per-user temporary folder (TMPDIR, with no runtime folder) and the
// user data root (XDG_DATA_HOME). Nothing touches the real home or the shared /tmp. The
// folders are set before the first test and removed after the last one.
#include "gemkplatform/tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class CPrivateFoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = gemk::testing::MakePrivateFolder(gemk::testing::TestRoot(), "gemk-XXXXXX");
        ASSERT_FALSE(m_root.empty()) << "cannot make the program's folder below " << gemk::testing::TestRoot();
        const std::string data = m_root + "/data";
        ::setenv("TMPDIR", m_root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    void TearDown() override { gemk::testing::RemoveTree(m_root); }

private:
    std::string m_root;
};

[[maybe_unused]] const ::testing::Environment* const kPrivateFolders =
    ::testing::AddGlobalTestEnvironment(new CPrivateFoldersEnvironment);

} // namespace
