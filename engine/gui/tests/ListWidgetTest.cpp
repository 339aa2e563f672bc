// Lists over real fonts and images: line heights and places, the scroll bar shown only
// when the lines do not fit, scrolling, selection rules, presses and hovers through the
// widget manager, and the colours, band and clip in drawn pixels.
#include "engine/gui/ListWidget.h"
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

// Colours are written alpha first, so "#255 255 0 0" is opaque red. In "l", text is red when
// normal, green when selected and blue under the pointer, over a yellow selection band, so a
// pixel's colour tells which rule applied. "plain" leaves out the colours and the scroll bar, and
// "nofont" leaves out the font.
const char* const kListTemplates = R"(<templates>
  <list_template id="l" font="font16" background="lback" scroll_template="v" sound_on_select="s_select"
      color_text_normal="#255 255 0 0" color_text_selected="#255 0 255 0" color_text_over="#255 0 0 255"
      color_selection="#255 255 255 0">
    <named_object name="label_insets"><insets top="2" bottom="2"/></named_object>
  </list_template>
  <list_template id="plain" font="font16" background="lback">
    <named_object name="label_insets"><insets top="2" bottom="2"/></named_object>
  </list_template>
  <list_template id="nofont" background="lback" scroll_template="v"/>
  <scroll_template id="v" thumb_image="thumb" back_image="sback" top_image="arrow" bottom_image="arrow"/>
</templates>)";

// Line i reads "A" followed by i, so a test can tell from the text which line it got.
std::string Strings(int count)
{
    std::string strings = "<named_object name=\"strings\"><strings>";
    for (int i = 0; i < count; ++i)
        strings += "<string text=\"A" + std::to_string(i) + "\"/>";
    return strings + "</strings></named_object>";
}

// Loads lists into the root window of the control fixture, whose manager, events and audio record
// what the input did.
class ListTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        // The bar's images use the same green, blue and red as the text, so pixel counts for text
        // have to stay out of the bar's column.
        Start([this] {
            AddImage("lback", 20, 20, [](int, int) { return kDarkGrey; });
            AddImage("thumb", 40, 10, [](int, int) { return kGreen; });
            AddImage("arrow", 40, 10, [](int, int) { return kBlue; });
            AddImage("sback", 10, 20, [](int, int) { return kRed; });
            AddFont16();
        });
    }

    // The test font's glyphs in a font 16 pixels high.
    void AddFont16()
    {
        namespace tf = zj::graphics::test::testfont;
        std::string xml = "<Font Version='2' Padding='0 0 0 0' PixHeight='16' Baseline='8' LineGap='2' Space='4'>";
        const std::string glyphs = tf::kGlyphs;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // Glyphs lie side by side in the test image, kAdvance apart, in the order of kGlyphs.
            // Each character goes into a quoted XML attribute unescaped and as one byte, so the
            // glyph set must hold no apostrophe, ampersand or less-than sign.
            const int x = static_cast<int>(i) * tf::kAdvance;
            xml += "<Char Code='" + glyphs.substr(i, 1) + "' Width='" + std::to_string(tf::kAdvance) + "' Rect='" +
                std::to_string(x) + " 0 " + std::to_string(x + tf::kGlyphWidth) + " " +
                std::to_string(tf::kPixelHeight) + "'/>";
        }
        AddFont("font16", xml + "</Font>", tf::kImageId);
    }

    // A list of the template with count lines, 120 x 100 at (10, 10) of the root window.
    CListWidgetPtr List(const std::string& templateId, int count, const std::string& attributes = "")
    {
        CListWidgetPtr list = Load<CListWidget>("list_widget",
            "<list id=\"list\" list_template=\"" + templateId + "\" width=\"120\" height=\"100\" " + attributes + ">" +
                Strings(count) + "</list>",
            kListTemplates);
        Place(*list, 10, 10);
        // Loading can itself send events, for example from a selected attribute, so they are
        // dropped here and tests see only what they cause themselves.
        events.lines.clear();
        return list;
    }

    // Pixels of line i's rectangle (list at (10, 10), lines 110 wide) not of the back.
    static int InkIn(const CImage& frame, int line, uint32_t ink)
    {
        int count = 0;
        for (int y = 10 + line * 20; y < 30 + line * 20; ++y) {
            for (int x = 10; x < 120; ++x)
                count += NearColor(frame.At(x, y), ink, 3) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ListTest, WithoutAFontTheStringsAreIgnored)
{
    CListWidgetPtr list = List("nofont", 3);
    EXPECT_EQ(list->GetFont(), nullptr);
    EXPECT_TRUE(list->GetLines().empty());
    // With no lines, index 0 is already out of range and gives empty text.
    EXPECT_EQ(list->GetLineText(0), u"");
}

TEST_F(ListTest, LinesAreFontHeightPlusLabelInsetsApart)
{
    CListWidgetPtr list = List("l", 3);
    // Font height 16 plus the label insets 2 + 2.
    EXPECT_EQ(list->GetLineHeight(), 20);
    ASSERT_EQ(list->GetLines().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetLines()[i]->GetPosition(false).y, 20 * i);
        EXPECT_EQ(list->GetLines()[i]->GetSize().y, 20);
    }
    EXPECT_EQ(list->GetLineText(1), u"A1");
    // Indexes beyond either end give empty text instead of failing.
    EXPECT_EQ(list->GetLineText(-1), u"");
    EXPECT_EQ(list->GetLineText(3), u"");
    // The natural height holds five lines.
    EXPECT_EQ(list->GetContentSize().y, 100);
}

TEST_F(ListTest, TheScrollBarShowsOnlyWhenTheLinesDoNotFit)
{
    struct CCase {
        int lines;
        bool shown;
        float backWidth;
    };
    // Five lines of 20 fill the height of 100 exactly and already bring up the bar; four lines
    // take 80 and leave it hidden. A shown bar takes 10 of the width of 120, so the back shrinks
    // to 110.
    for (const CCase& c : {CCase{5, true, 110}, CCase{4, false, 120}, CCase{8, true, 110}}) {
        SCOPED_TRACE(c.lines);
        CListWidgetPtr list = List("l", c.lines);
        const CScrollWidgetPtr& bar = list->GetScroll();
        ASSERT_TRUE(bar);
        EXPECT_EQ(!(bar->GetFlags() & CBaseWidget::kHidden), c.shown);
        // Hidden and disabled go together in both directions.
        EXPECT_EQ(!(bar->GetFlags() & CBaseWidget::kDisabled), c.shown);
        EXPECT_EQ(list->GetBack()->GetSize().x, c.backWidth);
        if (c.shown) {
            // The bar counts in lines, not pixels: a page is 100 / 20 = 5.
            EXPECT_EQ(bar->GetPageSize(), 5);
            EXPECT_EQ(bar->GetMaxValue(), c.lines);
            EXPECT_EQ(bar->GetPosition(false).x, 110);
            EXPECT_EQ(bar->GetSize().y, 100);
        }
        // Each pass takes its list out again, so the next one is not laid over it in the root.
        m_root->RemoveChild(CWidgetPtr(list.get()));
        m_root->PurgeRemovedChildren();
    }
}

TEST_F(ListTest, TheBarsValueMovesTheLinesUp)
{
    CListWidgetPtr list = List("l", 8);
    list->GetScroll()->SetValue(2);
    // The offset is the value times the line height, 2 * 20, and the lines move up by it.
    EXPECT_EQ(list->GetScrollOffset(), 40);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list->GetLines()[i]->GetPosition(false).y, 20 * i - 40);
    EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed __zj_listwidget_scroll"});
    // The wheel over the lines scrolls the bar.
    EXPECT_TRUE(manager.OnMouseWheel({50, 50}, -1, 0));
    // A wheel step of -1 moves one line further down the list, so the offset becomes 60.
    EXPECT_EQ(list->GetScroll()->GetValue(), 3);
    EXPECT_EQ(list->GetLines()[0]->GetPosition(false).y, -60);
}

TEST_F(ListTest, TheLayoutSelectionKeepsOnlyLinesAndMinusOne)
{
    struct CCase {
        const char* selected;
        int result;
        bool notified;
    };
    // With five lines, index 7 is refused without an event. A negative index is accepted as "no
    // selection": -3 is stored as -1 and still sends the event.
    const CCase cases[] = {{"7", -1, false}, {"-1", -1, true}, {"-3", -1, true}, {"2", 2, true}, {"", 0, true}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.selected);
        zj::misc::CRefPtr<CEventParent> parent(new CEventParent(&events));
        events.lines.clear();
        CListWidgetPtr list(static_cast<CListWidget*>(CreateWidget(zj::res::MakeKey("list_widget"))));
        // The list must have its parent before Load, because the event under test is sent during
        // loading and reaches the recorder through that parent. The List helper would not do here,
        // as it clears the events afterwards.
        parent->AddChild(CWidgetPtr(list.get()));
        test::CLayout templates(kListTemplates);
        test::CLayout node(std::string("<list list_template=\"l\" selected=\"") + c.selected + "\">" + Strings(5) +
            "</list>");
        list->Load(node.Node(), templates.Node());
        EXPECT_EQ(list->GetSelected(), c.result);
        EXPECT_EQ(events.lines.size(), c.notified ? 1u : 0u);
        parent->RemoveAllChildren(false);
    }
    // A negative index stored as -1 leaves nothing to index when drawn.
    CListWidgetPtr list = List("l", 3);
    list->SetSelected(1, false);
    list->SetSelected(-3, false);
    EXPECT_EQ(list->GetSelected(), -1);
    DrawRoot();
}

TEST_F(ListTest, PressingALineSelectsItAndAgainSendsAgain)
{
    CListWidgetPtr list = List("l", 3);
    Click(50, 35);
    EXPECT_EQ(list->GetSelected(), 1);
    Click(50, 35);
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_select", "s_select"}));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"line_selected list", "line_selected list"}));
    // A press below the lines is taken without a selection.
    audio.plays.clear();
    // Called on the list itself, so the point is in its own coordinates: three lines end at 60,
    // and 90 is below them.
    EXPECT_TRUE(list->OnMouseDown({50, 90}, 0, 0, 0));
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_EQ(audio.plays, std::vector<std::string>{});
}

TEST_F(ListTest, APressOnTheShownBarThatNoPartTookIsNotConsumed)
{
    CListWidgetPtr list = List("l", 8);
    // The bar's left edge (x 110 of the list) below the thumb is on no side of its track.
    EXPECT_FALSE(manager.OnMouseDown({120, 80}, kButtonLeft, 0));
    // The refused press must leave no trace: it neither selects the line beside it nor moves the
    // bar.
    EXPECT_EQ(list->GetSelected(), -1);
    EXPECT_EQ(list->GetScroll()->GetValue(), 0);
    // The same column with the bar hidden is a line.
    CListWidgetPtr few = List("l", 2);
    // Moves the second list below the first, which ends at y 110.
    few->SetPositionXY(10, 120);
    EXPECT_TRUE(few->OnMouseDown({115, 5}, 0, 0, 0));
    EXPECT_EQ(few->GetSelected(), 0);
}

TEST_F(ListTest, TheLineUnderThePointerShowsTheOverColour)
{
    CListWidgetPtr list = List("l", 3, "selected=\"1\"");
    // Reads the colour set on the label; the drawn pixels are checked separately further down.
    const auto colour = [&](int line) { return list->GetLines()[line]->GetColor().ToArgb(); };
    EXPECT_EQ(colour(0), kRed);
    EXPECT_EQ(colour(1), kGreen);
    Move(50, 35);
    EXPECT_EQ(list->GetOver(), 1);
    EXPECT_EQ(colour(1), kBlue);
    const CImage frame = DrawRoot();
    EXPECT_GT(InkIn(frame, 1, kBlue), 0);
    EXPECT_EQ(InkIn(frame, 1, kGreen), 0);
    // The selection band lies under the selected line only.
    EXPECT_GT(InkIn(frame, 1, kYellow), 0);
    EXPECT_EQ(InkIn(frame, 0, kYellow), 0);
    EXPECT_GT(InkIn(frame, 0, kRed), 0);
    Move(190, 110);
    EXPECT_EQ(list->GetOver(), -1);
    EXPECT_EQ(colour(1), kGreen);
}

TEST_F(ListTest, WithoutANormalColourTheLinesCarryTransparentBlack)
{
    CListWidgetPtr list = List("plain", 3);
    // A colour the template does not give is 0 in all channels, alpha included, which makes the
    // text invisible instead of black.
    EXPECT_EQ(list->GetColour(CListWidget::kColorTextNormal).ToArgb(), 0u);
    for (const zj::misc::CRefPtr<CLabelWidget>& line : list->GetLines())
        EXPECT_EQ(line->GetColor().ToArgb(), 0u);
    // Nothing of the text is drawn over the back.
    const CImage frame = DrawRoot();
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(InkIn(frame, line, kRed), 0) << line;
        // Every one of a line's 2200 pixels must show the back, so text in any other colour would
        // be noticed too.
        EXPECT_EQ(InkIn(frame, line, kDarkGrey), 110 * 20) << line;
    }
}

TEST_F(ListTest, ScrolledLinesAreClippedToTheListAndACopyKeepsThem)
{
    CListWidgetPtr list = List("l", 8);
    list->GetScroll()->SetValue(3);
    // Line 0 now lies above the list, at y -50 of it: nothing of it is drawn.
    const CImage frame = DrawRoot();
    for (int x = 10; x < 120; ++x)
        EXPECT_FALSE(NearColor(frame.At(x, 5), kRed, 3)) << x;
    // copy holds the reference that keeps the clone alive; clone is only a typed view of it.
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*list);
    auto* clone = dynamic_cast<CListWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetLines().size(), 8u);
    // The clone has labels of its own, so changing one list cannot reach the other's lines.
    EXPECT_NE(clone->GetLines()[0], list->GetLines()[0]);
    EXPECT_EQ(clone->GetLineText(7), u"A7");
    ASSERT_TRUE(clone->GetScroll());
    ASSERT_TRUE(clone->GetBack());
    // The clone's bar pointer must lead to the bar inside the clone, not to the one in the source
    // list.
    EXPECT_EQ(clone->GetScroll()->GetParent(), clone);
}

} // namespace
} // namespace zj::gui
