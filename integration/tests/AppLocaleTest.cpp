/*
 * Writes a game.xml with a given locale attribute into a temporary folder and checks the locale
 * read from it and the resource profile chosen for that locale. The settings outlive a single
 * read, so each test drops them before reading, and drops them again at its end so that the next
 * test starts without them.
 */
#include "integration/AppLocale.h"

#include "engine/core/AppSettings.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace integration {
namespace {

struct LocaleCase {
    const char* name;
    std::optional<std::string> locale; // the attribute; none when missing
    const char* expectedLocale;
    const char* expectedProfile;
};

class AppLocaleTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "data").c_str());
    }
    void TearDown() override { zj::core::DestroyAppSettings(); }

    // Members are destroyed in reverse order, so the tree outlives the two guards declared after
    // it.
    gemk::testing::CTempTree m_tree;
    platform::os::test::CScopedCurrentFolder m_folder;
    platform::os::test::CScopedEnvironment m_environment{"XDG_DATA_HOME"};
};

TEST_P(AppLocaleTest, TheProfileIsRussianOnlyForRuItself)
{
    // A missing attribute and an empty one are different files, though both must give "en".
    const std::string attribute = GetParam().locale ? " locale=\"" + *GetParam().locale + "\"" : "";
    m_tree.File("game.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\"" + attribute + "/>");
    // Must come after the file is written and before the read, or settings loaded earlier could
    // answer instead.
    zj::core::DestroyAppSettings();
    const std::string locale = ReadAppLocale();
    EXPECT_EQ(locale, GetParam().expectedLocale);
    EXPECT_EQ(ResourceProfileFor(locale), GetParam().expectedProfile);
}

// The match is exact: "RU" and "ru_RU" come back unchanged as the locale but get "xj".
INSTANTIATE_TEST_SUITE_P(Table, AppLocaleTest,
    ::testing::Values(LocaleCase{"Ru", "ru", "ru", "xj_ru"}, LocaleCase{"UpperCase", "RU", "RU", "xj"},
        LocaleCase{"WithRegion", "ru_RU", "ru_RU", "xj"}, LocaleCase{"En", "en", "en", "xj"},
        LocaleCase{"Empty", "", "en", "xj"}, LocaleCase{"Missing", std::nullopt, "en", "xj"},
        LocaleCase{"Other", "de", "de", "xj"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

TEST(AppLocale, WithoutASettingsFileTheLocaleIsEnglish)
{
    gemk::testing::CTempTree tree;
    platform::os::test::CScopedCurrentFolder folder;
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    zj::core::DestroyAppSettings();
    EXPECT_EQ(ReadAppLocale(), "en");
    zj::core::DestroyAppSettings();
}

} // namespace
} // namespace integration
