/*
 * Checks how a widget reads its attributes from a layout node and how a widget tree is copied. The
 * load tests make a widget, parse a snippet of XML into a CLayout, hand its node to Load and read
 * the widget back. The clone tests build a tree by layout or by code, run DeepClone and compare
 * names, parents, sources and layout boxes with the original. A shared log passed to the widgets
 * records their notifications, so a test clears it before the step it wants to judge.
 */
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/gui/WidgetRegistry.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;

// One row of the table: the XML to load, whether the id may become the name, and the state
// expected afterwards. In flags, 1 is hidden and 2 is disabled.
struct CLoadCase {
    const char* name;
    const char* xml;
    bool nameFromLayout;
    const char* expectedName;
    CVector2 position;
    uint32_t flags;
    std::vector<std::string> log;
};

class Load : public ::testing::TestWithParam<CLoadCase> {};

TEST_P(Load, ReadsTheBaseAttributes)
{
    const CLoadCase& c = GetParam();
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w", 0, &log);
    widget->SetNameFromLayout(c.nameFromLayout);
    // Starting at (7, 8) tells an attribute that was left alone from one read as 0. In the
    // Position row x becomes 12.5 and the empty y becomes 0, while "12px" leaves x at 7.
    widget->SetPositionXY(7, 8);
    CLayout layout(c.xml);
    widget->Load(layout.Node(), NoTemplates());
    EXPECT_EQ(widget->Text(), c.expectedName);
    EXPECT_EQ(widget->GetPosition(false).x, c.position.x);
    EXPECT_EQ(widget->GetPosition(false).y, c.position.y);
    // The layout position has to follow the current position, also when the XML gives neither
    // coordinate.
    EXPECT_EQ(widget->GetLayoutPosition().x, c.position.x);
    EXPECT_EQ(widget->GetLayoutPosition().y, c.position.y);
    EXPECT_EQ(widget->GetFlags(), c.flags);
    EXPECT_EQ(log, c.log);
}

// An empty number is read as 0, but text that is no number, or one too large for a float such as
// 1e99, counts as absent. The boolean attributes need exactly "true", so "True" and "yes" set no
// flag and log nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Load,
    ::testing::Values(CLoadCase{"IdTaken", R"(<w id="named"/>)", true, "named", {7, 8}, 0, {}},
        CLoadCase{"IdIgnoredForParts", R"(<w id="named"/>)", false, "w", {7, 8}, 0, {}},
        CLoadCase{"EmptyIdKeepsTheName", R"(<w id=""/>)", true, "w", {7, 8}, 0, {}},
        CLoadCase{"Position", R"(<w x="12.5" y=""/>)", true, "w", {12.5f, 0}, 0, {}},
        CLoadCase{"NotANumberCountsAsAbsent", R"(<w x="12px" y="1e99"/>)", true, "w", {7, 8}, 0, {}},
        CLoadCase{"DisabledNeedsLowerCaseTrue", R"(<w disabled="True" hidden="yes"/>)", true, "w", {7, 8}, 0, {}},
        CLoadCase{"DisabledNotifiesOnce", R"(<w disabled="true"/>)", true, "w", {7, 8}, 2, {"w disabled"}},
        CLoadCase{"HiddenNotifiesOnce", R"(<w hidden="true"/>)", true, "w", {7, 8}, 1, {"w hidden"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetLoad, TheFlagsAreNeverClearedNorNotifiedTwice)
{
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w", 0, &log);
    widget->SetFlags(CBaseWidget::kHidden);
    // Whatever setting the flag by hand wrote is dropped here, so the log below holds only what
    // Load adds. Loading hidden="true" onto a hidden widget must add nothing.
    log.clear();
    CLayout layout(R"(<w hidden="true" disabled="false"/>)");
    widget->Load(layout.Node(), NoTemplates());
    EXPECT_EQ(widget->GetFlags(), CBaseWidget::kHidden);
    EXPECT_TRUE(log.empty());
}

TEST(WidgetLoad, ColourText)
{
    CTestWidgetPtr widget = Make("w");
    CLayout layout(R"(<w color="#128"/>)");
    widget->Load(layout.Node(), NoTemplates());
    // The text after the # is taken here as the decimal number 128, which is 0x80. It lands in the
    // top byte, the alpha, and the three colour bytes are FF.
    EXPECT_EQ(widget->GetColor().ToArgb(), 0x80FFFFFFu);
}

TEST(WidgetLoad, RenderEffectsComeFromTheLibraryAndAnUnknownOneLeavesNone)
{
    CTestWidgetPtr widget = Make("w");
    CLayout known(R"(<w render_effect="tint"/>)");
    widget->Load(known.Node(), NoTemplates());
    ASSERT_NE(widget->GetRenderPipelineControl(), nullptr);
    zj::misc::CRefPtr<CBaseWidget> copy(widget->Clone());
    EXPECT_NE(copy->GetRenderPipelineControl(), nullptr);
    // The clone needs a control of its own, not a second pointer to the one of its source.
    EXPECT_NE(copy->GetRenderPipelineControl(), widget->GetRenderPipelineControl());
    CLayout unknown(R"(<w render_effect="no_such_effect"/>)");
    widget->Load(unknown.Node(), NoTemplates());
    // The control from the first load must not survive: a name that is not found replaces it with
    // null.
    EXPECT_EQ(widget->GetRenderPipelineControl(), nullptr);
}

// Widgets of a layout type whose copies can be refused.
class CNoCopyWidget : public CTestWidget {
public:
    CNoCopyWidget() : CTestWidget("") { nullClone = true; }
};

TEST(WidgetClone, ADeepCloneCopiesTheTreeInTheSourceOrder)
{
    RegisterWidgetTypes();
    std::vector<std::string> log;
    RegisterWidgetType(zj::res::CAssetKey("clone_test_widget"), [&log] { return new CTestWidget("", 0, &log); });
    RegisterWidgetType(zj::res::CAssetKey("no_copy_widget"), [] { return new CNoCopyWidget; });
    CTestWidgetPtr root = Make("root", 0, &log);
    CLayout layout(R"(<w><clone_test_widget id="a" layer="2"/><hbox><clone_test_widget id="b" layer="5">)"
                   R"(<vbox><clone_test_widget id="inner"/></vbox></clone_test_widget></hbox>)"
                   R"(<no_copy_widget id="refused"/><clone_test_widget id="c" layer="2"/></w>)");
    // The hbox and vbox make layout boxes and no widgets, so b becomes a direct child of root and
    // inner a direct child of b.
    root->Load(layout.Node(), NoTemplates());
    CTestWidgetPtr byCode = Make("by_code", 3, &log);
    root->AddChild(byCode);
    // Among the widgets with a layer the higher one comes first: b (5), by_code (3), then c and a
    // (both 2), where the one added later precedes the earlier one. The refused widget, which
    // names no layer, stands in front.
    ASSERT_EQ(ChildNames(*root), (std::vector<std::string>{"refused", "b", "by_code", "c", "a"}));
    log.clear();

    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*root);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetClonedFrom(), root.get());
    EXPECT_EQ(ChildNames(*copy), (std::vector<std::string>{"b", "by_code", "c", "a"}));
    for (const CWidgetPtr& child : copy->GetChildIterator()) {
        EXPECT_EQ(child->GetParent(), copy.get());
        // Names are unique in this tree, so looking up the copy's name among the root's direct
        // children finds the widget it must have come from.
        EXPECT_EQ(child->GetClonedFrom(), root->FindChildWidget(child->GetName(), false).get());
    }
    CWidgetPtr b = copy->FindChildWidget(MakeKey("b"), false);
    EXPECT_EQ(ChildNames(*b), std::vector<std::string>{"inner"});
    // The second argument turns on the search below the direct children. The original needs it
    // because inner sits under b, while the copy is searched from b itself.
    EXPECT_NE(b->FindChildWidget(MakeKey("inner"), false), root->FindChildWidget(MakeKey("inner"), true));

    // The boxes are copies with the same shape, holding the copied widgets.
    auto copiedBox = copy->GetLayoutBox();
    ASSERT_TRUE(copiedBox);
    EXPECT_NE(copiedBox, root->GetLayoutBox());
    ASSERT_EQ(copiedBox->GetChildBoxes().size(), 3u) << "a, the hbox and c; the refused widget is left out";
    EXPECT_EQ(copiedBox->GetChildBoxes()[0]->GetOwner(), copy->FindChildWidget(MakeKey("a"), false).get());
    EXPECT_EQ(copiedBox->GetChildBoxes()[1]->GetOwner(), nullptr);
    EXPECT_EQ(copiedBox->GetChildBoxes()[1]->GetChildBoxes()[0]->GetOwner(), b.get());

    // Sorting keeps the order of binding out of the check. What counts is one line for each copied
    // widget, the root included, and none for the refused one.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a bound to a", "b bound to b", "by_code bound to by_code", "c bound to c",
                       "inner bound to inner", "root bound to root"}));
}

TEST(WidgetClone, WithoutABoxNoChildIsCloned)
{
    CTestWidgetPtr root = Make("root");
    // The child is added by code and no layout was loaded, so the root has no box. In the test
    // above by_code was copied although it too was added by code, because that root had one.
    root->AddChild(Make("child"));
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*root);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(ChildNames(*copy).empty());
}

} // namespace
