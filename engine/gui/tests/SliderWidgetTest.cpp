// Sliders over real track and thumb images: values from presses on the track, the
// thumb's place, the layout value, drags through the widget manager that leave the
// widget, and presses that miss both parts.
#include "engine/gui/SliderWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CEventParent;
using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// The track is 100 x 10 and the thumb 20 x 30, so the slider is 30 high with the track
// in rows 10 to 19.
const char* const kSliderTemplates = R"(<templates>
  <slider_template id="plain" slider_image="track" thumb_image="thumb" sound="s_slide">
    <named_object name="insets"><insets left="10" right="10" top="0" bottom="0"/></named_object>
  </slider_template>
</templates>)";

using CSliderPtr = zj::misc::CRefPtr<CSliderWidget>;

class SliderTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start([this] {
            AddImage("track", 100, 10, [](int, int) { return kRed; });
            AddImage("thumb", 20, 30, [](int, int) { return kGreen; });
        });
    }

    // A slider 200 wide at (0, 40) of the root window.
    CSliderPtr Slider(const std::string& attributes = "")
    {
        CSliderPtr slider = Load<CSliderWidget>("slider_widget",
            "<slider id=\"s\" slider_template=\"plain\" width=\"200\" " + attributes + "/>", kSliderTemplates);
        Place(*slider, 0, 40);
        events.lines.clear();
        return slider;
    }
};

TEST_F(SliderTest, APressOnTheTrackTakesTheValueUnderThePointer)
{
    struct CCase {
        int x;
        float value;
        float thumbX;
    };
    const CCase cases[] = {{100, 0.5f, 90}, {5, 0, 10}, {195, 1, 170}, {30, 0.0625f, 20}};
    for (const CCase& c : cases) {
        CSliderPtr slider = Slider();
        ASSERT_EQ(slider->GetSize().x, 200);
        ASSERT_EQ(slider->GetSize().y, 30);
        Press(c.x, 55);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.x;
        EXPECT_FLOAT_EQ(slider->GetThumb()->GetPosition(false).x, c.thumbX) << c.x;
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed s"});
        Release(c.x, 55);
        m_root->RemoveChild(CWidgetPtr(slider.get()));
        m_root->PurgeRemovedChildren();
    }
    EXPECT_EQ(audio.plays.size(), 4u);
}

TEST_F(SliderTest, TheLayoutValueIsClampedAndAlwaysSent)
{
    const std::pair<const char*, float> cases[] = {{"value=\"1.7\"", 1}, {"", 0}, {"value=\"0.25\"", 0.25f}};
    for (const auto& [attribute, value] : cases) {
        zj::misc::CRefPtr<CEventParent> parent(new CEventParent(&events));
        events.lines.clear();
        CSliderPtr slider(static_cast<CSliderWidget*>(CreateWidget(zj::res::MakeKey("slider_widget"))));
        parent->AddChild(CWidgetPtr(slider.get()));
        test::CLayout node(std::string("<slider id=\"s\" slider_template=\"plain\" width=\"200\" ") + attribute + "/>");
        test::CLayout templates(kSliderTemplates);
        slider->Load(node.Node(), templates.Node());
        EXPECT_FLOAT_EQ(slider->GetValue(), value) << attribute;
        EXPECT_FLOAT_EQ(slider->GetThumb()->GetPosition(false).x, 160 * value + 10) << attribute;
        // The widget's own attributes, its name among them, are read after the value.
        EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed "}) << attribute;
        parent->RemoveAllChildren(false);
    }
}

TEST_F(SliderTest, ADragFollowsThePointerOutsideTheWidgetUntilTheRelease)
{
    CSliderPtr slider = Slider();
    Press(15, 55);
    ASSERT_TRUE(slider->IsDragging());
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_slide"});
    Move(100, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    Move(250, 5);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1);
    Release(-40, 5);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_slide", "s_slide"}));
    EXPECT_EQ(events.lines.back(), "value_changed s");
    events.lines.clear();
    Move(100, 55);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(events.lines, std::vector<std::string>{});
}

TEST_F(SliderTest, APressOutsideTheThumbAndTheTrackRowsIsNotConsumed)
{
    CSliderPtr slider = Slider("value=\"1\"");
    // Row 2 of the slider is above the track; the thumb sits at x 170.
    EXPECT_FALSE(slider->OnMouseDown({60, 2}, 0, 0, 0));
    EXPECT_FALSE(slider->OnMouseDown({60, 25}, 0, 0, 0));
    EXPECT_TRUE(slider->OnMouseDown({175, 2}, 0, 0, 0));
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(slider->GetValue(), 1);
    EXPECT_TRUE(slider->OnMouseUp({175, 2}, 0, 0, 0));
}

TEST_F(SliderTest, TheThumbIsDrawnOverTheTrackAndACopyFindsItsParts)
{
    CSliderPtr slider = Slider("value=\"0.5\"");
    const CImage frame = DrawRoot();
    EXPECT_TRUE(NearColor(frame.At(95, 55), kGreen, 2));
    EXPECT_TRUE(NearColor(frame.At(50, 55), kRed, 2));
    EXPECT_TRUE(NearColor(frame.At(50, 45), 0xFF000000u, 2));
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*slider);
    auto* clone = dynamic_cast<CSliderWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FLOAT_EQ(clone->GetValue(), 0.5f);
    ASSERT_TRUE(clone->GetThumb());
    ASSERT_TRUE(clone->GetTrack());
    EXPECT_EQ(clone->GetThumb()->GetParent(), clone);
    EXPECT_NE(clone->GetThumb(), slider->GetThumb());
}

TEST_F(SliderTest, NoTravelLengthGivesZeroForAnyPoint)
{
    // 40 wide less the insets and the thumb leaves nothing to travel.
    CSliderPtr slider = Slider("value=\"1\"");
    slider->SetSize(40, 0);
    EXPECT_EQ(slider->GetSize().y, 30);
    for (const int x : {0, 25, 39}) {
        slider->SetValue(1, false);
        // A press on the thumb (x 10 to 29) takes the value at the release.
        EXPECT_TRUE(slider->OnMouseDown({x, 15}, 0, 0, 0)) << x;
        slider->OnMouseUp({x, 15}, 0, 0, 0);
        EXPECT_FLOAT_EQ(slider->GetValue(), 0) << x;
    }
}

} // namespace
} // namespace zj::gui
