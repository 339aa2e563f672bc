#include "platform/os/Folders.h"
#include "platform/os/SharedDataRoot.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// A refused root is still reported as asked for, so that callers can warn about it.
TEST(SharedDataRoot, TellsARefusedRootFromAnAbsentOne)
{
    platform::os::test::CTestFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    platform::os::test::CScopedEnvironment environment({"ZJ_SHARED_DATA_HOME"});
    EXPECT_EQ(platform::os::GetRequestedSharedDataRoot(), "");

    platform::os::test::CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", folder.Path().c_str());
    EXPECT_EQ(platform::os::GetSharedDataRoot(), "");
    EXPECT_EQ(platform::os::GetRequestedSharedDataRoot(), folder.Path());
}

} // namespace
