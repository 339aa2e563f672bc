// Web addresses go to the desktop's opener as its one argument; nothing else is opened.
#include "integration/UrlOpener.h"

#include "gemkplatform/tests/support/TempTree.h"
#include "integration/tests/WaitFor.h"
#include "platform/os/tests/TestFolder.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace integration {
namespace {

// A fixture opener called "xdg-open", first on PATH: it appends one line per start to a
// record, its argument count and then each argument.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.Folder("bin");
        m_tree.Folder("empty");
        WriteOpener("#!/bin/sh\n{ printf '%s' \"$#\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" +
                    Record() + "'\n");
        const std::string path = m_tree / "empty" + ":" + (m_tree / "bin") + ":/usr/bin:/bin";
        platform::os::test::CScopedEnvironment::Set("PATH", path.c_str());
    }

    void WriteOpener(const std::string& script, mode_t mode = 0755) const
    {
        m_tree.File("bin/xdg-open", script);
        ::chmod((m_tree / "bin/xdg-open").c_str(), mode);
    }
    std::string Record() const { return m_tree / "opened.txt"; }
    std::vector<std::string> Opened() const { return services::testing::ReadLines(Record()); }
    // Waits until the record holds count lines.
    bool WaitForOpened(size_t count) const
    {
        return test::WaitFor([&] { return Opened().size() >= count; });
    }

    gemk::testing::CTempTree m_tree;
    platform::os::test::CScopedEnvironment m_environment{"PATH"};
};

TEST_F(UrlOpenerTest, AWebAddressGoesToTheOpenerAsItsOneArgument)
{
    EXPECT_TRUE(IsWebUrl("https://example.org/a?b=c"));
    EXPECT_TRUE(OpenWebUrl("https://example.org/a?b=c"));
    ASSERT_TRUE(WaitForOpened(1));
    EXPECT_TRUE(IsWebUrl("HTTP://x"));
    EXPECT_TRUE(OpenWebUrl("HTTP://x"));
    ASSERT_TRUE(WaitForOpened(2));
    // A text the shell would split or run stays one argument.
    EXPECT_TRUE(OpenWebUrl("http://x/$(touch y) a;b"));
    ASSERT_TRUE(WaitForOpened(3));
    std::vector<std::string> opened = Opened();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"1|HTTP://x", "1|http://x/$(touch y) a;b", "1|https://example.org/a?b=c"}));
    EXPECT_FALSE(std::filesystem::exists("y"));
}

class UrlOpenerRefusedTest : public UrlOpenerTest, public ::testing::WithParamInterface<const char*> {};

// Nothing starts: the one web address opened afterwards is the only line of the record.
TEST_P(UrlOpenerRefusedTest, AnythingButAWebAddressStartsNothing)
{
    EXPECT_FALSE(IsWebUrl(GetParam()));
    EXPECT_FALSE(OpenWebUrl(GetParam()));
    ASSERT_TRUE(OpenWebUrl("http://after"));
    ASSERT_TRUE(WaitForOpened(1));
    EXPECT_EQ(Opened(), (std::vector<std::string>{"1|http://after"}));
}

INSTANTIATE_TEST_SUITE_P(Table, UrlOpenerRefusedTest,
    ::testing::Values("file:///etc/passwd", "/usr/bin/xterm", "javascript:x", "fb://group/1", "", "http:/x",
        "https:x", "httpx://x", " http://x", "ftp://x", "xdg-open", "http", "-http://x"));

TEST_F(UrlOpenerTest, AnOpenerThatCannotBeStartedGivesFalse)
{
    WriteOpener("#!/bin/sh\n", 0644); // not a program
    EXPECT_FALSE(OpenWebUrl("https://example.org/"));
    WriteOpener("#!/nonexistent/interpreter\n"); // a program the system cannot run
    EXPECT_FALSE(OpenWebUrl("https://example.org/"));
    std::filesystem::remove(m_tree / "bin/xdg-open");
    platform::os::test::CScopedEnvironment::Set("PATH", (m_tree / "bin").c_str());
    EXPECT_FALSE(OpenWebUrl("https://example.org/"));
}

} // namespace
} // namespace integration
