#include "platform/os/Folders.h"
#include "platform/os/SharedDataRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A refused root is still reported as asked for, so that callers can warn about it.
TEST(SharedDataRoot, TellsARefusedRootFromAnAbsentOne)
{
    const char* root = std::getenv("TMPDIR");
    std::string folder = std::string(root != nullptr && root[0] == '/' ? root : "/tmp") + "/zj-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);

    ::unsetenv("ZJ_SHARED_DATA_HOME");
    EXPECT_EQ(platform::os::GetRequestedSharedDataRoot(), "");

    ::setenv("ZJ_SHARED_DATA_HOME", folder.c_str(), 1);
    EXPECT_EQ(platform::os::GetSharedDataRoot(), "");
    EXPECT_EQ(platform::os::GetRequestedSharedDataRoot(), folder);

    ::unsetenv("ZJ_SHARED_DATA_HOME");
    ::rmdir(folder.c_str());
}

} // namespace
