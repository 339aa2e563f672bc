// Tab widgets over real button and back images: the buttons' places in a row and a
// column, the panel shown after loading and after presses through the widget manager,
// the layers, the back image, out-of-range selections and the missing copy.
#include "engine/gui/TabWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// Tab buttons are 100 x 20; the back image is 300 x 100.
const char* const kTabTemplates = R"(<templates>
  <label_template id="text" font="test_font"/>
  <button_template id="tab_button" image="tab_image" states_mask="n"/>
  <button_template id="text_button" label_template="text"/>
  <tab_template id="row" button_template="tab_button" tab_offset_left="10" tab_space="4"
      tab_offset_bottom="2" back_image="tab_back">
    <named_object name="tab_insets"><tab_insets left="1" top="2" right="" bottom="4"/></named_object>
  </tab_template>
  <tab_template id="column" button_template="text_button" alignment_left="true" tab_offset_left="5"
      back_image="tab_back"/>
</templates>)";

// Only the second tab has content, and its width of 350 decides the panels' width in a row. The
// third caption is the longest, which makes its button the widest in a column.
const char* const kThreeTabs = R"(<named_object name="tabs"><tabs>
    <tab caption="A"/><tab caption="B"><box_widget id="wide" width="350" height="30"/></tab><tab caption="AB"/>
  </tabs></named_object>)";

using CTabPtr = zj::misc::CRefPtr<CTabWidget>;

// Tabs() loads a widget and places it in the window, so positions inside the widget are also
// window positions for clicks and pixels. Shown() works out the visible panel from the panels'
// flags, independently of what GetSelected() reports.
class TabTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start(
            [this] {
                // Red marks a button and blue the back image in drawn frames; their sizes enter
                // the layout sums below.
                AddImage("tab_image", 100, 20, [](int, int) { return kRed; });
                AddImage("tab_back", 300, 100, [](int, int) { return kBlue; });
            },
            400, 200);
    }

    // A tab widget at (0, 0) of the root window.
    CTabPtr Tabs(const std::string& attributes, const std::string& body = kThreeTabs)
    {
        CTabPtr tabs =
            Load<CTabWidget>("tab_widget", "<tabs id=\"t\" " + attributes + ">" + body + "</tabs>", kTabTemplates);
        Place(*tabs, 0, 0);
        return tabs;
    }

    // The shown panel's index, checking that every other panel is hidden and disabled.
    int Shown(const CTabWidget& tabs)
    {
        // Stays -1 when every panel is off, the same value GetSelected() gives for no selection.
        int shown = -1;
        for (size_t i = 0; i < tabs.GetTabCount(); ++i) {
            const uint32_t flags = tabs.GetPanel(i)->GetFlags();
            // A panel has to carry both flags or neither; one that is hidden but still enabled, or
            // the reverse, fails the check.
            const uint32_t off = flags & (CBaseWidget::kHidden | CBaseWidget::kDisabled);
            EXPECT_TRUE(off == 0 || off == (CBaseWidget::kHidden | CBaseWidget::kDisabled)) << i;
            if (off == 0) {
                EXPECT_EQ(shown, -1) << "two panels shown";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }
};

TEST_F(TabTest, ARowPlacesTheButtonsAndSizesThePanelsAndTheBack)
{
    CTabPtr tabs = Tabs("tab_template=\"row\"");
    ASSERT_EQ(tabs->GetTabCount(), 3u);
    // The space of 4 is taken off the step, so neighbouring buttons overlap: 10, then 10 + 100 - 4
    // = 106, then 106 + 100 - 4 = 202.
    const float xs[] = {10, 106, 202};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->GetButton(i)->GetPosition(false).x, xs[i]) << i;
        EXPECT_EQ(tabs->GetButton(i)->GetPosition(false).y, 0) << i;
        EXPECT_EQ(tabs->GetButton(i)->GetSize().x, 100) << i;
        const CWidget& panel = *tabs->GetPanel(i);
        EXPECT_EQ(panel.GetPosition(false).x, 0) << i;
        EXPECT_EQ(panel.GetPosition(false).y, 20) << i;
        // The widest panel content (350 and the left inset 1) beats the last button's
        // end (302); the back image's height less the bottom offset gives 98.
        EXPECT_EQ(panel.GetSize().x, 351) << i;
        EXPECT_EQ(panel.GetSize().y, 98) << i;
        EXPECT_EQ(panel.GetLayer(), 2) << i;
        EXPECT_EQ(panel.GetAnchorFlags(), 15u) << i;
        const CBaseWidget::CInsets insets = panel.GetInsets();
        EXPECT_EQ(insets.left, 1);
        EXPECT_EQ(insets.top, 2);
        // The template's empty right inset reads as 0.
        EXPECT_EQ(insets.right, 0);
        EXPECT_EQ(insets.bottom, 4);
    }
    EXPECT_EQ(tabs->GetSize().x, 351);
    // The button height of 20 and the panel height of 98.
    EXPECT_EQ(tabs->GetSize().y, 118);
    ASSERT_TRUE(tabs->GetBack());
    EXPECT_EQ(tabs->GetBack()->GetLayer(), 1);
    // The back starts 2 pixels above the panels, by the bottom offset, and so reaches under the
    // buttons: 20 - 2 = 18. Its width is stretched from the image's 300 to the panels' 351, while
    // its height stays at 100.
    EXPECT_EQ(tabs->GetBack()->GetPosition(false).y, 18);
    EXPECT_EQ(tabs->GetBack()->GetSize().x, 351);
    EXPECT_EQ(tabs->GetBack()->GetSize().y, 100);
    // The selected button lies on top, then earlier tabs above later ones, the panels,
    // the back.
    std::vector<int32_t> layers;
    for (const CWidgetPtr& child : tabs->GetChildIterator())
        layers.push_back(static_cast<CWidget*>(child.get())->GetLayer());
    // A smaller number lies further up. Of three tabs, the unselected buttons take 5, 4 and 3 from
    // first to last; the first is selected here and has -1 instead of 5.
    EXPECT_EQ(layers, (std::vector<int32_t>{-1, 4, 3, 2, 2, 2, 1}));

    const CImage frame = DrawRoot();
    // The first button covers columns 10 to 109. Column 5 is in the gap left of it, where nothing
    // is drawn, and (100, 60) shows the back through a panel with no picture of its own.
    EXPECT_TRUE(NearColor(frame.At(50, 10), kRed, 2));
    EXPECT_TRUE(NearColor(frame.At(5, 10), 0xFF000000u, 2));
    EXPECT_TRUE(NearColor(frame.At(100, 60), kBlue, 2));
}

TEST_F(TabTest, TabZeroIsShownAfterLoadingAndPressesSwitchPanels)
{
    CTabPtr tabs = Tabs("tab_template=\"row\"");
    EXPECT_EQ(tabs->GetSelected(), 0);
    EXPECT_EQ(Shown(*tabs), 0);
    EXPECT_EQ(tabs->GetButton(0)->GetState(), CButtonWidget::kStateDisabled);
    EXPECT_EQ(tabs->GetButton(0)->GetLayer(), -1);
    // The parent is set only when the widget is placed, after loading; a tab widget
    // loaded inside its parent reports the first panel.
    zj::misc::CRefPtr<test::CEventParent> parent(new test::CEventParent(&events));
    CTabPtr inside(static_cast<CTabWidget*>(CreateWidget(zj::res::MakeKey("tab_widget"))));
    parent->AddChild(CWidgetPtr(inside.get()));
    // Cleared after the widget joins its parent, so the list holds only what the load sends.
    events.lines.clear();
    test::CLayout node(std::string("<tabs id=\"in\" tab_template=\"row\">") + kThreeTabs + "</tabs>");
    test::CLayout templates(kTabTemplates);
    inside->Load(node.Node(), templates.Node());
    // The node's id "in" does not appear because the name is not yet set when the load selects its
    // first panel. The event after a press, further down, does carry the name.
    EXPECT_EQ(events.lines, std::vector<std::string>{"panel_selected "});

    events.lines.clear();
    // The shown tab's button is disabled: a press changes nothing.
    Click(50, 10);
    EXPECT_EQ(tabs->GetSelected(), 0);
    EXPECT_EQ(events.lines, std::vector<std::string>{});
    // Column 150 is on the second button, which covers 106 to 205.
    Click(150, 10);
    EXPECT_EQ(tabs->GetSelected(), 1);
    EXPECT_EQ(Shown(*tabs), 1);
    // The buttons are loaded from the tab template, whose id names them.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"pressed row", "panel_selected t"}));
    EXPECT_EQ(tabs->GetButton(0)->GetState(), CButtonWidget::kStateNormal);
    // On losing the selection the first button goes back to its ordinary layer, 5, and can be
    // pressed again.
    EXPECT_EQ(tabs->GetButton(0)->GetLayer(), 5);
    EXPECT_EQ(tabs->GetButton(1)->GetLayer(), -1);
    EXPECT_EQ(tabs->GetButton(1)->GetState(), CButtonWidget::kStateDisabled);
}

TEST_F(TabTest, ASelectionOutsideTheTabsShowsNothing)
{
    struct CCase {
        const char* selected;
        int shown;
    };
    // With three tabs the valid indices are 0 to 2. Any other number in the layout selects nothing
    // and is stored as -1, while an empty attribute reads as 0.
    const CCase cases[] = {{"-1", -1}, {"7", -1}, {"3", -1}, {"2", 2}, {"", 0}};
    for (const CCase& c : cases) {
        CTabPtr tabs = Tabs(std::string("tab_template=\"row\" selected=\"") + c.selected + "\"");
        EXPECT_EQ(Shown(*tabs), c.shown) << c.selected;
        EXPECT_EQ(tabs->GetSelected(), c.shown) << c.selected;
        // After loading, an index outside the tabs is ignored and the current selection stays,
        // unlike the layout attribute, which leaves none.
        tabs->SelectPanel(-2);
        tabs->SelectPanel(3);
        EXPECT_EQ(tabs->GetSelected(), c.shown) << c.selected;
        m_root->RemoveAllChildren(false);
    }
}

TEST_F(TabTest, AColumnWidensEveryButtonToTheWidest)
{
    CTabPtr tabs = Tabs("tab_template=\"column\"");
    ASSERT_EQ(tabs->GetTabCount(), 3u);
    // The width depends on the font, so the test measures the button with the longest caption and
    // compares the others with it.
    const float widest = tabs->GetButton(2)->GetSize().x;
    EXPECT_GT(widest, 0);
    // In a column the left offset of 5 is applied downwards, ahead of the first button, and the
    // buttons themselves start at x 0.
    float y = 5;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->GetButton(i)->GetSize().x, widest) << i;
        EXPECT_EQ(tabs->GetButton(i)->GetPosition(false).x, 0) << i;
        EXPECT_EQ(tabs->GetButton(i)->GetPosition(false).y, y) << i;
        // The column template sets no space, so each button begins where the one before it ends.
        y += tabs->GetButton(i)->GetSize().y;
        EXPECT_EQ(tabs->GetPanel(i)->GetPosition(false).x, widest) << i;
        EXPECT_EQ(tabs->GetPanel(i)->GetPosition(false).y, 0) << i;
    }
    EXPECT_TRUE(tabs->IsAlignedLeft());
    // Panels stand to the right of the buttons, so the widths add up here, where a row adds the
    // heights.
    EXPECT_EQ(tabs->GetSize().x, tabs->GetPanel(2)->GetSize().x + widest);
    EXPECT_EQ(tabs->GetBack()->GetPosition(false).x, widest);
}

TEST_F(TabTest, AnEmptyTabsObjectLeavesTheRestUnread)
{
    // The load stops at the empty tabs object. The width of 80, the id, the back image and the
    // selection are all given, but none takes effect: size 0, an empty name, no back and -1.
    CTabPtr tabs =
        Tabs("tab_template=\"row\" width=\"80\" selected=\"0\"", "<named_object name=\"tabs\"><tabs/></named_object>");
    EXPECT_EQ(tabs->GetTabCount(), 0u);
    EXPECT_FALSE(tabs->GetBack());
    EXPECT_EQ(tabs->GetSize().x, 0);
    EXPECT_EQ(zj::res::KeyText(tabs->GetName()), "");
    EXPECT_EQ(tabs->GetContentSize().x, 0);
    EXPECT_EQ(tabs->GetSelected(), -1);
}

TEST_F(TabTest, ATabWidgetIsLeftOutOfCopies)
{
    CTabPtr tabs = Tabs("tab_template=\"row\"");
    // Clone() returns null, and DeepClone() of the tab widget itself is therefore empty as well.
    EXPECT_EQ(tabs->Clone(), nullptr);
    EXPECT_FALSE(CBaseWidget::DeepClone(*tabs));
    zj::misc::CRefPtr<CWidget> box(new CWidget(zj::res::MakeKey("box"), 0, 0));
    // The tab widget comes first and a plain box second, to show that a child that cannot be
    // copied is skipped without ending the copy of its siblings.
    test::CLayout node(std::string("<box_widget id=\"holder\"><tab_widget id=\"t\" tab_template=\"row\">") +
        kThreeTabs + "</tab_widget><box_widget id=\"other\"/></box_widget>");
    test::CLayout templates(kTabTemplates);
    box->Load(node.Node(), templates.Node());
    ASSERT_EQ(test::ChildNames(*box).size(), 2u);
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*box);
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::ChildNames(*copy), std::vector<std::string>{"other"});

    zj::res::CAssetIdList list;
    ASSERT_EQ(tabs->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_FALSE(list.empty());
    // Only the first entry is checked: the back image comes ahead of whatever else the widget
    // needs.
    EXPECT_EQ(std::string(zj::res::KeyText(list[0])), "tab_back");
}

} // namespace
} // namespace zj::gui
