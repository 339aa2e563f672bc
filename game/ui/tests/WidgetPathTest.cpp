/*
 * Builds small widget trees and checks which widgets a textual path reaches, in which order, and
 * what the helpers built on that search change. The path and typed finder tests share one fixed
 * tree whose widgets are recorded by path, so results compare as lists of names. The flag and
 * alpha tests build their own widgets and compare flags, logged notifications or colours. Most
 * tests run without an application; those using the host fixture call Start before relying on its
 * windows or content, since a null root resolves through the application's topmost window.
 */
#include "UiTestSupport.h"

#include "engine/app/Application.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "engine/graphics/Texture.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace game {
namespace {

using zj::gui::CBaseWidget;
using zj::gui::CWidgetPtr;
using zj::gui::test::CTestWidget;
using zj::gui::test::Make;
using zj::res::MakeKey;

// Labels serve as the typed targets of the tree: the plain widgets from Make are of another class,
// so a typed finder can be told apart from an untyped one by what it skips.
CWidgetPtr MakeLabel(const std::string& name, int32_t layer = 1)
{
    return CWidgetPtr(new ui::CLabel(nullptr, u"", MakeKey(name), layer, 0));
}

// The root "r" has five children added on layers 3, -1, 1, 3 and 1: "a", "timer", "x",
// "y" and "z". Drawing order is x, z, a, y, timer. Below them: a/c, a/b/c, x/timer and
// a/b/timer, so the timers lie at depths 1 to 3. z is hidden, y disabled, x flagged
// removed but not purged. Every widget is named in `named` by its path.
struct STree {
    // Parents go in before their children, since Add needs the parent's reference. The layers are
    // chosen so that drawing order differs from order of adding: ascending layer, ties in order of
    // adding, and layer -1 at the end. So x and z (1) precede a and y (3), and timer (-1) comes
    // last although it was added second.
    STree()
    {
        root = Make("r", 1);
        const std::pair<const char*, int32_t> children[] = {{"a", 3}, {"timer", -1}, {"x", 1}, {"y", 3}, {"z", 1}};
        for (const auto& [name, layer] : children)
            Add(*root, name, layer == -1 ? MakeLabel(name, layer) : CWidgetPtr(Make(name, layer)));
        CBaseWidget& a = *named["a"];
        Add(a, "a/c", Make("c", 1));
        CBaseWidget& b = Add(a, "a/b", Make("b", 1));
        Add(b, "a/b/c", Make("c", 1));
        Add(b, "a/b/timer", MakeLabel("timer"));
        Add(*named["x"], "x/timer", MakeLabel("timer"));
        named["z"]->AddFlags(CBaseWidget::kHidden);
        named["y"]->AddFlags(CBaseWidget::kDisabled);
        named["x"]->AddFlags(CBaseWidget::kRemoved);
    }

    // Links the child and records it under its full path, then returns it so that it can be the
    // parent of the next call. The path is a label for the tests; nothing checks it against the
    // real position, so a wrong one would give misleading names.
    CBaseWidget& Add(CBaseWidget& parent, const std::string& path, const CWidgetPtr& child)
    {
        parent.AddChild(child);
        named[path] = child.get();
        return *child;
    }

    // The names of the widgets found, by path.
    std::vector<std::string> Names(const std::vector<CBaseWidget*>& found) const
    {
        // A reverse lookup by address, keeping order and duplicates because the tests compare
        // both. A widget that is not in the map, such as the root, becomes "?" and shows up as a
        // mismatch.
        std::vector<std::string> names;
        for (CBaseWidget* widget : found) {
            std::string name = "?";
            for (const auto& [path, known] : named) {
                if (known == widget)
                    name = path;
            }
            names.push_back(name);
        }
        return names;
    }

    // Holds the tree; the raw pointers in the map are usable while this reference lives.
    zj::gui::test::CTestWidgetPtr root;
    std::map<std::string, CBaseWidget*> named;
};

using CNames = std::vector<std::string>;

// A slash separates steps, and an empty step before a name searches at any depth, shallower
// matches first: "/timer" gives timer, x/timer, a/b/timer. An empty last step finds nothing, as in
// "a/". The root itself is never a match, hence "/r" is empty. Names compare whole and
// case-sensitively.
TEST(WidgetPathTest, PathsFindTheirWidgetsInDrawingOrder)
{
    const STree tree;
    // This order also defines the indices: "[2]" is a and "[4]" is timer. "[2x]" still reads 2, a
    // bracket without a number reads 0, and negative or too large indices find nothing.
    const CNames children = {"x", "z", "a", "y", "timer"};
    // With "//timer" the second search starts from the root and again from every widget below it,
    // so a match appears once per ancestor: timer once, x/timer twice (root, x), a/b/timer three
    // times (root, a, b), six in all.
    const CNames timers = {"timer", "x/timer", "a/b/timer"};
    const struct {
        const char* path;
        CNames expected;
    } cases[] = {
        {"", {}},
        {"/", {}},
        {"a/", {}},
        {"*", children},
        {"*xyz", children},
        {"[0]", {"x"}},
        {"[]", {"x"}},
        {"[", {"x"}},
        {"[[2]]", {"a"}},
        {"[2x]", {"a"}},
        {"[4]", {"timer"}},
        {"[-1]", {}},
        {"[5]", {}},
        {"[99999999999]", {}},
        {"/timer", timers},
        {"//timer", {"timer", "x/timer", "a/b/timer", "x/timer", "a/b/timer", "a/b/timer"}},
        {"a//c", {"a/c", "a/b/c"}},
        {"a/b/c", {"a/b/c"}},
        {"a/*/c", {"a/b/c"}},
        {"[2]/b", {"a/b"}},
        {"/b/*", {"a/b/c", "a/b/timer"}},
        {"timer", {"timer"}},
        {"Timer", {}},
        {"time", {}},
        {"/r", {}},
        // Hidden, disabled and removed children are found.
        {"z", {"z"}},
        {"y", {"y"}},
        {"x/timer", {"x/timer"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.Names(FindWidgetsByPath(c.path, tree.root.get())), c.expected) << '"' << c.path << '"';
}

TEST(WidgetPathTest, ALeafHasNothingBelowIt)
{
    // The tree is const, so the map is read with at(); operator[] would need a mutable map and
    // would insert a null for a mistyped path.
    const STree tree;
    EXPECT_TRUE(FindWidgetsByPath("*", tree.named.at("a/b/c")).empty());
    EXPECT_TRUE(FindWidgetsByPath("/timer", tree.named.at("z")).empty());
}

// The six matches of "//timer" collapse to three labels, each staying at the place of its first
// occurrence.
TEST(WidgetPathTest, TypedFindersKeepTheirClassOnceEach)
{
    const STree tree;
    const std::vector<ui::CLabel*> labels = FindLabels("//timer", tree.root.get());
    // Converted to base pointers so that Names can look them up.
    std::vector<CBaseWidget*> found(labels.begin(), labels.end());
    EXPECT_EQ(tree.Names(found), (CNames{"timer", "x/timer", "a/b/timer"}));
    // The plain widgets on the path are skipped.
    EXPECT_EQ(FindLabels("*", tree.root.get()).size(), 1u);
    // The path matches three widgets, but they are labels, so the class filter leaves none.
    EXPECT_TRUE(FindImages("/timer", tree.root.get()).empty());

    ui::CLabel* first = nullptr;
    FindLabel(tree.root.get(), "/timer", first);
    EXPECT_EQ(first, tree.named.at("timer"));
    // A non-null marker that is compared and never dereferenced. It shows that a search without a
    // matching label leaves the output alone instead of setting it to null; "a" exists but is a
    // plain widget.
    ui::CLabel* untouched = reinterpret_cast<ui::CLabel*>(&first);
    ui::CLabel* out = untouched;
    FindLabel(tree.root.get(), "a", out);
    EXPECT_EQ(out, untouched);
}

// Same removal of duplicates as in the typed finders, without the class filter: plain widgets such
// as a/c stay in the result.
TEST(WidgetPathTest, TheUntypedFinderKeepsEveryClassOnceEach)
{
    const STree tree;
    EXPECT_EQ(tree.Names(FindWidgetsUnique("//timer", tree.root.get())), (CNames{"timer", "x/timer", "a/b/timer"}));
    EXPECT_EQ(tree.Names(FindWidgetsUnique("a//c", tree.root.get())), (CNames{"a/c", "a/b/c"}));
    EXPECT_TRUE(FindWidgetsUnique("a/", tree.root.get()).empty());
}

TEST(WidgetPathTest, EngineClassFindersKeepTheEngineClasses)
{
    // All three children share one name, so the path matches each of them and the class alone
    // decides which finder returns which.
    zj::gui::test::CTestWidgetPtr root = Make("root", 1);
    root->AddChild(Make("item", 1));
    zj::misc::CRefPtr<zj::gui::CClipWidget> clip(new zj::gui::CClipWidget(MakeKey("item"), 2, 0));
    root->AddChild(clip);
    zj::misc::CRefPtr<zj::gui::CDragBoxWidget> drag(new zj::gui::CDragBoxWidget(MakeKey("item"), 3, 0));
    root->AddChild(drag);
    const std::vector<zj::gui::CClipWidget*> clips = FindClipWidgets("item", root.get());
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], clip.get());
    const std::vector<zj::gui::CDragBoxWidget*> boxes = FindDragBoxWidgets("item", root.get());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], drag.get());
}

TEST(WidgetPathTest, ANullRootWithoutApplicationFindsNothing)
{
    // The precondition of this test: with an application alive, a null root would stand for its
    // topmost window and the searches could find something.
    ASSERT_EQ(zj::core::GetApplication(), nullptr);
    EXPECT_TRUE(FindWidgetsByPath("*", nullptr).empty());
    EXPECT_TRUE(FindLabels("/timer", nullptr).empty());
}

using WidgetPathHostTest = ui::test::CUiTest;

// A null root is the deepest modal window below the application's root window.
TEST_F(WidgetPathHostTest, ANullRootIsTheTopmostWindow)
{
    Start();
    zj::misc::CRefPtr<zj::gui::CWindow> first(new zj::gui::CWindow);
    zj::misc::CRefPtr<zj::gui::CWindow> second(new zj::gui::CWindow);
    // Each window gets a label of the same name, so the result tells which window was searched,
    // and a search reaching several windows would return more than one.
    root->AddChild(MakeLabel("timer"));
    first->AddChild(MakeLabel("timer"));
    const CWidgetPtr deepest = MakeLabel("timer");
    second->AddChild(deepest);
    root->ShowModal(first);
    first->ShowModal(second);
    ASSERT_EQ(app->GetTopmostWindow(), second);
    EXPECT_EQ(FindWidgetsByPath("timer", nullptr), (std::vector<CBaseWidget*>{deepest.get()}));
    EXPECT_EQ(FindLabels("/timer", nullptr), (std::vector<ui::CLabel*>{static_cast<ui::CLabel*>(deepest.get())}));
    // Closed from the inside out, the reverse of the order of showing.
    first->CloseModal();
    root->CloseModal();
}

// What each flag helper leaves in the flags and the notifications, on the widget itself
// and on the first match of a path.
TEST(WidgetPathTest, FlagHelpersSetTheirBitsThroughSetFlags)
{
    using CWidgetHelper = void (*)(CBaseWidget*);
    using CPathHelper = void (*)(CBaseWidget*, const std::string&, bool);
    const uint32_t both = CBaseWidget::kHidden | CBaseWidget::kDisabled;
    // Each row gives the bits before and after and the expected notifications. Rows starting from
    // both bits show that a helper clears its own and leaves the other: "show" ends with disabled
    // still set. A null onWidget marks a combined helper that is tested by path alone.
    const struct {
        const char* name;
        CWidgetHelper onWidget;
        CPathHelper byPath;
        uint32_t before;
        uint32_t after;
        std::vector<std::string> log;
    } cases[] = {
        {"hide", HideWidget, HideChildByPath, 0, CBaseWidget::kHidden, {"w hidden"}},
        {"show", ShowWidget, ShowChildByPath, both, CBaseWidget::kDisabled, {"w shown"}},
        {"disable", DisableWidget, DisableChildByPath, 0, CBaseWidget::kDisabled, {"w disabled"}},
        {"enable", EnableWidget, EnableChildByPath, both, CBaseWidget::kHidden, {"w enabled"}},
        {"hide and disable", nullptr, HideAndDisableChildByPath, 0, both, {"w hidden", "w disabled"}},
        {"show and enable", nullptr, ShowAndEnableChildByPath, both, 0, {"w shown", "w enabled"}},
        // Bits already in place change nothing and notify nobody.
        {"hide hidden", HideWidget, HideChildByPath, CBaseWidget::kHidden, CBaseWidget::kHidden, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool byPath : {false, true}) {
            if (!byPath && !c.onWidget)
                continue;
            std::vector<std::string> log;
            zj::gui::test::CTestWidgetPtr root = Make("root", 1);
            zj::gui::test::CTestWidgetPtr widget = Make("w", 1, &log);
            // The removed bit rides along as a bystander: it must survive each helper, and it must
            // not keep the path from finding the widget.
            widget->SetFlags(c.before | CBaseWidget::kRemoved);
            root->AddChild(widget);
            // Drops whatever the setup itself logged, so that what remains comes from the helper.
            log.clear();
            if (byPath)
                c.byPath(root.get(), "w", false);
            else
                c.onWidget(widget.get());
            EXPECT_EQ(widget->GetFlags(), c.after | CBaseWidget::kRemoved) << byPath;
            // Both lists are sorted, so the order in which a combined helper notifies is not part
            // of the check.
            std::vector<std::string> sorted = log;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::string> expected = c.log;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected) << byPath;
        }
    }
    // Helpers on nothing do nothing.
    HideWidget(nullptr);
    SetWidgetAlpha(nullptr, 1);
}

TEST(WidgetPathTest, TheRecursiveFlagReachesAnyDepth)
{
    std::vector<std::string> log;
    zj::gui::test::CTestWidgetPtr root = Make("root", 1);
    zj::gui::test::CTestWidgetPtr frame = Make("frame", 1);
    // Two nested widgets of the same name share a log, so a helper acting on every match would
    // leave two entries instead of one.
    zj::gui::test::CTestWidgetPtr deep = Make("item", 1, &log);
    zj::gui::test::CTestWidgetPtr deeper = Make("item", 1, &log);
    root->AddChild(frame);
    frame->AddChild(deep);
    deep->AddChild(deeper);
    HideChildByPath(root.get(), "item", false);
    EXPECT_TRUE(log.empty()) << "no direct child is named item";
    HideChildByPath(root.get(), "item", true);
    EXPECT_EQ(log, (std::vector<std::string>{"item hidden"}));
    EXPECT_EQ(deep->GetFlags(), CBaseWidget::kHidden);
    // The search stops at the first, shallower match, and hiding a parent does not set the bit on
    // its child.
    EXPECT_EQ(deeper->GetFlags(), 0u);
    // A direct child of that name is reached without the flag too.
    ShowChildByPath(frame.get(), "item", false);
    EXPECT_EQ(deep->GetFlags(), 0u);
}

// Alpha is clamped to 0..1, scaled by 255 and truncated: 0.5 gives 127.5 and so 127, 0.999 gives
// 254.7 and so 254. Not-a-number ends as 0. The start colour 0xFF0A141E holds red 10, green 20 and
// blue 30, which must stay.
TEST(WidgetPathTest, SetWidgetAlphaKeepsTheColourAndHoldsTheAlpha)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float alpha;
        int16_t expected;
    } cases[] = {{0.5f, 127}, {1, 255}, {0, 0}, {0.999f, 254}, {2, 255}, {-1, 0}, {nan, 0},
        {std::numeric_limits<float>::infinity(), 255}};
    for (const auto& c : cases) {
        zj::gui::test::CTestWidgetPtr widget = Make("w", 1);
        widget->SetColor(zj::graphics::CColor(0xFF0A141Eu));
        SetWidgetAlpha(widget.get(), c.alpha);
        const zj::graphics::CColor& color = widget->GetColor();
        EXPECT_EQ(color.a, c.expected) << c.alpha;
        EXPECT_EQ(color.r, 10);
        EXPECT_EQ(color.g, 20);
        EXPECT_EQ(color.b, 30);
    }
}

using WidgetHelpersTest = ui::test::CUiTest;

// The text, number and image helpers pass a plain widget on the path and reach the
// label or image behind it; text and number refit the font.
TEST_F(WidgetHelpersTest, ValueHelpersReachTheFirstLabelOrImage)
{
    // Font, strings and pictures are registered before Start, so that the host has them when it
    // comes up.
    AddTestFont();
    AddStrings({{12, "AB"}});
    AddImage("first", 4, 4, [](int, int) { return 0xFFFF0000u; });
    AddImage("second", 6, 2, [](int, int) { return 0xFF00FF00u; });
    Start();
    zj::gui::test::CTestWidgetPtr panel = Make("panel", 1);
    // Added first and on the same layer as the label, so the plain widget is the first match and
    // the helper has to go past it.
    panel->AddChild(Make("value", 1));
    zj::misc::CRefPtr<ui::CLabel> label(new ui::CLabel);
    // The full auto scale and the small 80 by 10 box make a refit visible as a font scale other
    // than 1.
    const zj::gui::test::CLayout layout(
        "<label id='value' label_template='t' auto_scale='full' width='80' height='10' text=''/>");
    const zj::gui::test::CLayout templates("<templates><label_template id='t' font='test_font'/></templates>");
    label->Load(layout.Node(), templates.Node());
    ASSERT_EQ(label->GetFont(), TestFont());
    label->SetLayer(1);
    panel->AddChild(CWidgetPtr(label.get()));
    // Guards the setup: if the label came first, the test would pass without showing that plain
    // widgets are skipped.
    ASSERT_EQ(FindWidgetsByPath("value", panel.get()).size(), 2u);
    ASSERT_NE(dynamic_cast<ui::CLabel*>(FindWidgetsByPath("value", panel.get())[1]), nullptr);

    // "$12" is resolved through the string table to entry 12, "AB".
    SetChildTextByPath(panel.get(), "value", u"$12", false);
    EXPECT_EQ(label->GetText(), u"AB");
    const float fitted = label->GetFontScale();
    EXPECT_NE(fitted, 1.0f);
    // Back to 1 by hand: this shows that SetText does not refit, and gives the number helper a
    // known scale to change.
    label->SetFontScale(1);
    label->SetText(u"AB");
    EXPECT_EQ(label->GetFontScale(), 1.0f) << "the label's own setter leaves the scale";

    // The number is written with its digits grouped in threes by spaces.
    SetChildNumberByPath(panel.get(), "value", 1234567, false);
    EXPECT_EQ(label->GetText(), u"1 234 567");
    EXPECT_NE(label->GetFontScale(), 1.0f);

    panel->AddChild(Make("picture", 1));
    zj::misc::CRefPtr<ui::CImage> image(new ui::CImage(MakeKey("first"), MakeKey("picture"), 1, 0));
    panel->AddChild(CWidgetPtr(image.get()));
    // Starts from "first", so finding "second" as the texture's id proves the replacement.
    SetChildImageByPath(panel.get(), "picture", MakeKey("second"), false);
    ASSERT_NE(image->GetImage().GetTexture(), nullptr);
    EXPECT_EQ(zj::res::KeyText(image->GetImage().GetTexture()->GetId()), "second");
}

} // namespace
} // namespace game
