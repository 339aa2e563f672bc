// The application's own services of localised text: the strings and fonts factories live
// from construction to shutdown, and the window title is expanded through the strings of
// the main package of "game.pack".
#include "AppTestSupport.h"

#include "engine/fonts/FontsFactory.h"
#include "engine/res/StringsFactory.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// The parent folders are made first, so callers can name files in folders that do not exist yet.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the packing program opens it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body; }

class ApplicationStrings : public CAppTest {
protected:
    void TearDown() override
    {
        CAppTest::TearDown();
        std::error_code ignored;
        // The error-code overloads do not throw, so tear-down also passes after a test that made
        // neither the pack nor the build folder.
        fs::remove(ProgramFolder() / "game.pack", ignored);
        fs::remove_all(m_build, ignored);
    }

    // "game.pack" holding the binary package "main_package" with the strings asset "title".
    void WriteGamePack()
    {
        const fs::path content = m_build / "content";
        // The profile name "xj" has to agree in four places: here, in the asset's <profile>, in
        // the --profile argument below and in the settings' default profile.
        WriteFile(content / "project/assetprofiles.xml",
            Xml("<Profiles current_profile=\"xj\"><profile name=\"xj\" reference=\"\"/></Profiles>"));
        WriteFile(content / "assets/text.col/collection.xml", Xml("<collection id=\"text\"><res id=\"title\"/></collection>"));
        WriteFile(content / "assets/text.col/title.xml",
            Xml("<Strings id=\"title\"><profile id=\"xj\"><string file=\"title#en.xml\"/></profile></Strings>"));
        // String 1 is what "$1" in the window title stands for.
        WriteFile(content / "assets/text.col/title#en.xml", Xml("<strings><s id=\"1\">Meadow</s></strings>"));
        WriteFile(content / "packages/main_package.xml",
            Xml("<package id=\"main_package\"><res id=\"title\" collection=\"text\"/></package>"));
        std::string printed;
        // The first run builds the packages from the content tree into "out"; the second joins
        // that folder into "game.pack", so the order is fixed. What the program printed is shown
        // when it fails.
        ASSERT_EQ(zj::packtest::RunZjPack("", {"packages", content.string(), (m_build / "out").string(), "--profile", "xj"}, &printed), 0)
            << printed;
        ASSERT_EQ(zj::packtest::RunZjPack("", {"gamepack", (m_build / "out").string(), (ProgramFolder() / "game.pack").string()}, &printed), 0)
            << printed;
    }

    const fs::path m_build = ProgramFolder() / "strings-build";
};

TEST_F(ApplicationStrings, TheFactoriesLiveFromConstructionToShutdown)
{
    EXPECT_EQ(zj::res::GetStringsFactory(), nullptr);
    EXPECT_EQ(zj::res::GetFontsFactory(), nullptr);
    Create(false);
    EXPECT_NE(zj::res::GetStringsFactory(), nullptr);
    EXPECT_NE(zj::res::GetFontsFactory(), nullptr);
    // Shutdown is called by hand, so the factories are seen to go while the application object
    // still exists.
    app->Shutdown();
    EXPECT_EQ(zj::res::GetStringsFactory(), nullptr);
    EXPECT_EQ(zj::res::GetFontsFactory(), nullptr);
}

TEST_F(ApplicationStrings, TheWindowTitleTakesTheMainPackagesStrings)
{
    // The pack and the settings file must both be on disk before Create.
    WriteGamePack();
    std::ofstream(ProgramFolder() / "game.xml") << Xml(
        "<settings company=\"Co\" product=\"Product\" version=\"203\" window_title=\"$1 (test)\">"
        "<resources_profiles default=\"xj\" live=\"false\"/></settings>");
    // Settings already held are dropped, so the application made next starts from the file just
    // written.
    zj::core::DestroyAppSettings();
    Create(false);
    EXPECT_EQ(app->GetTitle(), u"Meadow (test)");
}

} // namespace
