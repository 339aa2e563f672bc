// Combo boxes over real fonts and images: the chosen line after loading, opening and
// closing by the label, the button and presses elsewhere, choosing a line through the
// widget manager, and the height that follows the list.
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using namespace zj::graphics::test::colours;

// The button is 20 x 20; lines are 10 high; the back is 60 wide.
const char* const kComboBoxTemplates = R"(<templates>
  <combobox_template id="c" sound_on_open="s_open" sound_on_select="s_select" button_template="arrow"
      label_template="text" back_image="cback" list_template="l">
    <named_object name="label_insets"><insets left="2"/></named_object>
  </combobox_template>
  <button_template id="arrow" image="arrow"/>
  <label_template id="text" font="test_font"/>
  <list_template id="l" font="test_font" background="lback" color_text_normal="#255 255 0 0"/>
</templates>)";

using CComboPtr = zj::misc::CRefPtr<CComboBoxWidget>;

// Tests here read two logs from the base fixture: `audio.plays` for sounds and `events.lines` for
// what reaches the root window. Both grow until a test clears them, so the exact comparisons
// depend on what was cleared before.
class ComboBoxTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        // Start runs this callback before it makes the content live, so the images have to be
        // added inside it.
        Start([this] {
            // The 80 pixels are four button frames side by side, which gives the 20 pixel button.
            AddImage("arrow", 80, 20, [](int, int) { return kGreen; });
            AddImage("cback", 60, 20, [](int, int) { return kDarkGrey; });
            AddImage("lback", 20, 20, [](int, int) { return kDarkGrey; });
        });
    }

    // A combo box with three lines at (10, 10) of the root window.
    CComboPtr Combo(const std::string& attributes = "")
    {
        // The extra attributes are spliced into the opening tag. The id "combo" is the sender name
        // that the event checks expect.
        CComboPtr combo = Load<CComboBoxWidget>("combobox_widget",
            "<combobox id=\"combo\" combobox_template=\"c\" list_height=\"3\" " + attributes +
                "><named_object name=\"strings\"><strings><string text=\"A0\"/><string text=\"A1\"/>"
                "<string text=\"A2\"/></strings></named_object></combobox>",
            kComboBoxTemplates);
        Place(*combo, 10, 10);
        // Empties the log so that a test sees just the events it causes itself. The sound log is
        // not emptied here.
        events.lines.clear();
        return combo;
    }
};

TEST_F(ComboBoxTest, TheSelectedLineShowsInTheLabelAfterLoadingClosed)
{
    // The index counts from zero, so "2" picks the third line, A2.
    CComboPtr combo = Combo("selected=\"2\"");
    EXPECT_EQ(combo->GetLabel()->GetText(), u"A2");
    EXPECT_EQ(combo->GetList()->GetSelected(), 2);
    EXPECT_FALSE(combo->IsListOpen());
    // 60 of the back plus 20 of the button, which therefore starts at x 60.
    EXPECT_EQ(combo->GetSize().x, 80);
    EXPECT_EQ(combo->GetSize().y, 20);
    EXPECT_EQ(combo->GetButton()->GetPosition(false).x, 60);
    // Three lines of 10; the list keeps this height while closed.
    EXPECT_EQ(combo->GetList()->GetSize().y, 30);
    // The label takes the list's normal text colour.
    EXPECT_EQ(combo->GetLabel()->GetColor().ToArgb(), kRed);
    // Without "selected" the first line is chosen.
    EXPECT_EQ(Combo()->GetLabel()->GetText(), u"A0");
}

TEST_F(ComboBoxTest, TheLabelOpensWithASoundAndClosesWithout)
{
    CComboPtr combo = Combo();
    // Window point (20, 15) is (10, 5) in the combo box, left of the button and so on the label.
    Click(20, 15);
    EXPECT_TRUE(combo->IsListOpen());
    // 20 for the closed box plus 30 for the list, which hangs directly below it at y 20.
    EXPECT_EQ(combo->GetSize().y, 50);
    EXPECT_EQ(combo->GetList()->GetPosition(false).y, 20);
    // A bare id also proves that Play got the keep value for every setting; otherwise the recorder
    // appends " (values changed)".
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_open"});
    EXPECT_EQ(events.lines, std::vector<std::string>{"list_showed combo"});
    Click(20, 15);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetSize().y, 20);
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_open"});
}

TEST_F(ComboBoxTest, TheButtonTogglesTheList)
{
    CComboPtr combo = Combo();
    // Window x 80 is x 70 in the combo box, inside the button's 60 to 79.
    Click(80, 15);
    EXPECT_TRUE(combo->IsListOpen());
    Click(80, 15);
    EXPECT_FALSE(combo->IsListOpen());
    // Opening by the button stays silent although the template names an opening sound; the label
    // press is what plays it.
    EXPECT_EQ(audio.plays, std::vector<std::string>{});
}

TEST_F(ComboBoxTest, ALinePressClosesShowsTheLineAndSends)
{
    CComboPtr combo = Combo();
    Click(20, 15);
    // Opening has already logged "list_showed combo" and "s_open", which would break the exact
    // comparisons below.
    events.lines.clear();
    audio.plays.clear();
    // Line 1 lies at y 30 to 39 of the combo box.
    Press(20, 10 + 35);
    // Checked before the release, because the press alone makes the choice.
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), u"A1");
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_select"});
    // The inner list's event reaches the window first, then the combo box's own under its id.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"line_selected __zj_combobo_widgetx_list", "line_selected combo"}));
    // The release falls where the list was and must not open it again.
    Release(20, 45);
    EXPECT_EQ(combo->GetSize().y, 20);
}

TEST_F(ComboBoxTest, APressOutsideCloses)
{
    CComboPtr combo = Combo();
    combo->ShowList(true);
    ASSERT_TRUE(combo->IsListOpen());
    // Inside the 200 x 120 root window but clear of the open box, which covers x 10 to 89 and y 10
    // to 59.
    Click(150, 100);
    EXPECT_FALSE(combo->IsListOpen());
    // A second press outside must leave the closed list closed, not toggle it.
    Click(150, 100);
    EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboBoxTest, TheHeightIsTheButtonsPlusTheOpenList)
{
    CComboPtr combo = Combo();
    // The width is taken, while the height of 300 gives way to the closed 20.
    combo->SetSize(120, 300);
    EXPECT_EQ(combo->GetSize().x, 120);
    EXPECT_EQ(combo->GetSize().y, 20);
    combo->ShowList(true);
    combo->SetSize(120, 5);
    // The requested 5 is ignored as well: 20 + 30 = 50.
    EXPECT_EQ(combo->GetSize().y, 50);
}

TEST_F(ComboBoxTest, ACopyFindsItsFourParts)
{
    CComboPtr combo = Combo("selected=\"1\"");
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*combo);
    // A plain pointer; `copy` holds the reference that keeps the clone alive.
    auto* clone = dynamic_cast<CComboBoxWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->GetLabel());
    ASSERT_TRUE(clone->GetButton());
    ASSERT_TRUE(clone->GetBack());
    ASSERT_TRUE(clone->GetList());
    EXPECT_EQ(clone->GetList()->GetLineText(2), u"A2");
    EXPECT_EQ(clone->GetLabel()->GetText(), u"A1");
    EXPECT_FALSE(clone->IsListOpen());
}

} // namespace
} // namespace zj::gui
