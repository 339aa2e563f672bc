// The sample content as the game reads it: the built program folder in binary mode (the
// packages from "game.pack"), on the headless device, once for each resource profile.
#include "ContentTestSupport.h"
#include "StartUpScreens.h"

#include "engine/app/tests/BackBufferReader.h"
#include "engine/core/AppSettings.h"
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/fonts/VectorFont.h"
#include "engine/fonts/VectorFontSettings.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/misc/anim/TextObject.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"
#include "engine/gui/Window.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/HeldPackages.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/Package.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/SoundGroups.h"
#include "engine/res/StringsFactory.h"
#include "engine/res/XmlPackage.h"
#include "integration/AppLocale.h"
#include "game/app/ConfigManager.h"
#include "game/app/SceneManager.h"
#include "game/app/Version.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/ScrollWidget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/Window.h"
#include "game/ui/tests/WidgetRegistryGuard.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"
#include "tools/make_sample_content/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

namespace content::test {
namespace {

namespace fs = std::filesystem;
using game::Value;
using zj::core::CSettingsGroup;
using zj::res::KeyText;
using zj::res::MakeKey;

// Taken as loaded by the application's own start: the fixture's Start requests none of them, yet
// the tests require them in the loaded state.
const std::vector<std::string> kBasePackages = {
    "main_package", "fonts", "gui", "gui_common", "start", "sound", "givers", "music"};
// Loaded by the waiting handler, the splash scene and, before the start screen, its
// animation.
const std::vector<std::string> kScenePackages = {"game_activity", "splash", "start_screen_animation"};

// Copies the key's text into a string, so that it can be kept in sets and compared with literals.
std::string Text(const zj::core::CKeyString& key) { return std::string(KeyText(key)); }

// Draws pictures of the graphics factory, or parts of them (texels of zero size: the
// whole), at design positions.
class CPictureWidget : public zj::gui::CWidget {
public:
    // One picture to draw: rect is the target in design units and texels the part of the texture
    // in its own pixels. The shared pointer holds the texture until the frame is drawn.
    struct CPicture {
        std::shared_ptr<zj::graphics::CTexture> texture;
        zj::graphics::CRectF rect;
        zj::graphics::CTexelRect texels;
    };

    CPictureWidget() : zj::gui::CWidget(MakeKey("pictures"), 0, 0) {}

    void Render(zj::graphics::CRenderer& renderer) override
    {
        // Drawn in the order of the vector, so a later picture covers an earlier one where they
        // overlap.
        for (const CPicture& picture : pictures)
            renderer.DrawImage(picture.texture.get(), picture.rect, picture.texels, zj::graphics::CColor(0xFFFFFFFFu));
    }

    // Filled by the fixture's Draw for a single frame and emptied after it. While it is empty the
    // widget draws nothing, so Draw({}) shows the layouts alone.
    std::vector<CPicture> pictures;
};

// Channels of 0x00RRGGBB.
int Red(uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFF); }
// The mask after the shift drops the higher channels: 0xF3E2B8 gives 0xE2, which is 226.
int Green(uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFF); }
int Blue(uint32_t colour) { return static_cast<int>(colour & 0xFF); }
// The largest difference of a single channel, not the sum of them: 0xF3E2B8 against 0xF0E0B0
// differs by 3, 2 and 8 and gives 8. The tests use it as a tolerance, so a limit of 16 lets each
// channel be off by 16. The top byte is not compared.
int Distance(uint32_t a, uint32_t b)
{
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}
// The colour as it appears in failure messages; the mask keeps it at six digits whatever the top
// byte holds.
std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%06x", colour & 0xFFFFFFu);
    return text;
}

// Every node below node (itself included), depth-first.
void Walk(const CSettingsGroup& node, const std::function<void(const CSettingsGroup&)>& visit)
{
    // The parent is visited before its children, and siblings in their order in the file. The
    // visitor's return leaves just the current node: the walk still goes on into its children.
    visit(node);
    for (const CSettingsGroup* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        Walk(*child, visit);
}

// Finds the element with this id; with recursive false only direct children count, which lets a
// test pin down the level at which a widget lies. The result is null when nothing matches, so
// callers check it before use where absence is possible.
const CSettingsGroup* FindChild(const CSettingsGroup& node, const char* element, const char* id, bool recursive)
{
    return node.GetChildByAttribute(MakeKey(element), MakeKey("id"), id, recursive);
}

// The application over the built program folder for one profile, with every package of
// the first scenes loaded.
class CContentFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // A desktop with room for the profile's window.
        m_backend.SetDesktopMode(platform::D3DDISPLAYMODE{1920, 1080, 60, platform::D3DFMT_X8R8G8B8});
        m_backend.SetWorkArea(platform::RECT{0, 0, 1920, 1080});
        // Registered ahead of Start and taken off in TearDown after the application is gone, so
        // the application has this backend for its whole life. The platform layer keeps a plain
        // pointer to the fixture's member.
        platform::window::SetWindowBackend(&m_backend);
    }

    void TearDown() override
    {
        // Torn down from the users to what they use: the widgets first, then the hold on the
        // packages, then the application. The backend goes last, because the application's window
        // belongs to it.
        m_picture.reset();
        m_root.reset();
        m_scenePackages.reset();
        app.reset();
        // The config manager is reached through a static GetInstance, so it is released with each
        // test instead of living on into the next one, which may run another profile.
        game::CConfigManager::Release();
        platform::window::SetWindowBackend(nullptr);
    }

    // The application made and initialised over the program folder; with scenePackages
    // the packages of the waiting window and the splash are loaded at once as well.
    void Start(const char* profile, bool scenePackages = true)
    {
        zj::core::CKeyStringStorage<88> name;
        name.Assign(zj::core::CKeyString::kNarrow, profile);
        app = std::make_unique<game::test::CTestGameApplication>(name, false);
        // A failed ASSERT leaves Start alone. When Start was called from SetUp, GoogleTest then
        // skips the test body; when a test body called it, the body goes on after the call.
        ASSERT_TRUE(app->Init());
        // The profile's size, which start-up may have given the window already.
        app->ChangeScreenMode(false, true, kWindowWidth, kWindowHeight);
        // The positions sampled by the tests are scaled by these two sizes, so a window of another
        // size would make them read the wrong pixels.
        ASSERT_EQ(app->GetRenderer().GetWidth(), kWindowWidth);
        ASSERT_EQ(app->GetRenderer().GetHeight(), kWindowHeight);
        platform::MSG message{};
        // Empties the queue of what start-up and the change of mode have posted, so that the test
        // begins with no message waiting.
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&message);
        // From here on drawing takes design units, whatever the size of the window; the static At
        // converts the other way when a pixel is read back.
        app->GetRenderer().SetSourceSize(static_cast<uint32_t>(kDesignWidth), static_cast<uint32_t>(kDesignHeight));
        m_scenePackages = std::make_unique<zj::res::CHeldPackages>();
        // With scenePackages false the conditional gives an empty temporary vector, which the loop
        // keeps alive, and no package is requested. A result of 0 means that the request was
        // accepted.
        for (const std::string& id : scenePackages ? kScenePackages : std::vector<std::string>())
            EXPECT_EQ(zj::res::GetResourceManager()->LoadPackage(MakeKey(id), m_scenePackages.get()), 0) << id;
        // Finishes the requested loads at once, so that a test sees loaded packages without
        // running frames first. The holder gives weak pointers, hence the lock before use.
        for (const std::weak_ptr<zj::res::CPackage>& held : m_scenePackages->GetPackages()) {
            if (std::shared_ptr<zj::res::CPackage> package = held.lock())
                package->CompletePendingOperation();
        }
        // The root and the picture widget both span the whole design area, so a picture's rect can
        // be given in screen positions without an offset.
        m_root = zj::misc::CRefPtr<zj::gui::CWindow>(new zj::gui::CWindow);
        m_root->SetSize(kDesignWidth, kDesignHeight);
        m_picture = zj::misc::CRefPtr<CPictureWidget>(new CPictureWidget);
        m_picture->SetSize(kDesignWidth, kDesignHeight);
        m_root->AddChild(m_picture);
        app->SetRootWindow(m_root);
        app->GetWidgetManager().Update();
    }

    // The registered package with this id, or null when there is none. Being found says nothing
    // about its state: a caller that needs a loaded package checks GetState as well.
    std::shared_ptr<zj::res::CPackage> Package(const std::string& id) const
    {
        const zj::res::CResourceManager* resources = zj::res::GetResourceManager();
        const auto found = resources->FindPackage(MakeKey(id), false);
        return found != resources->GetPackages().end() ? *found : nullptr;
    }

    // The ids of the package's assets of the type.
    std::set<std::string> AssetsOf(const std::string& packageId, const std::string& type) const
    {
        std::set<std::string> ids;
        const std::shared_ptr<zj::res::CPackage> package = Package(packageId);
        // A missing package, or one without a list of entries, gives the empty set. The caller's
        // check then fails on a missing id and not on a null pointer.
        if (package == nullptr || package->GetEntries() == nullptr)
            return ids;
        for (const auto& entry : package->GetEntries()->GetEntries()) {
            if (Text(entry->GetType()) == type)
                ids.insert(Text(entry->GetId()));
        }
        return ids;
    }

    // The ids of the packages' assets of the type.
    std::set<std::string> AssetsIn(const std::string& type, const std::vector<std::string>& packages) const
    {
        std::set<std::string> ids;
        for (const std::string& id : packages)
            ids.merge(AssetsOf(id, type));
        // merge moves the ids out of the temporary set; an id that two packages share stays once.
        return ids;
    }

    // The Image assets of every package.
    std::set<std::string> AllImages() const
    {
        std::set<std::string> images;
        for (const std::vector<std::string>* ids : {&kBasePackages, &kScenePackages}) {
            for (const std::string& id : *ids)
                images.merge(AssetsOf(id, "Image"));
        }
        return images;
    }

    // One frame with the pictures, read back.
    apptest::CBackBufferReader Draw(std::vector<CPictureWidget::CPicture> pictures)
    {
        // The pictures last for this one frame. They are cleared after the read-back, which
        // releases their textures and keeps them out of the next frame, so each call has to pass
        // whatever it wants to see.
        m_picture->pictures = std::move(pictures);
        app->RenderFrame();
        apptest::CBackBufferReader frame;
        EXPECT_TRUE(frame.Read());
        EXPECT_EQ(frame.width, kWindowWidth);
        m_picture->pictures.clear();
        return frame;
    }

    // Shows the window modally over the owner in frames of 16 ms until its show animation
    // has settled, and then the owner's dimming; true when the window grew in.
    bool ShowSettled(zj::gui::CBaseWindow& owner, const zj::misc::CRefPtr<game::ui::CWindow>& window)
    {
        owner.ShowModal(window);
        // Read directly after ShowModal, before any step of time: after the loop the animation is
        // over and the answer would be false for every window.
        const bool animated = window->IsAnimating();
        // At most 200 steps of 16 ms, which is 3.2 seconds. An animation that does not end fails
        // the check below instead of hanging the test.
        for (int step = 0; step < 200 && window->IsAnimating(); ++step) {
            m_time.Step(16);
            app->GetWidgetManager().Update();
        }
        EXPECT_FALSE(window->IsAnimating());
        // The owner's dimming outlasts the window's own animation, so another 400 ms pass before a
        // frame is drawn; otherwise the sampled colours around the window could still be changing.
        m_time.Step(400);
        app->GetWidgetManager().Update();
        return animated;
    }

    // The layout's window over the root with the named descendants shown, settled.
    zj::misc::CRefPtr<game::ui::CWindow> ShowScreen(const char* layout, std::initializer_list<const char*> shown = {})
    {
        // Shows a bare window of the game for the layout, so just what the layout itself holds is
        // drawn. Parts that the layout hides at first have to be named in shown, and they are
        // switched on before the window appears.
        zj::misc::CRefPtr<game::ui::CWindow> window(new game::ui::CWindow(MakeKey(layout)));
        EXPECT_TRUE(window->IsLayoutLoaded()) << layout;
        for (const char* path : shown)
            game::ShowAndEnableChildByPath(window.get(), path, true);
        ShowSettled(*m_root, window);
        // The caller keeps the returned reference to look up widgets, and has to close the modal
        // window through the root when it is done.
        return window;
    }

    std::shared_ptr<zj::graphics::CTexture> Image(const char* id)
    {
        // A missing image is reported here but does not stop the test, so callers that draw the
        // texture assert it once more.
        std::shared_ptr<zj::graphics::CTexture> texture = zj::res::GetGraphicsFactory()->GetImage(MakeKey(id));
        EXPECT_NE(texture, nullptr) << id;
        return texture;
    }

    // The design point's pixel of a frame.
    static uint32_t At(const apptest::CBackBufferReader& frame, float x, float y)
    {
        // Scales a design point to the window and cuts off the fraction: half the design width
        // lands on half the window width. The frame is indexed in window pixels, so a design
        // position must not be passed to frame.At directly.
        return frame.At(static_cast<int>(x * kWindowWidth / kDesignWidth), static_cast<int>(y * kWindowHeight / kDesignHeight));
    }

    const CSettingsGroup* Element(const char* asset, const char* id, const char* tag = "widget")
    {
        // Looks up a top element of a layout asset through the GUI factory, so it works only
        // between Start and TearDown. The tag is the element's name in the file: widget for
        // windows, button for the button looks.
        return zj::res::GetGuiFactory()->FindGuiElement(MakeKey(asset), MakeKey(tag), id, false);
    }

    // Animations move when a test steps this time and then updates the widget manager; without the
    // update a step shows nothing in the next frame. As the first member it is also destroyed
    // last.
    zj::test::CScopedTimeManager m_time;
    platform::window::CScriptedWindowBackend m_backend;
    // From before the application is made, so that start-up's lines are in it.
    CLogTail m_log;
    // Null before Start and after TearDown; the factories and managers that the tests reach
    // through global functions are used only while it exists.
    std::unique_ptr<game::test::CTestGameApplication> app;
    // Keeps the scene packages loaded for the length of the test, and is dropped before the
    // application that loaded them.
    std::unique_ptr<zj::res::CHeldPackages> m_scenePackages;
    zj::misc::CRefPtr<zj::gui::CWindow> m_root;
    zj::misc::CRefPtr<CPictureWidget> m_picture;
};

// Each edition in its own language: the Russian one in Russian.
class ContentCheck : public CContentFixture, public testing::WithParamInterface<const char*> {
protected:
    // The language is set before Start, because the application chooses its strings while it
    // initialises. The xj profile leaves the language of the environment as it is.
    void SetUp() override
    {
        CContentFixture::SetUp();
        if (std::string(GetParam()) == "xj_ru")
            m_language = std::make_unique<CScopedLanguage>("ru_RU.UTF-8");
        Start(GetParam());
    }

    void TearDown() override
    {
        // The reverse of SetUp: the application goes first, while the language it was started
        // under still applies.
        CContentFixture::TearDown();
        m_language.reset();
    }

    std::unique_ptr<CScopedLanguage> m_language;
};

TEST_P(ContentCheck, TheSettingsAskForBinaryModeAndTitleTheWindow)
{
    const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
    EXPECT_FALSE(settings->IsLiveResourceProfile());
    // The setting names xj under both parameters. The profile under test reaches the application
    // through Start, not through this setting.
    EXPECT_EQ(std::string(settings->GetDefaultResourceProfile().GetText()), "xj");
    EXPECT_EQ(zj::core::WideToUtf8(app->GetTitle()), "Meadow 1.1.0");
    EXPECT_EQ(app->GetThousandSeparator(), u' ');
}

TEST_P(ContentCheck, EveryPackageRegistersFromTheGamePackAndLoads)
{
    std::vector<zj::res::CAssetKey> registered;
    zj::res::GetResourceManager()->GetPackageIds(&registered);
    std::set<std::string> ids;
    for (const zj::res::CAssetKey& id : registered)
        ids.insert(Text(id));
    std::set<std::string> expected(kBasePackages.begin(), kBasePackages.end());
    expected.insert(kScenePackages.begin(), kScenePackages.end());
    // The sets must be equal, so a package that the pack holds but neither list names fails the
    // test just like a missing one.
    EXPECT_EQ(ids, expected);
    for (const std::string& id : expected) {
        const std::shared_ptr<zj::res::CPackage> package = Package(id);
        ASSERT_NE(package, nullptr) << id;
        EXPECT_EQ(package->GetState(), zj::res::CPackage::kStateLoaded) << id;
    }
    // The log has been followed since before the application was made, so the messages of
    // registration at start-up are searched too and not just those of the loads.
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("[res][3]"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not registered"), std::string::npos) << log;
    EXPECT_EQ(log.find("has non unique id"), std::string::npos) << log;
}

// One child a Part looks up: under the layout element, or under the parent found first.
struct CChildLookup {
    // recursive tells whether the child may lie at any depth or must be a direct child. With a
    // parent given, the parent is searched at any depth below the layout element and recursive
    // applies from the parent down.
    const char* element;
    const char* id;
    bool recursive;
    const char* parentElement = nullptr;
    const char* parentId = nullptr;
};

// One layout element and the children that code looks up in it. An empty list of children still
// requires the element itself to exist.
struct CLayoutCase {
    const char* asset;
    const char* element;
    std::vector<CChildLookup> children;
    // The element's own name in the layout file.
    const char* tag = "widget";
};

// What every button look of the common dialog holds.
const std::vector<CChildLookup> kLookChildren = {{"label", "label", true}, {"image", "glow", true}};

// The shared table of the layouts. Besides the lookup test, the tests of pictures, string ids and
// label fonts walk these same elements, so a new layout entered here is covered by them as well.
const CLayoutCase kLayouts[] = {
    {"gui_common_layouts", "load_window", {{"image", "spinner", false}, {"label", "text_loading", false}}},
    {"splash_layouts", "splash_window", {{"image", "logo", false}}},
    {"activity_layouts", "activity_window", {{"image", "spinner", true}}},
    {"start_layouts", "start_window",
        {{"widget", "simple_start_screen", true}, {"widget", "anim_start_screen", true},
            {"clip_widget", "sky", false, "widget", "anim_start_screen"}, {"image", "logo_game", true},
            {"image", "icon_for_store", true}, {"button", "map", true}, {"label", "count_money", true, "button", "map"},
            {"button", "guest", true}, {"widget", "progress_download", true},
            {"progressbar", "progress", true, "widget", "progress_download"},
            {"label", "progress_label", true, "widget", "progress_download"},
            {"label", "text_download", true, "widget", "progress_download"}}},
    {"start_layouts", "start_comics_window", {{"clip_widget", "clip", true}}},
    {"agreement_layouts", "user_agreement_window",
        {{"label", "title_label", true}, {"widget", "left_container", true},
            {"scroll_widget", "left_scroll", true, "widget", "left_container"},
            {"widget", "text_left", true, "scroll_widget", "left_scroll"}, {"widget", "right_container", true},
            {"scroll_widget", "right_scroll", true, "widget", "right_container"},
            {"widget", "text_right", true, "scroll_widget", "right_scroll"}, {"button", "agreement_1", true},
            {"button", "agreement_2", true}}},
    {"dialog_layouts", "common_dialog",
        {{"widget", "content", true}, {"widget", "background", true}, {"image", "giver", true},
            {"label", "description", true}, {"label", "title_label", true}, {"widget", "regular_close", true},
            {"button", "close_button", false, "widget", "regular_close"}, {"widget", "buttons", true}}},
    {"dialog_layouts", "common_button", kLookChildren, "button"},
    {"dialog_layouts", "common_button_icon", {{"label", "label", true}, {"image", "glow", true}, {"image", "icon", true}},
        "button"},
    {"dialog_layouts", "common_button_buy", {{"label", "label", true}, {"image", "glow", true}, {"label", "amount", true}},
        "button"},
    {"dialog_layouts", "no_internet", {}},
    {"dialog_layouts", "server_busy_window", {}},
    {"dialog_layouts", "new_update", {}},
    {"dialog_layouts", "warning_window", {}},
    {"dialog_layouts", "account_detached", {}},
    {"dialog_layouts", "wait_window", {{"image", "spinner", true}, {"label", "text_wait", true}}},
};

TEST_P(ContentCheck, EveryLayoutElementHoldsTheChildrenItsWindowLooksUp)
{
    for (const CLayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.element);
        const CSettingsGroup* element = Element(layout.asset, layout.element, layout.tag);
        ASSERT_NE(element, nullptr);
        for (const CChildLookup& child : layout.children) {
            const CSettingsGroup* parent = element;
            // For example count_money is looked for below the button map, so a label of that name
            // elsewhere in the window would not satisfy the check.
            if (child.parentElement != nullptr)
                parent = FindChild(*element, child.parentElement, child.parentId, true);
            // parentId is printed only on failure. That needs a failed search for a parent, so the
            // pointer is not null at that point.
            ASSERT_NE(parent, nullptr) << child.parentId;
            EXPECT_NE(FindChild(*parent, child.element, child.id, child.recursive), nullptr) << child.element << " " << child.id;
        }
    }
}

// A window of the game stays where it is shown: no layout lets the player drag one away.
TEST_P(ContentCheck, EveryWindowOfTheLayoutsStaysPut)
{
    zj::res::CGuiFactory* gui = zj::res::GetGuiFactory();
    int windows = 0;
    for (const char* asset : {"gui_common_layouts", "dialog_layouts", "agreement_layouts", "start_layouts",
             "activity_layouts", "splash_layouts"}) {
        ASSERT_NE(gui->GetTemplates(MakeKey(asset)), nullptr) << asset;
        const zj::res::CGuiRecord* record = gui->FindRecord(MakeKey(asset));
        // The root covers the whole file and not just the elements of kLayouts, so a window that
        // the table does not list is checked too.
        ASSERT_TRUE(record != nullptr && record->root != nullptr) << asset;
        Walk(*record->root, [&](const CSettingsGroup& node) {
            // An element without this attribute is not a window here and is passed over; the
            // return leaves the visitor, and its children are still walked.
            if (node.GetAttribute(MakeKey("window_template")).empty())
                return;
            ++windows;
            EXPECT_EQ(node.GetAttribute(MakeKey("moveable")), "false") << asset << " " << node.GetAttribute(MakeKey("id"));
        });
    }
    // A lower bound, so that the test cannot pass because the walk found no window; new windows do
    // not break it.
    EXPECT_GE(windows, 8);
}

// The pictures and clips of the layout node's direct children, by element name.
std::multiset<std::string> ChildPictures(const CSettingsGroup& node)
{
    // A multiset, because a picture used twice must count twice. An entry joins the element's name
    // and the value, such as "image start_background", so a clip and an image of one name stay
    // apart.
    std::multiset<std::string> pictures;
    for (const CSettingsGroup* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const std::string element(KeyText(child->GetName()));
        for (const char* attribute : {"image", "clip"}) {
            if (const std::string& value = child->GetAttribute(MakeKey(attribute)); !value.empty())
                pictures.insert(element + " " + value);
        }
    }
    return pictures;
}

TEST_P(ContentCheck, TheStartScreensWaitHiddenAndTheButtonsShowTheirTexts)
{
    const CSettingsGroup* start = Element("start_layouts", "start_window");
    ASSERT_NE(start, nullptr);
    // The music is named by the window element itself, not by either of the two screens below it.
    EXPECT_EQ(start->GetAttribute(MakeKey("music")), "main_theme");
    // The window shows one of the two screens.
    const CSettingsGroup* still = FindChild(*start, "widget", "simple_start_screen", true);
    const CSettingsGroup* animated = FindChild(*start, "widget", "anim_start_screen", true);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(animated, nullptr);
    for (const CSettingsGroup* screen : {still, animated})
        EXPECT_EQ(screen->GetAttribute(MakeKey("hidden")), "true");
    // Both screens are compared in full: a further picture directly below either of them fails the
    // test. The still one carries the sails as an image, while the animated one has a clip in
    // their place.
    EXPECT_EQ(ChildPictures(*still), (std::multiset<std::string>{"image start_background", "image windmill_sails"}));
    EXPECT_EQ(ChildPictures(*animated), (std::multiset<std::string>{"clip_widget start_anim", "image start_background"}));
    EXPECT_EQ(FindChild(*animated, "clip_widget", "sky", false)->GetAttribute(MakeKey("autoplay")), "true");

    const CSettingsGroup* map = FindChild(*start, "button", "map", true);
    ASSERT_NE(map, nullptr);
    // The layout keeps the reference and not the text: "$1272" stands for string 1272 of the
    // current language, which the string tests resolve.
    EXPECT_EQ(FindChild(*map, "label", "text_button", false)->GetAttribute(MakeKey("text")), "$1272");
    // A number is formatted into this text, so the layout has to keep the placeholder as it is.
    EXPECT_EQ(FindChild(*map, "label", "count_money", true)->GetAttribute(MakeKey("text")), "+%d");
    EXPECT_EQ(FindChild(*map, "image", "badge", true)->GetAttribute(MakeKey("image")), "badge_diamond");
    EXPECT_EQ(FindChild(*map, "image", "image_button", false)->GetAttribute(MakeKey("image")), "button_play");
    const CSettingsGroup* guest = FindChild(*start, "button", "guest", true);
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(FindChild(*guest, "label", "text_button", false)->GetAttribute(MakeKey("text")), "$2004");
    // The panel takes the first match at any depth: each is the download group's own.
    const CSettingsGroup* download = FindChild(*start, "widget", "progress_download", true);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->GetAttribute(MakeKey("hidden")), "true");
    for (const auto& [element, id] : {std::pair{"progressbar", "progress"}, std::pair{"label", "progress_label"},
             std::pair{"label", "text_download"}})
        EXPECT_EQ(FindChild(*start, element, id, true)->GetParent(), download) << id;
    // Looked up as a direct child here, while the loop above searched from the window down; the
    // fill picture is thus checked on the same progress bar.
    EXPECT_EQ(FindChild(*download, "progressbar", "progress", false)->GetAttribute(MakeKey("image")), "progress_fill");

    const CSettingsGroup* templates = zj::res::GetGuiFactory()->GetTemplates(MakeKey("start_layouts"));
    // Labels and buttons name their templates by id, and these are looked up in the asset's own
    // templates. Without a template element the label would have no font.
    ASSERT_NE(templates, nullptr);
    for (const char* name : {"window_template", "label_template", "button_template"})
        EXPECT_NE(templates->GetChild(MakeKey(name), false), nullptr) << name;
    EXPECT_EQ(templates->GetChild(MakeKey("label_template"), false)->GetAttribute(MakeKey("font")), "main_font");
    EXPECT_NE(zj::res::GetGuiFactory()->GetTemplates(MakeKey("gui_templates")), nullptr);
}

TEST_P(ContentCheck, EveryFullScreenLayoutFillsTheWindowAndTheAgreementCentresAndGrowsIn)
{
    for (const auto& [asset, window] : {std::pair{"splash_layouts", "splash_window"},
             std::pair{"gui_common_layouts", "load_window"}, std::pair{"start_layouts", "start_window"},
             std::pair{"start_layouts", "start_comics_window"}})
        EXPECT_EQ(Element(asset, window)->GetAttribute(MakeKey("fullscreen")), "true") << window;
    const CSettingsGroup* agreement = Element("agreement_layouts", "user_agreement_window");
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(agreement->GetAttribute(MakeKey("autocenter")), "true");
    // The start-up screens test relies on this attribute: it expects ShowSettled to report an
    // animation for the agreement window.
    EXPECT_EQ(agreement->GetAttribute(MakeKey("animateshow")), "true");
    EXPECT_EQ(FindChild(*agreement, "image", "board", false)->GetAttribute(MakeKey("image")), "agreement_paper");
    EXPECT_EQ(FindChild(*agreement, "label", "title_label", true)->GetAttribute(MakeKey("text")), "$2011");
}

// The layouts of the screens loaded with their own package, which holds their pictures.
const std::map<std::string, std::string> kOwnPackages = {
    {"splash_layouts", "splash"}, {"activity_layouts", "game_activity"}};

TEST_P(ContentCheck, EveryPictureAndClipTheLayoutsNameLiesInABasePackage)
{
    const std::set<std::string> baseImages = AssetsIn("Image", kBasePackages);
    const std::set<std::string> clips = AssetsIn("Clip", kBasePackages);
    // The animated screen's clip is prefetched with its package before the start window.
    const std::set<std::string> animationClips = AssetsIn("Clip", {"start_screen_animation"});
    // Each root is paired with the images it may name. The templates of the start layouts come
    // first, since they name pictures of their own and are not among the elements of kLayouts.
    std::vector<std::pair<const CSettingsGroup*, std::set<std::string>>> roots = {
        {zj::res::GetGuiFactory()->GetTemplates(MakeKey("start_layouts")), baseImages}};
    for (const CLayoutCase& layout : kLayouts) {
        std::set<std::string> images = baseImages;
        // The splash and activity windows may also use the images of the package that is loaded
        // together with them; any other layout is held to the base packages.
        if (const auto own = kOwnPackages.find(layout.asset); own != kOwnPackages.end())
            images.merge(AssetsOf(own->second, "Image"));
        roots.emplace_back(Element(layout.asset, layout.element, layout.tag), images);
    }
    int disabledLooks = 0;
    for (const auto& [root, images] : roots) {
        ASSERT_NE(root, nullptr);
        // images is a structured binding, which C++17 does not let a lambda capture by plain
        // reference, so the capture introduces a reference of its own.
        Walk(*root, [&, &images = images](const CSettingsGroup& node) {
            for (const char* attribute : {"image", "background"}) {
                const std::string& image = node.GetAttribute(MakeKey(attribute));
                // Most elements name no picture, so an empty attribute passes. A named one must be
                // in the set of its root.
                EXPECT_TRUE(image.empty() || images.count(image) == 1) << image;
            }
            if (const std::string& clip = node.GetAttribute(MakeKey("clip")); !clip.empty()) {
                // The clip's parent decides where it may lie: below anim_start_screen it must come
                // from the animation package, and anywhere else from a base package.
                const bool animation = node.GetParent()->GetAttribute(MakeKey("id")) == "anim_start_screen";
                EXPECT_EQ((animation ? animationClips : clips).count(clip), 1u) << clip;
            }
            if (KeyText(node.GetName()) == "properties") {
                // The key is spelled as in the layouts and in the lookup of the button's property.
                // Another spelling would match nothing, and the count after the loop would give it
                // away.
                if (const std::string& look = node.GetAttribute(MakeKey("diasable_state")); !look.empty()) {
                    EXPECT_EQ(images.count(look), 1u) << look;
                    ++disabledLooks;
                }
            }
        });
    }
    // The start-up screens test reads this look from the two agreement buttons; an exact count
    // also fails when an element loses it.
    EXPECT_EQ(disabledLooks, 2);
    // The dialogs' givers.
    const Value config = game::CConfigManager::LoadConfig(u"project/windows.config");
    for (const auto& [name, description] : config["common"].AsMap()) {
        // A dialog without a giver is allowed, but a name that is given must be an image of a base
        // package, because a dialog can open in any scene.
        if (description.HasKey("giver")) {
            EXPECT_EQ(baseImages.count(description["giver"].AsString()), 1u) << name;
        }
    }
    for (const char* cursor : {"gui_cursors_pointer", "gui_cursors_hand", "gui_cursors_text", "gui_cursors_hourglass"})
        EXPECT_EQ(AssetsOf("gui_common", "Image").count(cursor), 1u) << cursor;
}

TEST_P(ContentCheck, TheComicsPlayFiveSecondsOnceAndTheSkyLoopsOnPicturesItsPackagesHold)
{
    struct CCase {
        const char* clip;
        // The duration that the loaded clip must report in milliseconds; -1 is what it gives for
        // the clip that loops without an end.
        int32_t duration;
        std::vector<std::string> packages;
    };
    // The sky's clip may use pictures of its own package besides the base ones, whereas the comics
    // have to do with the base packages.
    std::vector<std::string> withAnimation = kBasePackages;
    withAnimation.push_back("start_screen_animation");
    for (const CCase& clip : {CCase{"comics_clip", 5000, kBasePackages}, CCase{"start_anim", -1, withAnimation}}) {
        SCOPED_TRACE(clip.clip);
        const std::set<std::string> images = AssetsIn("Image", clip.packages);
        zj::misc::anim::CClip loaded;
        ASSERT_TRUE(loaded.Load(MakeKey(clip.clip), true));
        EXPECT_EQ(loaded.GetDuration(), clip.duration);
        int pictures = 0;
        for (const std::unique_ptr<zj::misc::anim::CClipObject>& object : loaded.GetObjects()) {
            // The other kinds of objects carry no picture, so they are skipped before the asset id
            // is read.
            if (std::string(object->GetTypeName()) != zj::misc::anim::CImageObject::kTypeName)
                continue;
            EXPECT_EQ(images.count(Text(object->GetAssetId())), 1u) << Text(object->GetAssetId());
            ++pictures;
        }
        // Makes sure that the loop has really checked pictures: a clip without image objects would
        // otherwise pass.
        EXPECT_GE(pictures, 3);
    }
    // The comics' hint is a text of the strings.
    zj::misc::anim::CClip comics;
    ASSERT_TRUE(comics.Load(MakeKey("comics_clip"), true));
    const auto* hint = dynamic_cast<zj::misc::anim::CTextObject*>(comics.FindObject(MakeKey("hint")));
    ASSERT_NE(hint, nullptr);
    // The object keeps the reference it was loaded with beside the text made from it, so both the
    // id and its resolved form can be checked.
    EXPECT_EQ(hint->GetTextSource(), "$2058");
    EXPECT_EQ(hint->GetText(), zj::res::GetStringsFactory()->GetString(2058));
}

TEST_P(ContentCheck, TheVectorFontsLoadFromTheirFiles)
{
    zj::res::CFilesFactory* files = zj::res::GetFilesFactory();
    zj::res::SFileRecord face;
    // One face file serves both fonts; they differ in their settings, such as a height of 24 or 32
    // and the effect. GetFile returns 0 on success.
    ASSERT_EQ(files->GetFile(MakeKey("BaseVectorFont"), &face), 0);
    struct CCase {
        const char* asset;
        const char* id;
        uint32_t height;
        const char* effect;
    };
    for (const CCase& font : {CCase{"korean_dialog_vfconfig", "dialog_vfont", 24, ""},
             CCase{"monster_font_vfconfig", "monster_vfont", 32, "font_outline"}}) {
        SCOPED_TRACE(font.asset);
        zj::res::SFileRecord file;
        ASSERT_EQ(files->GetFile(MakeKey(font.asset), &file), 0);
        zj::fonts::CVectorFontSettings settings;
        // The settings are parsed first because the font is built from the face together with
        // them; a failure stops here and not in the load below.
        ASSERT_TRUE(settings.Load(file.data.data, file.data.size));
        EXPECT_EQ(Text(settings.id), font.id);
        EXPECT_EQ(settings.charHeight, font.height);
        EXPECT_EQ(Text(settings.effectId), font.effect);
        // A font object of the test's own, apart from the one that the factory returns, so the
        // load is tried again under the eyes of the test.
        zj::fonts::CVectorFont loaded;
        EXPECT_TRUE(loaded.Load(face.data.data, face.data.size, settings));
        // The game registered its own copy at start-up.
        EXPECT_NE(zj::res::GetFontsFactory()->GetFont(MakeKey(font.id)), nullptr);
    }
    EXPECT_EQ(app->GetVectorFonts().size(), 2u);
}

// A one-line label centred in a box of 200 x 80 pixels (the design drawn one to one) has
// its ink's vertical centre within 2 pixels of the box's, in the bitmap and both vector
// fonts at three scales. The word has no descender, so its ink is what a player takes
// for the text's middle.
TEST_P(ContentCheck, ACentredLabelsInkSitsOnItsBoxsMiddleInEveryFont)
{
    // Source and window size become the same, so one design unit is one pixel and the rows counted
    // below can be compared with the label's position directly.
    app->GetRenderer().SetSourceSize(kWindowWidth, kWindowHeight);
    constexpr int kLeft = 300;
    constexpr int kTop = 200;
    constexpr int kBoxHeight = 80;
    zj::gui::CWidgetPtr shownLabel;
    // Draws one frame with a single label. The label of the previous call is removed first, so two
    // texts do not overlap. The raw pointer stays valid after it is handed to shownLabel, which
    // then owns the widget.
    const auto frame = [&](zj::fonts::CFont* font, const std::u16string& text, float scale) {
        if (shownLabel)
            m_root->RemoveChild(shownLabel);
        auto* label = new zj::gui::CLabelWidget(font, text, MakeKey("centred"), 1, 0);
        shownLabel = zj::gui::CWidgetPtr(label);
        m_root->AddChild(shownLabel);
        label->SetPositionXY(kLeft, kTop);
        label->SetSize(200, kBoxHeight);
        label->SetJustification(0, 0);
        label->SetFixedFontScale(scale);
        return Draw({});
    };
    for (const char* id : {"main_font", "dialog_vfont", "monster_vfont"}) {
        zj::fonts::CFont* font = zj::res::GetFontsFactory()->GetFont(MakeKey(id));
        ASSERT_NE(font, nullptr) << id;
        for (float scale : {0.75f, 1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(id) + " at " + std::to_string(scale));
            // The frame with the empty text is the background for the comparison: whatever differs
            // between the two frames is the ink of the word.
            const apptest::CBackBufferReader empty = frame(font, u"", scale);
            const apptest::CBackBufferReader shown = frame(font, u"Continue", scale);
            int first = -1;
            int last = -1;
            // The search runs 40 rows beyond the box on both sides, from 160 to 319, so that ink
            // that leaves the box is measured as well and not cut off.
            for (int y = kTop - 40; y < kTop + kBoxHeight + 40; ++y) {
                for (int x = kLeft; x < kLeft + 200; ++x) {
                    // A limit of 64 leaves out faint edge pixels. One pixel of ink is enough to
                    // mark the row, so the rest of the row is skipped.
                    if (Distance(shown.At(x, y), empty.At(x, y)) > 64) {
                        first = first < 0 ? y : first;
                        last = y;
                        break;
                    }
                }
            }
            ASSERT_GE(first, 0) << "no ink";
            // The ink reaches from the upper edge of the first row to the lower edge of the last,
            // hence the + 1: rows 226 to 253 give (226 + 253 + 1) / 2 = 240, exactly the middle
            // 200 + 80 / 2.
            EXPECT_NEAR((first + last + 1) / 2.0, kTop + kBoxHeight / 2.0, 2.0) << "ink rows " << first << ".." << last;
        }
    }
    m_root->RemoveChild(shownLabel);
}

TEST_P(ContentCheck, EveryCharacterOfTheStringsHasAGlyphInTheMainFont)
{
    zj::fonts::CFont* font = zj::res::GetFontsFactory()->GetFont(MakeKey("main_font"));
    ASSERT_NE(font, nullptr);
    // Both tables are checked under either profile, since the language and the profile can be
    // combined freely, as the cases of ContentStrings show.
    for (const char* language : {"en", "ru"}) {
        for (const auto& [id, text] : ReadStringTable(language)) {
            // Goes through UTF-16 units, so a character beyond U+FFFF would be looked up as its
            // two halves.
            for (char16_t code : zj::core::Utf8ToWide(text)) {
                zj::fonts::CFont::GlyphRef glyph;
                EXPECT_TRUE(font->GetGlyph(glyph, code)) << language << " " << id << " U+" << std::hex << int(code);
            }
        }
    }
}

// The shapes of the store files that start-up reads, and of the files read by name.
TEST_P(ContentCheck, EveryConfigParsesToTheShapeItsReaderExpects)
{
    // Takes the bare file name, such as "map.config", and reads it from the project folder.
    const auto load = [](const char* name) {
        return game::CConfigManager::LoadConfig(zj::core::Utf8ToWide(std::string("project/") + name));
    };
    for (const char* name : {"goals.config", "products.config", "pets.config", "transport.config", "outbuildings.config",
             "productions.config", "houses.config", "boosters.config"}) {
        const Value config = load(name);
        EXPECT_EQ(config.GetType(), Value::ValueTypeObject) << name;
        EXPECT_EQ(config["list"].GetType(), Value::ValueTypeArray) << name;
        // An empty list passes; what an entry must have is a whole number as its id.
        for (const Value& entry : config["list"].AsList())
            EXPECT_EQ(entry["id"].GetType(), Value::ValueTypeInt) << name;
        EXPECT_EQ(config["config"].GetType(), Value::ValueTypeObject) << name;
    }
    for (const char* name : {"sound.config", "map.config", "misc.config"})
        EXPECT_EQ(load(name)["config"].GetType(), Value::ValueTypeObject) << name;
    const Value tournament = load("tournament.config");
    EXPECT_EQ(tournament["bonus"]["list"].GetType(), Value::ValueTypeArray);
    EXPECT_EQ(tournament["prizes"]["list"].GetType(), Value::ValueTypeArray);

    // Held by value for as long as it is used: misc and download below are references into it and
    // would dangle if they were taken from a temporary.
    const Value miscFile = load("misc.config");
    const Value& misc = miscFile["config"];
    // The key is spelled as in the file; UsedStringIds reads the same one.
    const Value& download = misc["start_sceen_download_settings"];
    for (const char* key : {"prepare_load_time", "fake_load_time", "change_time", "prepare_label"})
        EXPECT_EQ(download[key].GetType(), Value::ValueTypeInt) << key;
    EXPECT_EQ(download["download_labels"].Size(), 3);
    // The agreement shows on this host's network only.
    EXPECT_TRUE(misc["user_agreement_settings"]["xj"]["show_window"].AsBool());
    // The type is checked besides the value, because a missing key might also read as false.
    EXPECT_EQ(misc["user_agreement_settings"]["default"]["show_window"].GetType(), Value::ValueTypeBool);
    EXPECT_FALSE(misc["user_agreement_settings"]["default"]["show_window"].AsBool());
    EXPECT_EQ(misc["wifi_settings"]["check_connection"].GetType(), Value::ValueTypeBool);
    EXPECT_TRUE(misc["map_blocker_settings"]["xj"]["enabled"].AsBool());
    EXPECT_TRUE(misc["map_blocker_settings"]["default"]["enabled"].AsBool());

    EXPECT_EQ(load("strings_mapping.config").GetType(), Value::ValueTypeObject);
    EXPECT_EQ(load("messenger.config")["xj"]["open_presents_window"].GetType(), Value::ValueTypeBool);
    const Value stickers = load("stickers.config");
    ASSERT_EQ(stickers["groups"].GetType(), Value::ValueTypeArray);
    // An empty list of groups passes. The ids must be whole numbers, while a sticker's image is
    // the name of an asset and so a string.
    for (const Value& group : stickers["groups"].AsList()) {
        EXPECT_EQ(group["id"].GetType(), Value::ValueTypeInt);
        for (const Value& sticker : group["stickers"].AsList())
            EXPECT_EQ(sticker["image"].GetType(), Value::ValueTypeString);
    }
    // Every button effect is an object of numbers, and the named ones the layouts use exist.
    const Value effects = load("effects.config");
    ASSERT_EQ(effects.GetType(), Value::ValueTypeObject);
    // The map panel's slides: four effects of times and easing names.
    const Value& panel = effects["map_buttons_panel"];
    for (const char* name : {"show_panel", "hide_panel", "show_tail", "hide_tail"}) {
        const Value& slide = panel[name];
        ASSERT_EQ(slide.GetType(), Value::ValueTypeObject) << name;
        // Whole and fractional numbers are different types of Value, and a time may be written
        // either way.
        for (const char* key : {"delay", "time"})
            EXPECT_TRUE(slide[key].GetType() == Value::ValueTypeInt || slide[key].GetType() == Value::ValueTypeFloat)
                << name << "." << key;
        for (const char* key : {"transition", "equation"})
            EXPECT_EQ(slide[key].GetType(), Value::ValueTypeString) << name << "." << key;
    }
    // The panel is skipped because it nests four objects of its own, which were checked above; the
    // other effects are flat objects of numbers.
    for (const auto& [name, effect] : effects.AsMap()) {
        if (name == "map_buttons_panel")
            continue;
        ASSERT_EQ(effect.GetType(), Value::ValueTypeObject) << name;
        for (const auto& [key, number] : effect.AsMap())
            EXPECT_TRUE(number.GetType() == Value::ValueTypeInt || number.GetType() == Value::ValueTypeFloat)
                << name << "." << key;
    }
    for (const char* name : {"button_bounce", "button_idle_pulse", "button_press"})
        EXPECT_TRUE(effects.HasKey(name)) << name;
    // The files were all loaded by now, so one search of the log covers every load of this test.
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("Can't load config"), std::string::npos) << log;
}

TEST_P(ContentCheck, TheSplashShowsImagesOfItsPackageForSomeTime)
{
    const Value splash = game::CConfigManager::LoadConfig(u"project/splash.config");
    // A step of 0 would drop a phase of the splash, so each of the three times must be positive.
    for (const char* key : {"fade_in", "show", "fade_out"})
        EXPECT_GT(splash["config"][key].AsInt(), 0) << key;
    // The game's title is the start screen's as well, so it lives in the base package
    // "start".
    std::set<std::string> images = AssetsOf("splash", "Image");
    images.merge(AssetsOf("start", "Image"));
    // An empty list would leave the splash with nothing to show, and the loop below would pass
    // without a check.
    ASSERT_GT(splash["list"].Size(), 0);
    for (const Value& name : splash["list"].AsList())
        EXPECT_EQ(images.count(name.AsString()), 1u) << name.AsString();
}

TEST_P(ContentCheck, EveryNineSliceImageIsAnImageOfAPackage)
{
    const std::set<std::string> images = AllImages();
    // Taken from the shared config manager, so this is the table the running game uses and not a
    // fresh read of a file.
    const Value& slices = game::CConfigManager::GetInstance()->GetScale9Images();
    for (const char* name : {"button_back", "progress_back", "dialog_frame", "agreement_paper", "button_play",
             "button_accepted"})
        EXPECT_TRUE(slices.HasKey(name)) << name;
    // x, y, width and height of the centre that stretches.
    for (const auto& [name, centre] : slices.AsMap()) {
        EXPECT_EQ(images.count(name), 1u) << name;
        // Asserted before the four indexed reads that follow.
        ASSERT_EQ(centre.Size(), 4) << name;
        EXPECT_GE(centre[0].AsInt(), 0) << name;
        EXPECT_GE(centre[1].AsInt(), 0) << name;
        // The corner may lie at 0, but the centre needs a width and a height above 0, or there
        // would be nothing to stretch.
        EXPECT_GT(centre[2].AsInt(), 0) << name;
        EXPECT_GT(centre[3].AsInt(), 0) << name;
    }
}

TEST_P(ContentCheck, TheProfileFallsBackToTheMainOne)
{
    // Asks for the chain of xj_ru under both parameters, since it does not depend on the profile
    // in use; the profile in use is compared with the parameter afterwards.
    std::vector<std::string> chain;
    for (const zj::res::CAssetKey& key : zj::res::GetProjectProfiles().GetProfileChain(MakeKey("xj_ru")))
        chain.push_back(Text(key));
    EXPECT_EQ(chain, (std::vector<std::string>{"xj_ru", "xj"}));
    EXPECT_EQ(Text(zj::res::GetResourceManager()->GetProfile()), GetParam());
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("Can not find suitable profile"), std::string::npos) << log;
}

// Where "Meadow" has its "w", "Луг" leaves the green hill.
TEST_P(ContentCheck, TheGameLogoIsTheProfilesOwn)
{
    const std::shared_ptr<zj::graphics::CTexture> logo = Image("logo_game");
    ASSERT_NE(logo, nullptr);
    // The logo is stretched to 1200 x 700 from the top left corner, so the sampled point refers to
    // this rectangle and moves if it is changed.
    const apptest::CBackBufferReader frame = Draw({{logo, {0, 0, 1200, 700}, {0, 0, 0, 0}}});
    const uint32_t pixel = At(frame, 200, 540);
    // Green has to lead both other channels by more than 40, which no white or grey pixel does;
    // the other profile must be near white at the same point.
    if (std::string(GetParam()) == "xj_ru") {
        EXPECT_GT(Green(pixel), Red(pixel) + 40) << Hex(pixel);
        EXPECT_GT(Green(pixel), Blue(pixel) + 40) << Hex(pixel);
    } else {
        EXPECT_LE(Distance(pixel, 0xFFFFFF), 24) << Hex(pixel);
    }
}

TEST_P(ContentCheck, TheStartBackgroundShowsSkyGrassTowerAndBarn)
{
    const std::shared_ptr<zj::graphics::CTexture> background = Image("start_background");
    ASSERT_NE(background, nullptr);
    // Drawn over the whole design area, so the sampled points are positions on the screen as the
    // player sees it.
    const apptest::CBackBufferReader frame = Draw({{background, {0, 0, kDesignWidth, kDesignHeight}, {0, 0, 0, 0}}});
    // Sky blue at the top.
    const uint32_t sky = At(frame, 1365, 12);
    EXPECT_GT(Blue(sky), 170) << Hex(sky);
    // Blue alone is high in white as well; the lead over red is what tells sky from cloud.
    EXPECT_GT(Blue(sky), Red(sky) + 80) << Hex(sky);
    // Calm grass in the lower middle, under the buttons.
    for (const float y : {1100.0f, 1250.0f, 1350.0f}) {
        const uint32_t field = At(frame, 1365, y);
        EXPECT_GT(Green(field), Red(field) + 40) << y << " " << Hex(field);
        EXPECT_GT(Green(field), Blue(field) + 40) << y << " " << Hex(field);
    }
    // The white windmill tower on the right-hand hill.
    const uint32_t tower = At(frame, 2300, 690);
    // The smallest channel above 200 means that all three are high: a light, nearly white colour.
    EXPECT_GT(std::min({Red(tower), Green(tower), Blue(tower)}), 200) << Hex(tower);
    // Barn red at the barn's centre, left of the middle.
    const uint32_t barn = At(frame, 880, 850);
    EXPECT_GT(Red(barn), 150) << Hex(barn);
    EXPECT_GT(Red(barn), Green(barn) + 90) << Hex(barn);
    EXPECT_GT(Red(barn), Blue(barn) + 90) << Hex(barn);
}

// The button cuts its picture into one frame per state, side by side.
TEST_P(ContentCheck, TheFourButtonFramesDiffer)
{
    const std::shared_ptr<zj::graphics::CTexture> button = Image("button_back");
    ASSERT_NE(button, nullptr);
    std::vector<CPictureWidget::CPicture> frames;
    // Frame 1 is cut from the texture at x = 320 and drawn at x = 400, which leaves a gap of 80
    // between the frames. Its centre is sampled at 400 + 160 = 560.
    for (int16_t index = 0; index < 4; ++index)
        frames.push_back({button, {400.0f * static_cast<float>(index), 0, 320, 110},
            {static_cast<int16_t>(320 * index), 0, 320, 110}});
    const apptest::CBackBufferReader frame = Draw(frames);
    std::vector<uint32_t> centres;
    for (int index = 0; index < 4; ++index)
        centres.push_back(At(frame, 400.0f * static_cast<float>(index) + 160, 60));
    // Each pair is compared once, six for the four frames, so that two equal states are found even
    // when they are not neighbours.
    for (size_t a = 0; a < centres.size(); ++a) {
        for (size_t b = a + 1; b < centres.size(); ++b)
            EXPECT_GT(Distance(centres[a], centres[b]), 12) << a << " " << Hex(centres[a]) << " / " << b << " " << Hex(centres[b]);
    }
}

TEST_P(ContentCheck, TheFarmLevelRegistersWithItsScene)
{
    qe::CLevelRegistry& registry = qe::GetLevelRegistry();
    ASSERT_NE(registry.FindEntry(MakeKey("GameLevel")), nullptr);
    const std::unique_ptr<qe::CLevel> level = registry.CreateLevel("GameLevel");
    // The level owns its scene, so it has to live as long as the plain scene pointer below is
    // used.
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetSceneCount(), 1u);
    const qe::CScene* scene = level->GetScene(0);
    EXPECT_EQ(Text(scene->GetId()), "Game_01");
    EXPECT_EQ(scene->GetSize(), std::make_pair(2048, 1536));
    // The work area comes as a pointer to four numbers, which are copied into a vector for one
    // comparison. It has to cover the whole scene, from 0, 0 to its size.
    EXPECT_EQ(std::vector<int32_t>(scene->GetWorkArea(), scene->GetWorkArea() + 4), (std::vector<int32_t>{0, 0, 2048, 1536}));
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("Can not find any level"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can not load level data for path"), std::string::npos) << log;
}

TEST_P(ContentCheck, TheRenderEffectAndTheSoundGroupLoad)
{
    // A log of the test's own, begun here, so that lines from start-up do not count against these
    // two loads.
    CLogTail log;
    zj::graphics::CRenderEffectLibrary library;
    EXPECT_NE(library.CreateEffect(MakeKey("font_outline")), nullptr);
    // The groups are dropped before the lookup so that it does not answer from groups made
    // earlier, and dropped again afterwards to leave nothing to the next test.
    zj::res::DestroyCustomSoundGroups();
    EXPECT_EQ(zj::res::GroupCodeOf(MakeKey("game")), 4);
    zj::res::DestroyCustomSoundGroups();
    EXPECT_EQ(log.Text().find("[graphics][2]"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("[sound]"), std::string::npos) << log.Text();
}

// The look a button description of "windows.config" loads, as the common dialog picks it.
std::string LookOf(const Value& button)
{
    // The order decides: a named widget wins over an icon, and an icon over the flag. A button
    // with an icon and flag 8 therefore gets common_button_icon.
    if (button["widget"].GetType() == Value::ValueTypeString)
        return button["widget"].AsString();
    if (button["icon"].GetType() == Value::ValueTypeString)
        return "common_button_icon";
    // Tests a single bit: flags 8 and 12 give the buy look, while 5 does not contain the bit and
    // gives the plain one.
    return (button["flag"].AsInt() & 8) ? "common_button_buy" : "common_button";
}

TEST_P(ContentCheck, TheDialogFrameCentresAndGrowsInAndTheLooksNameTheirBacksAndScales)
{
    const CSettingsGroup* frame = Element("dialog_layouts", "common_dialog");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetAttribute(MakeKey("autocenter")), "true");
    EXPECT_EQ(frame->GetAttribute(MakeKey("animateshow")), "true");
    const CSettingsGroup* close = FindChild(*frame, "widget", "regular_close", true);
    ASSERT_NE(close, nullptr);
    // Hidden in the layout because not every dialog can be closed by a cross; the description's
    // close_button asks for it.
    EXPECT_EQ(close->GetAttribute(MakeKey("hidden")), "true");
    const std::set<std::string> images = AllImages();
    for (const char* look : {"common_button", "common_button_icon", "common_button_buy"}) {
        SCOPED_TRACE(look);
        const CSettingsGroup* button = Element("dialog_layouts", look, "button");
        ASSERT_NE(button, nullptr);
        const CSettingsGroup* properties = button->GetChild(MakeKey("properties"), false);
        ASSERT_NE(properties, nullptr);
        // A missing attribute reads as empty text, which is no image either, so it fails here too.
        for (const char* back : {"green_back", "blue_back"})
            EXPECT_EQ(images.count(properties->GetAttribute(MakeKey(back))), 1u) << back;
        // atof gives 0 for a missing or unreadable number, so the limit of 0.5 catches that as
        // well as a scale too small to read.
        for (const char* scale : {"label_normal_scale", "label_big_scale"})
            EXPECT_GT(std::atof(properties->GetAttribute(MakeKey(scale)).c_str()), 0.5) << scale;
        // Shown only for a purchase or when the description asks.
        EXPECT_EQ(FindChild(*button, "image", "glow", true)->GetAttribute(MakeKey("hidden")), "true");
    }
}

TEST_P(ContentCheck, EveryDialogOfTheWindowsConfigHasItsLayoutsAndButtonLooks)
{
    const Value config = game::CConfigManager::LoadConfig(u"project/windows.config");
    const Value& common = config["common"];
    ASSERT_EQ(common.GetType(), Value::ValueTypeObject);
    for (const char* name : {"no_internet", "server_busy_window", "new_update", "warning_window", "account_detached"})
        EXPECT_TRUE(common.HasKey(name)) << name;
    const zj::res::CGuiFactory* factory = zj::res::GetGuiFactory();
    // Every entry is checked and not just the five named above, so a dialog added to the config
    // needs its content layout and button looks as well.
    for (const auto& [name, description] : common.AsMap()) {
        SCOPED_TRACE(name);
        // The content layout of the dialog's name.
        EXPECT_NE(factory->FindTemplateRecord(MakeKey(name)), nullptr);
        ASSERT_EQ(description["buttons"].GetType(), Value::ValueTypeArray);
        EXPECT_GT(description["buttons"].Size(), 0);
        for (const Value& button : description["buttons"].AsList()) {
            EXPECT_EQ(button["id"].GetType(), Value::ValueTypeString);
            // The look is chosen by the same rules for each button; a name written into the widget
            // key is accepted only when a template of that name exists.
            EXPECT_NE(factory->FindTemplateRecord(MakeKey(LookOf(button))), nullptr) << LookOf(button);
        }
    }
    // The busy and detached dialogs close through the common handling of their one button.
    for (const char* name : {"server_busy_window", "account_detached"}) {
        // Asserted before the first button is indexed.
        ASSERT_EQ(common[name]["buttons"].Size(), 1) << name;
        EXPECT_EQ(common[name]["buttons"][0]["id"].AsString(), "close_button") << name;
        EXPECT_FALSE(common[name]["close_button"].AsBool()) << name;
    }
    // The guest warning: the farmer, "ok" to play and the cross to go back.
    const Value& warning = common["warning_window"];
    EXPECT_EQ(warning["giver"].AsString(), "giver_default");
    EXPECT_TRUE(warning["close_button"].AsBool());
    ASSERT_EQ(warning["buttons"].Size(), 1);
    // Must agree with the name of the button that the start-up screens test finds in the dialog
    // once it is drawn.
    EXPECT_EQ(warning["buttons"][0]["id"].AsString(), "ok");
}

// The folder of this test program, where its pictures for a person go.
fs::path OutputFolder()
{
    // The link leads to the running program on Linux. Where it cannot be read, error is set
    // instead of an exception and the current folder is used.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : program.parent_path();
}

// The frame's rectangle of pixels as a PNG.
void WritePng(const apptest::CBackBufferReader& frame, int left, int top, int width, int height, const fs::path& path)
{
    // The corner is clamped first, because the room left for the size depends on it: in a frame
    // 800 wide, left 700 with width 200 gives a width of 100. At least one pixel remains.
    left = std::clamp(left, 0, static_cast<int>(frame.width) - 1);
    top = std::clamp(top, 0, static_cast<int>(frame.height) - 1);
    width = std::clamp(width, 1, static_cast<int>(frame.width) - left);
    height = std::clamp(height, 1, static_cast<int>(frame.height) - top);
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    // Rows from top to bottom with four bytes for each pixel. Alpha is fixed at 255, since the
    // frame's colours carry none that the channel helpers read.
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const uint32_t colour = frame.At(x, y);
            rgba.insert(rgba.end(), {static_cast<uint8_t>(Red(colour)), static_cast<uint8_t>(Green(colour)),
                                        static_cast<uint8_t>(Blue(colour)), 255});
        }
    }
    const std::vector<uint8_t> bytes = zj::tools::sample::EncodePng(width, height, rgba);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also reports a file that could not be opened, because the stream is then already in a failed
    // state.
    EXPECT_TRUE(out.good()) << path;
}

// The design point at the centre of a widget on the screen.
zj::misc::CVector2 CentreOf(zj::gui::CBaseWidget& widget)
{
    // The position is the top left corner on the screen, so half the size is added: a widget at
    // 100, 40 of size 60 x 20 has its centre at 130, 50.
    const zj::misc::CVector2 at = widget.GetScreenPosition(true);
    const zj::misc::CVector2 size = widget.GetSize();
    return {at.x + size.x / 2, at.y + size.y / 2};
}

TEST_P(ContentCheck, TheNoConnectionDialogShowsItsParchmentAndGreenPlank)
{
    // Declared before the windows, so that it is destroyed after them.
    game::ui::test::CWidgetRegistryGuard registry;
    zj::misc::CRefPtr<game::ui::CWindow> window(new game::ui::CWindow(MakeKey("load_window")));
    ASSERT_TRUE(window->IsLayoutLoaded());
    // The dialog will be shown over the load window and not over the root, so two modal windows
    // are open and each is closed by its own owner.
    m_root->ShowModal(window);
    zj::misc::CRefPtr<game::ui::CCommonDialog> dialog(new game::ui::CCommonDialog(MakeKey("no_internet")));
    ASSERT_TRUE(dialog->IsLayoutLoaded());
    // Fills the dialog from its description, buttons included, which has to happen before it is
    // shown and before GetButtons is read.
    dialog->Setup("no_internet");
    EXPECT_TRUE(ShowSettled(*window, dialog));
    const apptest::CBackBufferReader frame = Draw({});

    zj::gui::CWidgetPtr parchment = dialog->FindChildWidget(MakeKey("frame"), true);
    ASSERT_NE(parchment, nullptr);
    const std::vector<game::ui::CButton*>& buttons = dialog->GetButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(Text(buttons[0]->GetName()), "ok");
    const zj::misc::CVector2 frameCentre = CentreOf(*parchment);
    const zj::misc::CVector2 buttonCentre = CentreOf(*buttons[0]);
    const uint32_t paper = At(frame, frameCentre.x, frameCentre.y);
    // A tolerance of 16 per channel around the paper's colour allows for filtering, but not for
    // the frame's picture being missing.
    EXPECT_LE(Distance(paper, 0xF3E2B8), 16) << Hex(paper);
    const uint32_t plank = At(frame, buttonCentre.x, buttonCentre.y);
    EXPECT_GT(Green(plank), Red(plank) + 40) << Hex(plank);
    EXPECT_GT(Green(plank), Blue(plank) + 40) << Hex(plank);

    const zj::misc::CVector2 origin = parchment->GetScreenPosition(true);
    const zj::misc::CVector2 size = parchment->GetSize();
    // One factor serves both axes, which holds while the window and the design have the same
    // proportions.
    const float scale = kWindowWidth / kDesignWidth;
    WritePng(frame, static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
        static_cast<int>(size.x * scale), static_cast<int>(size.y * scale),
        OutputFolder() / ("no_internet_dialog_" + std::string(GetParam()) + ".png"));
    // Closed from the inside out: first the dialog over the load window, then the load window over
    // the root.
    window->CloseModal();
    m_root->CloseModal();
}

// The start-up screens as their layouts draw them, each written as a PNG beside this test
// for a person to look at.
TEST_P(ContentCheck, TheStartUpScreensDrawTheirPicturesWhereThePlayerLooks)
{
    // Lives through all the blocks below. Each block shows one screen, draws it, writes it and
    // closes it before the next begins, so no screen is drawn over another by accident.
    game::ui::test::CWidgetRegistryGuard registry;
    const std::string profile = GetParam();
    // The profile is part of the name, as in screen_splash_xj.png, so the second profile does not
    // overwrite the pictures of the first.
    const auto write = [&](const apptest::CBackBufferReader& frame, const std::string& name) {
        WritePng(frame, 0, 0, kWindowWidth, kWindowHeight, OutputFolder() / ("screen_" + name + "_" + profile + ".png"));
    };
    {
        auto splash = ShowScreen("splash_window");
        const apptest::CBackBufferReader frame = Draw({});
        write(frame, "splash");
        EXPECT_LE(Distance(At(frame, 2000, 300), 0xFBF6E6), 16) << Hex(At(frame, 2000, 300));
        // The maker's logo in the middle, its sprout's soil on the bare ground.
        const uint32_t soil = At(frame, 1430, 782);
        // The exact shade is left open: red well above blue is enough to tell brown from the light
        // ground around it.
        EXPECT_GT(Red(soil), Blue(soil) + 40) << Hex(soil);
        const uint32_t grass = At(frame, 1365, 1500);
        EXPECT_GT(Green(grass), Red(grass) + 40) << Hex(grass);
        m_root->CloseModal();
    }
    {
        auto load = ShowScreen("load_window");
        const apptest::CBackBufferReader frame = Draw({});
        write(frame, "load");
        // The sunflower's brown heart in the middle, the sky paled by the veil.
        const uint32_t heart = At(frame, 1365, 728);
        EXPECT_GT(Red(heart), Blue(heart) + 40) << Hex(heart);
        // The upper limit on red keeps yellow petals from passing as the brown heart.
        EXPECT_LT(Red(heart), 170) << Hex(heart);
        const uint32_t sky = At(frame, 1365, 40);
        EXPECT_GT(Red(sky), 120) << Hex(sky);
        EXPECT_GT(Blue(sky), Red(sky) + 30) << Hex(sky);
        m_root->CloseModal();
    }
    {
        auto start = ShowScreen("start_window", {"simple_start_screen"});
        const apptest::CBackBufferReader frame = Draw({});
        write(frame, "start");
        // The button's position is taken from the widget, so the check follows the layout when the
        // button moves; the offset is in design units.
        const zj::misc::CVector2 map = CentreOf(*start->FindChildWidget(MakeKey("map"), true));
        const uint32_t leaf = At(frame, map.x, map.y + 40);
        EXPECT_GT(Green(leaf), Red(leaf) + 60) << Hex(leaf);
        const zj::misc::CVector2 guest = CentreOf(*start->FindChildWidget(MakeKey("guest"), true));
        // Below the caption centred on it.
        const uint32_t plank = At(frame, guest.x - 190, guest.y + 45);
        EXPECT_GT(Red(plank), Blue(plank) + 60) << Hex(plank);
        // The sails' hub on the windmill.
        const uint32_t hub = At(frame, 2260, 556);
        EXPECT_GT(Red(hub), Blue(hub) + 30) << Hex(hub);
        // Red above blue together with a low red means dark brown, which neither the sky nor the
        // white tower would give.
        EXPECT_LT(Red(hub), 140) << Hex(hub);

        // The agreement goes over the start window, so start is its owner here and later closes
        // it.
        zj::misc::CRefPtr<game::ui::CWindow> agreement(new game::ui::CWindow(MakeKey("user_agreement_window")));
        ASSERT_TRUE(agreement->IsLayoutLoaded());
        EXPECT_TRUE(ShowSettled(*start, agreement));
        const apptest::CBackBufferReader over = Draw({});
        write(over, "agreement");
        // The parchment between the panes, in the middle of the screen.
        EXPECT_LE(Distance(At(over, 1365, 768), 0xF6E8C3), 24) << Hex(At(over, 1365, 768));
        for (const char* button : {"agreement_1", "agreement_2"}) {
            const zj::misc::CVector2 centre = CentreOf(*agreement->FindChildWidget(MakeKey(button), true));
            // The buttons belong in the lower part of the screen, below its middle at 768.
            EXPECT_GT(centre.y, 1100) << button;
            const uint32_t wood = At(over, centre.x - 380, centre.y);
            EXPECT_GT(Red(wood), Blue(wood) + 60) << button << " " << Hex(wood);
        }
        // Accepted, as the window marks a pressed button: the greyed plank with its green
        // tick at the left end.
        for (const char* name : {"agreement_1", "agreement_2"}) {
            // The window shown here is a plain one without the agreement's handling of clicks, so
            // the test applies the accepted state itself: it disables the button and gives it the
            // look that its property names.
            auto* button = dynamic_cast<game::ui::CButton*>(agreement->FindChildWidget(MakeKey(name), true).get());
            ASSERT_NE(button, nullptr) << name;
            button->Disable();
            button->SetBackground(MakeKey(button->GetProperty("diasable_state")));
        }
        // The update comes after the changes to both buttons and before the frame that is to show
        // them.
        app->GetWidgetManager().Update();
        const apptest::CBackBufferReader accepted = Draw({});
        write(accepted, "agreement_accepted");
        for (const char* name : {"agreement_1", "agreement_2"}) {
            zj::gui::CBaseWidget& button = *agreement->FindChildWidget(MakeKey(name), true);
            const zj::misc::CVector2 at = button.GetScreenPosition(true);
            // Below the centred caption, which would tint the grey.
            const uint32_t grey = At(accepted, at.x + 600, at.y + 126);
            // The spread between the largest and the smallest channel measures how grey a colour
            // is: 150, 140, 135 spread by 15 and pass, while a brown plank spreads far more.
            EXPECT_LT(std::max({Red(grey), Green(grey), Blue(grey)}) - std::min({Red(grey), Green(grey), Blue(grey)}), 24)
                << name << " " << Hex(grey);
            const uint32_t tick = At(accepted, at.x + 82, at.y + 88);
            EXPECT_GT(Green(tick), Red(tick) + 40) << name << " " << Hex(tick);
        }
        // Closes the agreement but leaves the start window open, so the warning below appears over
        // the same screen.
        start->CloseModal();

        // The guest warning: the farmer beside the text, the green "ok" and the close cross.
        zj::misc::CRefPtr<game::ui::CCommonDialog> warning(new game::ui::CCommonDialog(MakeKey("warning_window")));
        ASSERT_TRUE(warning->IsLayoutLoaded());
        warning->Setup("warning_window");
        // True because the frame of the common dialog is set to grow in, which the layout test
        // checks.
        EXPECT_TRUE(ShowSettled(*start, warning));
        const apptest::CBackBufferReader dialog = Draw({});
        write(dialog, "guest_warning");
        ASSERT_EQ(warning->GetButtons().size(), 1u);
        EXPECT_EQ(Text(warning->GetButtons()[0]->GetName()), "ok");
        const zj::misc::CVector2 ok = CentreOf(*warning->GetButtons()[0]);
        // Above the caption centred on it.
        const uint32_t okPlank = At(dialog, ok.x, ok.y - 38);
        EXPECT_GT(Green(okPlank), Red(okPlank) + 40) << Hex(okPlank);
        // The layout gives this widget as hidden and warning_window asks for a close button, so
        // the flag must be off after Setup.
        EXPECT_FALSE(warning->FindChildWidget(MakeKey("regular_close"), true)->GetFlags() & 1u);
        start->CloseModal();
        m_root->CloseModal();
    }
    {
        // The animated sky: a second later the near cloud has drifted and the sails have
        // turned a sixth of a round (the lower half of their circle, where no cloud
        // passes, shows it), while the farm stays as it was.
        auto animated = ShowScreen("start_window", {"anim_start_screen"});
        // The first frame after the screen has settled is the reference; the later frame is
        // compared with it pixel by pixel instead of with fixed colours.
        const apptest::CBackBufferReader before = Draw({});
        // Ten steps of 100 ms make the second; an update after each step lets the clip advance in
        // small moves.
        for (int step = 0; step < 10; ++step) {
            m_time.Step(100);
            app->GetWidgetManager().Update();
        }
        const apptest::CBackBufferReader frame = Draw({});
        write(frame, "start_animated");
        int drifted = 0;
        // Samples a row across the sky every 20 design units and counts the points that changed.
        // More than four are required, so that a single changed edge is not enough.
        for (float x = 0; x < kDesignWidth; x += 20)
            drifted += Distance(At(before, x, 190), At(frame, x, 190)) > 24;
        EXPECT_GT(drifted, 4);
        int turned = 0;
        // Points on a circle of radius 180 around 2260, 540. The y axis points down, so angles
        // between 0 and pi lie in the lower half: near 1.57 the point is about 2260, 720.
        for (float angle = 0.1f; angle < 3.1f; angle += 0.1f)
            turned += Distance(At(before, 2260 + 180 * std::cos(angle), 540 + 180 * std::sin(angle)),
                          At(frame, 2260 + 180 * std::cos(angle), 540 + 180 * std::sin(angle))) > 24;
        EXPECT_GT(turned, 4);
        // Compared exactly, without a tolerance: the barn, the grass and the tower belong to the
        // still background and must not change by a single shade.
        for (const auto& [x, y] : {std::pair{880.0f, 850.0f}, std::pair{1365.0f, 1300.0f}, std::pair{2300.0f, 800.0f}})
            EXPECT_EQ(At(before, x, y), At(frame, x, y)) << x << " " << y;
        m_root->CloseModal();
    }
    {
        auto comics = ShowScreen("start_comics_window");
        auto* clip = dynamic_cast<zj::gui::CClipWidget*>(comics->FindChildWidget(MakeKey("clip"), true).get());
        ASSERT_NE(clip, nullptr);
        // One millisecond past the clip's 5000, so the comics are drawn in their final state with
        // all panels in place.
        clip->GetClip().SetTime(5001);
        const apptest::CBackBufferReader frame = Draw({});
        write(frame, "comics");
        // The panels' white borders, and the soil of the first one.
        for (const float x : {545.0f, 1365.0f, 2185.0f})
            EXPECT_LE(Distance(At(frame, x, 334), 0xFFFFFF), 16) << x << " " << Hex(At(frame, x, 334));
        const uint32_t soil = At(frame, 545, 950);
        EXPECT_GT(Red(soil), Blue(soil) + 30) << Hex(soil);
        // A low red with a lead over blue asks for dark soil and rules out the white border and
        // light paper.
        EXPECT_LT(Red(soil), 120) << Hex(soil);
        m_root->CloseModal();
    }
}

// Both panes of the user agreement hold six paragraphs, more than their viewports show,
// so each scrolls and the pieces outside it are culled.
TEST_P(ContentCheck, EachAgreementPaneScrollsThroughSixParagraphs)
{
    game::ui::test::CWidgetRegistryGuard registry;
    zj::misc::CRefPtr<game::ui::CWindow> window(new game::ui::CWindow(MakeKey("user_agreement_window")));
    ASSERT_TRUE(window->IsLayoutLoaded());
    for (const char* side : {"left", "right"}) {
        SCOPED_TRACE(side);
        // The cast fails when the element is not built as the game's own scroll widget, for which
        // the layout's element name and the widget registry have to agree.
        auto* scroll = dynamic_cast<game::CScrollWidget*>(
            window->FindChild(MakeKey(std::string(side) + "_scroll"), true).get());
        ASSERT_NE(scroll, nullptr);
        const zj::gui::CWidgetPtr column = window->FindChildWidget(MakeKey(std::string("text_") + side), true);
        ASSERT_NE(column, nullptr);
        // The children get their places here, so it has to come before any position, size or
        // visible rectangle is read.
        scroll->ArrangeChildren(1);
        std::vector<zj::graphics::CRectF> pieces;
        for (const zj::gui::CWidgetPtr& child : column->GetChildIterator()) {
            const zj::misc::CVector2 at = child->GetPosition(false);
            const zj::misc::CVector2 size = child->GetSize();
            // Counts the text pieces that take up room: a width of 0.5 becomes 0 as a whole number
            // and is left out, like children of another name.
            if (Text(child->GetName()) == "text" && static_cast<int>(size.x) != 0 && static_cast<int>(size.y) != 0)
                pieces.push_back({at.x, at.y, size.x, size.y});
        }
        ASSERT_EQ(pieces.size(), 6u);
        // The column must be at least 1.3 times as high as the viewport, so that there is clearly
        // something to scroll.
        EXPECT_GT(column->GetSize().y, scroll->GetViewportHeight() * 1.3f);
        const zj::graphics::CRectF visible = scroll->GetVisibleRect();
        int shown = 0;
        for (const zj::graphics::CRectF& piece : pieces) {
            // Two rectangles overlap when each begins before the other ends, on both axes. The
            // comparisons are strict, so a piece that begins exactly where the view ends does not
            // count as shown.
            shown += piece.x < visible.x + visible.width && visible.x < piece.x + piece.width &&
                piece.y < visible.y + visible.height && visible.y < piece.y + piece.height;
        }
        EXPECT_GE(shown, 2);
        // At most five of the six, so at least one paragraph lies wholly outside the view.
        EXPECT_LE(shown, 5);
    }
}

// A newer client version in the command server's dictionaries would hold the start screen
// at the update notice.
TEST(ContentCommandServerData, AnnounceNoClientVersionAboveThisOne)
{
    // Kept in a local for the whole test, because constants is a reference into it. The test needs
    // no application, so it stands outside the fixture.
    const Value dictionaries = Value::FromJson(ReadFile(fs::path(MEADOW_COMMAND_SERVER_DATA) / "dicts.json"));
    const Value& constants = dictionaries["dicts"]["constants"];
    ASSERT_EQ(constants.GetType(), Value::ValueTypeArray);
    const game::Version client("1.1.0");
    int versions = 0;
    for (const Value& constant : constants.AsList()) {
        const std::string& key = constant["key"].AsString();
        // The length is checked first, since size() - 8 would wrap around for a shorter key.
        // "min_version" has 11 characters and is compared from position 3.
        if (key.size() < 8 || key.compare(key.size() - 8, 8, "_version") != 0)
            continue;
        // An equal version passes; only a higher one would announce an update.
        EXPECT_TRUE(client >= game::Version(constant["value"].AsString())) << key << " " << constant["value"].AsString();
        ++versions;
    }
    // If no key had this ending, the loop would check nothing and still pass.
    EXPECT_GE(versions, 1);
}

// Each ContentCheck test runs twice, with a new application for each profile.
INSTANTIATE_TEST_SUITE_P(Profiles, ContentCheck, testing::Values("xj", "xj_ru"));

// The ids of the "$<id>" texts anywhere in value.
void CollectStringRefs(const Value& value, std::set<int32_t>& ids)
{
    if (value.GetType() == Value::ValueTypeString) {
        const std::string& text = value.AsString();
        // The $ must be the first character, with something after it: "$1272" gives 1272, while a
        // lone "$" or a price in the middle of a text is ignored.
        if (text.size() > 1 && text[0] == '$')
            ids.insert(std::atoi(text.c_str() + 1));
    } else if (value.GetType() == Value::ValueTypeArray) {
        for (const Value& item : value.AsList())
            CollectStringRefs(item, ids);
    } else if (value.GetType() == Value::ValueTypeObject) {
        // Keys are not looked at, only the values below them, to any depth of objects and arrays.
        for (const auto& [key, item] : value.AsMap())
            CollectStringRefs(item, ids);
    }
}

// The ids the layouts, the dialogs' descriptions and the screens' settings show: "$<id>"
// texts and the download labels.
std::set<int32_t> UsedStringIds()
{
    std::set<int32_t> ids;
    CollectStringRefs(game::CConfigManager::LoadConfig(u"project/windows.config"), ids);
    CollectStringRefs(game::CConfigManager::LoadConfig(u"project/misc.config"), ids);
    for (const CLayoutCase& layout : kLayouts) {
        const CSettingsGroup* element =
            zj::res::GetGuiFactory()->FindGuiElement(MakeKey(layout.asset), MakeKey(layout.tag), layout.element, false);
        EXPECT_NE(element, nullptr) << layout.element;
        // The function returns a value, so it cannot use ASSERT; the failure is recorded and the
        // missing element skipped before it is dereferenced.
        if (element == nullptr)
            continue;
        Walk(*element, [&](const CSettingsGroup& node) {
            // Looks at every attribute and not just text, so a reference under any other name is
            // found as well.
            for (size_t index = 0; index < node.GetAttributeCount(); ++index) {
                const std::string& value = node.GetAttribute(node.GetAttributeKey(index));
                if (value.size() > 1 && value[0] == '$')
                    ids.insert(std::atoi(value.c_str() + 1));
            }
        });
    }
    const Value& download =
        game::CConfigManager::GetInstance()->GetMiscSettings()["start_sceen_download_settings"];
    // The download labels are plain numbers in the config, which the search for "$" texts passes
    // over, so they are added by hand.
    ids.insert(download["prepare_label"].AsInt());
    for (const Value& label : download["download_labels"].AsList())
        ids.insert(label.AsInt());
    return ids;
}

// The profile and the language vary independently, and table names the result that is expected
// from the two.
struct CLanguageCase {
    const char* profile;
    const char* lang;
    // The strings file whose texts the game shows.
    const char* table;
};

// GoogleTest finds this function by the argument's type and prints the case in words instead of
// the bytes of three pointers.
void PrintTo(const CLanguageCase& language, std::ostream* out)
{
    *out << language.profile << " " << language.lang;
}

class ContentStrings : public CContentFixture, public testing::WithParamInterface<CLanguageCase> {
protected:
    void SetUp() override
    {
        CContentFixture::SetUp();
        // Set before Start, so that the strings are chosen under this language.
        m_language = std::make_unique<CScopedLanguage>(GetParam().lang);
        Start(GetParam().profile);
    }

    void TearDown() override
    {
        CContentFixture::TearDown();
        m_language.reset();
    }

    std::unique_ptr<CScopedLanguage> m_language;
};

TEST_P(ContentStrings, EveryUsedIdShowsTheTextOfTheLanguagesTable)
{
    const CLanguageCase& language = GetParam();
    // Read from the source table by the test itself, so the texts shown by the game are compared
    // with something that did not pass through its string factory.
    const std::map<int32_t, std::string> table = ReadStringTable(language.table);
    std::set<int32_t> used = UsedStringIds();
    EXPECT_EQ(used.count(1272), 1u);
    EXPECT_EQ(used.count(2000), 1u);
    // The load text, the agreement's title, buttons and paragraphs, the guest and detached
    // dialogs; the comics' hint is its clip's.
    for (const auto& [first, last] : {std::pair{2010, 2013}, std::pair{2020, 2025}, std::pair{2030, 2035},
             std::pair{2040, 2044}, std::pair{2100, 2107}}) {
        // Pins down that the search has found these ids; without it, a search that missed a layout
        // would shorten the list and the test would still pass.
        for (int32_t id = first; id <= last; ++id)
            EXPECT_EQ(used.count(id), 1u) << id;
    }
    // UsedStringIds does not look into clips, so this id is added here.
    used.insert(2058);
    for (int32_t id : used) {
        const std::string shown = zj::core::WideToUtf8(zj::res::GetStringsFactory()->GetString(id));
        EXPECT_EQ(shown.find("is not found"), std::string::npos) << id;
        // Asserted before table.at, which throws for an id that is not there.
        ASSERT_EQ(table.count(id), 1u) << id;
        EXPECT_EQ(shown, table.at(id)) << id;
    }
}

// Every label of the layouts shows its text in the font of its template: "$<id>" texts in
// the language's table, and the fixed placeholders as they are.
TEST_P(ContentStrings, EveryLabelsTextIsAStringWithAGlyphForEachCharacterInItsFont)
{
    int labels = 0;
    for (const CLayoutCase& layout : kLayouts) {
        const CSettingsGroup* element =
            zj::res::GetGuiFactory()->FindGuiElement(MakeKey(layout.asset), MakeKey(layout.tag), layout.element, false);
        ASSERT_NE(element, nullptr) << layout.element;
        const CSettingsGroup* templates = zj::res::GetGuiFactory()->GetTemplates(MakeKey(layout.asset));
        ASSERT_NE(templates, nullptr) << layout.asset;
        Walk(*element, [&](const CSettingsGroup& node) {
            // Leaves the visitor for this node only; the labels below it are still reached.
            if (KeyText(node.GetName()) != "label")
                return;
            const std::string& id = node.GetAttribute(MakeKey("id"));
            const std::string& text = node.GetAttribute(MakeKey("text"));
            // A text the window fills, or a number it writes into its placeholder.
            const bool placeholder = text.empty() || text == "+%d" || (layout.tag == std::string("button"));
            // A label with a fixed text of its own would stay the same in every language, so
            // anything except a reference or a placeholder fails.
            EXPECT_TRUE(placeholder || (text.size() > 1 && text[0] == '$')) << layout.element << " " << id << " " << text;
            const CSettingsGroup* labelTemplate =
                FindChild(*templates, "label_template", node.GetAttribute(MakeKey("label_template")).c_str(), false);
            // Inside the lambda an ASSERT ends just the visit of this node. It keeps the null
            // template from being used, and the walk continues with the next node.
            ASSERT_NE(labelTemplate, nullptr) << id;
            zj::fonts::CFont* font =
                zj::res::GetFontsFactory()->GetFont(MakeKey(labelTemplate->GetAttribute(MakeKey("font"))));
            ASSERT_NE(font, nullptr) << id;
            // Replaces "$<id>" by the language's text and leaves a placeholder as it is; an empty
            // text gives no characters to check.
            const std::u16string shown = zj::res::GetStringsFactory()->ExpandStringRefsAnsi(text);
            for (char16_t code : shown) {
                zj::fonts::CFont::GlyphRef glyph;
                EXPECT_TRUE(font->GetGlyph(glyph, code)) << id << " U+" << std::hex << int(code);
            }
            ++labels;
        });
    }
    // Keeps the test from passing when the walk finds few labels or none.
    EXPECT_GT(labels, 20);
}

INSTANTIATE_TEST_SUITE_P(Languages, ContentStrings,
    testing::Values(CLanguageCase{"xj", "en_US.UTF-8", "en"}, CLanguageCase{"xj", "ru_RU.UTF-8", "ru"},
        CLanguageCase{"xj_ru", "ru_RU.UTF-8", "ru"}, CLanguageCase{"xj_ru", "en_GB.UTF-8", "en"},
        // A language without a table gets the first one.
        CLanguageCase{"xj", "de_DE.UTF-8", "en"}),
    [](const testing::TestParamInfo<CLanguageCase>& info) {
        // Test names may hold just letters, digits and underscores and must differ, so the
        // language is cut to two letters: xj_ru with en_GB.UTF-8 becomes xj_ru_en.
        return std::string(info.param.profile) + "_" + std::string(info.param.lang).substr(0, 2);
    });

TEST(ContentStringTables, BothLanguagesHoldTheSameIds)
{
    std::set<int32_t> english;
    std::set<int32_t> russian;
    for (const auto& entry : ReadStringTable("en"))
        english.insert(entry.first);
    for (const auto& entry : ReadStringTable("ru"))
        russian.insert(entry.first);
    // Two empty tables would be equal too, for example when neither file could be read.
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(english, russian);
    EXPECT_EQ(ReadStringTable("en").at(1272), "Play");
    EXPECT_EQ(ReadStringTable("ru").at(1272), "Играть");
}

// Start-up as the program does it: the first frames after GameInit, which requested the
// splash scene.
class ContentBoot : public CContentFixture {
protected:
    bool HasDebugLine(const std::string& text) const
    {
        // Searches the lines that the test application has collected, each for the text anywhere
        // in it, so prefixes do not matter.
        return std::any_of(app->debugLines.begin(), app->debugLines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ContentBoot, TheFirstFramesLoadTheSplashPackageAndTheVectorFonts)
{
    // Without the scene packages, so a loaded splash package at the end is the work of the game's
    // own frames and not of the fixture.
    Start("xj", false);
    // The load is requested and finished over several frames, each updated before it is drawn as
    // in the running game.
    for (int frame = 0; frame < 3; ++frame) {
        app->UpdateFrame();
        app->RenderFrame();
    }
    EXPECT_TRUE(HasDebugLine("CSceneManager::SwitchToScene SceneType 1"));
    EXPECT_FALSE(HasDebugLine("ContentDownloader: Unknown package state"));
    EXPECT_EQ(app->GetSceneManager()->GetRequestedScene(), 1);
    const std::shared_ptr<zj::res::CPackage> splash = Package("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetState(), zj::res::CPackage::kStateLoaded);
    for (const char* font : {"dialog_vfont", "monster_vfont"})
        EXPECT_NE(zj::res::GetFontsFactory()->GetFont(MakeKey(font)), nullptr) << font;
    const std::string log = m_log.Text();
    // One pass over the log for the messages that a gap in the content would leave; the log
    // reaches back to before the application was made.
    for (const char* fault : {"is not registered", "Can't load config", "Can not find any level", "Abnormal usage"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
}

// The Russian edition's settings in the shared data folder for one test.
class CScopedRussianSettings {
public:
    CScopedRussianSettings()
        : m_path(ProgramFolder() / "shared" / "Orvane Tovarin" / "Meadow" / "win.game.xml")
    {
        fs::create_directories(m_path.parent_path());
        fs::copy_file(fs::path(MEADOW_CONTENT_SOURCE) / "win.game.xml", m_path, fs::copy_options::overwrite_existing);
        // Settings already read are dropped after the file is in place, so that the next reader
        // takes the file into account.
        zj::core::DestroyAppSettings();
    }
    ~CScopedRussianSettings()
    {
        // A destructor must not throw, so a failed removal is ignored. The settings are dropped
        // again, which keeps the Russian ones out of the following tests.
        std::error_code ignored;
        fs::remove(m_path, ignored);
        zj::core::DestroyAppSettings();
    }

private:
    fs::path m_path;
};

TEST_F(ContentBoot, TheRussianSettingsAndLanguageGiveTheRussianProfileAndTable)
{
    // The settings and the language come before the locale is read, because the profile is worked
    // out from them and then handed to Start, as the program would do.
    CScopedRussianSettings settings;
    CScopedLanguage language("ru_RU.UTF-8");
    const std::string profile = integration::ResourceProfileFor(integration::ReadAppLocale());
    EXPECT_EQ(profile, "xj_ru");
    Start(profile.c_str(), false);
    EXPECT_EQ(Text(zj::res::GetResourceManager()->GetProfile()), "xj_ru");
    EXPECT_EQ(zj::core::WideToUtf8(zj::res::GetStringsFactory()->GetString(1272)), "Играть");
    // Both scopes above end with the test body, while TearDown runs later; the application is
    // destroyed here so that its settings and language are still in place when it closes.
    app.reset();
}

} // namespace
} // namespace content::test
