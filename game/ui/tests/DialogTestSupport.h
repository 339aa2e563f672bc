#pragma once

// What the tests of the common dialog and the popups built on it share: a dialog kit of
// solid pictures and one GUI asset holding a test frame "common_dialog", the three button
// looks ("common_button", "common_button_icon", "common_button_buy", backs solid green and
// blue), a look of its own ("custom_look") and a content layout ("test_content"); the
// descriptions of "windows.config"; and the social network name the strings mapping uses,
// put back at the end.
#include "UiTestSupport.h"

#include "game/app/StringsMapping.h"
#include "game/app/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zj::gui {
class CBaseWidget;
}

namespace game::ui {
class CImage;
}

namespace game::ui::test {

// The kit's pictures, 0x00RRGGBB as read back.
constexpr uint32_t kKitGreen = 0x00FF00;
constexpr uint32_t kKitBlue = 0x0000FF;
constexpr uint32_t kKitWhite = 0xFFFFFF;
// The looks' buttons take their back's size.
constexpr float kButtonWidth = 60;
constexpr float kButtonHeight = 24;
// The scales the looks' properties give.
constexpr float kNormalScale = 0.75f;
constexpr float kBigScale = 1.5f;

// The frame's parts. Every part is there unless the options leave it out: "background",
// "giver" (picture "kit_red"), "description" and "title_label" (texts "frame text" and
// "frame title"), "regular_close" (hidden and disabled) holding "close_button", "content"
// holding "frame_content", a horizontal box "buttons", the pictures "picture_a" and
// "picture_b" ("kit_red"), and "fx_holder" at (30, 40) holding the 50 x 50 "fx".
struct CDialogKitOptions {
    // The frame's "properties" element, or empty for none.
    std::string frameProperties = "<properties buttons_gap='12'/>";
    bool withContent = true;
    // More attributes of the frame's window element.
    std::string frameAttributes;
};

class CDialogTest : public CUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The kit and the layouts added so far are written, the host started and the GUI assets
    // loaded. SetUp does it with the options; a fixture that adds layouts of its own sets
    // startInSetUp false, adds them in its SetUp and calls this.
    void StartDialogs(uint32_t width = 1024, uint32_t height = 768);
    // A GUI asset of one layout file ("GUI" element), loaded when the dialogs start.
    void AddLayouts(const std::string& id, const std::string& guiXml);
    // The description "common" / name of "windows.config", from now to the end of the test.
    // The configuration keeps its first parse of the file for the process, so the file
    // holds the binary's one text (kDialogsConfig) and tests change the parsed value.
    void SetDialog(const std::string& name, const std::string& json);
    // The strings mapping's network from now to the end of the test.
    void SetNetwork(const std::string& name);

    CDialogKitOptions options;
    bool startInSetUp = true;
    CWidgetRegistryGuard registry;

private:
    std::vector<std::string> m_layouts;
    // Descriptions set by the test, with the ones they replaced.
    std::vector<std::pair<std::string, std::optional<game::Value>>> m_savedDialogs;
    std::optional<CStringsMapping> m_savedMapping;
};

// The binary's one "project/windows.config": {"common": {}}.
extern const char* const kDialogsConfig;

// The id of the picture an image shows, or "" without one.
std::string PictureOf(const CImage* image);
// How many widgets of that name the tree below root holds.
int CountNamed(zj::gui::CBaseWidget& root, const std::string& name);

} // namespace game::ui::test
