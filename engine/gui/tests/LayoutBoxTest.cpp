/*
 * Checks how layout boxes measure, place and size widgets and how they read their settings from
 * XML. Each placement case loads a root through LoadRoot, runs one act on it (a resize, a measure,
 * an arrange or a removal), then compares one widget's position and size with numbers worked out
 * by hand. Other tests use boxes with a null owner, so settings and child lists can be checked
 * without a widget.
 */
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/gui/WidgetRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;
using CLayoutBox = CBaseWidget::CLayoutBox;

// A root test widget loaded from a layout whose children are plain containers.
CTestWidgetPtr LoadRoot(const std::string& xml)
{
    // Runs again for each loaded root, so registering the types must bear repetition.
    RegisterWidgetTypes();
    CTestWidgetPtr root = Make("root");
    CLayout layout(xml);
    root->Load(layout.Node(), NoTemplates());
    return root;
}

// A missing child is reported as a failure but still returned as null, so a caller that goes on
// has to check the pointer.
CWidgetPtr Child(const CBaseWidget& parent, const char* name)
{
    CWidgetPtr child = parent.FindChildWidget(MakeKey(name), true);
    EXPECT_TRUE(child) << name;
    return child;
}

struct CLayoutCase {
    const char* name;
    const char* xml;
    // Called on the loaded root before the checks.
    void (*act)(CTestWidget& root);
    const char* widget; // the widget checked ("root" for the root)
    // Relative to the parent, as GetPosition(false) reports it.
    CVector2 position;
    CVector2 size;
};

class Layout : public ::testing::TestWithParam<CLayoutCase> {};

TEST_P(Layout, PlacesAndSizesAsTheBoxRulesSay)
{
    const CLayoutCase& c = GetParam();
    CTestWidgetPtr root = LoadRoot(c.xml);
    c.act(*root);
    // The reference returned by Child ends with this statement; the raw pointer stays usable
    // because the tree under root still holds the widget.
    CBaseWidget* widget = std::string(c.widget) == "root" ? root.get() : Child(*root, c.widget).get();
    ASSERT_NE(widget, nullptr);
    EXPECT_FLOAT_EQ(widget->GetPosition(false).x, c.position.x);
    EXPECT_FLOAT_EQ(widget->GetPosition(false).y, c.position.y);
    EXPECT_FLOAT_EQ(widget->GetSize().x, c.size.x);
    EXPECT_FLOAT_EQ(widget->GetSize().y, c.size.y);
}

// At width 300 the fixed child leaves 300 - 60 = 240 for three flex parts of 80 each. So b is 80
// wide at x 60, and c is 160 wide at x 60 + 80 = 140. Neither has a height, and both are stretched
// to the row's 40.
const char* const kFlexRow = R"(<w orient="horizontal"><box_widget id="a" width="60" height="5"/>)"
                             R"(<box_widget id="b" flex="1"/><box_widget id="c" flex="2"/></w>)";
// The widest need per flex part sets the measure: b needs 50 / 1 = 50 and c needs 90 / 3 = 30, so
// four parts of 50 give 200, plus insets 5 + 7 makes 212. The height is the taller child's 6 plus
// the top inset 1.
const char* const kMeasureRow =
    R"(<w><named_object name="insets"><insets left="5" right="7" top="1"/></named_object>)"
    R"(<box_widget id="b" flex="1" width="50" height="4"/><box_widget id="c" flex="3" width="90" height="6"/></w>)";
// The insets leave 110 - 10 = 100 across, so a is placed at 5 + (100 - 40) / 2 = 35.
const char* const kCentered = R"(<w orient="vertical" align="center" width="110">)"
                              R"(<named_object name="insets"><insets left="5" right="5"/></named_object>)"
                              R"(<box_widget id="a" width="40" height="10"/></w>)";
// At width 120 the insets leave 100 for 160 of children. The free space of -60 is halved like a
// positive one, so a starts at 10 - 30 = -20, outside the root, and is not shrunk.
const char* const kPackedOver = R"(<w pack="center" align="start">)"
                                R"(<named_object name="insets"><insets left="10" right="10"/></named_object>)"
                                R"(<box_widget id="a" width="80" height="5"/><box_widget id="b" width="80" height="5"/></w>)";
// The anchor puts the child's own point (0.5, 1) on the same point of the parent, and x is added
// as an offset: 200 * 0.5 - 40 * 0.5 + 5 = 85 across and 100 - 20 = 80 down.
const char* const kAbsolute = R"(<w width="200" height="100"><box_widget id="a" x="5" abs_pos="true")"
                              R"( anchor="0.5 1, 0.5 1" width="40" height="20"/></w>)";
const char* const kHiddenRow =
    R"(<w><box_widget id="a" width="30" height="5" hidden="true"/><box_widget id="b" width="20" height="5"/></w>)";

// SetSize alone is enough to place the children again; no separate arrange call follows.
void SetWidth300(CTestWidget& root) { root.SetSize(300, 40); }
void Measure(CTestWidget& root) { root.UpdateLayoutFlat(); }
void MeasureDeep(CTestWidget& root) { root.UpdateLayout(true); }
void SetWidth120(CTestWidget& root) { root.SetSize(120, 20); }
// A flat arrange leaves the absolute child at its loaded (5, 0); only the deep one applies its
// anchor.
void ArrangeFlat(CTestWidget& root) { root.ArrangeLayoutFlat(); }
void ArrangeDeep(CTestWidget& root) { root.ArrangeLayout(true); }
void RemoveA(CTestWidget& root)
{
    root.RemoveChild(Child(root, "a"));
    root.UpdateLayoutFlat();
}

// The two kHiddenRow cases differ on purpose: a hidden child still takes its 30, so b starts at
// 30, while a removed one takes nothing. The lambda turns each name into a test name, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Layout,
    ::testing::Values(CLayoutCase{"FlexOne", kFlexRow, SetWidth300, "b", {60, 0}, {80, 40}},
        CLayoutCase{"FlexTwo", kFlexRow, SetWidth300, "c", {140, 0}, {160, 40}},
        CLayoutCase{"MeasureFlexShares", kMeasureRow, Measure, "root", {0, 0}, {212, 7}},
        CLayoutCase{"AlignCenter", kCentered, MeasureDeep, "a", {35, 0}, {40, 10}},
        CLayoutCase{"PackCenterOverfull", kPackedOver, SetWidth120, "a", {-20, 0}, {80, 5}},
        CLayoutCase{"AbsoluteStaysOnFlatArrange", kAbsolute, ArrangeFlat, "a", {5, 0}, {40, 20}},
        CLayoutCase{"AbsoluteMovesOnDeepArrange", kAbsolute, ArrangeDeep, "a", {85, 80}, {40, 20}},
        CLayoutCase{"HiddenTakesSpace", kHiddenRow, Measure, "b", {30, 0}, {20, 5}},
        CLayoutCase{"RemovedTakesNone", kHiddenRow, RemoveA, "b", {0, 0}, {20, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutBox, AMinimumWidthBeatsTheContentAndMeasureNeverShrinks)
{
    CTestWidgetPtr widget = Make("w");
    widget->content = {80, 10};
    CLayout layout(R"(<w width="120"/>)");
    widget->Load(layout.Node(), NoTemplates());
    EXPECT_EQ(widget->GetSize().x, 120);
    // Width is the larger of minimum 120 and content 80; height has no minimum and comes from the
    // content.
    widget->UpdateLayoutFlat();
    EXPECT_EQ(widget->GetSize().x, 120);
    EXPECT_EQ(widget->GetSize().y, 10);
    widget->SetSize(150, 30);
    // Both sides now exceed what the measure asks for, and it keeps them.
    widget->UpdateLayoutFlat();
    EXPECT_EQ(widget->GetSize().x, 150);
    EXPECT_EQ(widget->GetSize().y, 30);
}

TEST(LayoutBox, PreferredSizeChangesNoWidget)
{
    CTestWidgetPtr root = LoadRoot(kMeasureRow);
    const CVector2 before = root->GetSize();
    const CVector2 preferred = root->GetLayoutBox()->ComputePreferredSize();
    EXPECT_FLOAT_EQ(preferred.x, 212);
    EXPECT_FLOAT_EQ(preferred.y, 7);
    EXPECT_EQ(root->GetSize().x, before.x);
    EXPECT_EQ(Child(*root, "c")->GetSize().x, 90);
}

TEST(LayoutBox, InsertAfterAnUnknownBoxDoesNothing)
{
    CLayoutBox box(nullptr);
    auto first = std::make_shared<CLayoutBox>(nullptr);
    box.AddChildBox(first);
    // Neither box passed here is a child of box, so there is no place to insert after and the list
    // stays at one.
    box.InsertChildBoxAfter(std::make_shared<CLayoutBox>(nullptr), std::make_shared<CLayoutBox>(nullptr));
    EXPECT_EQ(box.GetChildBoxes().size(), 1u);
    auto second = std::make_shared<CLayoutBox>(nullptr);
    box.InsertChildBoxAfter(second, first);
    ASSERT_EQ(box.GetChildBoxes().size(), 2u);
    EXPECT_EQ(box.GetChildBoxes()[1], second);
}

TEST(LayoutBox, UnknownNamesKeepTheSetting)
{
    CLayoutBox box(nullptr);
    CLayout set(R"(<vbox orient="vertical" align="end" pack="end" flex="3"/>)");
    box.Load(set.Node(), NoTemplates(), nullptr);
    // The same box is loaded a second time, so each value it cannot read must leave the first
    // load's value alone. Names are case-sensitive: "Center" is refused although "center" is
    // valid.
    CLayout unknown(R"(<vbox orient="diagonal" align="middle" pack="Center" flex="many"/>)");
    box.Load(unknown.Node(), NoTemplates(), nullptr);
    EXPECT_FALSE(box.IsHorizontal());
    EXPECT_EQ(box.GetAlign(), CLayoutBox::kAlignEnd);
    EXPECT_EQ(box.GetPack(), CLayoutBox::kPackEnd);
    EXPECT_EQ(box.GetFlex(), 3u);
}

struct CAnchorTextCase {
    const char* text;
    bool set;
    CVector2 own;
    CVector2 parent;
};

class AnchorText : public ::testing::TestWithParam<CAnchorTextCase> {};

TEST_P(AnchorText, NamesBothPointsOrClearsThem)
{
    const CAnchorTextCase& c = GetParam();
    CLayoutBox box(nullptr);
    CLayout layout(std::string("<hbox anchor=\"") + c.text + "\"/>");
    box.LoadAnchor(layout.Node());
    ASSERT_EQ(box.GetAnchor().has_value(), c.set);
    ASSERT_EQ(box.GetParentAnchor().has_value(), c.set);
    if (c.set) {
        EXPECT_FLOAT_EQ(box.GetAnchor()->x, c.own.x);
        EXPECT_FLOAT_EQ(box.GetAnchor()->y, c.own.y);
        EXPECT_FLOAT_EQ(box.GetParentAnchor()->x, c.parent.x);
        EXPECT_FLOAT_EQ(box.GetParentAnchor()->y, c.parent.y);
    }
}

// The first point is the box's own and the second the parent's. A single name or an incomplete
// second point, as in "1 2, 3", leaves both unset, never just one.
INSTANTIATE_TEST_SUITE_P(Cases, AnchorText,
    ::testing::Values(CAnchorTextCase{"left-top", false, {}, {}},
        CAnchorTextCase{"center,center", true, {0.5f, 0.5f}, {0.5f, 0.5f}},
        CAnchorTextCase{"right-top,left-bottom", true, {1, 0}, {0, 1}},
        CAnchorTextCase{"0.5 1, 0.5 1", true, {0.5f, 1}, {0.5f, 1}},
        CAnchorTextCase{"1 2, 3", false, {}, {}}));

TEST(LayoutBox, NestedBoxesGiveTheirWidgetsToTheSameOwner)
{
    CTestWidgetPtr root = LoadRoot(R"(<w><vbox><box_widget id="a"/><hbox><box_widget id="b"/></hbox></vbox>)"
                                   R"(<spacer/><unknown_thing><box_widget id="hidden_in_unknown"/></unknown_thing>)"
                                   R"(<Box_widget id="capital"/><box_widget id="c"/></w>)");
    // Names come out last loaded first. Widgets inside nested boxes belong to the root directly,
    // while an unknown tag is dropped with its contents, and "Box_widget" is unknown because of
    // its capital.
    EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"c", "b", "a"}));
    const auto& boxes = root->GetLayoutBox()->GetChildBoxes();
    // The three are the vbox, the spacer and the box of c; only the last belongs to a widget.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->GetOwner(), nullptr);
    EXPECT_EQ(boxes[1]->GetOwner(), nullptr);
    EXPECT_EQ(boxes[2]->GetOwner(), Child(*root, "c").get());
    EXPECT_TRUE(boxes[0]->GetChildBoxes()[1]->IsHorizontal());
    EXPECT_FALSE(boxes[0]->IsHorizontal());
}

} // namespace
