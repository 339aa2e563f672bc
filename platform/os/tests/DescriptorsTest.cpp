/*
 * Checks mapping a file through its descriptor and raising the process's limit on open
 * descriptors. The mapping tests write a file in a fresh folder through the fixture, reopen it for
 * reading and pass its descriptor on. The limit test changes a setting of the whole process, so it
 * saves the old values first and puts them back at the end.
 */
#include "platform/os/Descriptors.h"
#include "platform/os/File.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

using platform::os::CFile;
namespace test = platform::os::test;

// A file of its own in a private folder.
class DescriptorsTest : public ::testing::Test {
protected:
    void WriteFile(const std::string& bytes)
    {
        CFile file;
        ASSERT_TRUE(file.Open(m_path, platform::os::kOpenWrite | platform::os::kOpenCreate | platform::os::kOpenTruncate));
        ASSERT_EQ(file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), static_cast<int64_t>(bytes.size()));
    }

    test::CTestFolder m_folder;
    // Built from m_folder, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string m_path = m_folder / "data.bin";
};

TEST_F(DescriptorsTest, MapsTheWholeFileAndOutlivesTheDescriptor)
{
    WriteFile("mapped bytes");
    CFile file;
    ASSERT_TRUE(file.Open(m_path, platform::os::kOpenRead));
    const uint8_t* view = platform::os::MapDescriptor(file.Descriptor(), 12);
    ASSERT_NE(view, nullptr);
    // Closing before the comparison is the point of the test: the bytes must still be readable
    // through the view alone.
    file.Close();
    EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
    platform::os::UnmapView(view, 12);
}

TEST_F(DescriptorsTest, SizeZeroIsRefused)
{
    WriteFile("");
    CFile file;
    ASSERT_TRUE(file.Open(m_path, platform::os::kOpenRead));
    // Cleared so that the EINVAL below can only come from this call.
    errno = 0;
    EXPECT_EQ(platform::os::MapDescriptor(file.Descriptor(), 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(DescriptorsTest, ABadDescriptorFailsWithItsError)
{
    errno = 0;
    EXPECT_EQ(platform::os::MapDescriptor(-1, 16), nullptr);
    EXPECT_EQ(errno, EBADF);
}

TEST(DescriptorLimit, RaisesTheSoftLimitWithinTheHardOne)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The test raises the soft limit to 64, which a lower hard limit would not allow.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 64)
        GTEST_SKIP() << "hard limit too low";
    // Lower the soft limit first so that raising it has something to do.
    rlimit lowered = before;
    lowered.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_TRUE(platform::os::RaiseDescriptorLimit(64));
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    // Exactly 64 is expected: the limit goes to the requested value and not on to the hard one.
    EXPECT_EQ(after.rlim_cur, 64u);
    EXPECT_TRUE(platform::os::RaiseDescriptorLimit(40)); // already enough: unchanged
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, 64u);
    if (before.rlim_max != RLIM_INFINITY) {
        // One more than the hard limit is out of reach; an unlimited hard limit has no such value,
        // hence the condition.
        EXPECT_FALSE(platform::os::RaiseDescriptorLimit(static_cast<uint64_t>(before.rlim_max) + 1));
    }
    setrlimit(RLIMIT_NOFILE, &before);
}

} // namespace
