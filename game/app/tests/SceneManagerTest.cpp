/*
 * Drives the scene manager one Update() at a time and checks what a scene request turns into: the
 * scene's window, a load window, a content reload or nothing. The cases create the host, store a
 * request with SwitchToScene() and read the outcome from the recorded windows, the trace lines and
 * the package states. Plug-in fakes are handed to the application as plain pointers, mostly after
 * Init(), to make it busy or to give it a pending content update. A table-driven suite at the end
 * checks IsApplicationBusy() by itself, as that answer decides between a scene window and a load
 * window.
 */
#include "SceneHostSupport.h"

#include "game/app/ApplicationBusy.h"
#include "game/app/api/testing/RecordingServer.h"

namespace game {
namespace {

using test::CFakeLoadWindow;
using test::CFakeProgressPlugin;
using test::CFakePromo;
using test::CFakeSceneWindow;
using test::CFakeTranslate;
using test::WriteTestPackage;

// Marks the parameters of one request, so that a test can tell from the window which request they
// came from.
Value Tagged(const char* tag)
{
    Value params(Value::ValueTypeObject);
    params["tag"] = tag;
    return params;
}

// Gives -2 for a package the manager does not list; the end check has to come before the iterator
// is dereferenced.
int PackageState(const char* id)
{
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    const auto found = resources->FindPackage(zj::res::MakeKey(id), false);
    return found != resources->GetPackages().end() ? (*found)->GetState() : -2;
}

// The scene numbers, as the creators answer to them: 1 splash, 2 start, 3 comics, 4 map, 5 game, 6
// logout, 7 restarting. 0 stands for no scene, both as the request and as the current scene.
class SceneManagerTest : public test::CSceneHostTest {};

// SwitchToScene() only stores and traces the request. The creator runs, and the current scene goes
// from 0 to 3, in Update().
TEST_F(SceneManagerTest, TheRequestWaitsForTheUpdateAndIsTraced)
{
    Create();
    Scenes().SwitchToScene(3, Value());
    EXPECT_TRUE(HasLine("CSceneManager::SwitchToScene SceneType 3"));
    EXPECT_EQ(Scenes().GetCurrentScene(), 0);
    EXPECT_TRUE(made.empty());
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"comics"});
    EXPECT_TRUE(HasLine("CSceneManager::Update() SceneStartComics"));
    EXPECT_EQ(Scenes().GetCurrentScene(), 3);
    EXPECT_EQ(Root().get(), last.get());
}

// There is one slot for a request, not a queue: 7 overwrites 6 together with its parameters, so
// the logout creator never runs.
TEST_F(SceneManagerTest, OnlyTheSecondOfTwoRequestsInAFrameIsMade)
{
    Create();
    Scenes().SwitchToScene(6, Tagged("first"));
    Scenes().SwitchToScene(7, Tagged("second"));
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"restarting"});
    EXPECT_EQ(last->params["tag"].AsString(), "second");
    EXPECT_EQ(Scenes().GetCurrentScene(), 7);
}

// Scene 0 leaves the logout window as it is. The second Update() makes sure that the request has
// no delayed effect either.
TEST_F(SceneManagerTest, ARequestForNoSceneDoesNothing)
{
    Create();
    Scenes().SwitchToScene(6, Tagged("x"));
    Scenes().Update();
    const zj::gui::CWindowPtr shown = Root();
    Scenes().SwitchToScene(0, Value());
    Scenes().Update();
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"logout"});
    EXPECT_EQ(Root(), shown);
}

// Asking for the scene that is already current is not skipped: map after map builds a second
// window with the new parameters.
TEST_F(SceneManagerTest, ARequestForTheShowingMapMakesANewMapWindow)
{
    Create();
    Scenes().SwitchToScene(4, Tagged("a"));
    Scenes().Update();
    // Holding the first window keeps its address from being reused, so the comparison below really
    // tells two windows apart.
    const zj::gui::CWindowPtr first = Root();
    Scenes().SwitchToScene(4, Tagged("b"));
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"map", "map"}));
    EXPECT_NE(Root(), first);
    EXPECT_EQ(last->params["tag"].AsString(), "b");
}

// Everything loaded beforehand: the prefetch has nothing to start, no load window.
TEST_F(SceneManagerTest, LoadedPackagesAndAnIdleApplicationGiveTheSceneWindowAtOnce)
{
    WriteTestPackage("start_screen_animation");
    Create();
    // LoadPackage() only starts the loading; CompleteHeldPackages() finishes it, so the package is
    // loaded before the scene is asked for.
    const auto held = std::make_shared<zj::res::CHeldPackages>();
    zj::res::GetResourceManager()->LoadPackage(zj::res::MakeKey("start_screen_animation"), held.get());
    zj::res::CompleteHeldPackages(*held);
    Scenes().SwitchToScene(2, Tagged("s"));
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"start"});
    EXPECT_TRUE(HasLine("CSceneManager::Update() SceneStart"));
    EXPECT_EQ(last->params["tag"].AsString(), "s");
    EXPECT_TRUE(Scenes().GetPrefetchedPackages()->GetPackages().empty());
}

// For another scene either a package not yet loaded or a busy application leads to a load window.
// The splash passes over both: one Update() takes its package from registered to loaded and makes
// the window, though the translations still report loading.
TEST_F(SceneManagerTest, TheSplashCompletesItsPackagesEvenWhenBusy)
{
    WriteTestPackage("splash", {"a", "b", "c"});
    Create();
    CFakeTranslate translate;
    translate.loading = true;
    app->translate = &translate;
    ASSERT_EQ(PackageState("splash"), zj::res::CPackage::kStateRegistered);
    Scenes().SwitchToScene(1, Value());
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"splash"});
    EXPECT_EQ(PackageState("splash"), zj::res::CPackage::kStateLoaded);
    EXPECT_EQ(Scenes().GetCurrentScene(), 1);
}

// Follows a request through its whole detour. The first Update() starts the package and answers
// with a load window instead of the scene; the request is used up by that, while the current scene
// stays 0. It is then up to the load window to ask for the scene again once the packages are
// complete.
TEST_F(SceneManagerTest, APackageStillLoadingGivesALoadWindowThatRequestsTheSceneAgain)
{
    WriteTestPackage("start_screen_animation", {"a", "b"});
    Create();
    Scenes().SwitchToScene(2, Tagged("again"));
    Scenes().Update();
    ASSERT_EQ(made, std::vector<std::string>{"load 2"});
    EXPECT_EQ(PackageState("start_screen_animation"), zj::res::CPackage::kStateLoading);
    EXPECT_EQ(loadWindow->params["tag"].AsString(), "again");
    // This compares the pointers: the load window gets the manager's own list, so completing it
    // there completes what the manager checks.
    EXPECT_EQ(loadWindow->packages, Scenes().GetPrefetchedPackages());
    EXPECT_EQ(Scenes().GetCurrentScene(), 0);
    EXPECT_EQ(Scenes().GetRequestedScene(), 0);
    EXPECT_TRUE(HasLine("CSceneManager::Update CLoadWindow::IsLoading() false !m_resPrefetchCtx->IsLoaded() true"));
    EXPECT_EQ(Root().get(), loadWindow.get());
    // The request went back to 0 above, so a further update makes neither a second load window nor
    // the scene.
    Scenes().Update();
    EXPECT_EQ(made.size(), 1u);

    zj::res::CompleteHeldPackages(*loadWindow->packages);
    loadWindow->RequestAgain();
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"load 2", "start"}));
    EXPECT_EQ(last->params["tag"].AsString(), "again");
    EXPECT_EQ(Scenes().GetCurrentScene(), 2);
    EXPECT_EQ(Root().get(), last.get());
}

// The counterpart of the case above, with both flags in the trace line turned round. Scene 6 has
// no packages, so the translations alone hold it back.
TEST_F(SceneManagerTest, ABusyApplicationGivesALoadWindowThoughEverythingIsLoaded)
{
    Create();
    CFakeTranslate translate;
    translate.loading = true;
    app->translate = &translate;
    Scenes().SwitchToScene(6, Tagged("t"));
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"load 6"});
    EXPECT_EQ(loadWindow->sceneType, 6);
    EXPECT_TRUE(HasLine("CSceneManager::Update CLoadWindow::IsLoading() true !m_resPrefetchCtx->IsLoaded() false"));
    translate.loading = false;
    loadWindow->RequestAgain();
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"load 6", "logout"}));
    EXPECT_EQ(last->params["tag"].AsString(), "t");
}

// With no load window to repeat the request later, the manager has to keep it: 5 stays requested
// over both updates. The level's model also stays queued, as it is taken only when the game window
// is made.
TEST_F(SceneManagerTest, WithoutALoadWindowABusyRequestStaysPending)
{
    Create();
    GetGameHooks().createLoadWindow = nullptr;
    const auto model = std::make_shared<CSceneDataModel>();
    Scenes().AddSceneData(5, model);
    Scenes().SwitchToScene(5, Value());
    CFakeTranslate translate;
    translate.loading = true;
    app->translate = &translate;
    Scenes().Update();
    Scenes().Update();
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(Scenes().GetRequestedScene(), 5);
    EXPECT_EQ(Scenes().GetCurrentScene(), 0);
    // Nothing is lost while it waits.
    translate.loading = false;
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"game"});
    EXPECT_EQ(last->model, model);
}

// A scene whose window nobody builds is given up at once: its packages are not
// prefetched and the screen that asked for it stays.
TEST_F(SceneManagerTest, ARequestForASceneWithoutACreatorIsTracedOnceAndDropped)
{
    Create();
    GetGameHooks().createGameWindow = nullptr;
    Scenes().SwitchToScene(6, Tagged("shown"));
    Scenes().Update();
    const zj::gui::CWindowPtr shown = Root();
    // Cleared so that the counts below cover the request for scene 5 alone.
    app->debugLines.clear();
    Scenes().SwitchToScene(5, Value());
    Scenes().Update();
    Scenes().Update();
    EXPECT_EQ(std::count(app->debugLines.begin(), app->debugLines.end(),
                  std::string("CSceneManager::Update no window for scene 5")),
        1);
    // One line comes from SwitchToScene() and one from the first Update(); the second Update()
    // adds none.
    EXPECT_EQ(app->debugLines.size(), 2u);
    // After the drop the requested number equals the current one, with no switch left over for a
    // later update.
    EXPECT_EQ(Scenes().GetRequestedScene(), Scenes().GetCurrentScene());
    EXPECT_TRUE(Scenes().GetPrefetchedPackages()->GetPackages().empty());
    EXPECT_EQ(made, std::vector<std::string>{"logout"});
    EXPECT_EQ(Root(), shown);

    // A later request for a scene with a window goes on as ever.
    Scenes().SwitchToScene(7, Tagged("next"));
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"logout", "restarting"}));
    EXPECT_EQ(Scenes().GetCurrentScene(), 7);
}

// The game window gets the first model queued for scene 5, and the switch then drops the second as
// well, so that no old model reaches a later level. The model queued for scene 4 is left alone.
TEST_F(SceneManagerTest, EveryModelOfTheLevelSceneIsGoneAfterTheSwitch)
{
    Create();
    const auto first = std::make_shared<CSceneDataModel>();
    const auto second = std::make_shared<CSceneDataModel>();
    const auto map = std::make_shared<CSceneDataModel>();
    Scenes().AddSceneData(5, first);
    Scenes().AddSceneData(4, map);
    Scenes().AddSceneData(5, second);
    Scenes().SwitchToScene(5, Value());
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"game"});
    EXPECT_EQ(last->model, first);
    EXPECT_EQ(Scenes().TakeSceneData(5), nullptr);
    EXPECT_EQ(Scenes().TakeSceneData(4), map);
}

// Models are taken in the order they were added, separately for each scene: with a, c and b added
// for 5, 3 and 5, scene 5 gives a, then b, then null. Dropping scene 5 leaves c for scene 3.
TEST_F(SceneManagerTest, SceneDataIsAddedTakenInOrderAndDropped)
{
    Create();
    const auto a = std::make_shared<CSceneDataModel>();
    const auto b = std::make_shared<CSceneDataModel>();
    const auto c = std::make_shared<CSceneDataModel>();
    Scenes().AddSceneData(5, nullptr);
    EXPECT_EQ(Scenes().TakeSceneData(5), nullptr);
    Scenes().AddSceneData(5, a);
    Scenes().AddSceneData(3, c);
    Scenes().AddSceneData(5, b);
    EXPECT_EQ(Scenes().TakeSceneData(5), a);
    EXPECT_EQ(Scenes().TakeSceneData(5), b);
    EXPECT_EQ(Scenes().TakeSceneData(5), nullptr);
    Scenes().AddSceneData(5, a);
    Scenes().AddSceneData(5, b);
    Scenes().DropSceneData(5);
    EXPECT_EQ(Scenes().TakeSceneData(5), nullptr);
    EXPECT_EQ(Scenes().TakeSceneData(3), c);
}

// Two map windows are made with the start scene between them, yet the plug-in is told once.
TEST_F(SceneManagerTest, ThePromotionPluginHearsOnlyOfTheFirstMap)
{
    Create();
    CFakePromo promo;
    app->promo = &promo;
    Scenes().SwitchToScene(4, Value());
    Scenes().Update();
    Scenes().SwitchToScene(2, Value());
    Scenes().Update();
    Scenes().SwitchToScene(4, Value());
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"map", "start", "map"}));
    EXPECT_EQ(promo.mapsEntered, 1);
}

// The progress plug-in comes after Init, so the application counts as ready.
TEST_F(SceneManagerTest, AMapRequestWithAPendingContentUpdateReloadsTheContentInstead)
{
    Create();
    Scenes().SwitchToScene(6, Value());
    Scenes().Update();
    const zj::gui::CWindowPtr shown = Root();
    ASSERT_TRUE(shown);
    CFakeProgressPlugin progress;
    progress.pending = true;
    app->progress = &progress;
    // Kept alive so that the new list cannot have the same address as the old one.
    const zj::res::CHolderList before = Scenes().GetPrefetchedPackages();
    Scenes().SwitchToScene(4, Value());
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"logout"});
    EXPECT_NE(shown->GetFlags() & 8u, 0u);
    // Read without Root(), which would update the widget manager: the root is gone as soon as the
    // scene manager's update is over.
    EXPECT_EQ(app->GetRootWidget(), nullptr);
    EXPECT_NE(Scenes().GetPrefetchedPackages(), before);
    EXPECT_TRUE(Scenes().GetPrefetchedPackages()->GetPackages().empty());
    EXPECT_EQ(progress.updatesStarted, 1);
    EXPECT_TRUE(app->IsContentReloadPending());
    // The map request is not used up by the reload; it is still 4 here.
    EXPECT_EQ(Scenes().GetRequestedScene(), 4);

    // While the reload is pending nothing happens, whatever is asked.
    progress.pending = false;
    // The plug-in has nothing pending any more, so what stops this request is the application's
    // own reload state.
    Scenes().SwitchToScene(6, Value());
    Scenes().Update();
    EXPECT_EQ(made, std::vector<std::string>{"logout"});
    EXPECT_EQ(progress.updatesStarted, 1);
}

// No package files are written here, so none of the ids can be found. Each is traced, and none of
// them holds the map window back.
TEST_F(SceneManagerTest, UnknownPackagesAreOnlyTraced)
{
    Create();
    Scenes().SwitchToScene(4, Value());
    Scenes().Update();
    for (const char* id : {"map_gui", "map_common", "download_beaver", "map_summer", "house_icons", "products",
             "game_common"})
        EXPECT_TRUE(HasLine(std::string("ContentDownloader: Unknown package state [") + id + "]")) << id;
    EXPECT_EQ(made, std::vector<std::string>{"map"});
}

TEST_F(SceneManagerTest, APackageGoneWhileHeldCountsAsLoaded)
{
    WriteTestPackage("start_screen_animation", {"a", "b"});
    Create();
    Scenes().SwitchToScene(2, Value());
    Scenes().Update();
    ASSERT_EQ(made, std::vector<std::string>{"load 2"});
    ASSERT_EQ(Scenes().GetPrefetchedPackages()->GetPackages().size(), 1u);
    zj::res::GetResourceManager()->UnregisterPackage(zj::res::MakeKey("start_screen_animation"), true);
    // The list holds weak pointers, so unregistering the package leaves an expired entry behind.
    // The next update has to take it as loaded, or the scene would get load windows without end;
    // the log line is the only sign of it.
    ASSERT_TRUE(Scenes().GetPrefetchedPackages()->GetPackages().front().expired());
    test::CLogTail log;
    loadWindow->RequestAgain();
    Scenes().Update();
    EXPECT_EQ(made, (std::vector<std::string>{"load 2", "start"}));
    EXPECT_TRUE(log.Contains("[res][3]: Abnormal usage of resources subsystem. One of your objects has link to the "
                             "package which had been deleted"));
}

TEST_F(SceneManagerTest, ReleasePackagesStartsANewEmptyList)
{
    WriteTestPackage("start_screen_animation");
    Create();
    Scenes().SwitchToScene(2, Value());
    Scenes().Update();
    // Holding the old list makes the comparison one between two live objects: ReleasePackages()
    // puts a new list in place and does not just empty the old one, which others may still share.
    const zj::res::CHolderList held = Scenes().GetPrefetchedPackages();
    ASSERT_EQ(held->GetPackages().size(), 1u);
    Scenes().ReleasePackages();
    EXPECT_NE(Scenes().GetPrefetchedPackages(), held);
    EXPECT_TRUE(Scenes().GetPrefetchedPackages()->GetPackages().empty());
}

// One row of the busy table: three possible causes and the answer expected from them.
struct SBusyCase {
    const char* name;
    bool serverWaiting;
    // Set before Init(), the progress plug-in makes the application busy; set afterwards it does
    // not.
    bool progressAtInit;
    bool translating;
    bool busy;
};

class ApplicationBusyTest : public test::CSceneHostTest, public testing::WithParamInterface<SBusyCase> {};

TEST_P(ApplicationBusyTest, FollowsTheProfileTheStartUpAndTheTranslations)
{
    const SBusyCase& param = GetParam();
    CFakeProgressPlugin progress;
    // Create() is not used, because the progress plug-in has to go in between the construction and
    // Init().
    app = std::make_unique<test::CTestGameApplication>(zj::core::CKeyStringStorage<88>("xj"), false);
    if (param.progressAtInit)
        app->progress = &progress;
    ASSERT_TRUE(app->Init());
    test::CRecordingServer server;
    server.SetReady(!param.serverWaiting);
    app->server = &server;
    CFakeTranslate translate;
    translate.loading = param.translating;
    app->translate = &translate;
    EXPECT_EQ(IsApplicationBusy(), param.busy);
    // The fakes are locals, so they are taken out and the application is destroyed while they
    // still exist. The last check covers a call with no application at all, which counts as not
    // busy.
    app->server = nullptr;
    app->translate = nullptr;
    app.reset();
    EXPECT_FALSE(IsApplicationBusy());
}

// Each of the first three rows has exactly one cause set, which shows that any one of them is
// enough. The names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationBusyTest,
    testing::Values(SBusyCase{"ServerWaiting", true, false, false, true},
        SBusyCase{"ProgressPlugin", false, true, false, true}, SBusyCase{"Translating", false, false, true, true},
        SBusyCase{"Idle", false, false, false, false}),
    [](const testing::TestParamInfo<SBusyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game
