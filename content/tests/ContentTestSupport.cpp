/*
 * Gives the whole test binary one private, writable copy of the built content and the means to
 * inspect it. A global gtest environment, registered during static initialisation, makes the
 * folder, points the process at it and opens the log before the first test. The free functions
 * read the paths it stored, so the program folder and the log path are empty until its SetUp has
 * run. CLogTail finds new log text by remembering a byte offset, while ReadStringTable reads the
 * staging tree instead of the private copy.
 */
#include "ContentTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/res/StringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace content::test {

namespace fs = std::filesystem;

namespace {

// The built folder's content, without the program itself.
const char* const kProgramEntries[] = {"game.xml", "game.pack", "project", "properties", "levels"};

// The folders and the language are set before anything reads the settings: the file
// access proxies take the shared data folder once for the whole process.
class CContentEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_previousFolder = fs::current_path();
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        // Made absolute because the working folder changes further down, after which a relative
        // path would lead elsewhere. An unset or empty variable falls back to the current folder.
        const fs::path base = fs::absolute(root != nullptr && *root != 0 ? root : ".") / "test-tmp" / "content";
        fs::create_directories(base);
        // mkdtemp replaces the six X's in place, so it needs a writable buffer; the unique name
        // keeps runs that share the base folder apart.
        std::string name = (base / "program-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        Folder() = name;
        for (const char* entry : kProgramEntries) {
            ASSERT_TRUE(fs::exists(fs::path(MEADOW_PROGRAM_FOLDER) / entry)) << "build the content first: " << entry;
            fs::copy(fs::path(MEADOW_PROGRAM_FOLDER) / entry, Folder() / entry, fs::copy_options::recursive);
        }
        fs::create_directories(Folder() / "tmp");
        fs::create_directories(Folder() / "shared");
        // The shared data root is used only when nobody else may write to it.
        fs::permissions(Folder() / "shared", fs::perms::owner_all);
        fs::current_path(Folder());
        using platform::os::test::CScopedEnvironment;
        CScopedEnvironment::Set("XDG_DATA_HOME", (Folder() / "data").c_str());
        CScopedEnvironment::Set("TMPDIR", (Folder() / "tmp").c_str());
        CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", (Folder() / "shared").c_str());
        CScopedEnvironment::Set("XDG_RUNTIME_DIR", nullptr);
        CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
        CScopedEnvironment::Set("LANG", "en_US.UTF-8");
        // Settings made earlier could still hold the old folders, so they are dropped after the
        // variables are set and before the next read.
        zj::core::DestroyAppSettings();
        const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
        ASSERT_FALSE(settings->GetUserDataFolder().IsEmpty());
        LogPath() = zj::core::WideToUtf8(settings->GetUserDataFolder().Join(u"log.zjlog").GetText());
        // The log's file from the start, so that every test reads the same one.
        ASSERT_TRUE(zj::core::GetLog().Open(settings->GetUserDataFolder().Join(u"log.zjlog")));
    }

    void TearDown() override
    {
        zj::core::DestroyAppSettings();
        std::error_code ignored;
        // The process leaves the folder before it is deleted. The error_code overloads keep a
        // failed cleanup from throwing.
        fs::current_path(m_previousFolder, ignored);
        fs::remove_all(Folder(), ignored);
    }

    static fs::path& Folder()
    {
        static fs::path folder;
        return folder;
    }

    static std::string& LogPath()
    {
        static std::string path;
        return path;
    }

private:
    // The variables are put back when the program ends.
    platform::os::test::CScopedEnvironment m_environment{{"XDG_DATA_HOME", "TMPDIR", "ZJ_SHARED_DATA_HOME",
        "XDG_RUNTIME_DIR", "ALSOFT_DRIVERS", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}};
    fs::path m_previousFolder;
};

// gtest owns the environment and deletes it, so nothing here may.
CContentEnvironment* const g_environment =
    static_cast<CContentEnvironment*>(testing::AddGlobalTestEnvironment(new CContentEnvironment));

} // namespace

fs::path ProgramFolder()
{
    return CContentEnvironment::Folder();
}

fs::path StagingFolder()
{
    return MEADOW_CONTENT_STAGING;
}

// A file that can't be opened gives an empty string, just like an empty file.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CLogTail::CLogTail() : m_start(ReadAll().size())
{
}

std::string CLogTail::Text() const
{
    const std::string all = ReadAll();
    // With a start of 120 and a log of 150 bytes this gives the last 30. The size check also
    // covers a log that became shorter, where substr would throw.
    return all.size() > m_start ? all.substr(m_start) : std::string();
}

std::string CLogTail::ReadAll()
{
    zj::core::GetLog().Flush();
    return ReadFile(CContentEnvironment::LogPath());
}

CScopedLanguage::CScopedLanguage(const char* lang)
{
    platform::os::test::CScopedEnvironment::Set("LANG", lang);
}

std::map<int32_t, std::string> ReadStringTable(const std::string& language)
{
    const std::string text = ReadFile(StagingFolder() / "assets" / "strings.col" / ("strings#" + language + ".xml"));
    zj::res::StringFileTexts texts;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value; after a failure the caller still gets the map.
    EXPECT_TRUE(zj::res::ParseStringFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &texts))
        << language;
    return texts;
}

} // namespace content::test
