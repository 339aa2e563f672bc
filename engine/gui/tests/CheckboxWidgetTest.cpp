// Checkboxes over real images and the bitmap test font: the mark at once and faded by
// stepped time, both label sides, clicks through the widget manager with their sounds
// and events, the grey parts of a disabled box in drawn pixels, and hover events.
#include "engine/core/Clock.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zj::gui {
namespace {

using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// "plain" names no check_time, so its mark switches at once, and it carries the grey images and
// all three sounds. "slow" differs by a 300 millisecond check_time. The last three differ only in
// text_loc, so a layout difference between them comes from that attribute alone.
const char* const kCheckboxTemplates = R"(<templates>
  <checkbox_template id="plain" box_image="box" check_image="mark" gray_box_image="gbox" gray_check_image="gmark"
      font="test_font" indent="4" sound_on_check="s_check" sound_on_check_true="s_true"
      sound_on_check_false="s_false"/>
  <checkbox_template id="slow" box_image="box" check_image="mark" check_time="300"/>
  <checkbox_template id="left" box_image="box" check_image="mark" font="test_font" indent="4" text_loc="left"/>
  <checkbox_template id="right" box_image="box" check_image="mark" font="test_font" indent="4" text_loc="right"/>
  <checkbox_template id="center" box_image="box" check_image="mark" font="test_font" indent="4" text_loc="center"/>
</templates>)";

using CCheckboxPtr = zj::misc::CRefPtr<CCheckboxWidget>;

// Tests the flag on the widget itself, not on its parents. A null widget gives false, the same
// answer as a visible one.
bool Hidden(const CBaseWidget* widget) { return widget && (widget->GetFlags() & CBaseWidget::kHidden); }

class CheckboxTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        // Each part has its own colour, so one drawn pixel tells which part is on top. The mark is
        // half the size of the box, which leaves a 5 pixel rim where the box shows even when
        // ticked.
        Start([this] {
            AddImage("box", 20, 20, [](int, int) { return kRed; });
            AddImage("mark", 10, 10, [](int, int) { return kGreen; });
            AddImage("gbox", 20, 20, [](int, int) { return kGrey; });
            AddImage("gmark", 10, 10, [](int, int) { return kWhite; });
        });
    }

    // The node text picks its template by id from kCheckboxTemplates. The result is not in the
    // root window yet; tests that draw or click must call Place first.
    CCheckboxPtr Checkbox(const std::string& node)
    {
        return Load<CCheckboxWidget>("checkbox_widget", node, kCheckboxTemplates);
    }
};

TEST_F(CheckboxTest, WithoutCheckTimeTheMarkShowsAtOnce)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"plain\"/>");
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(Hidden(box->GetMark().get()));
    box->SetCheck(true, false);
    EXPECT_FALSE(Hidden(box->GetMark().get()));
    // With no check time there is nothing to fade, so the timer stays paused even after a tick.
    EXPECT_TRUE(box->GetMarkTimer()->IsPaused());
    Place(*box, 10, 10);
    // The mark is centred on the box.
    EXPECT_TRUE(NearColor(DrawRoot().At(10 + 10, 10 + 10), kGreen, 2));
    // The box covers 10 to 29 on both axes and the mark 15 to 24, so (12, 12) is on the box but
    // outside the mark.
    EXPECT_TRUE(NearColor(DrawRoot().At(10 + 2, 10 + 2), kRed, 2));
}

TEST_F(CheckboxTest, ACheckTimeFadesTheMarkOverItsMilliseconds)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"slow\"/>");
    EXPECT_EQ(box->GetCheckTime(), 300);
    EXPECT_FALSE(box->GetMarkTimer()->IsPaused());
    Place(*box, 10, 10);
    // A frame passes before the click to show that the running timer leaves an unticked mark at
    // alpha 0.
    Frame(10);
    EXPECT_EQ(box->GetMark()->GetColor().a, 0);
    Click(15, 15);
    ASSERT_TRUE(box->IsChecked());
    Frame(150);
    // Half of the 300 milliseconds gives 255 * 150 / 300 = 127.5, cut to 127.
    EXPECT_EQ(box->GetMark()->GetColor().a, 127);
    // At about half alpha the green mark over the red box mixes both channels in nearly equal
    // parts; the tolerance of 3 absorbs the rounding of the blend.
    EXPECT_TRUE(NearColor(DrawRoot().At(20, 20), 0xFF7F8000u, 3));
    Frame(150);
    EXPECT_EQ(box->GetMark()->GetColor().a, 255);
    // Time beyond the check time must not push alpha past 255 or wrap it round.
    Frame(100);
    EXPECT_EQ(box->GetMark()->GetColor().a, 255);
    Click(15, 15);
    // Unticking fades the other way and takes the same 300 milliseconds.
    Frame(300);
    EXPECT_EQ(box->GetMark()->GetColor().a, 0);
}

TEST_F(CheckboxTest, TheLabelSitsOnTheSideTheTemplateNames)
{
    // The expected x positions follow from label 16, indent 4 and box 20. On the left the label
    // starts at 0 and the box at 16 + 4 = 20; on the right the box starts at 0 and the label at 20
    // + 4 = 24.
    struct CCase {
        const char* templateId;
        float labelX;
        float boxX;
    };
    // "AB" is 16 pixels wide in the test font; the indent is 4.
    const CCase cases[] = {{"left", 0, 20}, {"right", 24, 0}, {"center", 24, 0}};
    for (const CCase& c : cases) {
        // Names the template in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.templateId);
        CCheckboxPtr box = Checkbox(std::string("<checkbox checkbox_template=\"") + c.templateId + "\" text=\"AB\"/>");
        // "center" is laid out just like "right", so the side can be read from whether the box is
        // at 0.
        EXPECT_EQ(box->IsTextOnRight(), c.boxX == 0);
        EXPECT_EQ(box->GetLabel()->GetPosition(false).x, c.labelX);
        EXPECT_EQ(box->GetBox()->GetPosition(false).x, c.boxX);
        // The mark follows the box: (20 - 10) / 2 = 5 pixels in from its corner on both axes.
        EXPECT_EQ(box->GetMark()->GetPosition(false).x, c.boxX + 5);
        EXPECT_EQ(box->GetMark()->GetPosition(false).y, 5);
        EXPECT_EQ(box->GetLabel()->GetSize().y, 20);
        // The whole width is label, indent and box, 16 + 4 + 20, whichever side the label is on.
        EXPECT_EQ(box->GetSize().x, 40);
        EXPECT_EQ(box->GetSize().y, 20);
    }
}

TEST_F(CheckboxTest, ClickingATickedBoxPlaysBothSoundsAndSendsOneEvent)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"plain\" checked=\"true\"/>");
    ASSERT_TRUE(box->IsChecked());
    Place(*box, 10, 10);
    // Press and Release are sent apart here to show that the tick changes on the press, with the
    // general sound before the one for the new value.
    Press(15, 15);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_check", "s_false"}));
    Release(15, 15);
    // Comparing the whole list after the release also proves that the release sends no second
    // event.
    EXPECT_EQ(events.lines, std::vector<std::string>{"check_changed c"});
    // Cleared so that the next comparison sees only the sounds of the second click.
    audio.plays.clear();
    Click(15, 15);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_check", "s_true"}));
}

TEST_F(CheckboxTest, TheGreyPartsShowWhileDisabled)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"plain\"/>");
    Place(*box, 10, 10);
    EXPECT_TRUE(NearColor(DrawRoot().At(12, 12), kRed, 2));
    // Only the flag is changed; the next drawing must already show the grey box in place of the
    // normal one.
    box->AddFlags(CBaseWidget::kDisabled);
    EXPECT_TRUE(NearColor(DrawRoot().At(12, 12), kGrey, 2));
    EXPECT_TRUE(Hidden(box->GetBox().get()));
    box->SetCheck(true, false);
    EXPECT_TRUE(NearColor(DrawRoot().At(20, 20), kWhite, 2));
    // SetFlags writes the whole set, so the other flags are read back and kept while this one is
    // masked out.
    box->SetFlags(box->GetFlags() & ~CBaseWidget::kDisabled);
    box->SetCheck(true, false);
    EXPECT_TRUE(NearColor(DrawRoot().At(20, 20), kGreen, 2));
}

TEST_F(CheckboxTest, LeavingTheBoxSendsLostOverOnce)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"plain\"/>");
    Place(*box, 10, 10);
    // Two moves inside and two outside: an event belongs to crossing the edge, so the second move
    // of each pair must add nothing.
    Move(15, 15);
    Move(16, 15);
    Move(150, 100);
    Move(160, 100);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"overed c", "lost_over c"}));
    EXPECT_EQ(audio.plays, std::vector<std::string>{});
}

TEST_F(CheckboxTest, ACopyKeepsTheTickAndFindsItsParts)
{
    CCheckboxPtr box = Checkbox("<checkbox id=\"c\" checkbox_template=\"plain\" checked=\"true\"/>");
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*box);
    // A plain pointer into the copy, valid only while copy holds its reference.
    auto* clone = dynamic_cast<CCheckboxWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsChecked());
    // The parts have different widget types, so each is cast to the common base to fit in one
    // list.
    for (const CBaseWidget* part : {static_cast<CBaseWidget*>(clone->GetBox().get()),
             static_cast<CBaseWidget*>(clone->GetMark().get()), static_cast<CBaseWidget*>(clone->GetGrayBox().get()),
             static_cast<CBaseWidget*>(clone->GetGrayMark().get()), static_cast<CBaseWidget*>(clone->GetLabel().get())}) {
        ASSERT_NE(part, nullptr);
        // The parent must be the clone itself; a part still bound to the source would have box as
        // its parent.
        EXPECT_EQ(part->GetParent(), clone);
    }
    zj::res::CAssetIdList ids;
    EXPECT_EQ(box->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> texts;
    for (const zj::res::CAssetKey& id : ids)
        texts.emplace_back(zj::res::KeyText(id));
    // Looks for each id anywhere in the list, so neither order nor repeats matter here. The seven
    // ids are the images and sounds named by "plain"; its font is not checked.
    for (const char* expected : {"box", "mark", "gbox", "gmark", "s_check", "s_true", "s_false"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

} // namespace
} // namespace zj::gui
