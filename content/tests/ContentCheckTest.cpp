// The sample content as the game reads it: the built program folder in binary mode (the
// packages from "game.pack"), on the headless device, once for each resource profile.
#include "ContentTestSupport.h"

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
#include "engine/gui/GuiFactory.h"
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
#include "game/app/testing/TestGameApplication.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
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

const std::vector<std::string> kBasePackages = {
    "main_package", "fonts", "gui", "gui_common", "start", "sound", "givers", "music"};
// Loaded by the waiting handler and the splash scene.
const std::vector<std::string> kScenePackages = {"game_activity", "splash"};

// The window shows the design of 2048 x 1536 at half size.
constexpr uint32_t kWindowWidth = 1024;
constexpr uint32_t kWindowHeight = 768;
constexpr float kDesignWidth = 2048;
constexpr float kDesignHeight = 1536;

std::string Text(const zj::core::CKeyString& key) { return std::string(KeyText(key)); }

// Draws pictures of the graphics factory, or parts of them (texels of zero size: the
// whole), at design positions.
class CPictureWidget : public zj::gui::CWidget {
public:
    struct CPicture {
        std::shared_ptr<zj::graphics::CTexture> texture;
        zj::graphics::CRectF rect;
        zj::graphics::CTexelRect texels;
    };

    CPictureWidget() : zj::gui::CWidget(MakeKey("pictures"), 0, 0) {}

    void Render(zj::graphics::CRenderer& renderer) override
    {
        for (const CPicture& picture : pictures)
            renderer.DrawImage(picture.texture.get(), picture.rect, picture.texels, zj::graphics::CColor(0xFFFFFFFFu));
    }

    std::vector<CPicture> pictures;
};

// Channels of 0x00RRGGBB.
int Red(uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFF); }
int Green(uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFF); }
int Blue(uint32_t colour) { return static_cast<int>(colour & 0xFF); }
int Distance(uint32_t a, uint32_t b)
{
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}
std::string Hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%06x", colour & 0xFFFFFFu);
    return text;
}

// Every node below node (itself included), depth-first.
void Walk(const CSettingsGroup& node, const std::function<void(const CSettingsGroup&)>& visit)
{
    visit(node);
    for (const CSettingsGroup* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        Walk(*child, visit);
}

const CSettingsGroup* FindChild(const CSettingsGroup& node, const char* element, const char* id, bool recursive)
{
    return node.GetChildByAttribute(MakeKey(element), MakeKey("id"), id, recursive);
}

// The application over the built program folder for one profile, with every package of
// the first scenes loaded.
class CContentFixture : public testing::Test {
protected:
    void SetUp() override { platform::window::SetWindowBackend(&m_backend); }

    void TearDown() override
    {
        m_picture.reset();
        m_root.reset();
        m_scenePackages.reset();
        app.reset();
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
        ASSERT_TRUE(app->Init());
        ASSERT_TRUE(app->ChangeScreenMode(false, true, kWindowWidth, kWindowHeight));
        platform::MSG message{};
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&message);
        app->GetRenderer().SetSourceSize(static_cast<uint32_t>(kDesignWidth), static_cast<uint32_t>(kDesignHeight));
        m_scenePackages = std::make_unique<zj::res::CHeldPackages>();
        for (const std::string& id : scenePackages ? kScenePackages : std::vector<std::string>())
            EXPECT_EQ(zj::res::GetResourceManager()->LoadPackage(MakeKey(id), m_scenePackages.get()), 0) << id;
        for (const std::weak_ptr<zj::res::CPackage>& held : m_scenePackages->GetPackages()) {
            if (std::shared_ptr<zj::res::CPackage> package = held.lock())
                package->CompletePendingOperation();
        }
        m_root = zj::misc::CRefPtr<zj::gui::CWindow>(new zj::gui::CWindow);
        m_root->SetSize(kDesignWidth, kDesignHeight);
        m_picture = zj::misc::CRefPtr<CPictureWidget>(new CPictureWidget);
        m_picture->SetSize(kDesignWidth, kDesignHeight);
        m_root->AddChild(m_picture);
        app->SetRootWindow(m_root);
        app->GetWidgetManager().Update();
    }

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
        if (package == nullptr || package->GetEntries() == nullptr)
            return ids;
        for (const auto& entry : package->GetEntries()->GetEntries()) {
            if (Text(entry->GetType()) == type)
                ids.insert(Text(entry->GetId()));
        }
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
        m_picture->pictures = std::move(pictures);
        app->RenderFrame();
        apptest::CBackBufferReader frame;
        EXPECT_TRUE(frame.Read());
        EXPECT_EQ(frame.width, kWindowWidth);
        m_picture->pictures.clear();
        return frame;
    }

    std::shared_ptr<zj::graphics::CTexture> Image(const char* id)
    {
        std::shared_ptr<zj::graphics::CTexture> texture = zj::res::GetGraphicsFactory()->GetImage(MakeKey(id));
        EXPECT_NE(texture, nullptr) << id;
        return texture;
    }

    // The design point's pixel of a frame.
    static uint32_t At(const apptest::CBackBufferReader& frame, float x, float y)
    {
        return frame.At(static_cast<int>(x * kWindowWidth / kDesignWidth), static_cast<int>(y * kWindowHeight / kDesignHeight));
    }

    const CSettingsGroup* Element(const char* asset, const char* id, const char* tag = "widget")
    {
        return zj::res::GetGuiFactory()->FindGuiElement(MakeKey(asset), MakeKey(tag), id, false);
    }

    zj::test::CScopedTimeManager m_time;
    platform::window::CScriptedWindowBackend m_backend;
    // From before the application is made, so that start-up's lines are in it.
    CLogTail m_log;
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::unique_ptr<zj::res::CHeldPackages> m_scenePackages;
    zj::misc::CRefPtr<zj::gui::CWindow> m_root;
    zj::misc::CRefPtr<CPictureWidget> m_picture;
};

class ContentCheck : public CContentFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        CContentFixture::SetUp();
        Start(GetParam());
    }
};

TEST_P(ContentCheck, TheSettingsAskForBinaryModeAndTitleTheWindow)
{
    const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
    EXPECT_FALSE(settings->IsLiveResourceProfile());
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
    EXPECT_EQ(ids, expected);
    for (const std::string& id : expected) {
        const std::shared_ptr<zj::res::CPackage> package = Package(id);
        ASSERT_NE(package, nullptr) << id;
        EXPECT_EQ(package->GetState(), zj::res::CPackage::kStateLoaded) << id;
    }
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("[res][3]"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not registered"), std::string::npos) << log;
    EXPECT_EQ(log.find("has non unique id"), std::string::npos) << log;
}

// One child a Part looks up: under the layout element, or under the parent found first.
struct CChildLookup {
    const char* element;
    const char* id;
    bool recursive;
    const char* parentElement = nullptr;
    const char* parentId = nullptr;
};

struct CLayoutCase {
    const char* asset;
    const char* element;
    std::vector<CChildLookup> children;
    // The element's own name in the layout file.
    const char* tag = "widget";
};

// What every button look of the common dialog holds.
const std::vector<CChildLookup> kLookChildren = {{"label", "label", true}, {"image", "glow", true}};

const CLayoutCase kLayouts[] = {
    {"gui_common_layouts", "load_window", {}},
    {"splash_layouts", "splash_window", {{"image", "logo", false}}},
    {"activity_layouts", "activity_window", {{"image", "spinner", true}}},
    {"start_layouts", "start_window",
        {{"image", "simple_start_screen", false}, {"widget", "icon_for_store", true}, {"button", "map", true},
            {"label", "count_money", false, "button", "map"}, {"button", "guest", true},
            {"widget", "progress_download", true}, {"progressbar", "progress", true},
            {"label", "progress_label", false, "widget", "progress_download"}, {"label", "text_download", true}}},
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
            if (child.parentElement != nullptr)
                parent = FindChild(*element, child.parentElement, child.parentId, true);
            ASSERT_NE(parent, nullptr) << child.parentId;
            EXPECT_NE(FindChild(*parent, child.element, child.id, child.recursive), nullptr) << child.element << " " << child.id;
        }
    }
}

TEST_P(ContentCheck, TheStartWindowShowsItsSimpleScreenAndTheButtonsTheirTexts)
{
    const CSettingsGroup* start = Element("start_layouts", "start_window");
    ASSERT_NE(start, nullptr);
    bool animated = false;
    Walk(*start, [&](const CSettingsGroup& node) { animated |= node.GetAttribute(MakeKey("id")) == "anim_start_screen"; });
    EXPECT_FALSE(animated);
    const CSettingsGroup* screen = FindChild(*start, "image", "simple_start_screen", false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetAttribute(MakeKey("image")), "start_background");
    const CSettingsGroup* map = FindChild(*start, "button", "map", true);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetAttribute(MakeKey("text")), "$1272");
    EXPECT_EQ(FindChild(*map, "label", "count_money", false)->GetAttribute(MakeKey("text")), "%d");
    // The first progress bar at any depth is the download's own.
    const CSettingsGroup* progress = FindChild(*start, "progressbar", "progress", true);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetParent()->GetAttribute(MakeKey("id")), "progress_download");
    const CSettingsGroup* templates = zj::res::GetGuiFactory()->GetTemplates(MakeKey("start_layouts"));
    ASSERT_NE(templates, nullptr);
    for (const char* name : {"window_template", "label_template", "button_template"})
        EXPECT_NE(templates->GetChild(MakeKey(name), false), nullptr) << name;
    EXPECT_EQ(templates->GetChild(MakeKey("label_template"), false)->GetAttribute(MakeKey("font")), "main_font");
    EXPECT_NE(zj::res::GetGuiFactory()->GetTemplates(MakeKey("gui_templates")), nullptr);
}

TEST_P(ContentCheck, EveryImageTheLayoutsNameIsAnImageOfAPackage)
{
    const std::set<std::string> images = AllImages();
    const CSettingsGroup* templates = zj::res::GetGuiFactory()->GetTemplates(MakeKey("start_layouts"));
    ASSERT_NE(templates, nullptr);
    std::vector<const CSettingsGroup*> roots = {templates};
    for (const CLayoutCase& layout : kLayouts)
        roots.push_back(Element(layout.asset, layout.element, layout.tag));
    for (const CSettingsGroup* root : roots) {
        ASSERT_NE(root, nullptr);
        Walk(*root, [&](const CSettingsGroup& node) {
            const std::string& image = node.GetAttribute(MakeKey("image"));
            EXPECT_TRUE(image.empty() || images.count(image) == 1) << image;
        });
    }
    for (const char* cursor : {"gui_cursors_pointer", "gui_cursors_hand", "gui_cursors_text", "gui_cursors_hourglass"})
        EXPECT_EQ(AssetsOf("gui_common", "Image").count(cursor), 1u) << cursor;
}

TEST_P(ContentCheck, TheVectorFontsLoadFromTheirFiles)
{
    zj::res::CFilesFactory* files = zj::res::GetFilesFactory();
    zj::res::SFileRecord face;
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
        ASSERT_TRUE(settings.Load(file.data.data, file.data.size));
        EXPECT_EQ(Text(settings.id), font.id);
        EXPECT_EQ(settings.charHeight, font.height);
        EXPECT_EQ(Text(settings.effectId), font.effect);
        zj::fonts::CVectorFont loaded;
        EXPECT_TRUE(loaded.Load(face.data.data, face.data.size, settings));
        // The game registered its own copy at start-up.
        EXPECT_NE(zj::res::GetFontsFactory()->GetFont(MakeKey(font.id)), nullptr);
    }
    EXPECT_EQ(app->GetVectorFonts().size(), 2u);
}

TEST_P(ContentCheck, EveryCharacterOfTheStringsHasAGlyphInTheMainFont)
{
    zj::fonts::CFont* font = zj::res::GetFontsFactory()->GetFont(MakeKey("main_font"));
    ASSERT_NE(font, nullptr);
    for (const char* language : {"en", "ru"}) {
        for (const auto& [id, text] : ReadStringTable(language)) {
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
    const auto load = [](const char* name) {
        return game::CConfigManager::LoadConfig(zj::core::Utf8ToWide(std::string("project/") + name));
    };
    for (const char* name : {"goals.config", "products.config", "pets.config", "transport.config", "outbuildings.config",
             "productions.config", "houses.config", "boosters.config"}) {
        const Value config = load(name);
        EXPECT_EQ(config.GetType(), Value::ValueTypeObject) << name;
        EXPECT_EQ(config["list"].GetType(), Value::ValueTypeArray) << name;
        for (const Value& entry : config["list"].AsList())
            EXPECT_EQ(entry["id"].GetType(), Value::ValueTypeInt) << name;
        EXPECT_EQ(config["config"].GetType(), Value::ValueTypeObject) << name;
    }
    for (const char* name : {"sound.config", "map.config", "misc.config"})
        EXPECT_EQ(load(name)["config"].GetType(), Value::ValueTypeObject) << name;
    const Value tournament = load("tournament.config");
    EXPECT_EQ(tournament["bonus"]["list"].GetType(), Value::ValueTypeArray);
    EXPECT_EQ(tournament["prizes"]["list"].GetType(), Value::ValueTypeArray);

    const Value miscFile = load("misc.config");
    const Value& misc = miscFile["config"];
    const Value& download = misc["start_sceen_download_settings"];
    for (const char* key : {"prepare_load_time", "fake_load_time", "change_time", "prepare_label"})
        EXPECT_EQ(download[key].GetType(), Value::ValueTypeInt) << key;
    EXPECT_EQ(download["download_labels"].Size(), 3);
    EXPECT_FALSE(misc["user_agreement_settings"]["xj"]["show_window"].AsBool());
    EXPECT_EQ(misc["user_agreement_settings"]["default"]["show_window"].GetType(), Value::ValueTypeBool);
    EXPECT_EQ(misc["wifi_settings"]["check_connection"].GetType(), Value::ValueTypeBool);
    EXPECT_TRUE(misc["map_blocker_settings"]["xj"]["enabled"].AsBool());
    EXPECT_TRUE(misc["map_blocker_settings"]["default"]["enabled"].AsBool());

    EXPECT_EQ(load("strings_mapping.config").GetType(), Value::ValueTypeObject);
    EXPECT_EQ(load("messenger.config")["xj"]["open_presents_window"].GetType(), Value::ValueTypeBool);
    const Value stickers = load("stickers.config");
    ASSERT_EQ(stickers["groups"].GetType(), Value::ValueTypeArray);
    for (const Value& group : stickers["groups"].AsList()) {
        EXPECT_EQ(group["id"].GetType(), Value::ValueTypeInt);
        for (const Value& sticker : group["stickers"].AsList())
            EXPECT_EQ(sticker["image"].GetType(), Value::ValueTypeString);
    }
    // Every button effect is an object of numbers, and the named ones the layouts use exist.
    const Value effects = load("effects.config");
    ASSERT_EQ(effects.GetType(), Value::ValueTypeObject);
    for (const auto& [name, effect] : effects.AsMap()) {
        ASSERT_EQ(effect.GetType(), Value::ValueTypeObject) << name;
        for (const auto& [key, number] : effect.AsMap())
            EXPECT_TRUE(number.GetType() == Value::ValueTypeInt || number.GetType() == Value::ValueTypeFloat)
                << name << "." << key;
    }
    for (const char* name : {"button_bounce", "button_idle_pulse", "button_press"})
        EXPECT_TRUE(effects.HasKey(name)) << name;
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("Can't load config"), std::string::npos) << log;
}

TEST_P(ContentCheck, TheSplashShowsImagesOfItsPackageForSomeTime)
{
    const Value splash = game::CConfigManager::LoadConfig(u"project/splash.config");
    for (const char* key : {"fade_in", "show", "fade_out"})
        EXPECT_GT(splash["config"][key].AsInt(), 0) << key;
    const std::set<std::string> images = AssetsOf("splash", "Image");
    ASSERT_GT(splash["list"].Size(), 0);
    for (const Value& name : splash["list"].AsList())
        EXPECT_EQ(images.count(name.AsString()), 1u) << name.AsString();
}

TEST_P(ContentCheck, EveryNineSliceImageIsAnImageOfAPackage)
{
    const std::set<std::string> images = AllImages();
    const Value& slices = game::CConfigManager::GetInstance()->GetScale9Images();
    ASSERT_GT(slices.Size(), 0);
    // x, y, width and height of the centre that stretches.
    for (const auto& [name, centre] : slices.AsMap()) {
        EXPECT_EQ(images.count(name), 1u) << name;
        ASSERT_EQ(centre.Size(), 4) << name;
        EXPECT_GE(centre[0].AsInt(), 0) << name;
        EXPECT_GE(centre[1].AsInt(), 0) << name;
        EXPECT_GT(centre[2].AsInt(), 0) << name;
        EXPECT_GT(centre[3].AsInt(), 0) << name;
    }
}

TEST_P(ContentCheck, TheProfileFallsBackToTheMainOne)
{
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
    const apptest::CBackBufferReader frame = Draw({{logo, {0, 0, 1200, 700}, {0, 0, 0, 0}}});
    const uint32_t pixel = At(frame, 200, 540);
    if (std::string(GetParam()) == "xj_ru") {
        EXPECT_GT(Green(pixel), Red(pixel) + 40) << Hex(pixel);
        EXPECT_GT(Green(pixel), Blue(pixel) + 40) << Hex(pixel);
    } else {
        EXPECT_LE(Distance(pixel, 0xFFFFFF), 24) << Hex(pixel);
    }
}

TEST_P(ContentCheck, TheStartBackgroundShowsSkyFieldAndBarn)
{
    const std::shared_ptr<zj::graphics::CTexture> background = Image("start_background");
    ASSERT_NE(background, nullptr);
    const apptest::CBackBufferReader frame = Draw({{background, {0, 0, kDesignWidth, kDesignHeight}, {0, 0, 0, 0}}});
    // Sky blue at the top.
    const uint32_t sky = At(frame, 1024, 12);
    EXPECT_GT(Blue(sky), 170) << Hex(sky);
    EXPECT_GT(Blue(sky), Red(sky) + 80) << Hex(sky);
    // Field green near the bottom.
    const uint32_t field = At(frame, 1024, 1350);
    EXPECT_GT(Green(field), Red(field) + 40) << Hex(field);
    EXPECT_GT(Green(field), Blue(field) + 40) << Hex(field);
    // Barn red at the barn's centre.
    const uint32_t barn = At(frame, 1620, 840);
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
    for (int16_t index = 0; index < 4; ++index)
        frames.push_back({button, {400.0f * static_cast<float>(index), 0, 320, 110},
            {static_cast<int16_t>(320 * index), 0, 320, 110}});
    const apptest::CBackBufferReader frame = Draw(frames);
    std::vector<uint32_t> centres;
    for (int index = 0; index < 4; ++index)
        centres.push_back(At(frame, 400.0f * static_cast<float>(index) + 160, 60));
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
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetSceneCount(), 1u);
    const qe::CScene* scene = level->GetScene(0);
    EXPECT_EQ(Text(scene->GetId()), "Game_01");
    EXPECT_EQ(scene->GetSize(), std::make_pair(2048, 1536));
    EXPECT_EQ(std::vector<int32_t>(scene->GetWorkArea(), scene->GetWorkArea() + 4), (std::vector<int32_t>{0, 0, 2048, 1536}));
    const std::string log = m_log.Text();
    EXPECT_EQ(log.find("Can not find any level"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can not load level data for path"), std::string::npos) << log;
}

TEST_P(ContentCheck, TheRenderEffectAndTheSoundGroupLoad)
{
    CLogTail log;
    zj::graphics::CRenderEffectLibrary library;
    EXPECT_NE(library.CreateEffect(MakeKey("font_outline")), nullptr);
    zj::res::DestroyCustomSoundGroups();
    EXPECT_EQ(zj::res::GroupCodeOf(MakeKey("game")), 4);
    zj::res::DestroyCustomSoundGroups();
    EXPECT_EQ(log.Text().find("[graphics][2]"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("[sound]"), std::string::npos) << log.Text();
}

// The look a button description of "windows.config" loads, as the common dialog picks it.
std::string LookOf(const Value& button)
{
    if (button["widget"].GetType() == Value::ValueTypeString)
        return button["widget"].AsString();
    if (button["icon"].GetType() == Value::ValueTypeString)
        return "common_button_icon";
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
    EXPECT_EQ(close->GetAttribute(MakeKey("hidden")), "true");
    const std::set<std::string> images = AllImages();
    for (const char* look : {"common_button", "common_button_icon", "common_button_buy"}) {
        SCOPED_TRACE(look);
        const CSettingsGroup* button = Element("dialog_layouts", look, "button");
        ASSERT_NE(button, nullptr);
        const CSettingsGroup* properties = button->GetChild(MakeKey("properties"), false);
        ASSERT_NE(properties, nullptr);
        for (const char* back : {"green_back", "blue_back"})
            EXPECT_EQ(images.count(properties->GetAttribute(MakeKey(back))), 1u) << back;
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
    for (const char* name : {"no_internet", "server_busy_window", "new_update"})
        EXPECT_TRUE(common.HasKey(name)) << name;
    const zj::res::CGuiFactory* factory = zj::res::GetGuiFactory();
    for (const auto& [name, description] : common.AsMap()) {
        SCOPED_TRACE(name);
        // The content layout of the dialog's name.
        EXPECT_NE(factory->FindTemplateRecord(MakeKey(name)), nullptr);
        ASSERT_EQ(description["buttons"].GetType(), Value::ValueTypeArray);
        EXPECT_GT(description["buttons"].Size(), 0);
        for (const Value& button : description["buttons"].AsList()) {
            EXPECT_EQ(button["id"].GetType(), Value::ValueTypeString);
            EXPECT_NE(factory->FindTemplateRecord(MakeKey(LookOf(button))), nullptr) << LookOf(button);
        }
    }
    // The busy dialog closes through the common handling of its one button.
    ASSERT_EQ(common["server_busy_window"]["buttons"].Size(), 1);
    EXPECT_EQ(common["server_busy_window"]["buttons"][0]["id"].AsString(), "close_button");
}

// The folder of this test program, where its pictures for a person go.
fs::path OutputFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : program.parent_path();
}

// The frame's rectangle of pixels as a PNG.
void WritePng(const apptest::CBackBufferReader& frame, int left, int top, int width, int height, const fs::path& path)
{
    left = std::clamp(left, 0, static_cast<int>(frame.width) - 1);
    top = std::clamp(top, 0, static_cast<int>(frame.height) - 1);
    width = std::clamp(width, 1, static_cast<int>(frame.width) - left);
    height = std::clamp(height, 1, static_cast<int>(frame.height) - top);
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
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
    EXPECT_TRUE(out.good()) << path;
}

// The design point at the centre of a widget on the screen.
zj::misc::CVector2 CentreOf(zj::gui::CBaseWidget& widget)
{
    const zj::misc::CVector2 at = widget.GetScreenPosition(true);
    const zj::misc::CVector2 size = widget.GetSize();
    return {at.x + size.x / 2, at.y + size.y / 2};
}

TEST_P(ContentCheck, TheNoConnectionDialogShowsItsParchmentAndGreenPlank)
{
    game::ui::test::CWidgetRegistryGuard registry;
    zj::misc::CRefPtr<game::ui::CWindow> window(new game::ui::CWindow(MakeKey("load_window")));
    ASSERT_TRUE(window->IsLayoutLoaded());
    m_root->ShowModal(window);
    zj::misc::CRefPtr<game::ui::CCommonDialog> dialog(new game::ui::CCommonDialog(MakeKey("no_internet")));
    ASSERT_TRUE(dialog->IsLayoutLoaded());
    dialog->Setup("no_internet");
    window->ShowModal(dialog);
    EXPECT_TRUE(dialog->IsAnimating());
    for (int step = 0; step < 200 && dialog->IsAnimating(); ++step) {
        m_time.Step(16);
        app->GetWidgetManager().Update();
    }
    EXPECT_FALSE(dialog->IsAnimating());
    // The owner's dimming is complete as well.
    m_time.Step(400);
    app->GetWidgetManager().Update();
    const apptest::CBackBufferReader frame = Draw({});

    zj::gui::CWidgetPtr parchment = dialog->FindChildWidget(MakeKey("frame"), true);
    ASSERT_NE(parchment, nullptr);
    const std::vector<game::ui::CButton*>& buttons = dialog->GetButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(Text(buttons[0]->GetName()), "ok");
    const zj::misc::CVector2 frameCentre = CentreOf(*parchment);
    const zj::misc::CVector2 buttonCentre = CentreOf(*buttons[0]);
    const uint32_t paper = At(frame, frameCentre.x, frameCentre.y);
    EXPECT_LE(Distance(paper, 0xF3E2B8), 16) << Hex(paper);
    const uint32_t plank = At(frame, buttonCentre.x, buttonCentre.y);
    EXPECT_GT(Green(plank), Red(plank) + 40) << Hex(plank);
    EXPECT_GT(Green(plank), Blue(plank) + 40) << Hex(plank);

    const zj::misc::CVector2 origin = parchment->GetScreenPosition(true);
    const zj::misc::CVector2 size = parchment->GetSize();
    const float scale = kWindowWidth / kDesignWidth;
    WritePng(frame, static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
        static_cast<int>(size.x * scale), static_cast<int>(size.y * scale),
        OutputFolder() / ("no_internet_dialog_" + std::string(GetParam()) + ".png"));
    window->CloseModal();
    m_root->CloseModal();
}

INSTANTIATE_TEST_SUITE_P(Profiles, ContentCheck, testing::Values("xj", "xj_ru"));

// The ids of the "$<id>" texts anywhere in value.
void CollectStringRefs(const Value& value, std::set<int32_t>& ids)
{
    if (value.GetType() == Value::ValueTypeString) {
        const std::string& text = value.AsString();
        if (text.size() > 1 && text[0] == '$')
            ids.insert(std::atoi(text.c_str() + 1));
    } else if (value.GetType() == Value::ValueTypeArray) {
        for (const Value& item : value.AsList())
            CollectStringRefs(item, ids);
    } else if (value.GetType() == Value::ValueTypeObject) {
        for (const auto& [key, item] : value.AsMap())
            CollectStringRefs(item, ids);
    }
}

// The ids the layouts, the dialogs' descriptions and the start screen's settings show:
// "$<id>" texts and the download labels.
std::set<int32_t> UsedStringIds()
{
    std::set<int32_t> ids;
    CollectStringRefs(game::CConfigManager::LoadConfig(u"project/windows.config"), ids);
    for (const CLayoutCase& layout : kLayouts) {
        const CSettingsGroup* element =
            zj::res::GetGuiFactory()->FindGuiElement(MakeKey(layout.asset), MakeKey(layout.tag), layout.element, false);
        EXPECT_NE(element, nullptr) << layout.element;
        if (element == nullptr)
            continue;
        Walk(*element, [&](const CSettingsGroup& node) {
            for (size_t index = 0; index < node.GetAttributeCount(); ++index) {
                const std::string& value = node.GetAttribute(node.GetAttributeKey(index));
                if (value.size() > 1 && value[0] == '$')
                    ids.insert(std::atoi(value.c_str() + 1));
            }
        });
    }
    const Value& download =
        game::CConfigManager::GetInstance()->GetMiscSettings()["start_sceen_download_settings"];
    ids.insert(download["prepare_label"].AsInt());
    for (const Value& label : download["download_labels"].AsList())
        ids.insert(label.AsInt());
    return ids;
}

struct CLanguageCase {
    const char* profile;
    const char* lang;
    // The strings file whose texts the game shows.
    const char* table;
};

void PrintTo(const CLanguageCase& language, std::ostream* out)
{
    *out << language.profile << " " << language.lang;
}

class ContentStrings : public CContentFixture, public testing::WithParamInterface<CLanguageCase> {
protected:
    void SetUp() override
    {
        CContentFixture::SetUp();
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
    const std::map<int32_t, std::string> table = ReadStringTable(language.table);
    const std::set<int32_t> used = UsedStringIds();
    EXPECT_EQ(used.count(1272), 1u);
    EXPECT_EQ(used.count(2000), 1u);
    for (int32_t id = 2100; id <= 2107; ++id)
        EXPECT_EQ(used.count(id), 1u) << id;
    for (int32_t id : used) {
        const std::string shown = zj::core::WideToUtf8(zj::res::GetStringsFactory()->GetString(id));
        EXPECT_EQ(shown.find("is not found"), std::string::npos) << id;
        ASSERT_EQ(table.count(id), 1u) << id;
        EXPECT_EQ(shown, table.at(id)) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ContentStrings,
    testing::Values(CLanguageCase{"xj", "en_US.UTF-8", "en"}, CLanguageCase{"xj", "ru_RU.UTF-8", "ru"},
        CLanguageCase{"xj_ru", "ru_RU.UTF-8", "ru"}, CLanguageCase{"xj_ru", "en_GB.UTF-8", "en"},
        // A language without a table gets the first one.
        CLanguageCase{"xj", "de_DE.UTF-8", "en"}),
    [](const testing::TestParamInfo<CLanguageCase>& info) {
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
        return std::any_of(app->debugLines.begin(), app->debugLines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(ContentBoot, TheFirstFramesLoadTheSplashPackageAndTheVectorFonts)
{
    Start("xj", false);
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
        zj::core::DestroyAppSettings();
    }
    ~CScopedRussianSettings()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
        zj::core::DestroyAppSettings();
    }

private:
    fs::path m_path;
};

TEST_F(ContentBoot, TheRussianSettingsAndLanguageGiveTheRussianProfileAndTable)
{
    CScopedRussianSettings settings;
    CScopedLanguage language("ru_RU.UTF-8");
    const std::string profile = integration::ResourceProfileFor(integration::ReadAppLocale());
    EXPECT_EQ(profile, "xj_ru");
    Start(profile.c_str(), false);
    EXPECT_EQ(Text(zj::res::GetResourceManager()->GetProfile()), "xj_ru");
    EXPECT_EQ(zj::core::WideToUtf8(zj::res::GetStringsFactory()->GetString(1272)), "Играть");
    app.reset();
}

} // namespace
} // namespace content::test
