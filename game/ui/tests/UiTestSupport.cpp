/*
 * Backs the UI tests' fixtures with real files and a running host. Before Start, the Add methods
 * write content into the test program's folder and collect asset ids; Start publishes the
 * collected ids as a live collection, boots the application and gives it an empty root window.
 * Draw, Frame and Render then work on that host, so they need a Start that succeeded. Parsed
 * configuration and game hooks outlive a single test, so TearDown puts both back to what the test
 * found.
 */
#include "UiTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetManager.h"
#include "engine/graphics/tests/TextContentTest.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace game::ui::test {

namespace fs = std::filesystem;

namespace {

std::string Folder()
{
    return game::test::ProgramFolder().string();
}

void WriteSettingsFile(const std::string& attributes)
{
    game::test::WriteFile(game::test::ProgramFolder(), "game.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" " +
            attributes + "/>\n");
    // Settings already held in memory would hide the file just written, so they are dropped here.
    zj::core::DestroyAppSettings();
}

} // namespace

void CUiTest::SetUp()
{
    platform::window::SetWindowBackend(&backend);
    SetSettings("");
    // A copy, taken before Init fills the hooks; Start and TearDown both assign it back.
    m_hooks = GetGameHooks();
}

void CUiTest::TearDown()
{
    // Order matters from here on: the parsed sections are restored while the project folder still
    // exists, and the root is detached and released before the application goes. The null check
    // covers a test that ended before Start made the host.
    RestoreMiscSections();
    if (app)
        app->SetRootWindow(nullptr);
    root.reset();
    app.reset();
    CConfigManager::Release();
    GetGameHooks() = m_hooks;
    // The back end is a member of this fixture, so the global pointer must not outlast it.
    platform::window::SetWindowBackend(nullptr);
    // With an error code, a removal that fails does not throw out of TearDown.
    std::error_code ignored;
    for (const char* folder : {"assets", "project"})
        fs::remove_all(game::test::ProgramFolder() / folder, ignored);
    WriteSettingsFile("");
}

void CUiTest::AddImage(const std::string& id, int width, int height, const CColourAt& colour)
{
    zj::graphics::test::WriteImageAsset(Folder(), id, width, height, colour);
    m_ids.push_back(id);
}

void CUiTest::AddAnimatedImage(const std::string& id, const std::string& pictureId, const std::string& animationXml)
{
    zj::graphics::test::WriteContentFile(Folder(), std::string(zj::graphics::test::kCollection) + id + ".anim.xml",
        zj::graphics::test::XmlDocument(animationXml));
    zj::graphics::test::WriteAssetFile(
        Folder(), "AnimatedImage", id, "image=\"" + pictureId + "\" file=\"" + id + ".anim.xml\">");
    m_ids.push_back(id);
}

void CUiTest::AddTestFont()
{
    // WriteTestFont appends its ids to m_ids; the tail past the old size is what it added. With 2
    // ids before and 5 after, entries 2 to 4 are copied to m_fonts, which Start loads explicitly.
    const size_t before = m_ids.size();
    zj::graphics::test::WriteTestFont(Folder(), m_ids);
    m_fonts.insert(m_fonts.end(), m_ids.begin() + static_cast<std::ptrdiff_t>(before), m_ids.end());
}

void CUiTest::AddGuiAsset(const std::string& id, const std::string& guiXml)
{
    zj::graphics::test::WriteContentFile(Folder(), std::string(zj::graphics::test::kCollection) + id + ".layout.xml",
        zj::graphics::test::XmlDocument(guiXml));
    // The factory takes an asset only with its templates file.
    zj::graphics::test::WriteContentFile(Folder(), std::string(zj::graphics::test::kCollection) + id + ".tpl.xml",
        zj::graphics::test::XmlDocument("<GUITemplates/>"));
    zj::graphics::test::WriteAssetFile(
        Folder(), "Gui", id, "file=\"" + id + ".layout.xml\" templates_file=\"" + id + ".tpl.xml\">");
    m_ids.push_back(id);
}

void CUiTest::AddClip(const std::string& id, const std::string& clipXml)
{
    zj::graphics::test::WriteContentFile(Folder(), std::string(zj::graphics::test::kCollection) + id + ".clip.xml",
        zj::graphics::test::XmlDocument(clipXml));
    zj::graphics::test::WriteAssetFile(Folder(), "Clip", id, "file=\"" + id + ".clip.xml\">");
    m_ids.push_back(id);
}

// Each text goes into the XML as given, so {7, "Hi"} becomes <s id="7">Hi</s> and markup
// characters must arrive already escaped.
void CUiTest::AddStrings(const std::vector<std::pair<int, std::string>>& texts)
{
    std::string body = "<strings>";
    for (const auto& [number, text] : texts)
        body += "<s id=\"" + std::to_string(number) + "\">" + text + "</s>";
    zj::graphics::test::WriteContentFile(Folder(), std::string(zj::graphics::test::kCollection) + "texts.strings.xml",
        zj::graphics::test::XmlDocument(body + "</strings>"));
    zj::graphics::test::WriteAssetFile(Folder(), "Strings", "texts", "file=\"texts.strings.xml\">");
    // A later call replaces the texts of an earlier one: the asset is loaded once.
    if (std::find(m_strings.begin(), m_strings.end(), "texts") != m_strings.end())
        return;
    m_ids.push_back("texts");
    m_strings.push_back("texts");
}

void CUiTest::WriteProjectFile(const std::string& name, const std::string& text)
{
    game::test::WriteFile(game::test::ProgramFolder(), "project/" + name, text);
    CConfigManager::Release();
}

game::Value& CUiTest::MiscConfig(const std::string& key)
{
    WriteProjectFile("misc.config", kMiscConfigText);
    game::Value& misc = game::GetProjectConfig("misc.config");
    EXPECT_EQ(misc.GetType(), game::Value::ValueTypeObject) << "misc.config is not read";
    game::Value& config = misc["config"];
    // Only the first touch of a key in a test is saved; a later call would otherwise record the
    // test's own change as the original. HasKey is asked before indexing, because indexing makes a
    // missing key.
    if (!m_savedMisc.count(key))
        m_savedMisc[key] = config.HasKey(key) ? std::optional<game::Value>(config[key]) : std::nullopt;
    return config;
}

game::Value& CUiTest::MiscSection(const std::string& key)
{
    return MiscConfig(key)[key];
}

void CUiTest::RemoveMiscSection(const std::string& key)
{
    MiscConfig(key).RemoveKey(key);
}

void CUiTest::RestoreMiscSections()
{
    // A test that never touched misc.config leaves here, without a lookup of a file it may not
    // have written.
    if (m_savedMisc.empty())
        return;
    game::Value& config = game::GetProjectConfig("misc.config")["config"];
    for (const auto& [key, saved] : m_savedMisc) {
        // A saved value is written back; an empty optional means the key was absent at first, so
        // it is removed again.
        if (saved)
            config[key] = *saved;
        else
            config.RemoveKey(key);
    }
    m_savedMisc.clear();
}

// The whole file is rewritten, so attributes from an earlier call are not kept.
void CUiTest::SetSettings(const std::string& attributes)
{
    WriteSettingsFile(attributes);
}

// Ids added after this call miss the collection written here. A failed ASSERT returns only from
// Start, and the calling test runs on, possibly with a null root.
void CUiTest::Start(uint32_t width, uint32_t height)
{
    zj::graphics::test::WriteLiveCollection(Folder(), m_ids);
    app = MakeApplication();
    ASSERT_TRUE(app->Init());
    // The scene windows are the test's own: without the entries Init filled, the first
    // scene it requested makes no window over the test's root.
    GetGameHooks() = m_hooks;
    ASSERT_TRUE(app->ChangeScreenMode(false, true, width, height));
    // Messages queued by now are handled here, so that they do not arrive in the middle of a test.
    platform::MSG message{};
    while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessageW(&message);
    // The game fits its design height to the window; the tests draw one unit per pixel.
    app->GetRenderer().SetSourceSize(width, height);
    for (const std::vector<std::string>* ids : {&m_strings, &m_fonts}) {
        for (const std::string& id : *ids)
            ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey(id)), zj::core::kResultOk) << id;
    }
    root = zj::misc::CRefPtr<zj::gui::CWindow>(new zj::gui::CWindow);
    root->SetSize(static_cast<float>(width), static_cast<float>(height));
    app->SetRootWindow(root);
    // The root comes in at the manager's next update.
    app->GetWidgetManager().Update();
}

std::unique_ptr<game::test::CTestGameApplication> CUiTest::MakeApplication()
{
    return std::make_unique<game::test::CTestGameApplication>();
}

zj::fonts::CFont* CUiTest::TestFont() const
{
    return zj::res::GetFontsFactory()->GetFont(zj::res::MakeKey(zj::graphics::test::testfont::kId));
}

CFrame CUiTest::Draw(const zj::gui::CWidgetPtr& widget)
{
    root->RemoveAllChildren(false);
    root->AddChild(widget);
    app->RenderFrame();
    CFrame frame;
    EXPECT_TRUE(frame.Read());
    return frame;
}

// The clock moves first, so the update already sees the new time. Nothing is drawn.
void CUiTest::Frame(uint32_t ms)
{
    time.Step(ms);
    app->GetWidgetManager().Update();
}

CFrame CUiTest::Render()
{
    app->RenderFrame();
    CFrame frame;
    EXPECT_TRUE(frame.Read());
    return frame;
}

void CParentWindowTest::OpenWindow(float parentX, float parentY, float parentWidth, float parentHeight)
{
    window = new game::ui::CWindow(zj::res::EmptyKey());
    window->SetSize(root->GetSize().x, root->GetSize().y);
    parent = new CRecordingParent;
    parent->SetPositionXY(parentX, parentY);
    parent->SetSize(parentWidth, parentHeight);
    window->AddChild(parent);
    root->ShowModal(window);
    // This update takes in the modal window, and also moves the clock on by the default 16 ms.
    Frame();
}

void CParentWindowTest::TearDown()
{
    // The root is null when Start failed or was not called. The modal window is closed and both
    // references are dropped before the base class destroys the root and the host.
    if (root)
        root->CloseModal();
    parent.reset();
    window.reset();
    CUiTest::TearDown();
}

// "not_object" holds a number where its siblings hold objects, giving tests an entry of the wrong
// kind.
const char* const kEffectsConfig = R"({"button_bounce": {"time": 2, "scale_percent": 5},
    "pulse": {"time": 1, "vertical": 10, "horizontal": 10},
    "press": {"time": 0.3, "scale_low": 0.8, "scale_high": 1},
    "not_object": 3})";

void WriteEffectsConfig()
{
    game::test::WriteFile(game::test::ProgramFolder(), "project/effects.config", kEffectsConfig);
}

void RemoveEffectsConfig()
{
    game::test::RemoveFile(game::test::ProgramFolder(), "project/effects.config");
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Compares blue, green and red in turn and ignores the top byte. The tolerance is inclusive:
    // 0x808080 and 0x82807F differ by 1, 0 and -2, so they match at 2 but not at 1. The casts to
    // int let a difference go negative instead of wrapping.
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(difference) > tolerance)
            return false;
    }
    return true;
}

} // namespace game::ui::test
