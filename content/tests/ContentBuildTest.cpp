// The build step of the sample content: what it puts into the program folder, and the
// same script run again over copies of content/ into private folders.
#include "ContentTestSupport.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#if !defined(MEADOW_CONTENT_SOURCE) || !defined(MEADOW_CMAKE_PROGRAM) || !defined(MEADOW_GENERATOR_PROGRAM)
#error "the build names the content, cmake and the generator"
#endif

namespace content::test {
namespace {

namespace fs = std::filesystem;

// The ids the pack must hold, no more and no fewer: the tests compare whole lists of entries, so a
// package added to the content has to be added here too.
const std::vector<std::string> kPackages = {"fonts", "game_activity", "givers", "gui", "gui_common", "main_package",
    "music", "sound", "splash", "start", "start_screen_animation"};

// The entry names of a game pack, as zjpack lists them.
std::vector<std::string> PackEntries(const fs::path& pack)
{
    const zj::packtest::CZjPackRun run = zj::packtest::RunZjPack("", {"list", pack.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            names.push_back(line.substr(0, line.find(' ')));
    }
    // Sorted like the result of PackageEntries, so that the comparison does not depend on the
    // order in which the pack lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

// The pack entries expected for the ids: "gui" becomes "packages/gui.pkg". Sorting happens after
// the suffix is added, because the suffix takes part in the comparison of names.
std::vector<std::string> PackageEntries(const std::vector<std::string>& ids)
{
    std::vector<std::string> names;
    for (const std::string& id : ids)
        names.push_back("packages/" + id + ".pkg");
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below folder by its relative path, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    // Relative paths as keys let two folders in different places be compared, and the map makes
    // the result independent of the order of the directory walk.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    }
    return files;
}

// One run of the build script; exitCode stays -1 when the shell did not exit normally, so such a
// run counts as failed.
struct CBuildRun {
    int exitCode = -1;
    std::string output;
};

// The content build over a copy of content/ (or content/ itself), into private folders.
class ContentBuild : public testing::Test {
protected:
    void SetUp() override
    {
        // Named after the running test, so that two tests of this fixture do not share a folder.
        m_root = ProgramFolder() / "builds" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_root);
    }

    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // A copy of content/ to change.
    fs::path CopySource()
    {
        const fs::path copy = m_root / "source";
        fs::copy(MEADOW_CONTENT_SOURCE, copy, fs::copy_options::recursive);
        return copy;
    }

    // Runs the build script in a child cmake and waits for it. Source is the folder that is built,
    // but the script itself comes from the original content folder, so changes to a copied script
    // would have no effect. Both output streams go to one log, which is returned for the failure
    // messages.
    CBuildRun Build(const fs::path& source)
    {
        using zj::packtest::ShellQuote;
        const fs::path log = m_root / "build.log";
        const std::string command = ShellQuote(MEADOW_CMAKE_PROGRAM) + " -DSOURCE=" + ShellQuote(source.string()) +
            " -DWORK=" + ShellQuote(Work().string()) + " -DPROGRAM=" + ShellQuote(Program().string()) +
            " -DGENERATOR=" + ShellQuote(MEADOW_GENERATOR_PROGRAM) + " -DZJPACK=" + ShellQuote(ZJPACK_PROGRAM) +
            " -DSTAMP=" + ShellQuote((m_root / "content.stamp").string()) + " -P " +
            ShellQuote(std::string(MEADOW_CONTENT_SOURCE) + "/BuildContent.cmake") + " >" + ShellQuote(log.string()) +
            " 2>&1";
        const int status = std::system(command.c_str());
        CBuildRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadFile(log);
        return run;
    }

    // The working and program folders lie below m_root, so TearDown removes whatever a build has
    // put there.
    fs::path Work() const { return m_root / "work"; }
    fs::path Program() const { return m_root / "program"; }

    // Makes a file that no build step produces, with its folders, as a leftover of an earlier
    // build.
    static void Touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "stale";
    }

private:
    fs::path m_root;
};

TEST(ContentProgramFolder, HoldsTheSettingsThePackAndTheLooseFilesButNoAssets)
{
    const fs::path program = MEADOW_PROGRAM_FOLDER;
    for (const char* file : {"game.xml", "game.pack", "fonts-dejavu-core.copyright", "project/assetprofiles.xml",
             "project/misc.config", "properties/billing.xml", "properties/render_effects.xml",
             "properties/custom_sound_groups.xml", "levels/GameLevel/level.xml", "levels/GameLevel/Game_01.xml"})
        EXPECT_TRUE(fs::is_regular_file(program / file)) << file;
    // The packages live only in the pack, and the Russian settings only in the shared folder.
    for (const char* absent : {"assets", "packages", "win.game.xml"})
        EXPECT_FALSE(fs::exists(program / absent)) << absent;
    EXPECT_EQ(PackEntries(program / "game.pack"), PackageEntries(kPackages));
    EXPECT_NE(ReadFile(program / "fonts-dejavu-core.copyright").find("DejaVu"), std::string::npos);
}

TEST_F(ContentBuild, AnotherCleanBuildGivesTheSameFilesByteForByte)
{
    const CBuildRun run = Build(MEADOW_CONTENT_SOURCE);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Compared inside EXPECT_TRUE, so that a difference does not print the bytes of two packs.
    EXPECT_TRUE(ReadFile(Program() / "game.pack") == ReadFile(fs::path(MEADOW_PROGRAM_FOLDER) / "game.pack"));
    const std::map<std::string, std::string> built = FilesBelow(StagingFolder());
    const std::map<std::string, std::string> again = FilesBelow(Work() / "staging");
    // Equal counts, together with each built path being found in the second map, mean that both
    // builds hold the same set of paths.
    ASSERT_EQ(built.size(), again.size());
    for (const auto& [path, bytes] : built) {
        const auto other = again.find(path);
        ASSERT_NE(other, again.end()) << path;
        EXPECT_TRUE(other->second == bytes) << path;
    }
    // Two empty folders would compare equal as well; one known picture proves that there was
    // something to compare.
    EXPECT_EQ(built.count("assets/start.col/start_background.png"), 1u);
}

TEST_F(ContentBuild, ARemovedPackageAndEveryStaleFileAreGoneFromTheNextBuild)
{
    const fs::path source = CopySource();
    fs::remove(source / "packages" / "givers.xml");
    // The leftovers are laid before the first build into these folders, in the staging, packed and
    // program folders alike, since each could carry an old file into the result.
    for (const fs::path& stale : {Work() / "staging/assets/old.col/old.png", Work() / "packed/packages/old.pkg",
             Program() / "packages/old.pkg", Program() / "assets/old.col/old.png", Program() / "project/old.config"})
        Touch(stale);
    const CBuildRun run = Build(source);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> left = kPackages;
    left.erase(std::find(left.begin(), left.end(), "givers"));
    EXPECT_EQ(PackEntries(Program() / "game.pack"), PackageEntries(left));
    // givers.pkg was not laid by hand: it would exist only if the build had still packed the
    // removed package. For packages and assets the whole folder must be gone, not just the old
    // file in it.
    for (const fs::path& gone : {Work() / "staging/assets/old.col", Work() / "packed/packages/old.pkg",
             Work() / "packed/packages/givers.pkg", Program() / "packages", Program() / "assets",
             Program() / "project/old.config"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
}

TEST_F(ContentBuild, ADescriptionThatNamesAMissingFileStopsTheBuildNamingTheAsset)
{
    const fs::path source = CopySource();
    const fs::path description = source / "assets/splash.col/logo_company.xml";
    std::string text = ReadFile(description);
    // The assertion that follows guards the replace: were the picture's name to change in the
    // description, the test would stop here instead of building unchanged content.
    const size_t at = text.find("logo_company.png");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("logo_company.png").size(), "logo_missing.png");
    std::ofstream(description, std::ios::binary | std::ios::trunc) << text;
    const CBuildRun run = Build(source);
    EXPECT_NE(run.exitCode, 0);
    // The message must lead to the broken description, so package, profile and asset are checked
    // together as one piece of text.
    EXPECT_NE(run.output.find("package 'splash', profile 'xj', asset 'logo_company'"), std::string::npos) << run.output;
    // The program folder started empty, so a pack here could only come from this failed build.
    EXPECT_FALSE(fs::exists(Program() / "game.pack"));
}

} // namespace
} // namespace content::test
