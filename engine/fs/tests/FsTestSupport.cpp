#include "engine/fs/tests/FsTestSupport.h"

#include "engine/core/Log.h"
#include "engine/fs/FileManager.h"
#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zj::fs::test {

namespace {

std::string& RootStorage()
{
    static std::string root;
    return root;
}

std::string LogPath()
{
    return TestRoot() + "/log.zjlog";
}

// Points every folder the engine may touch into the private root before anything
// runs, and opens the log there.
class CFsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zj-fs-tests-XXXXXX";
        ASSERT_NE(::mkdtemp(root.data()), nullptr);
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
    void TearDown() override { RemoveTree(RootStorage()); }
};

[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CFsEnvironment);

uint64_t LogSize()
{
    core::GetLog().Flush();
    struct stat info {};
    return ::stat(LogPath().c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

} // namespace

const std::string& TestRoot()
{
    return RootStorage();
}

std::string MakeTempFolder()
{
    std::string folder = TestRoot() + "/case-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    return folder;
}

CPath Wide(const std::string& utf8)
{
    return CPath(core::Utf8ToWide(utf8), 0);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeFolder(const std::string& path, unsigned mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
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

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

CEnvironmentOverride::CEnvironmentOverride(const char* name, const char* value) : m_name(name)
{
    const char* old = std::getenv(name);
    m_wasSet = old != nullptr;
    if (m_wasSet)
        m_old = old;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

CEnvironmentOverride::~CEnvironmentOverride()
{
    if (m_wasSet)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

CLogWatch::CLogWatch() : m_start(LogSize())
{
}

std::string CLogWatch::Text() const
{
    const uint64_t end = LogSize();
    const std::string all = ReadBytes(LogPath());
    return end > m_start && all.size() >= end ? all.substr(m_start, end - m_start) : std::string();
}

int CLogWatch::Count(const std::string& text) const
{
    const std::string log = Text();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

void CFolderTest::SetUp()
{
    m_folder = MakeTempFolder();
}

void CFolderTest::TearDown()
{
    DestroyFileManager();
}

std::string LogLine(const std::string& channel, int level, const std::string& text)
{
    return "][" + channel + "][" + std::to_string(level) + "]: " + text + "\n";
}

} // namespace zj::fs::test
