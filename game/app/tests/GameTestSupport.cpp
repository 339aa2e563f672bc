/*
 * Prepares one scratch program folder for the whole test process, and offers helpers that write
 * files there, read the engine log back and hold a plain engine application. A global googletest
 * environment, registered during static initialization, creates the folder, points environment
 * variables into it and opens the log before the first test runs. The helpers take the path from
 * that environment, so they are of use only after its SetUp.
 */
#include "GameTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace game::test {

namespace fs = std::filesystem;

namespace {

// The folders are set before anything reads the settings: the file access proxies take
// the shared data folder once for the whole process.
class CGameFolderEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_previousFolder = fs::current_path();
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        // An unset or empty variable falls back to the current folder.
        const fs::path base = fs::absolute(root != nullptr && *root != 0 ? root : ".") / "test-tmp" / "game-app";
        fs::create_directories(base);
        std::string name = (base / "program-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the name is a valid folder only after
        // this call.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        Folder() = name;
        fs::create_directories(Folder() / "tmp");
        fs::create_directories(Folder() / "shared");
        fs::permissions(Folder() / "shared", fs::perms::owner_all);
        std::ofstream(Folder() / "game.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                "<settings company=\"Co\" product=\"Farm\" version=\"100\"/>\n";
        fs::current_path(Folder());
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (Folder() / "data").c_str());
        platform::os::test::CScopedEnvironment::Set("TMPDIR", (Folder() / "tmp").c_str());
        platform::os::test::CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", (Folder() / "shared").c_str());
        platform::os::test::CScopedEnvironment::Set("XDG_RUNTIME_DIR", nullptr);
        // Applications made by the tests play sound on OpenAL Soft's null output.
        platform::os::test::CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
        // Settings read before the variables were set would hold other folders, so they are
        // dropped and read anew.
        zj::core::DestroyAppSettings();
        const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
        ASSERT_FALSE(settings->GetSharedDataFolder().IsEmpty());
        fs::create_directories(SharedFolder());
        // The log's file from the start, so that every test reads the same one.
        ASSERT_TRUE(zj::core::GetLog().Open(settings->GetUserDataFolder().Join(u"log.zjlog")));
    }

    void TearDown() override
    {
        zj::core::DestroyAppSettings();
        std::error_code ignored;
        // The working folder is left before it is deleted. Errors are ignored, so that cleaning up
        // cannot fail the run.
        fs::current_path(m_previousFolder, ignored);
        fs::remove_all(Folder(), ignored);
    }

    static fs::path& Folder()
    {
        // Built on first use, so it does not depend on the order of static initialization across
        // source files.
        static fs::path folder;
        return folder;
    }

private:
    // The variables are put back when the program ends.
    platform::os::test::CScopedEnvironment m_environment{
        {"XDG_DATA_HOME", "TMPDIR", "ZJ_SHARED_DATA_HOME", "XDG_RUNTIME_DIR", "ALSOFT_DRIVERS"}};
    fs::path m_previousFolder;
};

// googletest owns the environment and deletes it, so this pointer must not be deleted.
CGameFolderEnvironment* const g_environment =
    static_cast<CGameFolderEnvironment*>(testing::AddGlobalTestEnvironment(new CGameFolderEnvironment));

} // namespace

fs::path ProgramFolder()
{
    return CGameFolderEnvironment::Folder();
}

fs::path SharedFolder()
{
    // The two names repeat the company and product in the settings file and must change with them.
    return ProgramFolder() / "shared" / "Co" / "Farm";
}

void WriteFile(const fs::path& folder, const std::string& relative, const std::string& text)
{
    const fs::path path = folder / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void RemoveFile(const fs::path& folder, const std::string& relative)
{
    std::error_code ignored;
    fs::remove(folder / relative, ignored);
}

std::string CLogTail::ReadAll()
{
    // Lines still buffered in the log would be missing from the file read below.
    zj::core::GetLog().Flush();
    std::ifstream in(ProgramFolder() / "data" / "Co" / "Farm" / "log.zjlog", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CScopedApplication::CScopedApplication()
{
    platform::window::SetWindowBackend(&m_backend);
    m_application = std::make_unique<zj::core::CApplication>(zj::core::kDefaultProfileName, true);
}

CScopedApplication::~CScopedApplication()
{
    // The application is destroyed while its back end is still installed.
    m_application.reset();
    platform::window::SetWindowBackend(nullptr);
}

} // namespace game::test
