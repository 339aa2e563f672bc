// Label widgets with a bitmap font and localised strings from a generated content tree:
// layout attributes, font scale, the automatic scale modes and their search, text
// expansion, measuring, copies and dependencies.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zj::gui {
namespace {

using test::CLayout;
using zj::graphics::CTextRender;
using zj::res::MakeKey;
using LabelPtr = zj::misc::CRefPtr<CLabelWidget>;

// A label gets its font here only by naming `label_template="t"`. A node without that attribute
// loads with no font, which several tests below use to keep text measuring out of the result.
constexpr const char* kLabelTemplates = R"(<templates><label_template id="t" font="test_font"/></templates>)";

// Gives each test a live content tree with the test font and a small string table. Loaded builds a
// label through the layout reader, Made through the constructor, so a test can choose whether
// attribute reading is part of what it checks.
class LabelTest : public test::CGuiContentTest {
protected:
    // The font and strings are added before StartLive, and are fetched as assets only after it.
    void SetUp() override
    {
        StartWindowed(240, 120, 240, 120);
        AddTestFont();
        // These ids are what the texts refer to: "$12" becomes "Barn" and "$13" becomes "A B"
        // where references are expanded.
        AddStrings("ui", {{12, "Barn"}, {13, "A B"}});
        StartLive();
        LoadAsset("ui");
        m_font = Font(test::testfont::kId);
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a null font.
        ASSERT_NE(m_font, nullptr);
    }

    // Both layouts are locals that end with this call, so the tests read only what Load left in
    // the label. Being static, it cannot use m_font: the font has to come from the templates text.
    static LabelPtr Loaded(const std::string& node, const std::string& templates = kLabelTemplates)
    {
        LabelPtr label(new CLabelWidget());
        CLayout nodeLayout(node);
        CLayout templatesLayout(templates);
        label->Load(nodeLayout.Node(), templatesLayout.Node());
        return label;
    }

    // Passes the text and m_font straight to the constructor and sets the size afterwards, with no
    // layout attributes involved. It needs SetUp to have filled m_font.
    LabelPtr Made(const std::u16string& text, float width, float height)
    {
        LabelPtr label(new CLabelWidget(m_font, text, MakeKey("label"), 1, 0));
        label->SetSize(width, height);
        return label;
    }

    // A plain pointer that the fixture does not release. Tests also compare it with GetFont() to
    // see that a label uses this very font object.
    zj::fonts::CFont* m_font = nullptr;
};

struct CScaleCase {
    float requested;
    // Expected both from GetFontScale and on the diagonal of the transform.
    float stored;
};

// TEST_P needs a fixture that is also a parameter source, hence the two bases. Each case runs as
// its own test with a fresh SetUp.
class LabelFontScale : public LabelTest, public ::testing::WithParamInterface<CScaleCase> {};

TEST_P(LabelFontScale, IsHeldToItsRangeAndSwappedInTheTransform)
{
    const CScaleCase& c = GetParam();
    LabelPtr label = Made(u"AB", 100, 40);
    // A scale of 4 is set first so that the second call has something to replace. If it multiplied
    // the old scale in instead, the 2.5 case would leave 10 in the transform.
    label->SetFontScale(4);
    label->SetFontScale(c.requested);
    EXPECT_FLOAT_EQ(label->GetFontScale(), c.stored);
    const zj::misc::CMatrix3& transform = label->GetTransform();
    // The tolerance grows with the scale, since float error does too: 0.01 at a scale of 100,
    // 0.00001 at 0.1.
    EXPECT_NEAR(transform.m[0], c.stored, 1e-4f * c.stored);
    EXPECT_NEAR(transform.m[4], c.stored, 1e-4f * c.stored);
    EXPECT_NEAR(transform.m[1], 0, 1e-6f);
    EXPECT_NEAR(transform.m[8], 1, 1e-6f);
}

// The range is 0.1 to 100: 0.05 is raised to 0.1 and 150 lowered to 100. NaN compares false with
// every number, so a clamp must be written with care to catch it; it has to end at the lower
// bound.
INSTANTIATE_TEST_SUITE_P(Cases, LabelFontScale,
    ::testing::Values(CScaleCase{0.05f, 0.1f}, CScaleCase{150, 100}, CScaleCase{2.5f, 2.5f}, CScaleCase{0.1f, 0.1f},
        CScaleCase{std::numeric_limits<float>::quiet_NaN(), 0.1f}));

struct CJustificationCase {
    const char* name;
    const char* value;
    // Horizontal bits are 0x20 left, 0x40 centre and 0x80 right; vertical bits are 0x100 top,
    // 0x200 middle and 0x400 bottom. Zero means neither axis was given.
    uint32_t flags;
};

class LabelJustification : public LabelTest, public ::testing::WithParamInterface<CJustificationCase> {};

TEST_P(LabelJustification, IsFoundBySubstring)
{
    const CJustificationCase& c = GetParam();
    EXPECT_EQ(Loaded(std::string(R"(<l justification=")") + c.value + R"("/>)")->GetJustification(), c.flags);
}

// "center" alone sets both axes, but a word for one axis takes that axis over: "left center" gives
// 0x20 | 0x200, without 0x40. An axis that no word names gets no flag, so "left" is 0x20 alone.
INSTANTIATE_TEST_SUITE_P(Cases, LabelJustification,
    ::testing::Values(CJustificationCase{"CenterIsBothWays", "center", 0x40 | 0x200},
        CJustificationCase{"RightBottom", "right bottom", 0x80 | 0x400}, CJustificationCase{"Empty", "", 0},
        CJustificationCase{"LeftAloneHasNoVerticalFlag", "left", 0x20},
        CJustificationCase{"TopRight", "top right", 0x80 | 0x100},
        CJustificationCase{"LeftCenter", "left center", 0x20 | 0x200}),
    [](const auto& info) { return std::string(info.param.name); });

// Each axis takes -1, 0 or 1, and any other value tried here leaves that axis without a flag while
// the other still counts: (-1, 7) gives just 0x20.
TEST_F(LabelTest, SetJustificationMapsEachAxis)
{
    LabelPtr label = Made(u"AB", 100, 40);
    const struct {
        int horizontal;
        int vertical;
        uint32_t flags;
    } cases[] = {{-1, -1, 0x20 | 0x100}, {0, 0, 0x40 | 0x200}, {1, 1, 0x80 | 0x400}, {2, -2, 0}, {-1, 7, 0x20}};
    // One label goes through all the cases, so flags left from the call before would show: (2, -2)
    // must give 0 straight after (1, 1) gave 0x80 | 0x400.
    for (const auto& c : cases) {
        label->SetJustification(c.horizontal, c.vertical);
        EXPECT_EQ(label->GetJustification(), c.flags) << c.horizontal << " " << c.vertical;
    }
}

struct CAutoScaleLoadCase {
    const char* name;
    // The whole templates document. Attributes on its root element and on a label_template inside
    // it are treated differently, which the cases tell apart.
    const char* templates;
    const char* node;
    // 0 is off, 1 full, 2 minor and 3 major. The "advanced-" prefix does not change this number;
    // it sets the separate flag below.
    int32_t mode;
    bool advanced;
    float reference;
    bool adaptive;
};

class LabelAutoScaleAttributes : public LabelTest, public ::testing::WithParamInterface<CAutoScaleLoadCase> {};

// Without a font nothing is measured, so the mode read stays whatever the size.
TEST_P(LabelAutoScaleAttributes, AreReadFromTheTemplatesRootThenTheNode)
{
    const CAutoScaleLoadCase& c = GetParam();
    LabelPtr label = Loaded(c.node, c.templates);
    EXPECT_EQ(label->GetAutoScaleMode(), c.mode);
    EXPECT_EQ(label->IsAdvancedAutoScale(), c.advanced);
    EXPECT_FLOAT_EQ(label->GetReferenceScale(), c.reference);
    EXPECT_EQ(label->IsAdaptiveMultiLine(), c.adaptive);
}

// The sources differ by attribute. The mode comes from the node alone: "full" on the root and
// "major" on the template still give 0. The reference scale comes from the root and then the node,
// skipping the template. The adaptive flag follows the same root and node order, and a node value
// of "yes" switches off the root's "true". Mode names are case-sensitive, so "Full" is off.
INSTANTIATE_TEST_SUITE_P(Cases, LabelAutoScaleAttributes,
    ::testing::Values(
        CAutoScaleLoadCase{"NodeWithoutAutoScaleIsOff",
            R"(<t auto_scale="full"><label_template id="a" auto_scale="major"/></t>)",
            R"(<l label_template="a" width="100" height="20"/>)", 0, false, 1, false},
        CAutoScaleLoadCase{"NodeModeWins", R"(<t auto_scale="advanced-major"/>)",
            R"(<l auto_scale="minor" width="100" height="20"/>)", 2, false, 1, false},
        CAutoScaleLoadCase{"AdvancedMinor", "<t/>", R"(<l auto_scale="advanced-minor" width="100" height="20"/>)",
            2, true, 1, false},
        CAutoScaleLoadCase{"AdvancedFull", "<t/>", R"(<l auto_scale="advanced-full" width="100" height="20"/>)", 1,
            true, 1, false},
        CAutoScaleLoadCase{"AdvancedMajor", "<t/>", R"(<l auto_scale="advanced-major" width="100" height="20"/>)",
            3, true, 1, false},
        CAutoScaleLoadCase{"Major", "<t/>", R"(<l auto_scale="major" width="100" height="20"/>)", 3, false, 1, false},
        CAutoScaleLoadCase{"TextsAreExact", "<t/>", R"(<l auto_scale="Full" width="100" height="20"/>)", 0, false,
            1, false},
        CAutoScaleLoadCase{"RootReferenceScaleApplies", R"(<t label_font_reference_scale="2"/>)",
            R"(<l width="100" height="20"/>)", 0, false, 2, false},
        CAutoScaleLoadCase{"TemplateReferenceScaleDoesNot",
            R"(<t><label_template id="a" label_font_reference_scale="2"/></t>)",
            R"(<l label_template="a" width="100" height="20"/>)", 0, false, 1, false},
        CAutoScaleLoadCase{"NodeReferenceScaleWins", R"(<t label_font_reference_scale="2"/>)",
            R"(<l label_font_reference_scale="3" width="100" height="20"/>)", 0, false, 3, false},
        CAutoScaleLoadCase{"AdaptiveFromTheRoot", R"(<t adaptive_multi_string_flag="true"/>)",
            R"(<l width="100" height="20"/>)", 0, false, 1, true},
        CAutoScaleLoadCase{"AdaptiveOffFromTheNode", R"(<t adaptive_multi_string_flag="true"/>)",
            R"(<l adaptive_multi_string_flag="yes" width="100" height="20"/>)", 0, false, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CAutoScaleCase {
    const char* name;
    const char* node;
    float scale;
};

class LabelAutoScale : public LabelTest, public ::testing::WithParamInterface<CAutoScaleCase> {};

// The test font lays "AB" out 16 x 10 on one line at scale 1.
TEST_P(LabelAutoScale, FitsTheTextByTheMode)
{
    const CAutoScaleCase& c = GetParam();
    // Load does the fitting itself: nothing else is called on the label before its scale is read.
    LabelPtr label = Loaded(std::string(R"(<l label_template="t" )") + c.node + "/>");
    EXPECT_NEAR(label->GetFontScale(), c.scale, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelAutoScale,
    ::testing::Values(CAutoScaleCase{"MinorAtReferenceOneKeepsOne", R"(text="AB" width="200" height="50" auto_scale="minor")", 1},
        CAutoScaleCase{"FullTakesTheLargerRatio", R"(text="AB" width="200" height="50" auto_scale="full")", 12.5f},
        CAutoScaleCase{"MajorTakesTheLargerRatio", R"(text="AB" width="200" height="50" auto_scale="major")", 12.5f},
        CAutoScaleCase{"FullShrinksToTheSmallerRatio", R"(text="AB" width="10" height="5" auto_scale="full")", 0.5f},
        CAutoScaleCase{"MinorShrinks", R"(text="AB" width="10" height="5" auto_scale="minor")", 0.5f},
        CAutoScaleCase{"MajorKeepsTheReference", R"(text="AB" width="10" height="5" auto_scale="major")", 1},
        CAutoScaleCase{"MinorIsBoundByTheReference",
            R"(text="AB" width="200" height="50" auto_scale="minor" label_font_reference_scale="0.25")", 0.25f},
        CAutoScaleCase{"OffKeepsTheFixedScale", R"(text="AB" width="200" height="50" label_font_scale="3")", 3},
        // 37 x 40 holds "AB AB" on one line of width 37: the candidate is 4. The search
        // from 1 upwards in steps of 0.03 finds 1.81 (two lines in a width of 20); at
        // 1.84 the two lines pass the area and the search stops there, though at 1.87
        // (a width of 19) they would fill it better.
        CAutoScaleCase{"AdvancedSearchStopsAtTheFirstOverflow",
            R"(text="AB AB" width="37" height="40" auto_scale="advanced-full" multi_string_flag="true")", 1.81f},
        // Without the multi-line layout there is no search: the larger ratio, 40 / 10.
        CAutoScaleCase{"AdvancedSingleLineTakesTheCandidate",
            R"(text="AB AB" width="37" height="40" auto_scale="advanced-full")", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelTest, FullScaleFillsTheRoomierDimensionAndMayPassTheOther)
{
    LabelPtr label = Loaded(R"(<l label_template="t" text="AB" width="200" height="50" auto_scale="full"/>)");
    // The scale is 200 / 16 = 12.5, so the height becomes 10 x 12.5 = 125. The label itself stays
    // 50 high: fitting changes the scale, not the size.
    EXPECT_FLOAT_EQ(label->GetContentSize().x, 200);
    EXPECT_FLOAT_EQ(label->GetContentSize().y, 125);
    EXPECT_FLOAT_EQ(label->GetSize().y, 50);
}

TEST_F(LabelTest, AnAdvancedFitThatLeavesRoomIsLoggedAndKept)
{
    // The number is the filled area less the label's own. At 1.1 the text area is 36 wide, so 39.6
    // x 11 = 435.6 of 440 is filled, about -4.4; float rounding makes the printed digits start
    // with -4.39.
    const std::string line = "[zj][1]: best_dsqr =-4.39";
    // The log belongs to the whole process and may already hold this line, so the test compares
    // counts instead of expecting exactly one.
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    // At 1.1 "AB" stays on one line of a width of 36 and leaves 4.4 of the 440 free.
    LabelPtr label = Loaded(
        R"(<l label_template="t" text="AB" width="40" height="11" auto_scale="advanced-full" multi_string_flag="true"/>)");
    EXPECT_NEAR(label->GetFontScale(), 1.1f, 0.0001f);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(line), before + 1);
}

TEST_F(LabelTest, NoRoomTurnsTheAutomaticScaleOffAndGrowsTheLabel)
{
    // With no width or height there is nothing to divide by the text's extent. The mode is dropped
    // for good, the scale stays 1 and the label takes the text's 16 x 10.
    LabelPtr label = Loaded(R"(<l label_template="t" text="AB" auto_scale="full"/>)");
    EXPECT_EQ(label->GetAutoScaleMode(), CLabelWidget::kAutoScaleOff);
    EXPECT_FLOAT_EQ(label->GetFontScale(), 1);
    EXPECT_FLOAT_EQ(label->GetSize().x, 16);
    EXPECT_FLOAT_EQ(label->GetSize().y, 10);

    // Insets wider than the label leave no room either.
    LabelPtr inset = Loaded(R"(<l label_template="t" text="AB" auto_scale="full" width="10" height="30">)"
                            R"(<named_object name="insets"><insets left="6" right="6" top="2"/></named_object></l>)");
    // Insets of 6 + 6 in a width of 10 leave -2. The width then grows to 16 + 12 = 28, while the
    // height of 30 already holds 10 + 2 and is kept.
    EXPECT_EQ(inset->GetAutoScaleMode(), CLabelWidget::kAutoScaleOff);
    EXPECT_FLOAT_EQ(inset->GetSize().x, 28);
    EXPECT_FLOAT_EQ(inset->GetSize().y, 30);
}

TEST_F(LabelTest, AnEmptyTextKeepsTheScaleForTheNextText)
{
    LabelPtr label = Loaded(R"(<l label_template="t" text="AB" width="100" height="20" auto_scale="full"/>)");
    ASSERT_FLOAT_EQ(label->GetFontScale(), 6.25f);
    // An empty text has no extent to fit, so the scale must survive it, and the mode too, or the
    // next text would no longer be fitted.
    label->SetText(u"");
    EXPECT_FLOAT_EQ(label->GetFontScale(), 6.25f);
    EXPECT_EQ(label->GetAutoScaleMode(), CLabelWidget::kAutoScaleFull);
    // AssignText stores the text without fitting it again. SetText with the same text does fit:
    // the width ratio is now 100 / 32 = 3.125, still above the height's 20 / 10.
    label->AssignText(u"ABAB");
    EXPECT_FLOAT_EQ(label->GetFontScale(), 6.25f);
    label->SetText(u"ABAB");
    EXPECT_FLOAT_EQ(label->GetFontScale(), 3.125f);
}

TEST_F(LabelTest, SetTextExpandsStringReferencesAndAssignTextDoesNot)
{
    LabelPtr label = Made(u"", 100, 40);
    label->SetText(u"$12");
    EXPECT_EQ(label->GetText(), u"Barn");
    // Both AssignText calls store their text, yet one returns false and the other true, so the
    // result does not tell whether the text was taken.
    EXPECT_FALSE(label->AssignText(u"$12"));
    EXPECT_EQ(label->GetText(), u"$12");
    EXPECT_TRUE(label->AssignText(u"A $13"));
    EXPECT_EQ(label->GetText(), u"A $13");
    // The layout's text is UTF-8, expanded the same way.
    EXPECT_EQ(Loaded("<l text=\"$13 $$ caf\xC3\xA9\"/>")->GetText(), u"A B $ caf\u00E9");
}

struct CAdaptiveCase {
    const char* name;
    const char* attributes;
    const char* text;
    // The expected extent at scale 1: 100 when laid out in the area's width, otherwise the text's
    // own width.
    float width;
};

class LabelAdaptive : public LabelTest, public ::testing::WithParamInterface<CAdaptiveCase> {};

// The multi-line layout measures the area's width; one line measures the text.
TEST_P(LabelAdaptive, MultiLineNeedsASpaceWhenAdaptive)
{
    const CAdaptiveCase& c = GetParam();
    LabelPtr label = Loaded(std::string(R"(<l label_template="t" width="100" height="40" )") + c.attributes +
        " text=\"" + c.text + "\"/>");
    const CVector2 extent = label->MeasureTextExtent(1);
    EXPECT_FLOAT_EQ(extent.x, c.width);
    EXPECT_FLOAT_EQ(extent.y, 10);
}

// Glyphs advance 8 and the space 4, so "ABAB" is 32 wide and "AB AB" is 36. The adaptive flag only
// restrains the multi-line layout; it does not switch it on, as the last case shows by measuring
// 36.
INSTANTIATE_TEST_SUITE_P(Cases, LabelAdaptive,
    ::testing::Values(CAdaptiveCase{"MultiLine", R"(multi_string_flag="true")", "ABAB", 100},
        CAdaptiveCase{"AdaptiveWithoutASpace", R"(multi_string_flag="true" adaptive_multi_string_flag="true")",
            "ABAB", 32},
        CAdaptiveCase{"AdaptiveWithASpace", R"(multi_string_flag="true" adaptive_multi_string_flag="true")",
            "AB AB", 100},
        CAdaptiveCase{"SingleLine", R"(adaptive_multi_string_flag="true")", "AB AB", 36}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelTest, MultiLineHeightIsTheBottomOfTheLastCharacter)
{
    LabelPtr label = Made(u"AB AB AB", 20, 100);
    label->SetMultiLine(true);
    // Three lines of "AB" in a width of 20: the last starts at 2 x 12.
    EXPECT_FLOAT_EQ(label->MeasureTextExtent(1).y, 34);
    // Without a last character there is no bottom to take, so the height is 0 and not that of one
    // blank line.
    label->AssignText(u"");
    EXPECT_FLOAT_EQ(label->MeasureTextExtent(1).y, 0);
}

TEST_F(LabelTest, TheTextAreaIsTheSizeOverTheScaleLessTheInsets)
{
    LabelPtr label = Made(u"AB", 100, 40);
    // The order is left, right, top, bottom: the box starts at (5, 1) and loses 5 + 7 in width and
    // 1 + 3 in height.
    label->SetInsetValues({5, 7, 1, 3});
    const struct {
        float scale;
        zj::graphics::CTextBox box;
    } cases[] = {{1, {5, 1, 88, 36}}, {2, {5, 1, 38, 16}}, {3, {5, 1, 21, 9}}};
    // The insets are not scaled, only the size is divided. At scale 3 the width is 100 / 3 - 12 =
    // 21.3 and the height 40 / 3 - 4 = 9.3, cut to 21 and 9.
    for (const auto& c : cases) {
        const zj::graphics::CTextBox box = label->GetTextArea(c.scale);
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width) << c.scale;
        EXPECT_EQ(box.height, c.box.height) << c.scale;
    }
    // GetScaledTextArea uses the label's own scale, so at 2 it must agree with the second row
    // above.
    label->SetFixedFontScale(2);
    EXPECT_EQ(label->GetScaledTextArea().width, 38);
    // The content is the scaled text and the insets.
    EXPECT_FLOAT_EQ(label->GetContentSize().x, 2 * 16 + 12);
    EXPECT_FLOAT_EQ(label->GetContentSize().y, 2 * 10 + 4);
}

TEST_F(LabelTest, FitSizeToTextGrowsOrTakesTheContentSize)
{
    LabelPtr label = Made(u"ABAB", 10, 40);
    // With false each dimension can only grow: 10 becomes 32 for the four glyphs, and 40 stays.
    // With true the label takes the content size, so the height also shrinks to 10.
    label->FitSizeToText(false);
    EXPECT_FLOAT_EQ(label->GetSize().x, 32);
    EXPECT_FLOAT_EQ(label->GetSize().y, 40);
    label->FitSizeToText(true);
    EXPECT_FLOAT_EQ(label->GetSize().x, 32);
    EXPECT_FLOAT_EQ(label->GetSize().y, 10);
}

TEST_F(LabelTest, WithoutAFontOrARendererNothingIsMeasured)
{
    LabelPtr fontless = Loaded(R"(<l text="AB" width="50" height="20"/>)");
    EXPECT_EQ(fontless->GetFont(), nullptr);
    fontless->SetInsetValues({1, 2, 3, 4});
    // Only the insets are left of the content: 1 + 2 across and 3 + 4 down.
    EXPECT_FLOAT_EQ(fontless->GetContentSize().x, 3);
    EXPECT_FLOAT_EQ(fontless->GetContentSize().y, 7);
    LabelPtr label = Made(u"AB", 100, 40);
    zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FLOAT_EQ(label->MeasureTextExtent(1).x, 16);
}

TEST_F(LabelTest, LoadTakesFontAndUnderlineFromTheTemplateOnly)
{
    const std::string templates =
        R"(<t><label_template id="u" font="test_font" label_underline="true" label_font_scale="2"/></t>)";
    // The node names another font and turns the underline off, and neither has an effect. Its
    // multi-line flag does count, and the template's scale of 2 holds because the node gives none.
    LabelPtr label = Loaded(R"(<l label_template="u" font="other" label_underline="false" multi_string_flag="true"/>)",
        templates);
    EXPECT_EQ(label->GetFont(), m_font);
    EXPECT_TRUE(label->IsUnderlined());
    EXPECT_TRUE(label->IsMultiLine());
    EXPECT_FLOAT_EQ(label->GetFontScale(), 2);
    LabelPtr node = Loaded(R"(<l label_template="u" label_font_scale="3"/>)", templates);
    EXPECT_FLOAT_EQ(node->GetFontScale(), 3) << "the node's scale comes after the template's";
    // An id that matches no template is not an error for the load; the label just ends up without
    // a font or an underline.
    LabelPtr missing = Loaded(R"(<l label_template="none" text="AB"/>)", templates);
    EXPECT_EQ(missing->GetFont(), nullptr);
    EXPECT_FALSE(missing->IsUnderlined());
}

TEST_F(LabelTest, ACopyHasEveryFieldAndItsOwnText)
{
    // The attributes are chosen to differ from what a new label would show, such as a reference
    // scale of 0.5 instead of 1, so a field the copy misses is noticed.
    LabelPtr label = Loaded(R"(<l label_template="t" text="AB AB" width="37" height="40" justification="right" )"
                            R"(auto_scale="advanced-major" multi_string_flag="true" adaptive_multi_string_flag="true" )"
                            R"(label_font_reference_scale="0.5"/>)");
    label->SetTextBackgroundColor(zj::graphics::CColor(0x80FF0000u));
    zj::misc::CRefPtr<CBaseWidget> clone(label->Clone());
    // The clone comes back as a base widget, so the cast also checks that the copy is a real
    // label.
    auto* copy = dynamic_cast<CLabelWidget*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), u"AB AB");
    EXPECT_EQ(copy->GetFont(), m_font);
    EXPECT_EQ(copy->GetJustification(), 0x80u);
    EXPECT_FLOAT_EQ(copy->GetFontScale(), label->GetFontScale());
    EXPECT_FLOAT_EQ(copy->GetReferenceScale(), 0.5f);
    EXPECT_EQ(copy->GetAutoScaleMode(), CLabelWidget::kAutoScaleMajor);
    EXPECT_TRUE(copy->IsAdvancedAutoScale());
    EXPECT_TRUE(copy->IsAdaptiveMultiLine());
    EXPECT_TRUE(copy->IsMultiLine());
    EXPECT_EQ(copy->GetTextBackgroundColor().ToArgb(), 0x80FF0000u);
    EXPECT_EQ(copy->GetTransform().m[0], label->GetTransform().m[0]);
    // Changing the copy must leave the original alone, which would fail if the two shared one
    // text.
    copy->AssignText(u"A");
    EXPECT_EQ(label->GetText(), u"AB AB");
}

TEST_F(LabelTest, DependenciesAreTheFontAndItsOwn)
{
    LabelPtr label = Made(u"AB", 100, 40);
    zj::res::CAssetIdList list;
    EXPECT_EQ(label->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    // The order matters too: the font's id comes first, then the image the font draws from.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(zj::res::KeyText(list[0]), test::testfont::kId);
    EXPECT_EQ(zj::res::KeyText(list[1]), test::testfont::kImageId);

    // A chain of extra fonts deeper than a font follows makes the font's own fail.
    std::vector<std::shared_ptr<zj::fonts::CFont>> chain(zj::fonts::CFont::kMaxChainDepth + 2);
    for (auto& font : chain)
        font = std::make_shared<zj::fonts::CFont>();
    // Each font links to the next and the last to none, giving kMaxChainDepth + 1 links. The
    // vector owns the fonts and is declared before the label that points at the first, so it
    // outlives that label.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->AddExtraFont(chain[i + 1]);
    LabelPtr failing(new CLabelWidget(chain[0].get(), u"", MakeKey("f"), 0, 0));
    // Emptied between labels so that the final check sees only what the fontless label adds, which
    // is nothing, with a result of ok.
    list.clear();
    EXPECT_EQ(failing->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kErrorGeneral);
    LabelPtr fontless(new CLabelWidget());
    list.clear();
    EXPECT_EQ(fontless->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_TRUE(list.empty());
}

TEST_F(LabelTest, PreparingMakesTheFontsDeviceTexture)
{
    LabelPtr label = Made(u"AB", 100, 40);
    zj::graphics::CSurface* surface = m_font->GetTexture()->GetSurface();
    ASSERT_NE(surface, nullptr);
    // The texture is dropped first so that one found afterwards must come from PrepareResources.
    // PeekTexture only looks and does not create one, as the null check below relies on.
    surface->Unload();
    ASSERT_EQ(surface->PeekTexture(), nullptr);
    EXPECT_TRUE(label->PrepareResources());
    EXPECT_NE(surface->PeekTexture(), nullptr);
}

} // namespace
} // namespace zj::gui
