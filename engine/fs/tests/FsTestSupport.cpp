/*
 * Prepares a private root folder and a log file before the first test runs, and offers helpers
 * that make folders and links and read back what was logged. The environment fills RootStorage and
 * LogPath builds on it, so a log watch is of use only once SetUp has run. A watch keeps the log's
 * size at construction and later returns the bytes added since.
 */
#include "engine/fs/tests/FsTestSupport.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zj::fs::test {

namespace {

std::string& RootStorage()
{
    // Built on first use, so the order in which globals are initialised does not matter.
    static std::string root;
    return root;
}

std::string LogPath()
{
    return RootStorage() + "/log.zjlog";
}

// Points every folder the engine may touch into a private root below the build folder
// before anything runs, and opens the log there.
class CFsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* binary = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base = std::filesystem::absolute(binary != nullptr && *binary != 0 ? binary : ".")
                                           / "test-tmp" / "engine-fs";
        std::filesystem::create_directories(base);
        std::string root = (base / "run-XXXXXX").string();
        // mkdtemp replaces the X's in place, so root holds the real folder name only after this
        // call.
        ASSERT_NE(::mkdtemp(root.data()), nullptr) << "cannot make a folder below " << base;
        RootStorage() = root;
        MakeFolder(root + "/tmp");
        MakeFolder(root + "/home");
        ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("ZJ_SHARED_DATA_HOME");
        ASSERT_TRUE(core::GetLog().Open(Wide(LogPath())));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(RootStorage(), ignored);
    }
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CFsEnvironment);

uint64_t LogSize()
{
    // Lines still buffered would be missing from the file size.
    core::GetLog().Flush();
    struct stat info {};
    return ::stat(LogPath().c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

} // namespace

CPath Wide(const std::string& utf8)
{
    return CPath(core::Utf8ToWide(utf8), 0);
}

void MakeFolder(const std::string& path, unsigned mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    // The umask can strip bits from mkdir's mode; chmod sets exactly those asked for.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeLink(const std::string& target, const std::string& link)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void CFolderTest::TearDown()
{
    DestroyFileManager();
}

CLogWatch::CLogWatch() : m_start(LogSize())
{
}

std::string CLogWatch::Text() const
{
    const uint64_t end = LogSize();
    const std::string all = ReadText(LogPath());
    // With a start of 100 and an end of 140 this gives the 40 bytes from 100 on.
    return end > m_start && all.size() >= end ? all.substr(m_start, end - m_start) : std::string();
}

int CLogWatch::Count(const std::string& text) const
{
    const std::string log = Text();
    int count = 0;
    // Goes on behind each match, so "aa" occurs twice in "aaaa". The text must not be empty, or
    // the search would not advance.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

std::string LogLine(const std::string& channel, int level, const std::string& text)
{
    // The closing newline makes a match cover the whole message, not just its beginning.
    return "][" + channel + "][" + std::to_string(level) + "]: " + text + "\n";
}

} // namespace zj::fs::test
