// Engine windows over real assets: loading from window templates, the background part
// and its size rounding, the tooltip parts, sounds, effects, copies, drawing read back
// from the software device, and the tooltip helper driven by stepped time.
#include "engine/core/BaseAudioManager.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/TextRender.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/ToolTipHelperWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowEffectRegistry.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CLayout;
using zj::graphics::test::NearColor;
using zj::res::MakeKey;

using namespace zj::graphics::test::colours;

// Loaded parses this text anew on each call unless a test passes its own templates, and a node
// picks an entry with its window_template attribute. Some values are there to be told apart:
// "plain" says moveable="false", which must have no effect, and "tipped" has a top inset of -3.7,
// which must come out as -3. Changing a number here changes the sizes, insets and call lists that
// the tests spell out.
const char* const kWindowContentTemplates = R"(<templates>
  <label_template id="tip" font="test_font"/>
  <window_template id="plain" background="bg" packages="tp1 tp2" open_sound="open" close_sound="close"
      show_effect="fx_show" hide_effect="fx_hide" tile_step_x="16" moveable="false">
    <named_object name="insets"><insets left="1" top="2" right="3" bottom="4"/></named_object>
  </window_template>
  <window_template id="tipped" background="bg" label_template="tip" tool_tip_background="tipbg"
      label_justification="right bottom" multi_string_flag="true" label_width="50"
      tool_tip_color="#255 0 255 0" tool_tip_bkcolor="#255 0 0 255">
    <named_object name="tool_tip_background_insets"><insets left="-2" top="-3.7" right="-4" bottom="-5"/></named_object>
  </window_template>
  <window_template id="tip_only" background="bg" label_template="tip"/>
  <window_template id="boxed_tip" background="bg" label_template="tip" tool_tip_background="tipbg"
      label_justification="top"/>
  <window_template id="white" background="white"/>
  <window_template id="bare" background="bg"/>
</templates>)";

// Stands in as the global audio manager while it lives and notes the Play calls in order. The
// destructor puts back the manager found at construction, so instances must end in the reverse
// order of their creation. Declare one before the windows that play through it, so that it
// outlives them.
class CRecordingAudio : public zj::sound::CBaseAudioManager {
public:
    CRecordingAudio() : m_previous(zj::sound::GetAudioManager()) { zj::sound::SetAudioManager(this); }
    ~CRecordingAudio() override { zj::sound::SetAudioManager(m_previous); }
    int32_t Play(const zj::core::CKeyString& id, float pan, float volume, int32_t priority, int32_t repeat,
        int32_t unused) override
    {
        // One call becomes one string: the id, then pan, volume, priority, repeat and unused. The
        // two floats are cut to whole numbers, so a fraction in them would not show in the text.
        plays.push_back(std::string(zj::res::KeyText(id)) + " " + std::to_string(int(pan)) + " " +
            std::to_string(int(volume)) + " " + std::to_string(priority) + " " + std::to_string(repeat) + " " +
            std::to_string(unused));
        return 1;
    }

    std::vector<std::string> plays;

private:
    zj::sound::CBaseAudioManager* m_previous;
};

// Counts the loads its package holder starts.
class CCountingWindow : public CWindow {
public:
    std::vector<bool> loads; // the asynchronous flag of each

protected:
    // Notes the flag and then hands the call on, so the base class's own handling still runs.
    void OnLoadStarted(bool asynchronous) override
    {
        loads.push_back(asynchronous);
        CWindow::OnLoadStarted(asynchronous);
    }
};

using CWindowRef = zj::misc::CRefPtr<CWindow>;

class WindowContent : public test::CGuiContentTest {
protected:
    // The font, images and strings are added before StartLive, and "ui" is loaded after it, so
    // that "$5" in a tooltip text can become "five". The widget types are registered for the sake
    // of nodes such as box_widget inside a window's layout.
    void SetUp() override
    {
        StartWindowed(200, 120, 200, 120);
        AddTestFont();
        // Each image has one flat colour, so a pixel read back tells which image was drawn there.
        // The 90 x 60 size is the base of the rounding numbers in the tests below.
        AddImage("bg", 90, 60, [](int, int) { return kBlue; });
        AddImage("tipbg", 10, 10, [](int, int) { return kGreen; });
        AddImage("white", 30, 30, [](int, int) { return kWhite; });
        AddStrings("ui", {{5, "five"}});
        StartLive();
        LoadAsset("ui");
        RegisterWidgetTypes();
    }

    // Builds a window of the given class and loads it once from a node and a set of templates.
    // Both parsed layouts are locals and end on return, while the window lives on through the
    // returned reference. No UpdateTree is run, so a test that depends on an update must call it.
    template <class Window = CWindow>
    zj::misc::CRefPtr<Window> Loaded(const std::string& node, const std::string& templates = kWindowContentTemplates)
    {
        zj::misc::CRefPtr<Window> window(new Window);
        CLayout nodeLayout(node);
        CLayout templatesLayout(templates);
        window->Load(nodeLayout.Node(), templatesLayout.Node());
        return window;
    }

    // Turns the ids into plain strings, keeping order and duplicates, so that a whole list can be
    // compared and printed at once.
    static std::vector<std::string> Keys(const zj::res::CAssetIdList& ids)
    {
        std::vector<std::string> texts;
        for (const zj::res::CAssetKey& id : ids)
            texts.emplace_back(zj::res::KeyText(id));
        return texts;
    }

    static std::string Text(const zj::core::CKeyString& key) { return std::string(zj::res::KeyText(key)); }
};

// The node repeats some template attributes with other values to show which side is read. Sounds
// and tile steps come from the template, so "ignored" and 3 lose to "open" and 16, while the
// position comes from the node.
TEST_F(WindowContent, TemplateAndNodeAttributesComeEachFromTheirSide)
{
    const CWindowRef window = Loaded(R"(<w window_template="plain" packages="np tp1" x="5" y="6"
        open_sound="ignored" moveable="false" tile_step_x="3"/>)");
    EXPECT_EQ(Text(window->GetOpenSound()), "open");
    EXPECT_EQ(Text(window->GetCloseSound()), "close");
    EXPECT_EQ(Text(window->GetShowEffectName()), "fx_show");
    EXPECT_EQ(Text(window->GetHideEffectName()), "fx_hide");
    EXPECT_EQ(window->GetTileStepX(), 16);
    EXPECT_EQ(window->GetTileStepY(), 0);
    EXPECT_FALSE(window->IsMoveable());
    EXPECT_EQ(window->GetPosition(false).x, 5);
    EXPECT_EQ(window->GetPosition(false).y, 6);
    const CBaseWidget::CInsets insets = window->GetInsets();
    EXPECT_EQ(insets.left, 1);
    EXPECT_EQ(insets.top, 2);
    EXPECT_EQ(insets.right, 3);
    EXPECT_EQ(insets.bottom, 4);
    // The template's packages come first, then the node's, and an id already in the list is not
    // added again: "tp1 tp2" and "np tp1" give tp1, tp2, np.
    EXPECT_EQ(Keys(window->GetWantedIds()), (std::vector<std::string>{"tp1", "tp2", "np"}));

    // "moveable" is the node's, not the template's.
    EXPECT_TRUE(Loaded(R"(<w window_template="plain"/>)")->IsMoveable());
    // Without the attribute a window is moveable, but "yes" does not count as a true value and
    // makes it fixed, just as "false" does.
    EXPECT_FALSE(Loaded(R"(<w moveable="yes"/>)")->IsMoveable());
}

// The node has one child of its own, so the two children are that box and the background part.
// Children are kept front to back, which puts the background at the end of the list.
TEST_F(WindowContent, TheBackgroundPartIsATiledWholePixelChildBehindTheNodesChildren)
{
    const CWindowRef window = Loaded(R"(<w window_template="plain"><box_widget id="inside" width="10"/></w>)");
    CImageWidget* background = window->GetBackgroundPart();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(window->FindChild(MakeKey(CWindow::kBackgroundPartName), false).get(), background);
    EXPECT_EQ(Text(background->GetName()), "__zj_window_background");
    ASSERT_EQ(window->GetChildIterator().size(), 2u);
    EXPECT_EQ(window->GetChildIterator().back().get(), background) << "drawn first";
    EXPECT_EQ(background->GetLayer(), 1);
    EXPECT_EQ(background->GetAnchorFlags(), 15u);
    EXPECT_EQ(background->GetImage().GetFlags(),
        zj::graphics::CImage::kFlagNineSlice | zj::graphics::CImage::kFlagWholePixels);
    // 90 x 60 with steps of 16: the middle of 30 becomes 32.
    EXPECT_EQ(window->GetSize().x, 92);
    EXPECT_EQ(window->GetSize().y, 60);
    EXPECT_EQ(background->GetSize().x, 92);
    EXPECT_EQ(background->GetSize().y, 60);
    // The content size stays that of the image, 90 x 60, although the window itself has been
    // widened to 92 to hold whole tiles.
    EXPECT_EQ(window->GetContentSize().x, 90);
    EXPECT_EQ(window->GetContentSize().y, 60);

    // It follows the window, and a new load replaces it.
    window->SetSize(140, 80);
    EXPECT_EQ(background->GetSize().x, 140);
    EXPECT_EQ(background->GetSize().y, 80);
    CLayout node(R"(<w window_template="plain"/>)");
    CLayout templates(kWindowContentTemplates);
    window->Load(node.Node(), templates.Node());
    // The update comes before the children are counted. The count is again two: the box from the
    // first load stays, though the second node does not name it, and the new background takes the
    // place of the old one.
    window->UpdateTree();
    // From here on the old pointer serves only as an address to compare with; it must not be
    // followed after the reload.
    EXPECT_NE(window->GetBackgroundPart(), background);
    EXPECT_EQ(window->GetChildIterator().size(), 2u);

    EXPECT_EQ(CWindow().GetContentSize().x, 0);
}

// An unknown template name does not make the load fail. The background part is still created, but
// it has no texture and so gives the window no size, and there is no tooltip label.
TEST_F(WindowContent, AMissingTemplateGivesAnEmptyBackground)
{
    const CWindowRef window = Loaded(R"(<w window_template="nowhere"/>)");
    ASSERT_NE(window->GetBackgroundPart(), nullptr);
    EXPECT_EQ(window->GetBackgroundPart()->GetImage().GetTexture(), nullptr);
    EXPECT_EQ(window->GetToolTipLabel(), nullptr);
    EXPECT_EQ(window->GetSize().x, 0);
}

// The tooltip parts belong to the window without being in its child list, so the label has no
// parent and a search through the children does not meet it. It starts hidden, with no other flag
// set.
TEST_F(WindowContent, TheTooltipPartsComeFromTheTemplateAndTheLabelIsHidden)
{
    const CWindowRef window = Loaded(R"(<w window_template="tipped"/>)");
    CLabelWidget* label = window->GetToolTipLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetFlags(), CBaseWidget::kHidden);
    EXPECT_EQ(label->GetParent(), nullptr);
    EXPECT_EQ(label->GetFont(), Font(test::testfont::kId));
    EXPECT_EQ(label->GetInsets().left, 0);
    EXPECT_EQ(label->GetJustification(), zj::graphics::CTextRender::kAlignRight | zj::graphics::CTextRender::kAlignBottom);
    EXPECT_TRUE(label->IsMultiLine());
    EXPECT_EQ(label->GetSize().x, 50);
    // In "#255 0 255 0" the third number is green, and in the background's "#255 0 0 255" the
    // fourth is blue.
    EXPECT_EQ(label->GetColor().g, 255);
    EXPECT_EQ(label->GetColor().r, 0);
    EXPECT_EQ(label->GetTextBackgroundColor().b, 255);
    ASSERT_NE(window->GetToolTipBackground(), nullptr);
    EXPECT_EQ(window->GetToolTipBackground()->GetImage().GetFlags() & zj::graphics::CImage::kFlagNineSlice, 1u);
    const int32_t* insets = window->GetToolTipBackgroundInsets();
    // The array runs left, right, top, bottom, unlike the attribute order in the template. The top
    // value -3.7 is cut towards zero to -3, not rounded down to -4.
    EXPECT_EQ((std::vector<int32_t>(insets, insets + 4)), (std::vector<int32_t>{-2, -4, -3, -5}));
    EXPECT_EQ(window->GetChildIterator().size(), 1u) << "the tooltip parts are not children";

    // Without a tooltip background the label keeps centre-top and one line.
    const CWindowRef plain = Loaded(R"(<w window_template="tip_only"/>)");
    ASSERT_NE(plain->GetToolTipLabel(), nullptr);
    EXPECT_EQ(plain->GetToolTipLabel()->GetJustification(),
        zj::graphics::CTextRender::kAlignCentre | zj::graphics::CTextRender::kAlignTop);
    EXPECT_FALSE(plain->GetToolTipLabel()->IsMultiLine());
    EXPECT_EQ(plain->GetToolTipBackground(), nullptr);
}

// The recorded flags tell whether a load started and whether it was asynchronous. The same window
// is loaded three times: first with new ids, then with "tp2", which it already wants from the
// template, and last with "other", which it does not have yet.
TEST_F(WindowContent, PackagesAreLoadedAtOnceWhenNewIdsArriveOrNothingIsLoadedYet)
{
    const auto window = Loaded<CCountingWindow>(R"(<w window_template="plain" packages="np"/>)");
    EXPECT_EQ(window->loads, std::vector<bool>{false});
    EXPECT_TRUE(window->IsAllLoaded());
    CLayout templates(kWindowContentTemplates);
    CLayout same(R"(<w window_template="plain" packages="tp2"/>)");
    window->Load(same.Node(), templates.Node());
    EXPECT_EQ(window->loads, std::vector<bool>{false}) << "nothing new";
    CLayout more(R"(<w window_template="plain" packages="other"/>)");
    window->Load(more.Node(), templates.Node());
    // Only the last flag is checked after this load, because the test does not fix how many loads
    // the new id starts.
    ASSERT_GT(window->loads.size(), 1u);
    EXPECT_FALSE(window->loads.back()) << "a new id loads at once";
    EXPECT_TRUE(window->IsAllLoaded());

    // Even with no packages to ask for, the first load of a window starts one synchronous load.
    const auto empty = Loaded<CCountingWindow>(R"(<w/>)");
    EXPECT_EQ(empty->loads, std::vector<bool>{false}) << "not loaded yet";
}

// One size request and its result. A step of 0 leaves that axis without tiling, so its size is not
// rounded up there.
struct CRoundCase {
    int stepX;
    int stepY;
    float width;
    float height;
    float expectedWidth;
    float expectedHeight;
};

class WindowSizeRounding : public WindowContent, public ::testing::WithParamInterface<CRoundCase> {};

// The background is 90 x 60: borders of 60 x 40.
TEST_P(WindowSizeRounding, TheMiddleOfTheBackgroundHoldsWholeTiles)
{
    // The part of the size beyond the borders is raised to the next multiple of the step. For a
    // width of 200 and a step of 16, 200 - 60 = 140 becomes 144, which gives 204; 204 itself
    // already fits and stays.
    const CRoundCase& c = GetParam();
    const std::string templates = "<templates><window_template id='t' background='bg' tile_step_x='" +
        std::to_string(c.stepX) + "' tile_step_y='" + std::to_string(c.stepY) + "'/></templates>";
    const CWindowRef window = Loaded(R"(<w window_template="t"/>)", templates);
    window->SetSize(c.width, c.height);
    EXPECT_EQ(window->GetSize().x, c.expectedWidth);
    EXPECT_EQ(window->GetSize().y, c.expectedHeight);
}

// The cases cover a size that fits, one pixel more (205 - 60 = 145 becomes 160, so 220), and a
// middle of a single pixel, where 61 x 41 grows to 76 x 56. Fractions are dropped: 50.5 becomes 50
// even on an axis without a step.
INSTANTIATE_TEST_SUITE_P(Cases, WindowSizeRounding,
    ::testing::Values(CRoundCase{16, 0, 200, 100, 204, 100}, CRoundCase{16, 0, 204, 50, 204, 50},
        CRoundCase{16, 0, 205, 50, 220, 50}, CRoundCase{16, 0, 205.9f, 50.5f, 220, 50},
        CRoundCase{0, 16, 100, 100, 100, 104}, CRoundCase{16, 16, 61, 41, 76, 56},
        CRoundCase{0, 0, 205, 77, 205, 77}));

// This window was never loaded, so it has no background part whose borders could be taken from the
// size.
TEST_F(WindowContent, WithoutABackgroundPartNothingIsRounded)
{
    CWindow window;
    window.SetSize(205, 77);
    EXPECT_EQ(window.GetSize().x, 205);
}

// The order is the window's own image, the tooltip image, the label's font with its glyphs, the
// two sounds, and then what the children need. The background is also a child, so "bg" appears a
// second time; duplicates are kept.
TEST_F(WindowContent, DependenciesNameThePartsTheSoundsAndThenTheChildren)
{
    const std::string templates = R"(<templates><label_template id="tip" font="test_font"/>
        <window_template id="t" background="bg" label_template="tip" tool_tip_background="tipbg"
            open_sound="open" close_sound="close"/></templates>)";
    const CWindowRef window = Loaded(R"(<w window_template="t"/>)", templates);
    zj::res::CAssetIdList ids;
    EXPECT_EQ(window->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_EQ(Keys(ids), (std::vector<std::string>{"bg", "tipbg", "test_font", "test_glyphs", "open", "close", "bg"}));
}

// Copying takes three steps whose order matters. CloneWindow copies the window's own values and
// its tooltip parts, the layout box clone then adds the children, and BindParts comes last because
// the background it finds has to be among the copy's children by then.
TEST_F(WindowContent, CloneWindowDeepClonesTheTooltipPartsAndBindPartsFindsTheBackground)
{
    const CWindowRef source = Loaded(R"(<w window_template="tipped"><box_widget id="inside"/></w>)");
    // False is not the default, so the copy can have it only from the source.
    source->SetMoveable(false);
    const CWindowPtr cloned = source->CloneWindow();
    auto* copy = dynamic_cast<CWindow*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetToolTipLabel(), nullptr);
    EXPECT_NE(copy->GetToolTipLabel(), source->GetToolTipLabel());
    EXPECT_EQ(copy->GetToolTipLabel()->GetClonedFrom(), source->GetToolTipLabel());
    EXPECT_EQ(copy->GetToolTipLabel()->GetFlags(), CBaseWidget::kHidden);
    ASSERT_NE(copy->GetToolTipBackground(), nullptr);
    EXPECT_NE(copy->GetToolTipBackground(), source->GetToolTipBackground());
    EXPECT_EQ(copy->GetToolTipBackgroundInsets()[3], -5);
    EXPECT_FALSE(copy->IsMoveable());
    EXPECT_TRUE(copy->GetWantedIds().empty()) << "package ids are not copied";
    // At this point the copy has no background of its own, and it does not point at the source's
    // part either.
    EXPECT_EQ(copy->GetBackgroundPart(), nullptr);

    CBaseWidget::CLayoutBox::Clone(*source->GetLayoutBox(), copy, copy);
    copy->BindParts(source.get());
    ASSERT_NE(copy->GetBackgroundPart(), nullptr);
    EXPECT_NE(copy->GetBackgroundPart(), source->GetBackgroundPart());
    EXPECT_EQ(copy->GetBackgroundPart()->GetParent(), copy);
    EXPECT_EQ(copy->GetChildIterator().size(), 2u);
}

// Five times -2 is what reaches Play when the window names only the sound, so the window passes no
// pan, volume or priority of its own. A template without sounds makes no call at all.
TEST_F(WindowContent, ShowAndHidePlayTheirSoundsWithTheTypesOwnValues)
{
    CRecordingAudio audio;
    const CWindowRef window = Loaded(R"(<w window_template="plain"/>)");
    window->Show();
    EXPECT_TRUE(window->Hide());
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"open -2 -2 -2 -2 -2", "close -2 -2 -2 -2 -2"}));

    audio.plays.clear();
    const CWindowRef silent = Loaded(R"(<w window_template="tip_only"/>)");
    silent->Show();
    silent->Hide();
    EXPECT_TRUE(audio.plays.empty());
}

// Registers counting creators for "fx_show" and "fx_hide", and takes them out again.
class WindowEffects : public WindowContent {
protected:
    // The registry outlives the test and the creators hold a pointer to this fixture, so they must
    // not stay behind. Erasing a name that a test never registered does nothing.
    ~WindowEffects() override
    {
        GetWindowEffectRegistry().erase(MakeKey("fx_show"));
        GetWindowEffectRegistry().erase(MakeKey("fx_hide"));
    }
    void Register(const char* name)
    {
        // The creator keeps the name as a bare pointer, so pass a string literal or something else
        // that lives as long as the registration.
        GetWindowEffectRegistry()[MakeKey(name)] = [this, name] {
            made.emplace_back(name);
            return new CEffect;
        };
    }

    std::vector<std::string> made;
};

// Starting an effect clears its name in the window, which is why the second Show and Hide create
// nothing. Both effects remain in the window's list.
TEST_F(WindowEffects, ShowAndHideEffectsStartOnlyTheFirstTime)
{
    Register("fx_show");
    Register("fx_hide");
    const CWindowRef window = Loaded(R"(<w window_template="plain"/>)");
    window->Show();
    window->Hide();
    window->Show();
    window->Hide();
    EXPECT_EQ(made, (std::vector<std::string>{"fx_show", "fx_hide"}));
    EXPECT_EQ(window->GetEffects().size(), 2u);
    EXPECT_EQ(window->GetShowEffectName().GetLength(), 0);
    EXPECT_EQ(window->GetHideEffectName().GetLength(), 0);
}

// The two sides differ when no creator is registered: Show clears its name anyway, while Hide
// keeps it and tries again. So the second Hide in a row, after the registration, still starts the
// effect.
TEST_F(WindowEffects, AShowEffectNameWithoutCreatorIsDroppedAHideEffectNameStays)
{
    const CWindowRef window = Loaded(R"(<w window_template="plain"/>)");
    window->Show();
    window->Hide();
    EXPECT_EQ(window->GetShowEffectName().GetLength(), 0);
    EXPECT_EQ(Text(window->GetHideEffectName()), "fx_hide");
    Register("fx_hide");
    window->Hide();
    EXPECT_EQ(made, std::vector<std::string>{"fx_hide"});
    EXPECT_EQ(window->GetHideEffectName().GetLength(), 0);
}

// A tooltip is centred on the point's x and starts at its y, then is moved as a whole to fit the
// window. A label 16 wide at x 88 would span 80 to 96, so it moves to 74 and ends at 90. With a
// tooltip background the larger outer box is what must fit, so the label stops short of the edge
// by the inset.
TEST_F(WindowContent, TooltipsAreCentredBelowThePointAndKeptInsideTheWindow)
{
    // The window is 90 x 60; the label's box is its own or the tooltip background's,
    // which lies 2 left, 4 right, 3 up and 5 down outside it.
    for (const char* name : {"tip_only", "tipped"}) {
        SCOPED_TRACE(name);
        const CWindowRef window = Loaded(std::string(R"(<w window_template=")") + name + R"("/>)");
        CLabelWidget* label = window->GetToolTipLabel();
        ASSERT_NE(label, nullptr);
        const bool boxed = window->GetToolTipBackground() != nullptr;
        const float left = boxed ? 2.0f : 0.0f;
        const float right = boxed ? 4.0f : 0.0f;
        const float top = boxed ? 3.0f : 0.0f;

        window->ShowToolTip({45, 10}, u"AB");
        EXPECT_EQ(label->GetFlags(), 0u);
        EXPECT_EQ(label->GetText(), u"AB");
        // Read once and used for the later calls too, since they show the same text and only the
        // place changes.
        const CVector2 size = label->GetSize();
        if (!boxed) {
            EXPECT_EQ(size.x, 2 * test::testfont::kAdvance) << "fitted to the text";
        }
        EXPECT_EQ(label->GetPosition(false).x, 45 - size.x / 2);
        EXPECT_EQ(label->GetPosition(false).y, 10);

        window->ShowToolTip({88, 10}, u"AB");
        EXPECT_EQ(label->GetPosition(false).x + size.x + right, 90) << "its box ends at the right edge";
        window->ShowToolTip({0, 20}, u"AB");
        EXPECT_EQ(label->GetPosition(false).x - left, 0);
        window->ShowToolTip({45, -20}, u"AB");
        EXPECT_EQ(label->GetPosition(false).y - top, 0) << "its box starts at the top edge";
        EXPECT_EQ(label->GetPosition(false).x, 45 - size.x / 2);

        window->HideToolTip();
        EXPECT_EQ(label->GetFlags(), CBaseWidget::kHidden);
    }
}

// Negative insets make the background larger than the label. It starts 2 left of and 3 above the
// label, and its size grows by 2 + 4 = 6 across and 3 + 5 = 8 down. The results are cut to whole
// pixels, and the update must run first because it does the placing.
TEST_F(WindowContent, UpdatePlacesTheTooltipBackgroundByItsInsets)
{
    const CWindowRef window = Loaded(R"(<w window_template="tipped"/>)");
    window->ShowToolTip({45, 20}, u"AB");
    window->UpdateTree();
    const CVector2 at = window->GetToolTipLabel()->GetPosition(false);
    const CVector2 size = window->GetToolTipLabel()->GetSize();
    CImageWidget* background = window->GetToolTipBackground();
    EXPECT_EQ(background->GetPosition(false).x, std::trunc(at.x - 2));
    EXPECT_EQ(background->GetPosition(false).y, std::trunc(at.y - 3));
    EXPECT_EQ(background->GetSize().x, std::trunc(size.x + 6));
    EXPECT_EQ(background->GetSize().y, std::trunc(size.y + 8));
}

// The screen is 200 x 120. The window's blue background covers (0, 0) to (90, 60) with
// a white 20 x 20 widget at (10, 10); its modal child is a white 30 x 30 window at (40, 20).
class WindowDrawing : public WindowContent {
protected:
    // The base fixture must run first, since Loaded needs its images and font. The modal child is
    // only loaded here; each test attaches it with ShowModal.
    void SetUp() override
    {
        WindowContent::SetUp();
        m_window = Loaded(R"(<w window_template="boxed_tip"/>)");
        m_widget->SetPositionXY(10, 10);
        m_widget->SetSize(20, 20);
        m_widget->fill = true;
        // Must match the size set above, because the test widget fills the area given by this
        // field and not by its current size.
        m_widget->drawn = {20, 20};
        m_window->AddChild(m_widget);
        m_modal = Loaded(R"(<w window_template="white" x="40" y="20"/>)");
    }

    // The screen widget is never given the window as a child. It only supplies the RenderChild
    // call, so the window is drawn the way a parent would draw it.
    test::CImage Draw()
    {
        return DrawFrame([&] { m_screen->RenderChild(*m_window, m_renderer); });
    }

    CWindowRef m_window;
    CWindowRef m_modal;
    test::CTestWidgetPtr m_widget = test::Make("widget", 1);
    test::CTestWidgetPtr m_screen = test::Make("screen");
};

// Each sample lies where a wrong order would give another colour. The modal child covers x 40 to
// 70 and y 20 to 50, so the tooltip samples at x 58 would be white if the modal child were drawn
// last.
TEST_F(WindowDrawing, ChildrenThenTheModalChildThenTheTooltipOnTop)
{
    m_window->ShowModal(m_modal);
    // "AB" below the point (60, 30): over the modal child's right half and the blue.
    m_window->ShowToolTip({60, 30}, u"AB");
    m_window->UpdateTree();
    const CVector2 label = m_window->GetToolTipLabel()->GetPosition(false);
    const auto x = static_cast<uint32_t>(label.x);
    const auto y = static_cast<uint32_t>(label.y);
    // The samples below are taken relative to this corner. Centred on 60, a label 16 wide starts
    // at 60 - 8 = 52.
    ASSERT_EQ(x, 52u);
    ASSERT_EQ(y, 30u);

    const test::CImage image = Draw();
    EXPECT_EQ(image.At(5, 5), kBlue) << "background";
    EXPECT_EQ(image.At(15, 15), kWhite) << "child over the background";
    EXPECT_EQ(image.At(45, 25), kWhite) << "modal child";
    EXPECT_EQ(image.At(100, 5), 0xFF000000u) << "nothing outside";
    // The glyph is as white as the modal child beneath it, so it is the green beside it that
    // proves the tooltip is on top. Text gets a tolerance of 8, while flat fills must match
    // exactly.
    EXPECT_TRUE(NearColor(image.At(x + 1, y + 1), kWhite, 8)) << "the first glyph over the modal child";
    EXPECT_EQ(image.At(x + 6, y + 1), kGreen) << "the tooltip background between the glyphs";
    EXPECT_EQ(image.At(x + 6, y + test::testfont::kPixelHeight - 1), kGreen);

    m_window->HideToolTip();
    // Drawn without another update, so hiding the label must take the tooltip background out of
    // the picture at once.
    const test::CImage hidden = Draw();
    EXPECT_EQ(hidden.At(x + 6, y + 1), kWhite) << "the modal child again";
}

// The hidden flag stops the window's background and its ordinary children, which leaves opaque
// black, but it does not reach the modal child.
TEST_F(WindowDrawing, AHiddenWindowStillDrawsItsModalChild)
{
    m_window->ShowModal(m_modal);
    m_window->AddFlags(CBaseWidget::kHidden);
    const test::CImage image = Draw();
    EXPECT_EQ(image.At(5, 5), 0xFF000000u);
    EXPECT_EQ(image.At(15, 15), 0xFF000000u);
    EXPECT_EQ(image.At(45, 25), kWhite);
}

// A render effect that draws everything between its begin and its end in red.
class CRedEffect : public zj::graphics::CRenderPipelineControl {
public:
    // The effect works through the renderer's current colour, which tints white fills: the test
    // widget turns red while the effect is on. Only one colour is saved, so a begin must be
    // followed by its end before the next begin.
    void OnBegin(zj::graphics::CRenderer& renderer) override
    {
        m_saved = renderer.GetColor();
        renderer.SetColor(zj::graphics::CColor(0xFFFF0000u));
    }
    void OnEnd(zj::graphics::CRenderer& renderer) override { renderer.SetColor(m_saved); }

private:
    zj::graphics::CColor m_saved{0xFFFFFFFFu};
};

TEST_F(WindowDrawing, TheWindowsRenderEffectEndsBeforeItsModalChildIsDrawn)
{
    std::unique_ptr<zj::graphics::CRenderPipelineControl> red = std::make_unique<CRedEffect>();
    m_window->SwapRenderPipelineControl(red);
    m_window->ShowModal(m_modal);
    const test::CImage image = Draw();
    EXPECT_EQ(image.At(15, 15), 0xFFFF0000u) << "the child is drawn inside the effect";
    EXPECT_EQ(image.At(45, 25), kWhite) << "the modal child outside it";
    EXPECT_FALSE(m_window->GetRenderPipelineControl()->IsActive());
}

// A 200 x 120 window with the tooltip label of "tip_only" and a 40 x 20 button at
// (20, 10) that has a tooltip; the window is the topmost one.
class ToolTipHelper : public WindowContent {
protected:
    // The template has no tile step, so the window takes exactly 200 x 120. The button has its
    // size before it gets the tooltip text, and the clock is moved on by 1000 ms before the first
    // mouse move.
    void SetUp() override
    {
        WindowContent::SetUp();
        m_window = Loaded(R"(<w window_template="tip_only"/>)");
        m_window->SetSize(200, 120);
        m_button->SetPositionXY(20, 10);
        m_button->SetSize(40, 20);
        m_window->AddChild(m_button);
        m_button->SetToolTipText(u"AB");
        m_host.topmost = m_window;
        m_time.Step(1000);
    }

    // A move in the window's space, in both passes as the widget manager sends it.
    void Move(int x, int y)
    {
        m_window->OnMouseMove({x, y}, 0, 0);
        m_window->OnMouseMove({x, y}, 0, 1);
    }
    // The clock moves first and the update follows, because a due tooltip appears during the
    // update and not on the mouse move.
    void Frame(uint32_t ms)
    {
        m_time.Step(ms);
        m_window->UpdateTree();
    }
    bool Shown() const { return !(m_window->GetToolTipLabel()->GetFlags() & CBaseWidget::kHidden); }
    CVector2 LabelAt() const { return m_window->GetToolTipLabel()->GetPosition(false); }
    float HalfWidth() const { return m_window->GetToolTipLabel()->GetSize().x / 2; }

    // The order of these members matters. The scoped host refers to m_host and so comes after it,
    // and the window and button come last, so that they are destroyed while the clock and the host
    // still exist.
    zj::test::CScopedTimeManager m_time;
    test::CRecordingGuiHost m_host;
    test::CScopedGuiHost m_scopedHost{m_host};
    CWindowRef m_window;
    test::CTestWidgetPtr m_button = test::Make("button", 1);
};

// The helper is an ordinary child of the button, hidden but asking for mouse moves, and it follows
// the button's size: 40 wide at first, then 60 x 30.
TEST_F(ToolTipHelper, TheHelperCoversItsWidgetHiddenAndAskingForMoves)
{
    ASSERT_EQ(m_button->GetChildIterator().size(), 1u);
    auto* helper = dynamic_cast<CToolTipHelperWidget*>(m_button->GetChildIterator()[0].get());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(Text(helper->GetName()), "ToolTipHelperWidget");
    EXPECT_EQ(helper->GetOwnEventMask(), CBaseWidget::kEventMouseMove);
    EXPECT_EQ(helper->GetFlags(), CBaseWidget::kHidden);
    EXPECT_EQ(helper->GetAnchorFlags(), 15u);
    EXPECT_EQ(helper->GetSize().x, 40);
    m_button->SetSize(60, 30);
    EXPECT_EQ(helper->GetSize().x, 60);
    EXPECT_EQ(helper->GetSize().y, 30);

    helper->SetText(u"$5!");
    // SetText replaces "$5" with string 5 and keeps the rest, so the stored text, and the copy's
    // too, is already resolved.
    EXPECT_EQ(helper->GetText(), u"five!");
    const zj::misc::CRefPtr<CBaseWidget> copy(helper->Clone());
    EXPECT_EQ(dynamic_cast<CToolTipHelperWidget&>(*copy).GetText(), u"five!");

    // Every call adds one more.
    m_button->SetToolTipText(u"B");
    EXPECT_EQ(m_button->GetChildIterator().size(), 2u);
}

// The time counts from the entry, and moves inside the widget do not restart it. The frames reach
// 400, 450 and 500 ms with nothing shown, and one more millisecond brings the tooltip up.
TEST_F(ToolTipHelper, ShownOncePast500MsFromTheEntryBelowTheLastPointAndStaying)
{
    Move(25, 15); // the helper's (5, 5)
    Frame(400);
    for (int i = 1; i <= 2; ++i) {
        Move(25 + 5 * i, 15 + i);
        Frame(50);
        EXPECT_FALSE(Shown()) << i;
    }
    // 500 ms after the entry is not yet past it.
    Move(40, 18);
    Frame(1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(m_window->GetToolTipLabel()->GetText(), u"AB");
    EXPECT_EQ(LabelAt().x, 40 - HalfWidth());
    // The label is placed by the last move, at (40, 18), and not by the entry point. It starts 30
    // below it, at 48.
    EXPECT_EQ(LabelAt().y, 18 + 30);

    Move(50, 20);
    Frame(600);
    EXPECT_EQ(LabelAt().x, 40 - HalfWidth()) << "it does not follow";
    EXPECT_EQ(LabelAt().y, 48);

    // Leaving hides it.
    Move(100, 100);
    EXPECT_FALSE(Shown());
}

// The 300 ms of the first visit are not carried over: after the second entry at (30, 20) the full
// 500 ms must pass again. The label then starts at 20 + 30 = 50.
TEST_F(ToolTipHelper, LeavingEarlyShowsNothingAndReenteringStartsAgain)
{
    Move(25, 15);
    Frame(300);
    Move(5, 5);
    Frame(1000);
    EXPECT_FALSE(Shown());
    Move(30, 20);
    Frame(500);
    EXPECT_FALSE(Shown());
    Frame(1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(LabelAt().y, 50);
}

// The host names the modal child as topmost, so the helper's own window does not show the tooltip
// even after 600 ms, and the modal child does not show it in its place.
TEST_F(ToolTipHelper, AWindowUnderAModalChildShowsNothing)
{
    const CWindowRef modal = Loaded(R"(<w window_template="tip_only"/>)");
    m_window->ShowModal(modal);
    m_host.topmost = modal;
    // The modal child takes the window's input, so the helper is reached directly.
    CBaseWidget& helper = *m_button->GetChildIterator()[0];
    helper.OnMouseMove({5, 5}, 0, 0);
    Frame(600);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(modal->GetToolTipLabel()->GetFlags() & CBaseWidget::kHidden);
}

// Without a label the timed request, a direct ShowToolTip and both ways of hiding must pass
// without effect.
TEST_F(ToolTipHelper, AWindowWithoutTooltipLabelIgnoresTheRequests)
{
    const CWindowRef bare = Loaded(R"(<w window_template="bare"/>)");
    ASSERT_EQ(bare->GetToolTipLabel(), nullptr);
    test::CTestWidgetPtr button = test::Make("button", 1);
    button->SetSize(40, 20);
    bare->AddChild(button);
    button->SetToolTipText(u"AB");
    m_host.topmost = bare;
    bare->OnMouseMove({5, 5}, 0, 0);
    m_time.Step(600);
    bare->UpdateTree();
    bare->ShowToolTip({5, 5}, u"AB");
    const test::CImage image = DrawFrame([&] { m_button->RenderChild(*bare, m_renderer); });
    // A timed tooltip for the point (5, 5) would start at y 5 + 30 = 35, so this pixel would lie
    // in its second row. Plain blue here means that only the background was drawn.
    EXPECT_EQ(image.At(5, 36), kBlue) << "no tooltip below the pointer";
    bare->OnMouseMove({80, 80}, 0, 1);
    bare->HideToolTip();
}

// The tool_tip_text attribute in a layout gives the same result as a call to SetToolTipText: one
// helper child, with "$5" already turned into its string.
TEST_F(ToolTipHelper, ALayoutTooltipTextAddsAHelper)
{
    const CWindowRef window = Loaded(R"(<w window_template="tip_only"><box_widget id="b" tool_tip_text="$5"/></w>)");
    const CWidgetPtr box = window->FindChildWidget(MakeKey("b"), false);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetChildIterator().size(), 1u);
    auto* helper = dynamic_cast<CToolTipHelperWidget*>(box->GetChildIterator()[0].get());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetText(), u"five");
}

} // namespace
} // namespace zj::gui
