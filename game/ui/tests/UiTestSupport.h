#pragma once

// What the UI kit's tests share: game-3's test host on the scripted window back end (so
// the root window, the renderer and the software device are real) over stepped time, in
// the test program's folder with its "project/" configuration and a live content tree
// (PNG pictures, the test font, strings) written before the host starts; frames drawn
// through the host and read back from the device; and a guard of the widget registry.
#include "engine/app/tests/BackBufferReader.h"
#include "engine/core/SettingsGroup.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/Window.h"
#include "game/app/GameHooks.h"
#include "game/app/Value.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "WidgetRegistryGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zj::fonts {
class CFont;
}

namespace game::ui::test {

// The binary's one "project/misc.config": the configuration keeps its first parse of a file
// for the process, so every test writes this text and changes the parsed sections it needs.
inline constexpr const char* kMiscConfigText =
    R"({"config": {"wifi_settings": {"check_connection": false}, "user_agreement_settings": {}}})";

// A game widget that records the named events its children send, with their senders.
class CRecordingParent : public game::ui::CWidget {
public:
    CRecordingParent() : game::ui::CWidget(zj::core::CSettingsGroup::GetEmptyKey(), 0, 0) {}
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override { events.emplace_back(name, sender); }
    size_t Count(const std::string& name) const
    {
        size_t count = 0;
        for (const auto& event : events)
            count += event.first == name ? 1 : 0;
        return count;
    }

    std::vector<std::pair<std::string, zj::gui::CBaseWidget*>> events;
};

// The code of the Back key as the key messages carry it.
inline constexpr uint32_t kKeyBack = 10031;

// Colours as the layouts name them and frames read back, 0x00RRGGBB.
namespace rgb {
inline constexpr uint32_t kRed = 0xFF0000u;
inline constexpr uint32_t kGreen = 0x00FF00u;
inline constexpr uint32_t kBlue = 0x0000FFu;
inline constexpr uint32_t kYellow = 0xFFFF00u;
inline constexpr uint32_t kGrey = 0x808080u;
inline constexpr uint32_t kWhite = 0xFFFFFFu;
} // namespace rgb

// A frame read back: 0x00RRGGBB at (x, y).
using CFrame = apptest::CBackBufferReader;

class CUiTest : public testing::Test {
protected:
    // Test pictures are 0xAARRGGBB by pixel.
    using CColourAt = std::function<uint32_t(int x, int y)>;

    void SetUp() override;
    void TearDown() override;

    // Content and configuration, written before Start.
    void AddImage(const std::string& id, int width, int height, const CColourAt& colour);
    // An animated image over a picture: the description's profile body (after "image=...").
    void AddAnimatedImage(const std::string& id, const std::string& pictureId, const std::string& animationXml);
    void AddTestFont();
    // A GUI asset of one layout file: guiXml is its whole "GUI" element.
    void AddGuiAsset(const std::string& id, const std::string& guiXml);
    // A clip asset: clipXml is its whole "Clip" element.
    void AddClip(const std::string& id, const std::string& clipXml);
    // The one strings asset "texts"; a later call replaces the texts.
    void AddStrings(const std::vector<std::pair<int, std::string>>& texts);
    // A file below "project/"; the configuration store is released so that the next
    // lookup reads it.
    void WriteProjectFile(const std::string& name, const std::string& text);
    // Settings attributes of "game.xml" for the host made by Start.
    void SetSettings(const std::string& attributes);
    // The parsed section key of "misc.config" "config", made when missing, from now to the
    // end of the test. The configuration keeps its first parse of a file for the process, so
    // tests change the parsed value; TearDown puts back what was there.
    game::Value& MiscSection(const std::string& key);
    // The same section taken out until the end of the test.
    void RemoveMiscSection(const std::string& key);

    // The host made and initialised with a window of width x height pixels over a design
    // of the same size, the content served live and the strings and fonts loaded.
    void Start(uint32_t width = 200, uint32_t height = 150);
    // The host Start makes; a fixture with a host of its own gives it here.
    virtual std::unique_ptr<game::test::CTestGameApplication> MakeApplication();
    zj::fonts::CFont* TestFont() const;

    // One frame of the host with the widget as the root window's only child, read back.
    CFrame Draw(const zj::gui::CWidgetPtr& widget);
    // One frame's update: the clock moves on by ms, then the widget tree updates.
    void Frame(uint32_t ms = 16);
    // The current tree drawn as it stands, read back.
    CFrame Render();

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<game::test::CTestGameApplication> app;
    zj::misc::CRefPtr<zj::gui::CWindow> root;

private:
    // Takes note of the section's first value in this test.
    game::Value& MiscConfig(const std::string& key);
    void RestoreMiscSections();

    game::CGameHooks m_hooks;
    // The misc.config sections a test changed, with the values they had; none when absent.
    std::map<std::string, std::optional<game::Value>> m_savedMisc;
    std::vector<std::string> m_ids;
    std::vector<std::string> m_strings;
    std::vector<std::string> m_fonts;
};

// A UI test whose widgets live in a recording parent inside a game window, shown as the
// root's modal child, so that input scripted through the widget manager reaches them.
class CParentWindowTest : public CUiTest {
protected:
    // After Start: the window covers the root; the parent has the given place and size.
    void OpenWindow(float parentX, float parentY, float parentWidth, float parentHeight);
    void TearDown() override;

    zj::misc::CRefPtr<game::ui::CWindow> window;
    zj::misc::CRefPtr<CRecordingParent> parent;
};

// The binary's one "project/effects.config". The project configuration keeps a file's first
// parse for the process, so every test that reads it sees this text; it is written just
// before the read and removed after.
extern const char* const kEffectsConfig;
void WriteEffectsConfig();
void RemoveEffectsConfig();

// Channels of 0x00RRGGBB within tolerance of each other.
bool Near(uint32_t a, uint32_t b, int tolerance);

} // namespace game::ui::test
