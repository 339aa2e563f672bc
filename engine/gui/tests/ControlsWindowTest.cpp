// A window loaded from a layout and its templates holding every control kind, driven by
// pointer events through the widget manager: each control changes state and sends its
// event to the window, and the frame read back shows their frames and the selection band.
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/SliderWidget.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kGrey = 0xFF404040u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;

const char* const kTemplates = R"(<templates>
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
</templates>)";

// The panel is 300 x 200; each control at its own place.
const char* const kLayout = R"(<w id="main" window_template="main">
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

class ControlsWindow : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start(
            [this] {
                AddImage("panel", 300, 200, [](int, int) { return 0xFF000080u; });
                AddImage("strip", 80, 20, test::FramedColours({kRed, kGreen, kBlue, kYellow}, 20, 20));
                AddImage("box", 20, 20, [](int, int) { return kGrey; });
                AddImage("mark", 10, 10, [](int, int) { return kGreen; });
                AddImage("track", 100, 10, [](int, int) { return kGrey; });
                AddImage("thumb", 20, 20, [](int, int) { return kCyan; });
                AddImage("sthumb", 40, 10, [](int, int) { return kGreen; });
                AddImage("sarrow", 40, 10, [](int, int) { return kBlue; });
                AddImage("sback", 10, 20, [](int, int) { return kRed; });
                AddImage("lback", 20, 20, [](int, int) { return kGrey; });
            },
            300, 200);
        test::CLayout layout(kLayout);
        test::CLayout templates(kTemplates);
        window = new test::CEventWindowOf<CWindow>(&events);
        window->Load(layout.Node(), templates.Node());
        manager.SetRootWindow(CWindowPtr(window.get()));
        manager.Update();
        events.lines.clear();
    }

    void TearDown() override
    {
        window = nullptr;
        test::CControlTest::TearDown();
    }

    template <class T>
    T& Part(const char* name)
    {
        T* widget = dynamic_cast<T*>(window->FindChild(zj::res::MakeKey(name), true).get());
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    zj::misc::CRefPtr<test::CEventWindowOf<CWindow>> window;
};

TEST_F(ControlsWindow, EveryControlAnswersTheScriptedPointer)
{
    CButtonWidget& ok = Part<CButtonWidget>("ok");
    CCheckboxWidget& tick = Part<CCheckboxWidget>("tick");
    CSliderWidget& volume = Part<CSliderWidget>("volume");
    CListWidget& names = Part<CListWidget>("names");
    CComboBoxWidget& pick = Part<CComboBoxWidget>("pick");
    EXPECT_EQ(ok.GetPosition(false).x, 10);
    EXPECT_EQ(volume.GetSize().x, 100);
    ASSERT_TRUE(names.GetScroll());
    EXPECT_FALSE(names.GetScroll()->GetFlags() & CBaseWidget::kHidden);

    // The button: hovered, pressed and released inside.
    Move(20, 20);
    Press(20, 20);
    EXPECT_EQ(ok.GetState(), CButtonWidget::kStatePressed);
    Frame(0);
    EXPECT_TRUE(NearColor(DrawTree(*window).At(20, 20), kBlue, 2)) << "the pressed frame";
    Release(20, 20);
    // The checkbox toggles on the press.
    Move(60, 20);
    Click(60, 20);
    EXPECT_TRUE(tick.IsChecked());
    // The slider: a press on the track at its middle.
    Move(60, 60);
    Click(60, 60);
    EXPECT_FLOAT_EQ(volume.GetValue(), 0.5f);
    // The list: the third line.
    Click(30, 90 + 25);
    EXPECT_EQ(names.GetSelected(), 2);
    // The combo box: opened by its label, then its second line.
    Click(160, 20);
    EXPECT_TRUE(pick.IsListOpen());
    Click(160, 10 + 20 + 15);
    EXPECT_FALSE(pick.IsListOpen());
    EXPECT_EQ(pick.GetLabel()->GetText(), u"B1");

    const std::vector<std::string> expected = {"overed ok", "pressed ok", "overed tick", "lost_over ok",
        "check_changed tick", "lost_over tick", "value_changed volume", "line_selected names", "list_showed pick",
        "line_selected __zj_combobo_widgetx_list", "line_selected pick"};
    std::vector<std::string> seen;
    for (const std::string& line : events.lines) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end() &&
            (seen.empty() || seen.back() != line))
            seen.push_back(line);
    }
    EXPECT_EQ(seen, expected) << ::testing::PrintToString(events.lines);

    Move(250, 190);
    Frame(0);
    const CImage frame = DrawTree(*window);
    EXPECT_TRUE(NearColor(frame.At(20, 20), kRed, 2)) << "the normal frame again";
    EXPECT_TRUE(NearColor(frame.At(60, 20), kGreen, 2)) << "the mark";
    EXPECT_TRUE(NearColor(frame.At(10 + 50, 60), kCyan, 2)) << "the thumb at the middle";
    // The band under the third line (y 110 to 119), beside the text.
    EXPECT_TRUE(NearColor(frame.At(12, 115), kYellow, 2));
    EXPECT_FALSE(NearColor(frame.At(12, 105), kYellow, 2));
}

} // namespace
} // namespace zj::gui
