/*
 * Runs the application's scene manager inside a test host and writes down each window its creators
 * are asked for. A test writes its packages first and then calls Create(), which initialises the
 * host and installs the creators. From there a request goes from SwitchToScene() through Update()
 * to a creator, whose arguments end up in made, last or loadWindow. The hooks, the splash flag and
 * the window backend are global, so the fixture sets them before each test and clears them after
 * it.
 */
#pragma once

// The scene manager's tests on the game test host: binary package files in the program
// folder (registered when the host starts), scene and load window creators that record
// what they are given, and doubles of the translation, progress and promotion plug-ins.
#include "GameTestSupport.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/Translate.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/level/SceneDataModel.h"
#include "game/ui/Window.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "tools/pack/PackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game::test {

// A binary package of one "File" asset per name in the profile "xj", written to
// "packages/<id>.pkg" below the program folder.
inline void WriteTestPackage(const std::string& id, const std::vector<std::string>& assets = {"a"})
{
    // An asset's key is the package id and the name joined by an underscore, and its content is
    // that same text: splash with logo gives the key splash_logo, the file splash_logo.bin and 11
    // bytes of content.
    zj::tools::CPackageWriter writer(id);
    writer.AddProfile("xj");
    const zj::res::CAssetKey profile = zj::res::MakeKey("xj");
    for (const std::string& name : assets) {
        const std::string asset = id + "_" + name;
        zj::res::CCommonAssetDesc desc(zj::core::kAssetKindFile, zj::res::MakeKey(asset), &profile);
        desc.SetFile(0, zj::res::MakeKey(asset + ".bin"));
        writer.AddAsset(desc, {std::vector<uint8_t>(asset.begin(), asset.end())});
    }
    const std::filesystem::path path = ProgramFolder() / "packages" / (id + ".pkg");
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    // ASSERT_TRUE returns from this function alone, which is why it has to be void; the calling
    // test is marked as failed but runs on.
    ASSERT_TRUE(writer.WriteFile(zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &error)) << error;
}

// A scene window: what its creator was given.
class CFakeSceneWindow : public ui::CWindow {
public:
    CFakeSceneWindow(const std::string& name, Value params, std::shared_ptr<CSceneDataModel> model)
        : ui::CWindow(zj::res::MakeKey(name)), params(std::move(params)), model(std::move(model))
    {
    }
    Value params;
    std::shared_ptr<CSceneDataModel> model;
};

// The load window: what it was given, and the request it makes again when told.
class CFakeLoadWindow : public ui::CWindow {
public:
    CFakeLoadWindow(int sceneType, Value params, zj::res::CHolderList packages)
        : ui::CWindow(zj::res::MakeKey("load_window")), sceneType(sceneType), params(std::move(params)),
          packages(std::move(packages))
    {
    }
    // Plays the end of a wait: the same scene and parameters are requested through the application
    // singleton, so the host must exist. The scene's window comes only with the next Update() of
    // the scene manager.
    void RequestAgain()
    {
        CGameApplication::GetInstance()->GetSceneManager()->SwitchToScene(sceneType, params);
        Close(false);
    }
    int sceneType;
    Value params;
    zj::res::CHolderList packages;
};

class CFakeTranslate : public api::ITranslate {
public:
    void Update() override {}
    bool IsLoading() const override { return loading; }
    bool HasText(int32_t) const override { return false; }
    const std::u16string& GetText(int32_t) const override { return m_empty; }
    bool RequestTranslations() override { return false; }
    bool loading = false;

private:
    // GetText() returns a reference, so the empty text has to live as long as the object.
    std::u16string m_empty;
};

class CFakePromo : public api::IPromoPlugin {
public:
    void Update() override {}
    void OnActivated() override {}
    void OnMapEntered() override { ++mapsEntered; }
    void OnSocialLogin() override {}
    int mapsEntered = 0;
};

// The game test host on the binary profile "xj" with recording scene creators.
class CSceneHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
        // The profile named here has to match the one WriteTestPackage() writes and Create()
        // passes on.
        WriteFile(ProgramFolder(), "project/assetprofiles.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Profiles current_profile=\"xj\"><profile name=\"xj\" "
            "reference=\"\"/></Profiles>");
    }

    void TearDown() override
    {
        // The application goes while its backend and hooks are still in place; windows held by
        // last and loadWindow stay until the fixture itself is destroyed.
        app.reset();
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
        platform::window::SetWindowBackend(nullptr);
        // With an error code the removal does not throw on a file system error. Packages left
        // behind would be there for the next host to register.
        std::error_code ignored;
        std::filesystem::remove_all(ProgramFolder() / "packages", ignored);
        std::filesystem::remove_all(ProgramFolder() / "project", ignored);
    }

    // The host, initialised, with every creator recording.
    void Create()
    {
        app = std::make_unique<CTestGameApplication>(zj::core::CKeyStringStorage<88>("xj"), false);
        ASSERT_TRUE(app->Init());
        InstallCreators();
    }

    // Each lambda captures the fixture, so the hooks must be cleared before it goes, as TearDown()
    // does. A test may replace or clear a single creator after Create().
    void InstallCreators()
    {
        CGameHooks& hooks = GetGameHooks();
        hooks.createSplashWindow = [this] { return Make("splash", Value()); };
        hooks.createStartWindow = [this](const Value& params) { return Make("start", params); };
        hooks.createStartComicsWindow = [this] { return Make("comics", Value()); };
        hooks.createMapWindow = [this](const Value& params) { return Make("map", params); };
        hooks.createGameWindow = [this](std::shared_ptr<CSceneDataModel> model) {
            return Make("game", Value(), std::move(model));
        };
        hooks.createLogoutSceneWindow = [this](const Value& params) { return Make("logout", params); };
        hooks.createRestartingSceneWindow = [this](const Value& params) { return Make("restarting", params); };
        hooks.createLoadWindow = [this](int type, const Value& params, const zj::res::CHolderList& packages) {
            loadWindow = zj::misc::CRefPtr<CFakeLoadWindow>(new CFakeLoadWindow(type, params, packages));
            made.push_back("load " + std::to_string(type));
            return zj::gui::CWindowPtr(loadWindow.get());
        };
    }

    // The window is shared: last keeps it alive for the checks even when the manager has let go of
    // it, until the next scene window takes its place.
    zj::gui::CWindowPtr Make(const std::string& name, const Value& params,
        std::shared_ptr<CSceneDataModel> model = nullptr)
    {
        last = zj::misc::CRefPtr<CFakeSceneWindow>(new CFakeSceneWindow(name, params, std::move(model)));
        made.push_back(name);
        return zj::gui::CWindowPtr(last.get());
    }

    CSceneManager& Scenes() { return *app->GetSceneManager(); }
    // The widget manager takes the pending root.
    zj::gui::CWindowPtr Root()
    {
        // A new root is only pending until this update, so calling Root() also moves the widget
        // manager on.
        app->GetWidgetManager().Update();
        return app->GetRootWidget();
    }
    bool HasLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<CTestGameApplication> app;
    // Nothing clears this history, so tests compare all creator calls since the start; a load
    // window for scene 2 shows as "load 2".
    std::vector<std::string> made;
    zj::misc::CRefPtr<CFakeSceneWindow> last;
    zj::misc::CRefPtr<CFakeLoadWindow> loadWindow;
};

} // namespace game::test
