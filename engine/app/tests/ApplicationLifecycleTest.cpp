/*
 * Checks what the application builds and takes down between construction and destruction, and
 * which title it takes from the settings. The tests create it through the shared fixture, with or
 * without Init, and compare the log or the recorded trace of steps with what is expected. A log
 * tail holds only what is written after it is made, so it has to exist before the step under test.
 * The factory tests expect a null accessor before construction and again after Shutdown, so an
 * application left over from an earlier test would break them.
 */
#include "AppTestSupport.h"

#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/res/ResourceManager.h"
#include "engine/graphics/VideosFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;
using zj::core::EFactory;

class ApplicationLifecycle : public CAppTest {};

TEST_F(ApplicationLifecycle, ARefusedWindowMakesInitFailWithoutALogLine)
{
    Create(false);
    // The test shell's PrepareWindow returns this flag, so it has to be cleared between
    // construction and Init.
    shell->prepare = false;
    const CLogTail log;
    EXPECT_FALSE(app->Init());
    EXPECT_TRUE(log.Contains("app init..."));
    EXPECT_FALSE(log.Contains("app init complete..."));
    EXPECT_FALSE(log.Contains("error in"));
}

TEST_F(ApplicationLifecycle, AFailedClassRegistrationIsLogged)
{
    // A window class name can be registered only once, so taking it here makes the registration
    // during Init fail. The assertion stops the test if the name was not taken, because the check
    // below would then prove nothing.
    WNDCLASSW taken{};
    taken.lpfnWndProc = &DefWindowProcW;
    taken.lpszClassName = u"ZJMainWindow";
    ASSERT_NE(RegisterClassW(&taken), 0);
    Create(false);
    const CLogTail log;
    EXPECT_FALSE(app->Init());
    EXPECT_TRUE(log.Contains("[app][3]: error in m_SystemIntegration->Init"));
}

TEST_F(ApplicationLifecycle, ServicesAreBuiltAndTornDownInTheirOrders)
{
    auto& factories = zj::core::GetAppHooks().factories;
    const char* names[] = {"strings", "graphics", "alpha masks", "sounds", "videos", "fonts", "particles", "clips", "gui",
        "files", "shaders"};
    // The names are matched to the hook table by position, so the list needs an entry for each
    // factory, in the table's order. The name is captured by value because the lambdas run after
    // the loop has ended.
    for (size_t i = 0; i < factories.size(); ++i) {
        factories[i].create = [this, name = names[i]] { trace.push_back(std::string("create ") + name); };
        factories[i].destroy = [this, name = names[i]] { trace.push_back(std::string("destroy ") + name); };
    }
    const CLogTail log;
    Create(true);
    const std::vector<std::string> constructed = {"renderer", "widget manager", "settings", "log", "random seed",
        "thread pool", "audio manager", "resource manager", "game packs", "resource profile", "factories",
        "create strings", "create graphics", "create alpha masks", "create sounds", "create videos", "create fonts",
        "create particles", "create clips", "create gui", "create files", "create shaders", "main package"};
    EXPECT_EQ(trace, constructed);
    EXPECT_TRUE(log.Contains("[app][1]: app created"));
    trace.clear();

    app->Shutdown();
    // The factories go in the reverse of their creation order with one exception: "files" is
    // created after "gui" but destroyed last, after "strings".
    const std::vector<std::string> shutdown = {"widget roots", "device resources", "window", "cursor clip",
        "frame limiter", "audio manager", "held packages", "unload all", "cursor manager", "factories",
        "destroy shaders", "destroy gui", "destroy clips", "destroy particles", "destroy fonts", "destroy videos",
        "destroy sounds", "destroy alpha masks", "destroy graphics", "destroy strings", "destroy files",
        "game pack manager", "asset profiles", "resource manager", "settings", "access list", "file manager",
        "registry marker", "thread pool"};
    EXPECT_EQ(trace, shutdown);
    EXPECT_EQ(zj::sound::GetAudioManager(), nullptr);
    // A missing text gives -1, so the first check proves that the opening line exists, and the
    // second proves both that the closing line exists and that it comes later.
    const std::vector<long> positions = log.Positions({"[app][0]: shutdown...", "[app][1]: shutdown complete..."});
    EXPECT_GE(positions[0], 0);
    EXPECT_GT(positions[1], positions[0]);
    trace.clear();
    app->Shutdown();
    EXPECT_TRUE(trace.empty()); // once only
}

// The settings are read once while they exist; the shutdown ends them, so the first call
// after it reads "game.xml" again.
TEST_F(ApplicationLifecycle, TheFirstSettingsCallAfterShutdownLoadsThemAnew)
{
    WriteSettings("window_title=\"Before\"");
    Create(true);
    const zj::core::CAppSettings* before = zj::core::GetAppSettings();
    ASSERT_EQ(before->GetWindowTitle(), u"Before");

    // The temporary stream closes at the end of this statement, so the new text is on disk before
    // the next settings call.
    std::ofstream(ProgramFolder() / "game.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<settings company=\"Co\" product=\"Product\" version=\"204\" window_title=\"After\"/>\n";
    // The same pointer and the old title show that the changed file is not read while the settings
    // exist.
    EXPECT_EQ(zj::core::GetAppSettings(), before);
    EXPECT_EQ(zj::core::GetAppSettings()->GetWindowTitle(), u"Before");

    app->Shutdown();
    // The old pointer must not be used from here on, as Shutdown has ended the settings it pointed
    // to.
    const zj::core::CAppSettings* after = zj::core::GetAppSettings();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetWindowTitle(), u"After");
    EXPECT_EQ(after->GetVersion(), 204);
    // The program folder's usual settings, for the tests that follow.
    WriteSettings();
}

TEST_F(ApplicationLifecycle, TheGraphicsFactoryLivesFromConstructionToShutdown)
{
    EXPECT_EQ(zj::res::GetGraphicsFactory(), nullptr);
    // Init is left out to show that construction alone makes the factory.
    Create(false);
    EXPECT_NE(zj::res::GetGraphicsFactory(), nullptr);
    app->Shutdown();
    EXPECT_EQ(zj::res::GetGraphicsFactory(), nullptr);
}

TEST_F(ApplicationLifecycle, TheAlphaMasksFactoryServesItsTypeFromConstructionToShutdown)
{
    EXPECT_EQ(zj::res::GetAlphamasksFactory(), nullptr);
    Create(false);
    ASSERT_NE(zj::res::GetAlphamasksFactory(), nullptr);
    // The resource manager's lookup by type key has to give the same object as the global
    // accessor.
    EXPECT_EQ(zj::res::GetResourceManager()->FindFactory(zj::res::MakeKey("Alphamasks")),
              zj::res::GetAlphamasksFactory());
    app->Shutdown();
    EXPECT_EQ(zj::res::GetAlphamasksFactory(), nullptr);
}

TEST_F(ApplicationLifecycle, TheVideosFactoryLivesFromConstructionToShutdown)
{
    EXPECT_EQ(zj::res::GetVideosFactory(), nullptr);
    Create(false);
    EXPECT_NE(zj::res::GetVideosFactory(), nullptr);
    app->Shutdown();
    EXPECT_EQ(zj::res::GetVideosFactory(), nullptr);
}

TEST_F(ApplicationLifecycle, TheDestructorLogsAndFlushes)
{
    Create(true);
    const CLogTail log;
    // The test makes no Shutdown call of its own, yet the shutdown line has to be logged before
    // the destroyed line.
    Destroy();
    const std::vector<long> positions = log.Positions({"shutdown complete...", "[app][1]: app destroyed"});
    EXPECT_GE(positions[0], 0);
    EXPECT_GT(positions[1], positions[0]);
    EXPECT_EQ(zj::core::GetApplication(), nullptr);
}

TEST_F(ApplicationLifecycle, AMissingMainPackageIsReportedByTheResourceManager)
{
    const CLogTail log;
    // The message comes during construction, without Init, which is why the log tail is made
    // first.
    Create(false);
    EXPECT_TRUE(log.Contains("Package 'main_package' is not registered"));
}

struct CTitleCase {
    const char* name;
    const char* attributes;
    bool expand;
    std::u16string title;
};

class ApplicationTitle : public CAppTest, public testing::WithParamInterface<CTitleCase> {};

TEST_P(ApplicationTitle, ComesFromTheSettings)
{
    WriteSettings(GetParam().attributes);
    // The fixture clears the hooks for each test, so the suffix can appear only in rows that ask
    // for it.
    if (GetParam().expand)
        zj::core::GetAppHooks().expandStringRefs = [](const std::u16string& text) { return text + u" (expanded)"; };
    Create(false);
    EXPECT_EQ(app->GetTitle(), GetParam().title);
}

// Each source overrides the one before: the product with its version number, then full_version in
// place of the number, then window_title in place of the whole text.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationTitle,
    testing::Values(CTitleCase{"VersionNumber", "", false, u"Product 2.3"},
        CTitleCase{"FullVersion", "full_version=\"2.3 beta\"", false, u"Product 2.3 beta"},
        CTitleCase{"WindowTitle", "full_version=\"2.3 beta\" window_title=\"Farm\"", false, u"Farm"},
        CTitleCase{"ExpandedWindowTitle", "window_title=\"Farm $12\"", true, u"Farm $12 (expanded)"}),
    [](const testing::TestParamInfo<CTitleCase>& info) { return info.param.name; });

} // namespace
