// The game widget's layout attributes, template source, background and child helpers,
// and its turn and mirror as the host draws them.
#include "UiTestSupport.h"

#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"

#include <functional>
#include <string>
#include <vector>

namespace game::ui {
namespace {

using zj::res::MakeKey;
using Ptr = zj::misc::CRefPtr<CWidget>;

using namespace game::ui::test::rgb;

// Pictures "bg" (30 x 20, listed in "scale9.config" as [3, 4, 5, 6]) and "bg2" (50 x 50);
// the GUI asset "kit" holds the template "tpl" and the widget "other".
class WidgetTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        const auto grey = [](int, int) { return 0xFF808080u; };
        AddImage("bg", 30, 20, grey);
        AddImage("bg2", 50, 50, grey);
        AddImage("red", 10, 10, [](int, int) { return 0xFFFF0000u; });
        AddGuiAsset("kit",
            "<GUI><widget id='tpl' x='30'><properties a='template'/><widget id='template_child'/></widget>"
            "<widget id='other'/></GUI>");
        WriteProjectFile("scale9.config", "{\"images\": {\"bg\": [3, 4, 5, 6]}}");
        Start();
    }

    // Loads the XML into a fresh widget with an empty name and no size. `before` runs between
    // construction and Load, which is where a template source has to be set for that load to pick
    // it up.
    static Ptr Loaded(const std::string& xml, const std::function<void(CWidget&)>& before = {})
    {
        Ptr widget(new CWidget(zj::core::CSettingsGroup::GetEmptyKey(), 0, 0));
        if (before)
            before(*widget);
        const zj::gui::test::CLayout layout(xml);
        widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return widget;
    }

    // Copies the four slice values out of the image. Their order is not that of the attribute or
    // the config: the middle two numbers change places, so [3, 4, 5, 6] reads back as 3, 5, 4, 6.
    static std::vector<float> Slices(const CImage& image)
    {
        const float* pixels = image.GetPixelSlices();
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    static std::vector<std::string> ChildNames(CWidget& widget)
    {
        std::vector<std::string> names;
        for (zj::gui::CBaseWidget* child : FindWidgetsByPath("*", &widget))
            names.emplace_back(zj::res::KeyText(child->GetName()));
        return names;
    }

    // A fixture is constructed before its SetUp runs, so the widget types are registered by the
    // time Start is called, and the old entries come back only after TearDown.
    test::CWidgetRegistryGuard registry;
};

TEST_F(WidgetTest, LoadReadsTheGameAttributes)
{
    // Both are in the order Slices returns: {2;3;4;5} gives 2, 4, 3, 5. A case that expects
    // `listed` shows that the attribute was passed over in favour of scale9.config.
    const std::vector<float> passed{2, 4, 3, 5};
    const std::vector<float> listed{3, 5, 4, 6};
    // The flip flags accept the exact text "true" only, so 'True' and '1' leave them false. An
    // empty angle reads as 0, and minwidth without minheight sets no minimum at all.
    const struct {
        const char* xml;
        std::function<void(CWidget&)> check;
    } cases[] = {
        {"<widget scale9_rect='{2;3;4;5}' background='bg'/>",
            [&](CWidget& w) { EXPECT_EQ(Slices(*w.GetBackground()), passed); }},
        {"<widget scale9_rect='2;3;4;5' background='bg'/>",
            [&](CWidget& w) { EXPECT_EQ(Slices(*w.GetBackground()), passed); }},
        {"<widget scale9_rect='{2;3;0;5}' background='bg'/>",
            [&](CWidget& w) { EXPECT_EQ(Slices(*w.GetBackground()), listed); }},
        {"<widget scale9_rect='{2;3}' background='bg'/>",
            [&](CWidget& w) {
                // Two numbers leave the other two at 0, and the rectangle then gives way to the
                // config entry, just as {2;3;0;5} does.
                EXPECT_EQ(Slices(*w.GetBackground()), listed);
                EXPECT_EQ(w.GetScale9Rect()[2], 0);
            }},
        {"<widget flip_h='true' flip_v='true'/>",
            [](CWidget& w) {
                EXPECT_TRUE(w.GetFlipH());
                EXPECT_TRUE(w.GetFlipV());
            }},
        {"<widget flip_h='True'/>", [](CWidget& w) { EXPECT_FALSE(w.GetFlipH()); }},
        {"<widget flip_h='1'/>", [](CWidget& w) { EXPECT_FALSE(w.GetFlipH()); }},
        {"<widget angle='45.5'/>", [](CWidget& w) { EXPECT_FLOAT_EQ(w.GetAngle(), 45.5f); }},
        {"<widget angle=''/>", [](CWidget& w) { EXPECT_EQ(w.GetAngle(), 0.0f); }},
        {"<widget minwidth='40'/>",
            [](CWidget& w) { EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 0.0f); }},
        {"<widget minwidth='40' minheight='30'/>",
            [](CWidget& w) {
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().x, 40.0f);
                EXPECT_EQ(w.GetLayoutBox()->GetMinSize().y, 30.0f);
                // Measured and arranged at once: the box gives the widget its minimum size.
                EXPECT_EQ(w.GetSize().x, 40.0f);
                EXPECT_EQ(w.GetSize().y, 30.0f);
            }},
        {"<widget><properties a='1' b='two'/></widget>",
            [](CWidget& w) {
                EXPECT_EQ(w.GetProperty("a"), "1");
                EXPECT_EQ(w.GetProperty("b"), "two");
                // A property that was never set reads as an empty string.
                EXPECT_EQ(w.GetProperty("c"), "");
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Ptr widget = Loaded(c.xml);
        c.check(*widget);
    }
}

TEST_F(WidgetTest, AnAngleThatIsNoNumberIsWarnedOfAndStaysZero)
{
    // Made before the load so that the warning written during it is covered.
    game::test::CLogTail log;
    Ptr widget = Loaded("<widget angle='abc'/>");
    EXPECT_EQ(widget->GetAngle(), 0.0f);
    EXPECT_TRUE(log.Contains("Attribute 'angle' is not a number: 'abc'")) << log.Text();
}

TEST_F(WidgetTest, TheTemplateLoadsOverTheLayout)
{
    // The template is applied second, so its values win where both set one: x goes from 5 to 30,
    // while y stays 7 because the template has none. The id is the exception: the widget remains
    // "mine" and does not become "tpl".
    Ptr widget = Loaded("<widget id='mine' x='5' y='7'><properties a='layout' b='layout'/><widget id='layout_child'/>"
                        "</widget>",
        [](CWidget& w) { w.SetTemplateSource("kit", "tpl", "widget"); });
    EXPECT_STREQ(widget->GetName().GetText(), "mine");
    EXPECT_EQ(widget->GetPosition(false).x, 30.0f);
    EXPECT_EQ(widget->GetPosition(false).y, 7.0f);
    // Children add up, with the layout's first. Properties do not: the template's set replaces the
    // layout's as a whole, which is why "b" reads as empty below.
    EXPECT_EQ(ChildNames(*widget), (std::vector<std::string>{"layout_child", "template_child"}));
    // Only the template's properties.
    EXPECT_EQ(widget->GetProperty("a"), "template");
    EXPECT_EQ(widget->GetProperty("b"), "");
}

TEST_F(WidgetTest, AMissingTemplateKeepsTheLayoutsLoad)
{
    // The two ways a template can be missing: the asset itself is unknown, or the asset exists but
    // has no such element. In both the layout's name, x and properties must survive, and the log
    // must name the pair.
    const struct {
        const char* asset;
        const char* id;
    } cases[] = {{"no_such_asset", "tpl"}, {"kit", "no_such_element"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asset + std::string(" ") + c.id);
        game::test::CLogTail log;
        Ptr widget = Loaded("<widget id='mine' x='5'><properties a='layout'/></widget>",
            [&](CWidget& w) { w.SetTemplateSource(c.asset, c.id, "widget"); });
        EXPECT_STREQ(widget->GetName().GetText(), "mine");
        EXPECT_EQ(widget->GetPosition(false).x, 5.0f);
        EXPECT_EQ(widget->GetProperty("a"), "layout");
        const std::string line = std::string("Template '") + c.id + "' of GUI asset '" + c.asset + "' not found";
        EXPECT_TRUE(log.Contains(line)) << log.Text();
    }
}

TEST_F(WidgetTest, ATemplateSourceReplacedTwiceIsFreedWithTheWidget)
{
    Ptr widget(new CWidget(MakeKey("w"), 0, 0));
    // Each call replaces the source set before it, and Load uses the last one. The x of 30 can
    // come only from "tpl", since "other" sets no x.
    widget->SetTemplateSource("a", "b", "c");
    widget->SetTemplateSource("kit", "other", "widget");
    widget->SetTemplateSource("kit", "tpl", "widget");
    const zj::gui::test::CLayout layout("<widget id='w'/>");
    widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(widget->GetPosition(false).x, 30.0f);
    // Drops the last reference, so the widget is destroyed inside the test body with a template
    // source still set.
    widget.reset();
}

TEST_F(WidgetTest, TheFirstBackgroundGivesItsSizeAndFollowsTheWidget)
{
    // The widget starts at 0 x 0, so the 30 x 20 read below can only have come from the picture.
    Ptr widget(new CWidget(MakeKey("w"), 0, 0));
    widget->SetBackground(MakeKey("bg"));
    CImage* background = widget->GetBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(widget->GetSize().x, 30.0f);
    EXPECT_EQ(widget->GetSize().y, 20.0f);
    EXPECT_EQ(background->GetSize().x, 30.0f);
    EXPECT_EQ(background->GetSize().y, 20.0f);
    EXPECT_NE(background->GetImage().GetFlags() & zj::graphics::CImage::kFlagWholePixels, 0u);
    EXPECT_TRUE(background->IsNineSlice());

    // From here on the size flows the other way: the background is stretched to whatever the
    // widget is given.
    widget->SetSize(200, 80);
    EXPECT_EQ(background->GetSize().x, 200.0f);
    EXPECT_EQ(background->GetSize().y, 80.0f);

    // A second picture goes into the same image child, so the pointer and the child count stay as
    // they were. The widget also keeps its 200 x 80 and does not shrink to the 50 x 50 of "bg2".
    widget->SetBackground(MakeKey("bg2"));
    EXPECT_EQ(widget->GetBackground(), background);
    EXPECT_EQ(FindWidgetsByPath("background_widget", widget.get()).size(), 1u);
    EXPECT_EQ(widget->GetChildIterator().size(), 1u);
    EXPECT_STREQ(zj::res::KeyText(background->GetImage().GetTexture()->GetId()).data(), "bg2");
    EXPECT_EQ(widget->GetSize().x, 200.0f);
    EXPECT_EQ(widget->GetSize().y, 80.0f);
    EXPECT_NE(background->GetImage().GetFlags() & zj::graphics::CImage::kFlagWholePixels, 0u);
    // Still nine-slice, although "bg2" has no entry in scale9.config.
    EXPECT_TRUE(background->IsNineSlice());
}

// A copy never shares the source's background: it has its own or none, and its next
// background is its own child.
TEST_F(WidgetTest, ACopyKeepsNoBackgroundOfItsSource)
{
    Ptr widget = Loaded("<widget background='bg'><widget id='inner'/></widget>");
    CImage* background = widget->GetBackground();
    ASSERT_NE(background, nullptr);
    const zj::misc::CRefPtr<zj::gui::CBaseWidget> copy = zj::gui::CBaseWidget::DeepClone(*widget);
    auto* game = dynamic_cast<CWidget*>(copy.get());
    ASSERT_NE(game, nullptr);
    // Passes for a null pointer too, since a copy may have no background at all; what it must not
    // have is the source's pointer.
    EXPECT_NE(game->GetBackground(), background);
    game->SetBackground(MakeKey("bg2"));
    ASSERT_NE(game->GetBackground(), nullptr);
    EXPECT_EQ(game->GetBackground()->GetParent(), game);
    EXPECT_EQ(FindWidgetsByPath("background_widget", game).size(), 1u);
    // Changing the copy's picture must leave the source's image on "bg".
    EXPECT_STREQ(zj::res::KeyText(background->GetImage().GetTexture()->GetId()).data(), "bg");
}

TEST_F(WidgetTest, ABackgroundFromCodeStaysOutOfTheBoxTree)
{
    Ptr widget = Loaded("<widget width='60' height='40'><widget id='inner' width='10' height='10'/></widget>");
    // Counted before the background is added, so that the comparison shows whether the new child
    // brought a box with it.
    const size_t boxes = widget->GetLayoutBox()->GetChildBoxes().size();
    widget->SetBackground(MakeKey("bg"));
    EXPECT_EQ(widget->GetLayoutBox()->GetChildBoxes().size(), boxes);
    for (const auto& box : widget->GetLayoutBox()->GetChildBoxes())
        EXPECT_NE(box, nullptr);
    // With no box of its own, the background gets nothing from the layout passes directly; it must
    // still match the widget's size after both have run.
    widget->UpdateLayout(true);
    widget->ArrangeLayout(true);
    EXPECT_EQ(widget->GetBackground()->GetSize().x, widget->GetSize().x);
}

TEST_F(WidgetTest, ParseIntValueReadsHexadecimalAndDecimal)
{
    // "0x1F" is 1 * 16 + 15 = 31. Only the lower-case prefix means hexadecimal: "0X1F" is read as
    // decimal and stops at the X, giving 0. Eight F digits fill all 32 bits, which is -1 as a
    // signed number, while decimal text out of range stops at the int32_t limits.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"0x1F", 31}, {"0x7fffffff", 2147483647}, {"0X1F", 0}, {"0x", 0}, {"0xFFFFFFFF", -1},
        {"0x1FFFFFFFF", -1}, {"-12abc", -12}, {"", 0}, {"99999999999", 2147483647}, {"-99999999999", INT32_MIN}};
    CWidget widget(MakeKey("w"), 0, 0);
    for (const auto& c : cases) {
        // A start value that no case expects, so a call that leaves `out` untouched fails, even
        // where the result should be 0.
        int32_t out = 12345;
        widget.ParseIntValue(c.text, out);
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST_F(WidgetTest, ChildHelpersAndFinders)
{
    // root: plain "a" (holding a hidden "deep" and a label), hidden "b", game widget "g"
    // holding game widget "gg".
    Ptr root(new CWidget(MakeKey("root"), 0, 0));
    zj::misc::CRefPtr<zj::gui::CWidget> a(new zj::gui::CWidget(MakeKey("a"), 0, 0));
    zj::misc::CRefPtr<zj::gui::CWidget> deep(new zj::gui::CWidget(MakeKey("deep"), 0, 0));
    zj::misc::CRefPtr<zj::gui::CWidget> b(new zj::gui::CWidget(MakeKey("b"), 0, 0));
    zj::misc::CRefPtr<CLabel> label(new CLabel());
    label->SetName(MakeKey("title"));
    Ptr g(new CWidget(MakeKey("g"), 0, 0));
    Ptr gg(new CWidget(MakeKey("gg"), 0, 0));
    deep->SetFlags(zj::gui::CBaseWidget::kHidden);
    b->SetFlags(zj::gui::CBaseWidget::kHidden);
    a->AddChild(deep);
    a->AddChild(label);
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(g);
    g->AddChild(gg);
    const auto hidden = [](zj::gui::CBaseWidget& w) { return (w.GetFlags() & zj::gui::CBaseWidget::kHidden) != 0; };

    // The last argument says whether to search below the direct children. "deep" sits under "a",
    // so without it nothing is found and nothing changes.
    root->ShowChild("deep", false);
    EXPECT_TRUE(hidden(*deep));
    root->ShowChild("b", false);
    EXPECT_FALSE(hidden(*b));
    root->ShowChild("deep", true);
    EXPECT_FALSE(hidden(*deep));
    root->HideChild("deep", false);
    EXPECT_FALSE(hidden(*deep));
    root->HideChild("deep", true);
    EXPECT_TRUE(hidden(*deep));
    // A path with a slash reaches a grandchild without the deep search. "deep" is already hidden
    // at this point, so it is the ShowChild call that proves the path was followed.
    root->HideChild("a/deep", false);
    root->ShowChild("a/deep", false);
    EXPECT_FALSE(hidden(*deep));
    root->DisableChild("gg", true);
    EXPECT_NE(gg->GetFlags() & zj::gui::CBaseWidget::kDisabled, 0u);

    // The twelve UTF-8 bytes are six two-byte letters and must arrive as six UTF-16 units. The
    // next call does not search deeper, so the label inside "a" keeps this text.
    root->SetChildTextUtf8("title", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true);
    EXPECT_EQ(label->GetText(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    root->SetChildText("title", u"x", false);
    EXPECT_EQ(label->GetText(), u"\u041F\u0440\u0438\u0432\u0435\u0442");

    // "//*" lists every widget below the root, some more than once.
    EXPECT_GT(FindWidgetsByPath("//*", root.get()).size(), 5u);
    EXPECT_EQ(FindGameWidgets("//*", root.get()), (std::vector<CWidget*>{g.get(), gg.get()}));
    // Preset to the root to show that a search without a match leaves `out` alone and does not set
    // it to null.
    CWidget* out = root.get();
    FindFirstGameWidget(root.get(), "/nothing", out);
    EXPECT_EQ(out, root.get());
    FindFirstGameWidget(root.get(), "/gg", out);
    EXPECT_EQ(out, gg.get());
}

// Drawn at (60, 50): a 40 x 20 widget turned by 90 degrees and mirrored left to right; its
// red 10 x 10 child in the top-left corner lands with that corner at (10, -10).
TEST_F(WidgetTest, TurnAndMirrorAboutTheCentre)
{
    // The centre is at (80, 60), and the child covers -20 to -10 by -10 to 0 from it. After the
    // turn and the mirror it covers -10 to 0 by -20 to -10, which is columns 70 to 79 and rows 40
    // to 49 on the screen.
    Ptr widget = Loaded("<widget x='60' y='50' width='40' height='20' angle='90' flip_h='true'/>");
    widget->SetSize(40, 20);
    zj::misc::CRefPtr<CImage> red(new CImage(MakeKey("red"), MakeKey("red"), 0, 0));
    red->SetSize(10, 10);
    widget->AddChild(red);
    const test::CFrame frame = Draw(widget);
    for (int y = 40; y < 50; ++y) {
        for (int x = 70; x < 80; ++x)
            EXPECT_TRUE(test::Near(frame.At(x, y), kRed, 2)) << x << "," << y;
    }
    // One pixel beyond each of the four edges, and then (65, 55), where the child would be without
    // the turn and the mirror.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{69, 45}, {80, 45}, {75, 39}, {75, 50}, {65, 55}})
        EXPECT_FALSE(test::Near(frame.At(x, y), kRed, 60)) << x << "," << y;
}

TEST_F(WidgetTest, ABackgroundAtAFractionStartsAtItsWholeColumn)
{
    Ptr widget(new CWidget(MakeKey("w"), 0, 0));
    widget->SetBackground(MakeKey("red"));
    // The fraction is cut off, not rounded: the 10 pixel wide picture covers columns 10 to 19,
    // where rounding to 11 would leave column 10 empty and fill column 20.
    widget->SetPositionXY(10.7f, 30);
    const test::CFrame frame = Draw(widget);
    EXPECT_FALSE(test::Near(frame.At(9, 35), kRed, 60));
    for (int x = 10; x < 20; ++x)
        EXPECT_TRUE(test::Near(frame.At(x, 35), kRed, 2)) << x;
    EXPECT_FALSE(test::Near(frame.At(20, 35), kRed, 60));
}

} // namespace
} // namespace game::ui
