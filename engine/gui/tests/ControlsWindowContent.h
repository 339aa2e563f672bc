#pragma once

// The content of the window that holds every control kind: its images, the templates and
// the layout. The widget tests drive it through the widget manager, the application's
// tests through queued window messages.
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/SliderWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zj::gui::test {

namespace controls {

using namespace zj::graphics::test::colours;
inline constexpr uint32_t kCyan = 0xFF00FFFFu;

inline const char* const kTemplates = R"(<GUITemplates>
  <window_template id="main" background="panel"/>
  <label_template id="text" font="test_font"/>
  <button_template id="strip" image="strip"/>
  <checkbox_template id="box" box_image="box" check_image="mark"/>
  <slider_template id="slide" slider_image="track" thumb_image="thumb"/>
  <scroll_template id="bar" thumb_image="sthumb" back_image="sback" top_image="sarrow" bottom_image="sarrow"/>
  <list_template id="lines" font="test_font" background="lback" scroll_template="bar"
      color_text_normal="#255 255 255 255" color_selection="#255 255 255 0"/>
  <combobox_template id="choice" button_template="strip" label_template="text" back_image="lback"
      list_template="lines"/>
</GUITemplates>)";

// The panel is 300 x 200; each control at its own place.
inline const char* const kLayout = R"(<w id="main" window_template="main">
  <button_widget id="ok" button_template="strip" x="10" y="10"/>
  <checkbox_widget id="tick" checkbox_template="box" x="50" y="10"/>
  <slider_widget id="volume" slider_template="slide" x="10" y="50" width="100"/>
  <list_widget id="names" list_template="lines" x="10" y="90" width="80" height="50" list_height="5">
    <named_object name="strings"><strings><string text="A0"/><string text="A1"/><string text="A2"/>
      <string text="A3"/><string text="A4"/><string text="A5"/><string text="A6"/></strings></named_object>
  </list_widget>
  <combobox_widget id="pick" combobox_template="choice" x="150" y="10" list_height="2">
    <named_object name="strings"><strings><string text="B0"/><string text="B1"/></strings></named_object>
  </combobox_widget>
</w>)";

struct CImageAsset {
    const char* id;
    int width;
    int height;
    std::function<uint32_t(int, int)> colour;
};

// The images the templates name; "strip" holds the button's four frames red, green, blue
// and yellow, 20 pixels each, with transparent corners.
inline std::vector<CImageAsset> Images()
{
    const auto plain = [](uint32_t colour) { return [colour](int, int) { return colour; }; };
    return {
        {"panel", 300, 200, plain(0xFF000080u)},
        {"strip", 80, 20, FramedColours({kRed, kGreen, kBlue, kYellow}, 20, 20)},
        {"box", 20, 20, plain(kDarkGrey)},
        {"mark", 10, 10, plain(kGreen)},
        {"track", 100, 10, plain(kDarkGrey)},
        {"thumb", 20, 20, plain(kCyan)},
        {"sthumb", 40, 10, plain(kGreen)},
        {"sarrow", 40, 10, plain(kBlue)},
        {"sback", 10, 20, plain(kRed)},
        {"lback", 20, 20, plain(kDarkGrey)},
    };
}

// How a test points at the window: moves and clicks at window points.
struct CPointer {
    std::function<void(int, int)> move;
    std::function<void(int, int)> click;
};

// After the button: works the checkbox, slider, list and combo box once each, checking each
// new state, then checks that the window heard the whole script in order (repeats of one
// event count once).
inline void WorkTheOtherControls(const CPointer& pointer, CCheckboxWidget& tick, CSliderWidget& volume,
    CListWidget& names, CComboBoxWidget& pick, const std::vector<std::string>& heard)
{
    // The checkbox toggles on the press.
    pointer.move(60, 20);
    pointer.click(60, 20);
    EXPECT_TRUE(tick.IsChecked());
    // The slider: a press on the track at its middle.
    pointer.move(60, 60);
    pointer.click(60, 60);
    EXPECT_FLOAT_EQ(volume.GetValue(), 0.5f);
    // The list: the third line.
    pointer.click(30, 90 + 25);
    EXPECT_EQ(names.GetSelected(), 2);
    // The combo box: opened by its label, then its second line.
    pointer.click(160, 20);
    EXPECT_TRUE(pick.IsListOpen());
    pointer.click(160, 10 + 20 + 15);
    EXPECT_FALSE(pick.IsListOpen());
    EXPECT_EQ(pick.GetLabel()->GetText(), u"B1");

    const std::vector<std::string> expected = {"overed ok", "pressed ok", "overed tick", "lost_over ok",
        "check_changed tick", "lost_over tick", "value_changed volume", "line_selected names", "list_showed pick",
        "line_selected __zj_combobo_widgetx_list", "line_selected pick"};
    std::vector<std::string> seen;
    for (const std::string& line : heard) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end() &&
            (seen.empty() || seen.back() != line))
            seen.push_back(line);
    }
    EXPECT_EQ(seen, expected) << ::testing::PrintToString(heard);
}

} // namespace controls
} // namespace zj::gui::test
