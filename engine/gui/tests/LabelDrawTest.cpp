// Labels drawn with the test font into the software device and read back: where the
// text lands for each justification and font scale, its line background and the text
// frame.
#include "engine/gui/LabelWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;
namespace font = test::testfont;

using namespace zj::graphics::test::colours;

// The label's place in the frame and its size.
constexpr int kLeft = 20;
constexpr int kTop = 30;
constexpr int kWidth = 100;
constexpr int kHeight = 40;

class LabelDrawing : public test::CGuiContentTest {
protected:
    void SetUp() override
    {
        StartWindowed(200, 120, 200, 120);
        AddTestFont();
        AddImage("swatch", 10, 10, [](int, int) { return kRed; });
        StartLive();
        m_label = new CLabelWidget(Font(font::kId), u"AB", zj::res::MakeKey("label"), 1, 0);
        m_root->AddChild(m_label);
        m_label->SetPositionXY(kLeft, kTop);
        m_label->SetSize(kWidth, kHeight);
    }

    test::CTestWidgetPtr m_root = test::Make("root");
    zj::misc::CRefPtr<CLabelWidget> m_label;
};

// "AB" is two glyph boxes kGlyphWidth wide, kAdvance apart, kPixelHeight tall, all
// scaled by the font scale: the first glyph's box starts at (x, y). Beside the glyphs
// within the line lies the line's background.
void ExpectTextAt(const CImage& image, int x, int y, int scale, uint32_t line = kBlack)
{
    const int glyph = font::kGlyphWidth * scale;
    const int advance = font::kAdvance * scale;
    const int height = font::kPixelHeight * scale;
    // Scaled up, the outermost pixels of a glyph mix its edge texels with the clear ones
    // beside them.
    const int in = scale - 1;
    for (int first : {x, x + advance}) {
        EXPECT_TRUE(NearColor(image.At(first + in, y + in), kWhite, 8)) << first << ", " << y;
        EXPECT_TRUE(NearColor(image.At(first + glyph - 1 - in, y + height - 1 - in), kWhite, 8)) << first << ", " << y;
    }
    EXPECT_EQ(image.At(x - 1, y + 1), kBlack) << "left of the text";
    EXPECT_EQ(image.At(x + 1, y - 1), kBlack) << "above the text";
    EXPECT_EQ(image.At(x + 1, y + height), kBlack) << "below the text";
    EXPECT_EQ(image.At(x + glyph + 1, y + 1), line) << "between the glyphs";
    EXPECT_EQ(image.At(x + advance + glyph, y + 1), line) << "right of the last glyph";
}

struct CPlaceCase {
    const char* name;
    int horizontal;
    int vertical;
    int scale;
    int x; // the first glyph's left column
    int y; // its top row
};

class LabelPlacement : public LabelDrawing, public ::testing::WithParamInterface<CPlaceCase> {};

TEST_P(LabelPlacement, LandsWhereTheFontsMetricsPutIt)
{
    const CPlaceCase& c = GetParam();
    m_label->SetJustification(c.horizontal, c.vertical);
    m_label->SetFixedFontScale(static_cast<float>(c.scale));
    ExpectTextAt(DrawTree(*m_root), c.x, c.y, c.scale);
}

// The text is 2 x kAdvance = 16 wide. Lines advance kLineGap + kPixelHeight = 12; a
// bottom line starts 12 above the bottom; a middle line's cell of kPixelHeight is
// centred, (h - 10) / 2 below the top. At scale 2 the area is 50 x 20.
INSTANTIATE_TEST_SUITE_P(Cases, LabelPlacement,
    ::testing::Values(CPlaceCase{"LeftTop", -1, -1, 1, kLeft, kTop},
        CPlaceCase{"CentreMiddle", 0, 0, 1, kLeft + (kWidth - 16) / 2, kTop + (kHeight - 10) / 2},
        CPlaceCase{"RightBottom", 1, 1, 1, kLeft + kWidth - 16, kTop + kHeight - 12},
        CPlaceCase{"NoFlagsIsLeftTop", 5, 5, 1, kLeft, kTop},
        CPlaceCase{"LeftTopScaled", -1, -1, 2, kLeft, kTop},
        CPlaceCase{"CentreMiddleScaled", 0, 0, 2, kLeft + 2 * ((50 - 16) / 2), kTop + 2 * ((20 - 10) / 2)},
        CPlaceCase{"RightBottomScaled", 1, 1, 2, kLeft + 2 * (50 - 16), kTop + 2 * (20 - 12)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelDrawing, TheBackgroundColourFillsTheLine)
{
    m_label->SetJustification(0, -1);
    m_label->SetTextBackgroundColor(zj::graphics::CColor(kRed));
    const CImage image = DrawTree(*m_root);
    const int x = kLeft + (kWidth - 16) / 2;
    ExpectTextAt(image, x, kTop, 1, kRed);
    // The line's band is the text's width and the line height, under the glyphs.
    EXPECT_EQ(image.At(x + font::kGlyphWidth, kTop + 5), kRed);
    EXPECT_EQ(image.At(x + 15, kTop + 9), kRed);
    EXPECT_EQ(image.At(x + 16, kTop + 5), kBlack);
    EXPECT_EQ(image.At(x - 1, kTop + 5), kBlack);
    EXPECT_EQ(image.At(x + 7, kTop + 10), kBlack);
}

TEST_F(LabelDrawing, TheTextFrameIsDrawnAroundTheAreaInTheWidgetsColour)
{
    m_label->SetColor(zj::graphics::CColor(kGreen));
    m_label->SetShowTextFrame(true);
    m_label->SetInsetValues({10, 10, 10, 10});
    const CImage image = DrawTree(*m_root);
    // The area runs from (10, 10) to (90, 30) inside the label.
    const auto greenNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (image.At(x + dx, y + dy) == kGreen)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(greenNear(kLeft + 60, kTop + 10));
    EXPECT_TRUE(greenNear(kLeft + 60, kTop + 30));
    EXPECT_TRUE(greenNear(kLeft + 10, kTop + 20));
    EXPECT_TRUE(greenNear(kLeft + 90, kTop + 25));
    EXPECT_EQ(image.At(kLeft + 60, kTop + 20), kBlack);
    EXPECT_EQ(image.At(kLeft + 5, kTop + 5), kBlack);
    // The text, tinted by the widget's colour, starts at the area's corner.
    EXPECT_EQ(image.At(kLeft + 11, kTop + 11), kGreen);
}

TEST_F(LabelDrawing, WithoutAFontOnlyTheFrameIsDrawn)
{
    zj::misc::CRefPtr<CLabelWidget> fontless(new CLabelWidget(nullptr, u"AB", zj::res::MakeKey("none"), 1, 0));
    m_root->RemoveAllChildren(false);
    m_root->AddChild(fontless);
    fontless->SetPositionXY(kLeft, kTop);
    fontless->SetSize(kWidth, kHeight);
    const CImage image = DrawTree(*m_root);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), kBlack), static_cast<long>(image.pixels.size()));
}

// Loaded labels at (kLeft, kTop) with the test font.
class LoadedLabelDrawing : public LabelDrawing {
protected:
    CImage DrawLoaded(const std::string& attributes, const std::string& labelTemplate = "t")
    {
        test::CLayout layout("<l label_template=\"" + labelTemplate + R"(" x="20" y="30" )" + attributes + "/>");
        test::CLayout templates(R"(<t><label_template id="t" font="test_font"/>)"
                                R"(<label_template id="u" font="test_font" label_underline="true"/></t>)");
        zj::misc::CRefPtr<CLabelWidget> label(new CLabelWidget());
        label->Load(layout.Node(), templates.Node());
        label->SetLayer(1);
        m_root->RemoveAllChildren(false);
        m_root->AddChild(label);
        return DrawTree(*m_root);
    }
};

TEST_F(LoadedLabelDrawing, AnUnderlineRunsBelowTheLine)
{
    // Four below the glyphs' bottom: row 10 + 4 of the line.
    const CImage plain = DrawLoaded(R"(text="AB" width="100" height="40")");
    const CImage underlined = DrawLoaded(R"(text="AB" width="100" height="40")", "u");
    ExpectTextAt(underlined, kLeft, kTop, 1);
    for (int x : {kLeft + 2, kLeft + 7, kLeft + 12}) {
        bool line = false;
        for (int y = kTop + 13; y <= kTop + 15; ++y)
            line = line || underlined.At(x, y) == kWhite;
        EXPECT_TRUE(line) << x;
        EXPECT_EQ(plain.At(x, kTop + 14), kBlack) << x;
    }
    EXPECT_EQ(underlined.At(kLeft + 2, kTop + 11), kBlack);
}

TEST_F(LoadedLabelDrawing, MultiLineTextWrapsInTheLabelsWidth)
{
    // "AB AB" in a width of 20 breaks at the space: the second "AB" starts a line 12 lower.
    const CImage wrapped = DrawLoaded(R"(text="AB AB" width="20" height="40" multi_string_flag="true")");
    ExpectTextAt(wrapped, kLeft, kTop, 1);
    ExpectTextAt(wrapped, kLeft, kTop + 12, 1);
    // On one line the label grows to its text and the second "AB" follows the space.
    const CImage single = DrawLoaded(R"(text="AB AB" width="20" height="40")");
    ExpectTextAt(single, kLeft + 20, kTop, 1);
    EXPECT_EQ(single.At(kLeft + 1, kTop + 13), kBlack);
}

TEST_F(LabelDrawing, ALayoutCreatesLaysOutAndDrawsImagesAndLabels)
{
    RegisterWidgetTypes();
    test::CLayout layout(R"(<w><hbox><image_widget image="swatch" stretch_type="no"/>)"
                         R"(<label_widget label_template="t" text="AB"/></hbox></w>)");
    test::CLayout templates(R"(<templates><label_template id="t" font="test_font"/></templates>)");
    CWidgetPtr root(new CWidget(zj::res::MakeKey("root"), 0, 0));
    root->Load(layout.Node(), templates.Node());
    root->UpdateLayout(true);
    ASSERT_EQ(root->GetChildIterator().size(), 2u);
    test::CTestWidgetPtr top = test::Make("top");
    root->SetLayer(1);
    top->AddChild(root);
    const CImage image = DrawTree(*top);
    EXPECT_EQ(image.At(0, 0), kRed);
    EXPECT_EQ(image.At(9, 9), kRed);
    EXPECT_EQ(image.At(5, 10), kBlack);
    // The label follows the image's 10 columns, grown to its text: glyphs at 10 and 18.
    for (int x : {10, 15, 18, 23})
        EXPECT_EQ(image.At(x, 0), kWhite) << x;
    for (int x : {16, 17, 24})
        EXPECT_EQ(image.At(x, 5), kBlack) << x;
    EXPECT_EQ(image.At(12, 10), kBlack);
}

} // namespace
} // namespace zj::gui
