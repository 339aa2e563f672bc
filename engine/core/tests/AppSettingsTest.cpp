/*
 * Runs the application settings against real files in a temporary folder tree and checks the
 * values, folders and log lines that result. The fixture points the working folder and two
 * environment variables into that tree, so a test has to write its XML files first and create the
 * settings object afterwards. A table of cases covers how the program's own game.xml and one
 * additional file from the shared data folder combine; the single tests after it cover folder
 * modes, number parsing, the process-wide instance, the file access list and the interface
 * language.
 */
#include "engine/core/AppSettings.h"

#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SettingsTestSupport.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileAccessProxy.h"
#include "engine/fs/FileManager.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace {

using platform::os::test::CScopedCurrentFolder;
using platform::os::test::CScopedEnvironment;
using platform::os::test::ModeOf;
using platform::os::test::WriteText;
using zj::core::CAppSettings;
using zj::test::Key;

std::string Narrow(const std::u16string& text)
{
    return zj::core::WideToUtf8(text);
}

std::string Settings(const std::string& attributes, const std::string& inner = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings " + attributes + ">" + inner + "</settings>\n";
}

// A program folder as the current folder, a user data root that does not exist yet and
// an accepted shared data root, all inside the test's own folder.
class AppSettingsFolders : public ::testing::Test {
protected:
    AppSettingsFolders()
    {
        MakeFolder(m_program);
        MakeFolder(m_shared);
        CScopedEnvironment::Set("XDG_DATA_HOME", m_data.c_str());
        CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", m_shared.c_str());
        EXPECT_EQ(::chdir(m_program.c_str()), 0);
        // An instance left by an earlier test in the same process would still hold that test's
        // values, because GetAppSettings loads only once.
        zj::core::DestroyAppSettings();
    }

    ~AppSettingsFolders() override
    {
        zj::core::DestroyAppSettings();
        zj::fs::DestroyDefaultFileAccessList();
    }

    static void MakeFolder(const std::string& path) { EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path; }

    // Writes text into the shared data folder folder (created with its parents).
    void WriteShared(const std::string& folder, const std::string& name, const std::string& text)
    {
        std::string path = m_shared;
        // One folder per pass: for "A/B", at goes 0, 2 and then 4, which is past size() 3 and ends
        // the loop. A folder that exists from an earlier call does no harm, as the result of mkdir
        // is not looked at.
        for (size_t at = 0; at <= folder.size();) {
            const size_t slash = folder.find('/', at);
            path += "/" + folder.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            ::mkdir(path.c_str(), 0700);
            at = slash == std::string::npos ? folder.size() + 1 : slash + 1;
        }
        WriteText(path + "/" + name, text);
    }

    // Members are destroyed in reverse, so the guards of the working folder and the environment go
    // after m_folder. The three paths are built from m_folder and have to stay below it.
    CScopedCurrentFolder m_currentFolder;
    CScopedEnvironment m_environment{"XDG_DATA_HOME", "ZJ_SHARED_DATA_HOME"};
    platform::os::test::CTestFolder m_folder;
    const std::string m_program = m_folder.Path() + "/program";
    const std::string m_data = m_folder.Path() + "/data";
    const std::string m_shared = m_folder.Path() + "/shared";
};

struct AppCase {
    const char* name;
    const char* program;    // the program's "game.xml"; nullptr for none
    const char* sharedWin;  // "win.game.xml" in the shared folder A/B
    const char* sharedGame; // "game.xml" in the shared folder A/B
    bool sharedRoot;        // whether ZJ_SHARED_DATA_HOME names the shared root
    bool loaded;
    const char* company;
    const char* product;
    int version;
    int debug;
    bool live;
    const char* profile;
    const char* folder;     // user and shared data folders below their roots; "" for none
    const char* additional; // the additional file read, or nullptr
};

std::ostream& operator<<(std::ostream& out, const AppCase& c)
{
    return out << c.name;
}

// only_main appears in no other text here, which lets a test see whether this document is still
// the one in the settings tree.
const std::string kMainXml =
    Settings("company=\"A\" product=\"B\" version=\"105\" debug=\"2\" only_main=\"1\" full_version=\"1.05 beta\" "
             "window_title=\"Farm\"",
             "<group><resources_profiles default=\"xj\" live=\"false\"/></group>");
// Has no debug attribute: the cases that read it still expect the 2 of kMainXml, while the profile
// goes back to empty and live to true.
const std::string kWinXml = Settings("company=\"W\" product=\"C\" version=\"7\"");
// No company and a version that is no number, so A and 105 from the program's file are expected to
// remain while the product becomes G.
const std::string kSharedGameXml = Settings("product=\"G\" version=\"abc\"");
const std::string kCyrillicXml = Settings("company=\"A\" product=\"\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0\"");
// Both numbers are unusable and no earlier file supplies others, so 0 is expected. "True" with a
// capital does not count as true: live must turn false, although it is true by default.
const std::string kKeysXml = Settings("company=\"A\" product=\"B\" version=\"\" debug=\"x1\"",
                                      "<resources_profiles live=\"True\"/>");

// The rows keep c_str() pointers into the strings above. Those must be defined earlier in this
// file, as its objects are initialized in order, and must stay unchanged.
const AppCase kAppCases[] = {
    {"NoGameXml", nullptr, kWinXml.c_str(), nullptr, true, false, "Orvane Tovarin", "", 0, 0, true, "", "", nullptr},
    {"ProgramOnly", kMainXml.c_str(), nullptr, nullptr, true, true, "A", "B", 105, 2, false, "xj", "A/B", nullptr},
    {"WinGameXmlReplacesAll", kMainXml.c_str(), kWinXml.c_str(), nullptr, true, true, "W", "C", 7, 2, true, "",
     "A/B", "win.game.xml"},
    {"SharedGameXmlWithoutWin", kMainXml.c_str(), nullptr, kSharedGameXml.c_str(), true, true, "A", "G", 105, 2,
     true, "", "A/B", "game.xml"},
    {"OnlyWinReadWhenBothExist", kMainXml.c_str(), kWinXml.c_str(), kSharedGameXml.c_str(), true, true, "W", "C", 7,
     2, true, "", "A/B", "win.game.xml"},
    {"MalformedAdditionalKeepsProgramValues", kMainXml.c_str(), "<?xml?><settings product=\"X", nullptr, true, false,
     "A", "B", 105, 2, false, "xj", "A/B", "win.game.xml"},
    {"NoSharedRoot", kMainXml.c_str(), kWinXml.c_str(), nullptr, false, true, "A", "B", 105, 2, false, "xj", "A/B",
     nullptr},
    {"CyrillicProduct", kCyrillicXml.c_str(), nullptr, nullptr, true, true, "A", "\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0",
     0, 0, true, "", "A/\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0", nullptr},
    {"EmptyAndBadNumbersAndCapitalTrue", kKeysXml.c_str(), nullptr, nullptr, true, true, "A", "B", 0, 0, false, "",
     "A/B", nullptr},
};

class AppSettingsCases : public AppSettingsFolders, public ::testing::WithParamInterface<AppCase> {};

TEST_P(AppSettingsCases, ReadTheExpectedValuesAndFolders)
{
    const AppCase& c = GetParam();
    if (c.program != nullptr)
        WriteText(m_program + "/game.xml", c.program);
    if (c.sharedWin != nullptr)
        WriteShared("A/B", "win.game.xml", c.sharedWin);
    if (c.sharedGame != nullptr)
        WriteShared("A/B", "game.xml", c.sharedGame);
    if (!c.sharedRoot) {
        CScopedEnvironment::Set("ZJ_SHARED_DATA_HOME", nullptr);
        WriteText(m_program + "/win.game.xml", kWinXml); // where a relative folder would look
    }

    // Sees only what is logged after its creation, so it has to come before the settings object.
    const zj::test::CLogTail log;
    CAppSettings settings;
    // The constructor has already read the files, as the tests without a Load call show; this
    // second read is made for its result.
    EXPECT_EQ(settings.Load(), c.loaded);
    EXPECT_EQ(Narrow(settings.GetCompany()), c.company);
    EXPECT_EQ(Narrow(settings.GetProduct()), c.product);
    EXPECT_EQ(settings.GetVersion(), c.version);
    EXPECT_EQ(settings.GetDebug(), c.debug);
    EXPECT_EQ(settings.IsLiveResourceProfile(), c.live);
    EXPECT_STREQ(settings.GetDefaultResourceProfile().GetText(), c.profile);
    EXPECT_EQ(settings.GetDefaultResourceProfile().GetCapacity(), 88u);

    // Follows the program's file alone: win.game.xml names W and C, yet the folders stay A/B,
    // where that file itself was found.
    const std::string folder = c.folder;
    EXPECT_EQ(Narrow(settings.GetUserDataFolder().GetText()), folder.empty() ? "" : m_data + "/" + folder);
    const bool shared = c.sharedRoot && !folder.empty();
    EXPECT_EQ(Narrow(settings.GetSharedDataFolder().GetText()), shared ? m_shared + "/" + folder : "");
    if (!folder.empty()) {
        EXPECT_EQ(ModeOf(m_data + "/" + folder), 0700);
    }

    const std::string read = c.additional != nullptr ? m_shared + "/A/B/" + c.additional : "";
    // With no additional file, read is empty and the same check demands that the line is absent;
    // the broader check below rules out a line with any other path.
    EXPECT_EQ(log.Contains("[core][1]: Loading additional game.xml from '" + read + "'\n"), c.additional != nullptr);
    EXPECT_EQ(log.Contains("Loading additional"), c.additional != nullptr);
    if (c.additional != nullptr && std::string(c.additional) == "win.game.xml") {
        EXPECT_FALSE(log.Contains("loading " + m_shared + "/A/B/game.xml"));
    }
    // An additional file that fails to parse must leave the program's document in the tree.
    const bool replaced = c.additional != nullptr && c.loaded;
    // Compares addresses, not texts, which works because a row stores the pointer of kMainXml
    // itself.
    EXPECT_EQ(settings.GetRoot().GetChild(Key("settings"), false)->HasAttribute(Key("only_main")),
              c.program == kMainXml.c_str() && !replaced);
    EXPECT_EQ(::access((m_program + "/A").c_str(), F_OK), -1); // nothing made in the program folder
}

// The row names become test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Settings, AppSettingsCases, ::testing::ValuesIn(kAppCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSettingsFolders, DefaultsWithoutGameXml)
{
    CAppSettings settings;
    EXPECT_EQ(settings.GetCompany(), u"Orvane Tovarin");
    EXPECT_TRUE(settings.GetProduct().empty());
    EXPECT_TRUE(settings.GetFullVersion().empty());
    EXPECT_TRUE(settings.GetWindowTitle().empty());
    EXPECT_TRUE(settings.GetUserDataFolder().IsEmpty());
    EXPECT_TRUE(settings.GetSharedDataFolder().IsEmpty());
    EXPECT_EQ(settings.GetRoot().GetChildCount(Key("")), 0u);
    EXPECT_EQ(::access(m_data.c_str(), F_OK), -1);
}

TEST_F(AppSettingsFolders, UserDataFolderIsCreatedWithItsParentsPrivately)
{
    WriteText(m_program + "/game.xml", kMainXml);
    CAppSettings settings;
    EXPECT_EQ(Narrow(settings.GetUserDataFolder().GetText()), m_data + "/A/B");
    EXPECT_EQ(settings.GetUserDataFolder().GetKind(), 0);
    // Nothing in this test made the shared A and A/B beforehand, so the loop also shows that the
    // settings create them, each level with mode 0700.
    for (const std::string& path : {m_data, m_data + "/A", m_data + "/A/B", m_shared + "/A", m_shared + "/A/B"})
        EXPECT_EQ(ModeOf(path), 0700) << path;
    EXPECT_EQ(Narrow(settings.GetFullVersion()), "1.05 beta");
    EXPECT_EQ(Narrow(settings.GetWindowTitle()), "Farm");
}

TEST_F(AppSettingsFolders, VersionThatIsNoNumberKeepsTheCurrentValueAndWarns)
{
    WriteText(m_program + "/game.xml", kMainXml);
    WriteShared("A/B", "game.xml", kSharedGameXml);
    const zj::test::CLogTail log;
    CAppSettings settings;
    EXPECT_EQ(settings.GetVersion(), 105);
    EXPECT_TRUE(log.Contains("[core][2]: application settings: \"version\" is not a decimal number: \"abc\"\n"));
}

// The band count is clamped where it is read; without the key every worker draws a band.
TEST_F(AppSettingsFolders, RenderBandsAreClampedToTheSupportedRange)
{
    // Text and expected count: -3 is raised to 0 and 1000 lowered to 64, while a missing key or a
    // text that is no number gives 0.
    const std::pair<const char*, int32_t> cases[] = {{nullptr, 0}, {"4", 4}, {"1", 1}, {"-3", 0}, {"1000", 64}, {"x", 0}};
    for (const auto& [text, bands] : cases) {
        const std::string attribute = text != nullptr ? std::string(" render_bands=\"") + text + "\"" : "";
        WriteText(m_program + "/game.xml", Settings("company=\"A\" product=\"B\"" + attribute));
        CAppSettings settings;
        EXPECT_EQ(settings.GetRenderBands(), bands) << (text != nullptr ? text : "none");
    }
}

TEST_F(AppSettingsFolders, RefusedSharedRootIsNone)
{
    // Group access makes the root unacceptable. chmod is used because, unlike the mode given to
    // mkdir, its mode is not narrowed by the umask.
    ASSERT_EQ(::chmod(m_shared.c_str(), 0770), 0);
    WriteText(m_program + "/game.xml", kMainXml);
    WriteShared("A/B", "win.game.xml", kWinXml);
    CAppSettings settings;
    EXPECT_TRUE(settings.GetSharedDataFolder().IsEmpty());
    EXPECT_EQ(Narrow(settings.GetProduct()), "B");
}

TEST_F(AppSettingsFolders, GetAppSettingsLoadsOnceUntilDestroyed)
{
    WriteText(m_program + "/game.xml", kMainXml);
    CAppSettings* first = zj::core::GetAppSettings();
    ASSERT_NE(first, nullptr);
    // Changed on disk while the instance lives: "B" below shows that the loaded values are still
    // served, and "Next" after the destroy shows a fresh read.
    WriteText(m_program + "/game.xml", Settings("company=\"A\" product=\"Next\""));
    const zj::test::CLogTail log;
    EXPECT_EQ(zj::core::GetAppSettings(), first);
    EXPECT_FALSE(log.Contains("CSettings::LoadXml loading"));
    EXPECT_EQ(Narrow(zj::core::GetAppSettings()->GetProduct()), "B");

    zj::core::DestroyAppSettings();
    EXPECT_EQ(Narrow(zj::core::GetAppSettings()->GetProduct()), "Next");
    EXPECT_TRUE(log.Contains("[core][0]: CSettings::LoadXml loading game.xml\n"));
}

// The access list's data-folder proxies take their bases from the application
// settings: a copy in the shared data folder wins over the working folder's.
TEST_F(AppSettingsFolders, LoadXmlTakesTheSharedCopyFirst)
{
    WriteText(m_program + "/game.xml", kMainXml);
    WriteText(m_program + "/layout.xml", "<?xml?><layout from=\"working\"/>");
    WriteShared("A/B", "layout.xml", "<?xml?><layout from=\"shared\"/>");
    auto proxy = std::dynamic_pointer_cast<zj::fs::CFapFileManager>(
        zj::fs::GetFileAccessProxy(zj::fs::kLocationCommonAppData));
    ASSERT_NE(proxy, nullptr);
    // Proxies keep the base they were made with, so ones from an earlier test would point into
    // another folder tree.
    if (Narrow(proxy->GetBase().GetText()) != m_shared + "/A/B")
        GTEST_SKIP() << "the proxies were made earlier in this process; CTest runs each test on its own";
    EXPECT_EQ(Narrow(std::dynamic_pointer_cast<zj::fs::CFapFileManager>(
                         zj::fs::GetFileAccessProxy(zj::fs::kLocationAppData))
                         ->GetBase()
                         .GetText()),
              m_data + "/A/B");

    // The same relative name is read by two routes: LoadXml goes through the access list and finds
    // the shared copy, LoadXmlFile opens the one in the working folder.
    zj::core::CSettingsGroup viaList;
    ASSERT_TRUE(zj::core::CSettings::LoadXml(viaList, zj::fs::CPath(u"layout.xml")));
    EXPECT_EQ(viaList.GetChild(Key("layout"), false)->GetAttribute(Key("from")), "shared");
    zj::core::CSettingsGroup direct;
    ASSERT_TRUE(zj::core::CSettings::LoadXmlFile(direct, zj::fs::CPath(u"layout.xml")));
    EXPECT_EQ(direct.GetChild(Key("layout"), false)->GetAttribute(Key("from")), "working");
}

TEST(UserUiLanguage, FollowsTheEnvironment)
{
    // The first three names outrank LANG in the usual gettext order, so a value left in one of
    // them could decide the language instead.
    CScopedEnvironment environment{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    CScopedEnvironment::Set("LANG", "ru_RU.UTF-8");
    std::string language;
    EXPECT_TRUE(zj::core::GetUserUiLanguage(&language));
    EXPECT_EQ(language, "ru");
    CScopedEnvironment::Set("LANG", "C");
    EXPECT_FALSE(zj::core::GetUserUiLanguage(&language));
}

} // namespace
