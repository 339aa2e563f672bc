/*
 * Drives a modal window that holds back a scene change until its packages are loaded, the server
 * is ready and no dialog lies over it, then asks the scene manager for the scene and closes. The
 * fixture writes small packages to disk, registers them and puts them into a list that it shares
 * with the window. A test opens the window, steps frames and counts the switches by the line each
 * one leaves in the host's debug output, so that output is cleared wherever counting starts again.
 * The last test goes the other way round and lets the scene manager put up the window itself.
 */
#include "PopupTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/tests/SceneHostSupport.h"
#include "game/profile/Profile.h"
#include "game/ui/ConnectionPopups.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/SceneWindows.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using LoadPtr = zj::misc::CRefPtr<CLoadWindow>;

constexpr int kTarget = CSceneManager::kSceneMap;
// Compared as a whole line, so the number at its end has to stay that of kTarget.
const char* const kMapSwitchLine = "CSceneManager::SwitchToScene SceneType 4";
const char* const kDeadLine = "[res][3]: Abnormal usage of resources subsystem. One of your objects has link to the "
                              "package which had been deleted";

Value Tagged(const char* tag)
{
    Value params(Value::ValueTypeObject);
    params["tag"] = tag;
    return params;
}

// The package's state, or -2 when the manager does not list it, so a missing package fails a
// comparison instead of dereferencing the end iterator.
int StateOf(const std::string& id)
{
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    const auto found = resources->FindPackage(zj::res::MakeKey(id), false);
    return found != resources->GetPackages().end() ? (*found)->GetState() : -2;
}

// The load window over the popup host: the real profile on the recording server, which
// answers at once from now on.
class LoadWindowTest : public CPopupTest {
protected:
    // The constructor runs before SetUp, so the layout is in the table by the time the base class
    // sets up.
    LoadWindowTest() { popupLayouts["load_window"] = "<window id='load_window' width='200' height='100'/>"; }
    void SetUp() override
    {
        CPopupTest::SetUp();
        // A server that is not ready would hold every switch; the tests that want that turn it off
        // themselves.
        server.SetReady(true);
    }
    void TearDown() override
    {
        if (root)
            root->CloseModal();
        load.reset();
        CPopupTest::TearDown();
        // With an error code remove_all does not throw, and tests that wrote no package have no
        // folder to remove.
        std::error_code ignored;
        std::filesystem::remove_all(game::test::ProgramFolder() / "packages", ignored);
    }

    // A package of two assets, registered from its file and not loaded.
    void Register(const std::string& id)
    {
        // The file has to exist before the manager reads it. A failed ASSERT leaves only this
        // helper, not the test that called it.
        game::test::WriteTestPackage(id, {"a", "b"});
        const std::filesystem::path path = game::test::ProgramFolder() / "packages" / (id + ".pkg");
        zj::core::CKeyStringStorage<88> registered;
        ASSERT_EQ(zj::res::GetResourceManager()->LoadPackageFromFile(
                      zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &registered, false, nullptr),
            zj::core::kResultOk);
        ASSERT_EQ(StateOf(id), zj::res::CPackage::kStateRegistered);
    }
    // Starts loading the package into the list; it stays loading until completed.
    void StartLoading(const std::string& id)
    {
        ASSERT_EQ(zj::res::GetResourceManager()->LoadPackage(zj::res::MakeKey(id), held.get()), zj::core::kResultOk);
        ASSERT_EQ(StateOf(id), zj::res::CPackage::kStateLoading);
    }
    // The registered package put into the list as it is, not loaded.
    void Hold(const std::string& id)
    {
        zj::res::CResourceManager* resources = zj::res::GetResourceManager();
        // Needs Register first: the iterator is used without comparing it to the end.
        held->Add(*resources->FindPackage(zj::res::MakeKey(id), false), 0);
    }
    // A load window for the map with the parameters {"tag": "again"} over the root.
    void Open(zj::res::CHolderList packages)
    {
        Value params = Tagged("again");
        load = new CLoadWindow(kTarget, params, std::move(packages));
        // Changed after the window is made. The switch must still carry "again", which shows that
        // the window keeps its own parameters.
        params["tag"] = "changed";
        root->ShowModal(zj::gui::CWindowPtr(load.get()));
    }
    size_t Switches()
    {
        return static_cast<size_t>(std::count(Host().debugLines.begin(), Host().debugLines.end(), kMapSwitchLine));
    }

    // Open hands the window this same list, so a package added after opening still counts; the
    // blocker cases rely on that.
    zj::res::CHolderList held = std::make_shared<zj::res::CHeldPackages>();
    // A reference of the test's own, so IsClosing can still be asked after the root has let go of
    // the window.
    LoadPtr load;
};

// Each case gets a fresh list and window. Three frames under the blocker must give no switch, and
// clearing it must give exactly one.
TEST_F(LoadWindowTest, EachBlockerHoldsTheSwitchUntilItIsCleared)
{
    const struct {
        const char* name;
        std::function<void()> block;
        std::function<void()> clear;
    } cases[] = {
        {"no-connection dialog", [this] { ErrorAnswer(7); },
            [this] {
                auto* dialog = dynamic_cast<CNoConnectionWindow*>(load->GetModalWindow().get());
                ASSERT_NE(dialog, nullptr);
                Press(*dialog, "ok");
                // The frame that removes the dialog may already switch.
                for (int i = 0; i < 60 && load->GetModalWindow(); ++i) {
                    ASSERT_EQ(Switches(), 0u) << "still under the dialog";
                    Frame();
                }
            }},
        {"server not ready", [this] { server.SetReady(false); }, [this] { server.SetReady(true); }},
        {"package registered only", [this] { Register("pending"); Hold("pending"); },
            [this] {
                StartLoading("pending");
                zj::res::CompleteHeldPackages(*held);
            }},
        {"package loading", [this] { Register("pending"); StartLoading("pending"); },
            [this] { zj::res::CompleteHeldPackages(*held); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        held = std::make_shared<zj::res::CHeldPackages>();
        Host().debugLines.clear();
        Open(held);
        c.block();
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Switches(), 0u);
        EXPECT_FALSE(load->IsClosing());
        c.clear();
        // Clearing the dialog may already have switched; this frame must then not add a second
        // switch.
        Frame();
        EXPECT_EQ(Switches(), 1u);
        EXPECT_TRUE(load->IsClosing());
        root->CloseModal();
        load.reset();
        Profile().ClearError();
        // The result is not checked, since the first two cases register no package. The others
        // need the id free to register it again.
        zj::res::GetResourceManager()->UnregisterPackage(zj::res::MakeKey("pending"), true);
        std::error_code ignored;
        std::filesystem::remove_all(game::test::ProgramFolder() / "packages", ignored);
    }
}

TEST_F(LoadWindowTest, TheSwitchAsksForTheTargetWithTheOriginalParametersOnceAndCloses)
{
    Register("ready");
    StartLoading("ready");
    // Loaded before the window opens, so nothing is left to wait for and the first frame switches.
    zj::res::CompleteHeldPackages(*held);
    Open(held);
    Frame();
    EXPECT_EQ(Switches(), 1u);
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), kTarget);
    EXPECT_EQ(GetSceneManager()->GetSceneParams()["tag"].AsString(), "again");
    EXPECT_TRUE(load->IsClosing());
    // The window has asked already; further frames must only remove it, not ask again.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Switches(), 1u);
    EXPECT_EQ(root->GetModalWindow(), nullptr);
}

TEST_F(LoadWindowTest, NoListOrAnEmptyOneSwitchesAtTheFirstFrame)
{
    // A null list and a list without packages both mean that there is nothing to wait for.
    for (const zj::res::CHolderList& packages :
        {zj::res::CHolderList(), std::make_shared<zj::res::CHeldPackages>()}) {
        SCOPED_TRACE(packages ? "empty" : "none");
        Host().debugLines.clear();
        Open(packages);
        Frame();
        EXPECT_EQ(Switches(), 1u);
        EXPECT_TRUE(load->IsClosing());
        root->CloseModal();
        load.reset();
    }
}

TEST_F(LoadWindowTest, ADeletedPackageIsLoggedAndDoesNotBlock)
{
    Register("gone");
    StartLoading("gone");
    zj::res::CompleteHeldPackages(*held);
    ASSERT_EQ(zj::res::GetResourceManager()->UnregisterPackage(zj::res::MakeKey("gone"), true), zj::core::kResultOk);
    // The list holds packages weakly, so unregistering destroys this one and leaves an expired
    // entry behind.
    ASSERT_TRUE(held->GetPackages().front().expired());
    Open(held);
    game::test::CLogTail log;
    Frame();
    EXPECT_TRUE(log.Contains(kDeadLine));
    EXPECT_EQ(Switches(), 1u);
}

TEST_F(LoadWindowTest, TheBackKeyDoesNothing)
{
    // Keeps the window open; otherwise the first frame would close it and the keys would prove
    // nothing.
    server.SetReady(false);
    Open(held);
    Frame(1000);
    EXPECT_TRUE(load->OnKeyDown(kKeyBack, 0, 0, 0));
    EXPECT_TRUE(load->OnBackKey());
    EXPECT_FALSE(load->IsClosing());
    Frame();
    EXPECT_EQ(root->GetModalWindow(), load);
}

TEST_F(LoadWindowTest, TheSceneManagerShowsItWhileTheScenePackageLoads)
{
    RegisterSceneWindows(GetGameHooks());
    std::vector<Value> started;
    // Set after RegisterSceneWindows so that the test's factory is the one in place. It records
    // the parameters of each start window made.
    GetGameHooks().createStartWindow = [&started](const Value& params) {
        started.push_back(params);
        return zj::gui::CWindowPtr(new CWindow(zj::res::EmptyKey()));
    };
    Register("start_screen_animation");
    GetSceneManager()->SwitchToScene(CSceneManager::kSceneStart, Tagged("start"));
    RunFrame();
    // Here the load window is the root widget itself, not a modal window over it.
    auto* shown = dynamic_cast<CLoadWindow*>(app->GetRootWidget().get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(StateOf("start_screen_animation"), zj::res::CPackage::kStateLoading);
    EXPECT_TRUE(started.empty());
    // The engine's frame steps the packages; the game's does not.
    for (int i = 0; i < 20 && started.empty(); ++i) {
        zj::res::GetResourceManager()->Update();
        RunFrame();
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(StateOf("start_screen_animation"), zj::res::CPackage::kStateLoaded);
    EXPECT_EQ(started.front()["tag"].AsString(), "start");
    EXPECT_EQ(GetSceneManager()->GetCurrentScene(), CSceneManager::kSceneStart);
    // The start window exists now, and another frame must not make a second one.
    RunFrame();
    EXPECT_EQ(started.size(), 1u);
}

} // namespace
} // namespace game::ui::test
