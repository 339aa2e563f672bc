// Scroll bars over real image strips: the value, maximum and page rules, the thumb's
// length and place, track pages, the wheel, arrow clicks and thumb drags through the
// widget manager, and the event that every load ends with.
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace zj::gui {
namespace {

using test::CEventParent;
using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// Arrows and thumb are strips of four 10 x 10 frames; the back is 10 x 20.
const char* const kScrollTemplates = R"(<templates>
  <scroll_template id="v" thumb_image="thumb" back_image="back" top_image="arrow" bottom_image="arrow"
      sound_on_drag_and_drop="s_drag" sound_on_button_press="s_button" sound_on_set_value="s_page"/>
  <scroll_template id="h" vertical="false" thumb_image="thumb" back_image="back" top_image="arrow"
      bottom_image="arrow"/>
</templates>)";

// The tests load a bar from layout text, send it pointer input at window coordinates and compare
// its value, the recorded events and the recorded sounds. Bar() fixes the geometry that the
// numbers in the tests rest on.
class ScrollTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start(
            [this] {
                // Every frame of a strip has the same colour, so a button's state does not alter
                // the picture, and one colour for each kind of part lets a pixel tell which part
                // was drawn there.
                AddImage("thumb", 40, 10, [](int, int) { return kGreen; });
                AddImage("arrow", 40, 10, [](int, int) { return kBlue; });
                AddImage("back", 10, 20, [](int, int) { return kRed; });
            },
            200, 240);
    }

    // A vertical bar at (100, 0) of the root window with a 200-pixel track (y 10 to 209).
    CScrollWidgetPtr Bar(const std::string& attributes)
    {
        // The height of 220 less two arrows of 10 leaves the track of 200.
        CScrollWidgetPtr bar = Load<CScrollWidget>(
            "scroll_widget", "<scroll id=\"bar\" scroll_template=\"v\" height=\"220\" " + attributes + "/>", kScrollTemplates);
        Place(*bar, 100, 0);
        // Events from loading and placing the bar are dropped, so a test sees only those it causes
        // itself.
        events.lines.clear();
        return bar;
    }
};

TEST_F(ScrollTest, TheBarTakesItsSizeFromTheLayoutAndItsPartsFollow)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\"");
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->GetSize().x, 10);
    EXPECT_EQ(bar->GetSize().y, 220);
    EXPECT_EQ(bar->GetBack()->GetSize().y, 200);
    EXPECT_EQ(bar->GetBack()->GetPosition(false).y, 10);
    EXPECT_EQ(bar->GetBottom()->GetPosition(false).y, 210);
    // The cross size stays once set.
    bar->SetSize(30, 220);
    EXPECT_EQ(bar->GetSize().x, 10);
    const CImage frame = DrawRoot();
    // The bar fills columns 100 to 109. Row 5 is in the top arrow, row 15 in the thumb (10 to 29),
    // row 100 on the bare track and row 215 in the bottom arrow.
    EXPECT_TRUE(NearColor(frame.At(105, 5), kBlue, 2));
    EXPECT_TRUE(NearColor(frame.At(105, 15), kGreen, 2));
    EXPECT_TRUE(NearColor(frame.At(105, 100), kRed, 2));
    EXPECT_TRUE(NearColor(frame.At(105, 215), kBlue, 2));
}

TEST_F(ScrollTest, MaximumPageAndValueAreHeldToTheirRanges)
{
    struct CCase {
        const char* attributes;
        float maximum;
        float page;
        float value;
        float thumbLength;
    };
    // The maximum is at least 1, the page lies from 1 to the maximum, and the value from 0 to the
    // maximum less the page. The thumb's length is 200 x page / maximum. In the fourth row 95 is
    // cut to 100 - 10 = 90 and the thumb is 200 x 10 / 100 = 20 long. Empty attributes end at the
    // lowest maximum and page.
    const CCase cases[] = {
        {"max_value=\"0.5\"", 1, 1, 0, 200},
        {"max_value=\"10\" page_size=\"0\"", 10, 1, 0, 20},
        {"max_value=\"10\" page_size=\"20\"", 10, 10, 0, 200},
        {"max_value=\"100\" page_size=\"10\" value=\"95\"", 100, 10, 90, 20},
        {"max_value=\"100\" page_size=\"10\" value=\"-5\"", 100, 10, 0, 20},
        {"max_value=\"\" page_size=\"\" value=\"\"", 1, 1, 0, 200},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        CScrollWidgetPtr bar = Bar(c.attributes);
        EXPECT_EQ(bar->GetMaxValue(), c.maximum);
        EXPECT_EQ(bar->GetPageSize(), c.page);
        EXPECT_EQ(bar->GetValue(), c.value);
        EXPECT_EQ(bar->GetThumb()->GetSize().y, c.thumbLength);
    }
}

TEST_F(ScrollTest, TheThumbShowsThePageAndTheValueOnTheTrack)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\"");
    EXPECT_EQ(bar->GetThumb()->GetSize().y, 20);
    bar->SetValue(45);
    // The thumb can travel 200 - 20 = 180 pixels for values 0 to 90, so 45 lies 90 pixels along
    // the track, which itself starts below the arrow of 10.
    EXPECT_EQ(bar->GetThumb()->GetPosition(false).y, 90 + 10);
    EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed bar"});
    // Raising the maximum keeps the thumb's place and sends nothing.
    bar->SetMaxValue(200);
    // The thumb shrinks to 200 x 10 / 200 = 10, leaving 190 pixels of travel for values 0 to 190.
    // Its place 90 pixels along the track therefore now means the value 90.
    EXPECT_EQ(bar->GetValue(), 90);
    EXPECT_EQ(bar->GetThumb()->GetPosition(false).y, 100);
    EXPECT_EQ(bar->GetThumb()->GetSize().y, 10);
    bar->SetValue(90);
    // Setting the value the bar already has still sends an event.
    EXPECT_EQ(events.lines.size(), 2u);
}

TEST_F(ScrollTest, ATrackClickPagesTowardsThePointAndTheEdgeIsOutside)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\" value=\"45\"");
    // The thumb covers y 100 to 119 of the bar.
    Click(105, 150);
    // Row 150 is past the thumb, so the value grows by one page of 10. The thumb then starts at
    // row 120, and the click at row 20 lies before it and takes the page back.
    EXPECT_EQ(bar->GetValue(), 55);
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_page"});
    Click(105, 20);
    EXPECT_EQ(bar->GetValue(), 45);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"value_changed bar", "value_changed bar"}));
    // The track's left edge, x 0 of the bar, lies on no side.
    EXPECT_FALSE(bar->OnMouseDown({0, 150}, 0, 0, 0));
    EXPECT_EQ(bar->GetValue(), 45);
}

TEST_F(ScrollTest, TheWheelMovesByItsFactorAndIsAlwaysConsumed)
{
    // Each notch subtracts the factor from the value: 45 - 1 x 3 = 42 and 45 + 2 x 3 = 51. Without
    // the attribute the factor is 1, while an empty attribute makes it 0: the value stays at 45,
    // yet the wheel is consumed and the event sent.
    const std::tuple<const char*, int, float> cases[] = {
        {"mouse_wheel_k=\"3\"", 1, 42}, {"mouse_wheel_k=\"3\"", -2, 51}, {"", 1, 44}, {"mouse_wheel_k=\"\"", 1, 45}};
    for (const auto& [attribute, notches, value] : cases) {
        CScrollWidgetPtr bar = Bar(std::string("max_value=\"100\" page_size=\"10\" value=\"45\" ") + attribute);
        EXPECT_TRUE(manager.OnMouseWheel({105, 150}, notches, 0)) << attribute;
        EXPECT_EQ(bar->GetValue(), value) << attribute;
        EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed bar"}) << attribute;
        // The bar is taken out before the next row, whose bar stands at the same point and has to
        // receive the wheel itself.
        m_root->RemoveChild(CWidgetPtr(bar.get()));
        m_root->PurgeRemovedChildren();
    }
}

TEST_F(ScrollTest, AnArrowStepsOnceOnAReleaseOverItself)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\" value=\"45\" button_value=\"5\"");
    // The press starts on the top arrow, but column 150 is off the bar, so the release neither
    // steps nor plays a sound.
    Press(105, 5);
    Move(150, 5);
    Release(150, 5);
    EXPECT_EQ(bar->GetValue(), 45);
    EXPECT_EQ(audio.plays, std::vector<std::string>{});
    Click(105, 215);
    EXPECT_EQ(bar->GetValue(), 50);
    Click(105, 5);
    EXPECT_EQ(bar->GetValue(), 45);
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_button", "s_button"}));
    // The buttons' own events pass up through the bar.
    EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "pressed __zj_scroll_widget_top"),
        events.lines.end());
}

TEST_F(ScrollTest, DraggingTheThumbFollowsThePointerOutsideTheBar)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\"");
    // Grabbed 5 pixels below the thumb's start at y 10.
    Press(105, 15);
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_drag"});
    // Only the row counts during a drag, so column 180, well off the bar, makes no difference.
    Move(180, 105);
    // (105 - 5 - 10) x 90 / 180
    EXPECT_EQ(bar->GetValue(), 45);
    // Row 400 would give (400 - 15) x 90 / 180 = 192.5, which is held to the largest value, 90.
    Move(180, 400);
    EXPECT_EQ(bar->GetValue(), 90);
    Release(180, 400);
    // Row 15 would bring the value back to 0 if the drag were still running.
    Move(105, 15);
    EXPECT_EQ(bar->GetValue(), 90);
}

TEST_F(ScrollTest, AThumbAsLongAsTheBackDoesNotDrag)
{
    // With the page equal to the maximum the thumb fills the track, leaving no travel and 0 as the
    // only value.
    CScrollWidgetPtr bar = Bar("max_value=\"10\" page_size=\"10\"");
    ASSERT_EQ(bar->GetThumb()->GetSize().y, 200);
    Press(105, 50);
    events.lines.clear();
    Move(105, 150);
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(events.lines, std::vector<std::string>{});
}

TEST_F(ScrollTest, LoadEndsWithOneValueChangedOnceTheBarHasAParent)
{
    zj::misc::CRefPtr<CEventParent> parent(new CEventParent(&events));
    CScrollWidgetPtr bar(static_cast<CScrollWidget*>(CreateWidget(zj::res::MakeKey("scroll_widget"))));
    test::CLayout templates(kScrollTemplates);
    test::CLayout node("<scroll scroll_template=\"v\" max_value=\"100\" value=\"5\"/>");
    bar->Load(node.Node(), templates.Node());
    EXPECT_EQ(events.lines, std::vector<std::string>{});
    parent->AddChild(CWidgetPtr(bar.get()));
    bar->Load(node.Node(), templates.Node());
    // The node has no id, so nothing follows the space. The first load sent no event because the
    // bar had no parent to receive it.
    EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed "});
    EXPECT_EQ(bar->GetValue(), 5);
    // One set of parts after the second load.
    EXPECT_EQ(bar->GetChildIterator().size(), 4u);
}

TEST_F(ScrollTest, AHorizontalBarLaysItsPartsAlongX)
{
    CScrollWidgetPtr bar = Load<CScrollWidget>(
        "scroll_widget", "<scroll scroll_template=\"h\" width=\"120\" max_value=\"10\" page_size=\"5\"/>", kScrollTemplates);
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_EQ(bar->GetSize().x, 120);
    // The height is that of the back image, the tallest part.
    EXPECT_EQ(bar->GetSize().y, 20);
    EXPECT_EQ(bar->GetBack()->GetSize().x, 100);
    EXPECT_EQ(bar->GetBottom()->GetPosition(false).x, 110);
    // The track is 120 - 2 x 10 = 100 long and the page is half the maximum, so the thumb takes
    // 50. At the largest value, 10 - 5 = 5, it has moved the other 50 and starts at 10 + 50 = 60.
    EXPECT_EQ(bar->GetThumb()->GetSize().x, 50);
    bar->SetValue(5);
    EXPECT_EQ(bar->GetThumb()->GetPosition(false).x, 60);
}

TEST_F(ScrollTest, ACopyKeepsItsValuesAndFindsItsParts)
{
    CScrollWidgetPtr bar = Bar("max_value=\"100\" page_size=\"10\" value=\"30\"");
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*bar);
    auto* clone = dynamic_cast<CScrollWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetValue(), 30);
    EXPECT_EQ(clone->GetPageSize(), 10);
    for (const CBaseWidget* part : {static_cast<CBaseWidget*>(clone->GetThumb().get()),
             static_cast<CBaseWidget*>(clone->GetTop().get()), static_cast<CBaseWidget*>(clone->GetBottom().get()),
             static_cast<CBaseWidget*>(clone->GetBack().get())}) {
        ASSERT_NE(part, nullptr);
        // A part pointer still aimed at the original's children would have the original bar as its
        // parent, so this shows that the copy found its own parts.
        EXPECT_EQ(part->GetParent(), clone);
    }
}

} // namespace
} // namespace zj::gui
