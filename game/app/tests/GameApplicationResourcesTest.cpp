/*
 * Runs an application against package, profile and level files written below the program folder
 * for each test. The fixture installs a scripted window backend and a profile, the test writes the
 * packages it wants, and then the application is created and told to load. The tests cover base
 * packages, vector fonts, GUI layouts, the release of resources and a content reload, and the last
 * one goes from Init through ten frames to Shutdown. Files must be in place before the call that
 * loads them, and teardown destroys the application before it deletes them.
 */
#include "GameTestSupport.h"
#include "SceneHostSupport.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/TextConversion.h"
#include "engine/app/tests/BackBufferReader.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/fonts/VectorFont.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/EventReceiver.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/WindowsManager.h"
#include "game/ui/SplashWindow.h"
#include "game/ui/StartWindow.h"
#include "game/ui/Window.h"
#include "qe/LevelRegistry.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/testing/TestGameApplication.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "tools/pack/PackageWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace game {
namespace {

namespace fs = std::filesystem;
using test::CTestGameApplication;
using Bytes = std::vector<uint8_t>;

// Listed in the order in which the application loads them. The tests compare the loaded ids with
// this array directly, and the literal counts of 8, or 7 with one left out, follow from its
// length.
const char* const kBaseIds[] = {"main_package", "fonts", "gui", "gui_common", "start", "sound", "givers", "music"};

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes DejaVuBytes()
{
    // Read as binary so that no byte is translated. A file that cannot be opened gives an empty
    // result here, which shows up later as a font that fails to load.
    std::ifstream file(ZJ_DEJAVU_SANS, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string FontSettings(const std::string& id)
{
    // The Id is the name under which the font is registered, not that of the asset: the asset
    // korean_dialog_vfconfig yields the font korean_font.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><VectorFontSettings Id='" + id +
        "' CharHeight='14' AtlasWidth='256' AtlasHeight='256' PixHeight='17' Baseline='4' TexFormat='DEFAULT4'/>";
}

// A package of "File" assets in the profile "xj", written to relative below the program folder.
void WritePackage(const std::string& relative, const std::string& id, const std::vector<std::pair<std::string, Bytes>>& files)
{
    zj::tools::CPackageWriter writer(id);
    writer.AddProfile("xj");
    const zj::res::CAssetKey profile = zj::res::MakeKey("xj");
    for (const auto& [asset, bytes] : files) {
        zj::res::CCommonAssetDesc desc(zj::core::kAssetKindFile, zj::res::MakeKey(asset), &profile);
        // Slot 0 matches the first block of bytes passed to AddAsset. The asset gui_file, for
        // example, is stored with the file name gui_file.bin.
        desc.SetFile(0, zj::res::MakeKey(asset + ".bin"));
        writer.AddAsset(desc, {bytes});
    }
    const fs::path path = test::ProgramFolder() / relative;
    // The path may name a folder that does not exist yet, such as packages/new in the reload test.
    fs::create_directories(path.parent_path());
    std::string error;
    // A failed ASSERT leaves only this helper, so the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(writer.WriteFile(zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &error)) << error;
}

class GameResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        // The profile name has to agree with the one WritePackage gives its assets and the key
        // passed in Create.
        test::WriteFile(test::ProgramFolder(), "project/assetprofiles.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Profiles current_profile=\"xj\"><profile name=\"xj\" "
            "reference=\"\"/></Profiles>");
    }

    void TearDown() override
    {
        // The application goes first, while the window backend is still installed and the package
        // files still exist.
        app.reset();
        platform::window::SetWindowBackend(nullptr);
        // With an error code, a folder that cannot be removed neither throws nor fails the test.
        std::error_code ignored;
        fs::remove_all(test::ProgramFolder() / "packages", ignored);
        fs::remove_all(test::ProgramFolder() / "project", ignored);
    }

    // Every base package, the fonts one with the font and its two settings when fonts.
    void WriteBasePackages(bool fonts, const std::vector<std::string>& skipped = {})
    {
        for (const char* id : kBaseIds) {
            if (std::find(skipped.begin(), skipped.end(), id) != skipped.end())
                continue;
            // By default a package holds one small asset with the package's id as its content:
            // sound gets sound_file with the text sound.
            std::vector<std::pair<std::string, Bytes>> files = {{std::string(id) + "_file", TextBytes(id)}};
            if (fonts && std::string(id) == "fonts") {
                // Replaces the default asset. The two settings assets carry no font data
                // themselves; the outlines come from BaseVectorFont in the same package.
                files = {{"BaseVectorFont", DejaVuBytes()},
                    {"korean_dialog_vfconfig", TextBytes(FontSettings("korean_font"))},
                    {"monster_font_vfconfig", TextBytes(FontSettings("monster_font"))}};
            }
            WritePackage("packages/" + std::string(id) + ".pkg", id, files);
        }
    }

    // Nothing is loaded yet. A test goes on with LoadBasePackages for the packages and fonts
    // alone, or with Init for the whole start.
    void Create() { app = std::make_unique<CTestGameApplication>(zj::core::CKeyStringStorage<88>("xj"), false); }

    std::vector<std::string> LoadedIds() const
    {
        std::vector<std::string> ids;
        for (const std::weak_ptr<zj::res::CPackage>& held : app->GetBasePackages()->GetPackages()) {
            // The list holds its packages weakly, so an entry whose package has died is skipped
            // and only live ones are reported.
            if (std::shared_ptr<zj::res::CPackage> package = held.lock())
                ids.emplace_back(package->GetId().GetText());
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the time manager and the backend outlive the
    // application.
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<CTestGameApplication> app;
};

TEST_F(GameResourcesTest, BasePackagesLoadInOrderIntoANewList)
{
    WriteBasePackages(false);
    Create();
    app->LoadBasePackages();
    const zj::res::CHolderList first = app->GetBasePackages();
    EXPECT_EQ(LoadedIds(), std::vector<std::string>(std::begin(kBaseIds), std::end(kBaseIds)));
    for (const std::weak_ptr<zj::res::CPackage>& held : first->GetPackages())
        EXPECT_EQ(held.lock()->GetState(), zj::res::CPackage::kStateLoaded);
    // The second load has to start a list of its own. Adding to the first one would give 16 ids
    // instead of 8.
    app->LoadBasePackages();
    EXPECT_NE(app->GetBasePackages(), first);
    EXPECT_EQ(LoadedIds().size(), 8u);
}

TEST_F(GameResourcesTest, AMissingBasePackageIsLogged)
{
    WriteBasePackages(false, {"givers"});
    Create();
    test::CLogTail log;
    app->LoadBasePackages();
    EXPECT_TRUE(log.Contains("Package 'givers' is not registered")) << log.Text();
    // The gap does not end the loading: start and sound before givers and music after it are all
    // counted in the 7.
    EXPECT_EQ(LoadedIds().size(), 7u);
}

TEST_F(GameResourcesTest, VectorFontsAreRegisteredWithTexFormatOne)
{
    WriteBasePackages(true);
    Create();
    // This call loads the fonts as well, once their package is there, so both exist without a
    // separate call to LoadVectorFonts.
    app->LoadBasePackages();
    ASSERT_EQ(app->GetVectorFonts().size(), 2u);
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    for (const char* id : {"korean_font", "monster_font"}) {
        // The cast gives null both for an id that is not registered and for a font of another
        // kind, so one check covers the two.
        auto* font = dynamic_cast<zj::fonts::CVectorFont*>(fonts->GetFont(zj::res::MakeKey(id)));
        ASSERT_NE(font, nullptr) << id;
        EXPECT_TRUE(font->IsLoaded());
    }
    for (const std::weak_ptr<zj::fonts::CVectorFont>& held : app->GetVectorFonts())
        EXPECT_EQ(held.lock()->GetAtlas().GetFormat(), 1);
    // Loaded once: a second call keeps the two.
    app->LoadVectorFonts();
    EXPECT_EQ(app->GetVectorFonts().size(), 2u);
    // The factory is counted too, since a repeated load could leave the application's list at two
    // and still register the fonts twice.
    EXPECT_EQ(fonts->GetRegisteredFontCount(), 2u);
}

TEST_F(GameResourcesTest, AMissingFontSettingsAssetLoadsNoFont)
{
    WriteBasePackages(false);
    // Overwrites the fonts package written a moment ago with one that has the outlines but neither
    // settings asset. Without settings no font is made, and this passes in silence: nothing about
    // it in the log and no debug line.
    WritePackage("packages/fonts.pkg", "fonts", {{"BaseVectorFont", DejaVuBytes()}});
    Create();
    test::CLogTail log;
    app->LoadBasePackages();
    EXPECT_TRUE(app->GetVectorFonts().empty());
    EXPECT_EQ(zj::res::GetFontsFactory()->GetRegisteredFontCount(), 0u);
    EXPECT_EQ(log.Text().find("vfconfig"), std::string::npos) << log.Text();
    EXPECT_TRUE(app->debugLines.empty());
}

TEST_F(GameResourcesTest, ReleaseResourcesRemovesTheRootAndUnregistersAllButTheFonts)
{
    WriteBasePackages(false);
    Create();
    ASSERT_TRUE(app->Init());
    // The test keeps its own reference, so the window can still be examined after the application
    // has let go of it.
    zj::gui::CWindowPtr root(new zj::gui::CBaseWindow());
    app->SetRootWindow(root);
    app->GetWidgetManager().Update();
    test::CLogTail log;
    app->ReleaseResources();
    EXPECT_EQ(app->GetRootWidget(), nullptr);
    EXPECT_EQ(root->GetFlags() & 8u, 8u);
    std::vector<zj::res::CAssetKey> ids;
    zj::res::GetResourceManager()->GetPackageIds(&ids);
    // Of the eight registered packages only fonts may remain.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_STREQ(ids[0].GetText(), "fonts");
    const std::string text = log.Text();
    // The comma is part of the search, because without it the line for gui_common would satisfy
    // the check even if gui had been left registered.
    EXPECT_NE(text.find("Unregister package gui, "), std::string::npos) << text;
    EXPECT_NE(text.find("gui.pkg"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unregister package fonts"), std::string::npos);
}

// The "gui" base package holding the "Gui" asset "windows": a layout whose window
// "shop_window" has two children, and the templates its window template comes from.
void WriteGuiPackage()
{
    const std::string layout = "<?xml version=\"1.0\" encoding=\"utf-8\"?><GUI>"
                               "<window id=\"shop_window\" window_template=\"plain\" x=\"40\" y=\"30\">"
                               "<box_widget id=\"buy\" x=\"5\"/><label_widget id=\"title\" x=\"9\"/>"
                               "</window></GUI>";
    // The template id must equal the window_template named in the layout.
    const std::string templates = "<?xml version=\"1.0\" encoding=\"utf-8\"?><GUITemplates>"
                                  "<window_template id=\"plain\"/></GUITemplates>";
    zj::tools::CPackageWriter writer("gui");
    writer.AddProfile("xj");
    const zj::res::CAssetKey profile = zj::res::MakeKey("xj");
    zj::res::CGuiAssetDesc desc(zj::core::kAssetKindGui, zj::res::MakeKey("windows"), &profile);
    desc.SetFile(0, zj::res::MakeKey("windows.layout.xml"));
    // The order matters: slot 0 is the layout and slot 1 the templates, and AddAsset receives
    // their bytes in the same order.
    desc.SetFile(1, zj::res::MakeKey("windows.tpl.xml"));
    writer.AddAsset(desc, {TextBytes(layout), TextBytes(templates)});
    std::string error;
    const fs::path path = test::ProgramFolder() / "packages" / "gui.pkg";
    ASSERT_TRUE(writer.WriteFile(zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &error)) << error;
}

// A game window takes its layout from the GUI factory the application made: a known
// name gives the layout's place and children, an unknown one an empty window.
TEST_F(GameResourcesTest, AGameWindowLoadsItsLayoutFromTheGuiAsset)
{
    WriteBasePackages(false, {"gui"});
    WriteGuiPackage();
    Create();
    // Init creates the GUI factory and loads the asset. It has to come before any window is made,
    // because a window looks up its layout in its constructor.
    ASSERT_TRUE(app->Init());
    ASSERT_NE(zj::res::GetGuiFactory(), nullptr);
    ASSERT_TRUE(zj::res::GetGuiFactory()->IsLoaded(zj::res::MakeKey("windows")));

    zj::misc::CRefPtr<ui::CWindow> shop(new ui::CWindow(zj::res::MakeKey("shop_window")));
    EXPECT_TRUE(shop->IsLayoutLoaded());
    EXPECT_STREQ(shop->GetName().GetText(), "shop_window");
    // The place 40, 30 comes from the attributes of the window element in WriteGuiPackage.
    EXPECT_FLOAT_EQ(shop->GetPosition(false).x, 40);
    EXPECT_FLOAT_EQ(shop->GetPosition(false).y, 30);
    const auto buy = shop->FindChild(zj::res::MakeKey("buy"), false);
    ASSERT_TRUE(buy);
    // The load arranges the layout, so the child sits where the box put it; the layout's place is kept.
    EXPECT_FLOAT_EQ(buy->GetLayoutPosition().x, 5);
    const auto title = shop->FindChild(zj::res::MakeKey("title"), false);
    ASSERT_TRUE(title);
    EXPECT_NE(dynamic_cast<zj::gui::CLabelWidget*>(title.get()), nullptr);

    zj::misc::CRefPtr<ui::CWindow> unknown(new ui::CWindow(zj::res::MakeKey("no_such_window")));
    EXPECT_FALSE(unknown->IsLayoutLoaded());
    // A window without a layout still carries the name it was asked for, so the name alone does
    // not tell whether loading worked.
    EXPECT_STREQ(unknown->GetName().GetText(), "no_such_window");
    EXPECT_FALSE(unknown->FindChild(zj::res::MakeKey("buy"), true));
}

// The plug-in's content arrives as package files; once it reports them finished, every one
// but the fonts' is registered, the dead base entries go and the base packages load again.
TEST_F(GameResourcesTest, ContentReloadRegistersTheNewPackagesOnceFinished)
{
    WriteBasePackages(false);
    test::CFakeProgressPlugin progress;
    progress.pending = true;
    Create();
    // Set before Init, so the application already knows the plug-in when it starts.
    app->progress = &progress;
    ASSERT_TRUE(app->Init());
    EXPECT_TRUE(app->HasPendingContentUpdate());
    app->BeginContentReload();
    EXPECT_TRUE(app->IsContentReloadPending());
    EXPECT_EQ(progress.updatesStarted, 1);
    // Kept to compare later: the reload puts a new list in the application, while this one still
    // shows what became of the old packages.
    const zj::res::CHolderList before = app->GetBasePackages();
    WritePackage("packages/new/extra.pkg", "extra", {{"extra_file", TextBytes("extra")}});
    WritePackage("packages/new/more_fonts.pkg", "more_fonts", {{"more_fonts_file", TextBytes("fonts")}});
    app->platformText = "xj_new";
    // The new files are already on disk and the platform text has changed, but the plug-in has not
    // reported the end, so this update must leave the reload pending.
    app->Update();
    EXPECT_TRUE(app->IsContentReloadPending());
    progress.finished = true;
    app->Update();
    EXPECT_FALSE(app->IsContentReloadPending());
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    EXPECT_STREQ(resources->GetProfile().GetText(), "xj_new");
    EXPECT_TRUE(resources->FindPackage(zj::res::MakeKey("extra"), false) != resources->GetPackages().end());
    // The package more_fonts is held back although its id is not exactly fonts, so the exception
    // reaches further than the base package of that name.
    EXPECT_TRUE(resources->FindPackage(zj::res::MakeKey("more_fonts"), false) == resources->GetPackages().end());
    // Seven of the eight old entries are gone from the earlier list. The fonts package stayed
    // registered throughout, so its entry is the one still alive.
    ASSERT_EQ(before->GetPackages().size(), 1u);
    EXPECT_STREQ(before->GetPackages()[0].lock()->GetId().GetText(), "fonts");
    EXPECT_EQ(LoadedIds(), std::vector<std::string>(std::begin(kBaseIds), std::end(kBaseIds)));
}

// A game window that listens for application events for as long as it lives.
class CListeningWindow : public test::CRecordingWindow {
public:
    CListeningWindow(std::vector<std::string>& record) : test::CRecordingWindow("listening", record)
    {
        // Capturing the reference parameter binds to the vector it refers to, not to the
        // parameter, so the callback stays valid after the constructor. The vector itself must
        // outlive the window. The subscription ends with m_receiver, that is, with the window.
        m_receiver.AddEventCallback("game_start", [&record] { record.push_back("window game_start"); }, false);
    }

private:
    CEventReceiver m_receiver;
};

class GameEndToEndTest : public GameResourcesTest {
protected:
    void SetUp() override
    {
        GameResourcesTest::SetUp();
        test::WriteFile(test::ProgramFolder(), "levels/one/level.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><level id=\"farm_1\" packages=\"\"><scenes><scene "
            "id=\"farm_1_0\"/></scenes></level>");
        test::WriteFile(test::ProgramFolder(), "levels/one/farm_1_0.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><scene id=\"farm_1_0\"><objects><image "
            "id=\"o\"/></objects></scene>");
        // The registry reads the folder only when told to, so the reload follows the writing of
        // both files. One level, farm_1, is the result, which the test checks as a count of 1.
        qe::GetLevelRegistry().ReloadLevels(true);
    }

    // The process's level registry is left empty again.
    void TearDown() override
    {
        // The base teardown destroys the application first, so it never runs on with an emptied
        // registry. The reload must come after the folder is deleted, or farm_1 would be found
        // again and reach later tests.
        GameResourcesTest::TearDown();
        std::error_code ignored;
        fs::remove_all(test::ProgramFolder() / "levels", ignored);
        qe::GetLevelRegistry().ReloadLevels(true);
    }
};

// The core as far as it goes: everything loads, the splash is requested and shown, "game_start"
// is sent once, and with no splash layout every frame shows the cleared black back buffer.
TEST_F(GameEndToEndTest, StartsRunsTenFramesAndShutsDown)
{
    WriteBasePackages(true);
    std::vector<std::string> record;
    Create();
    test::CLogTail log;
    // Init alone brings about all that is checked before the first frame: the level, the eight
    // packages, the two fonts and the request for the first scene.
    ASSERT_TRUE(app->Init());
    EXPECT_EQ(qe::GetLevelRegistry().GetLevelCount(), 1u);
    EXPECT_EQ(log.Text().find("Can not find any level"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("is not registered"), std::string::npos) << log.Text();
    EXPECT_EQ(LoadedIds().size(), 8u);
    ASSERT_EQ(app->GetVectorFonts().size(), 2u);
    EXPECT_EQ(app->GetSceneManager()->GetRequestedScene(), 1);

    // The test holds one reference of its own for the whole run, which makes the final count
    // meaningful.
    auto window = zj::misc::CRefPtr<CListeningWindow>(new CListeningWindow(record));
    app->GetWindowsManager()->EnqueueWindow(window.get());
    // Made after Init and before the first frame, yet it is expected to hear game_start, so that
    // event must come from the frames. Ten frames also give exactly ten updates.
    test::CRecordingReceiver receiver("receiver", record);
    for (int frame = 0; frame < 10; ++frame) {
        app->UpdateFrame();
        app->RenderFrame();
        if (frame == 0) {
            for (const std::weak_ptr<zj::fonts::CVectorFont>& held : app->GetVectorFonts()) {
                // Both fonts must have the letters T, e, s and t in their cache after the first
                // frame, although the test itself draws no text.
                const zj::fonts::CVectorFont::CharMap& glyphs = held.lock()->GetCachedGlyphs();
                for (char16_t code : std::u16string(u"Test"))
                    EXPECT_EQ(glyphs.count(code), 1u) << static_cast<char>(code);
            }
        }
    }
    EXPECT_EQ(std::count(record.begin(), record.end(), "receiver game_start"), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "window game_start"), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "receiver update"), 10);
    // The splash, without its configuration, has gone on to the start screen at once; the
    // queued window was shown over it.
    EXPECT_NE(dynamic_cast<CStartWindow*>(app->GetRootWidget().get()), nullptr);
    EXPECT_TRUE(g_splash_shown_flag);
    EXPECT_TRUE(app->GetWindowsManager()->IsEmpty());
    EXPECT_EQ(std::count(record.begin(), record.end(), "listening shown"), 1);
    apptest::CBackBufferReader frame;
    ASSERT_TRUE(frame.Read());
    // Needed because all_of is true for an empty range, so a failed capture would otherwise pass
    // as black.
    ASSERT_GT(frame.pixels.size(), 0u);
    // The mask ignores the top byte: 0xFF000000 counts as black just as 0 does.
    EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0; }));

    app->Shutdown();
    EXPECT_TRUE(app->IsShutDown());
    app.reset();
    // Only the test's reference is left, so the windows manager and the rest of the application
    // have released theirs. A higher count would mean a leaked reference.
    EXPECT_EQ(window->GetRefCount(), 1u);
    window.reset();
}

} // namespace
} // namespace game
