// Clip text objects over a real bitmap font from the fonts factory and a real strings
// table, loaded from clip data made by the real reader and drawn on the software device.
#include "engine/misc/anim/TextObject.h"

#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/tests/TextContentTest.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::graphics::test::CImage;
using zj::graphics::test::NearColor;
using zj::misc::CVector2;
namespace font = zj::graphics::test::testfont;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGrey = 0xFF404040u;

// Left and top aligned, wrapped, with no anchors: the layout the drawing tests place.
constexpr int32_t kTopLeftWrapped = 0x1 | 0x8 | CTextObject::kWordWrap;

class TextObjectTest : public zj::graphics::test::CTextContentTest {
protected:
    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        AddTestFont();
        AddStrings("strings", {{12, "AB"}});
        AddImage("grey", 6, 6, [](int, int) { return kGrey; });
        // Nine-slice cells of 2 x 2 texels: the corners coloured, the rest grey.
        AddImage("frame", 6, 6, [](int x, int y) {
            if (y < 2)
                return x < 2 ? kRed : x >= 4 ? kGreen : kGrey;
            if (y >= 4)
                return x < 2 ? kYellow : x >= 4 ? kBlue : kGrey;
            return kGrey;
        });
        StartLive();
        LoadAsset("strings");
    }

    // An object loaded from a "text" record of the attributes and children.
    std::unique_ptr<CTextObject> Load(const std::string& attributes, const std::string& children = "")
    {
        m_block = ParseClip(ClipDocument("<text id=\"t\" vis=\"true\" " + attributes + ">" + children + "</text>"));
        auto object = std::make_unique<CTextObject>();
        if (m_block)
            object->LoadFromRecord(FirstRecord(m_block), nullptr);
        return object;
    }

    CImage Draw(CClipObject& object)
    {
        return DrawFrame([&] { object.Draw(m_renderer); });
    }

    // The pixels of the frame that are white.
    static int WhitePixels(const CImage& image)
    {
        int count = 0;
        for (uint32_t pixel : image.pixels)
            count += pixel == kWhite ? 1 : 0;
        return count;
    }

    ClipBlock m_block;
};

// The world quad of a geometry, as "x y" pairs.
std::string WorldQuad(const ClipGeometry& geometry)
{
    CVector2 quad[4];
    geometry.ToWorldQuad(quad);
    std::string text;
    for (const CVector2& p : quad)
        text += (text.empty() ? "" : ", ") + Num(std::round(p.x * 100) / 100) + " " + Num(std::round(p.y * 100) / 100);
    return text;
}

ClipGeometry KeypointGeometry(const ClipKeypoint& keypoint)
{
    return ClipGeometry{{keypoint.x, keypoint.y}, ClipCorners::FromFloats(keypoint.corners), keypoint.angle};
}

TEST_F(TextObjectTest, NewObjectHasTheDocumentedFields)
{
    CTextObject object;
    EXPECT_EQ(object.GetTextFlags(), 0x1492);
    EXPECT_EQ(object.GetBounds().width, 0);
    EXPECT_EQ(object.GetInsets().left, 5);
    EXPECT_EQ(object.GetInsets().bottom, 5);
    EXPECT_EQ(object.GetColor().ToArgb(), kWhite);
    EXPECT_EQ(object.GetBackgroundColor().ToArgb(), kWhite);
    EXPECT_EQ(object.GetFont(), nullptr);
    EXPECT_EQ(object.GetBackground(), nullptr);
    EXPECT_EQ(object.GetControlFlags(), 0);
    EXPECT_STREQ(object.GetTypeName(), "text");
    EXPECT_EQ(object.GetTypeName(), CTextObject::kTypeName);
}

// How a text reaches the object: the clip data's "tx", SetText (both narrow, keeping the
// source) or SetTextId (wide, clearing it).
enum class ESetBy { Record, SetText, SetTextId };

struct CStringCase {
    const char* name;
    ESetBy by;
    const char* text;
    const char16_t* shown;
    int glyphs;
};

class TextObjectStrings : public TextObjectTest, public ::testing::WithParamInterface<CStringCase> {};

TEST_P(TextObjectStrings, ReferencesShowTheLocalisedString)
{
    const CStringCase& c = GetParam();
    const std::string place = "ft=\"test_font\" tx_fl=\"" + std::to_string(kTopLeftWrapped) +
        "\" bnd=\"0 0 40 12\" p=\"32 32\" py=\"-20 -6 20 -6 20 6 -20 6\"";
    std::unique_ptr<CTextObject> object =
        Load(place + (c.by == ESetBy::Record ? " tx=\"" + std::string(c.text) + "\"" : std::string()));
    if (c.by == ESetBy::SetText)
        object->SetText(c.text);
    else if (c.by == ESetBy::SetTextId)
        object->SetTextId(zj::core::Utf8ToWide(c.text));
    EXPECT_EQ(object->GetText(), c.shown);
    EXPECT_EQ(object->GetTextSource(), c.by == ESetBy::SetTextId ? "" : c.text);
    // Every glyph of the test font is a solid white box.
    EXPECT_EQ(WhitePixels(Draw(*object)), c.glyphs * font::kGlyphWidth * font::kPixelHeight);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextObjectStrings,
    ::testing::Values(CStringCase{"record", ESetBy::Record, "$12", u"AB", 2},
        CStringCase{"set_text", ESetBy::SetText, "$12", u"AB", 2},
        CStringCase{"set_text_id", ESetBy::SetTextId, "$12", u"AB", 2},
        CStringCase{"around", ESetBy::SetText, "1$12", u"1AB", 3},
        CStringCase{"plain", ESetBy::SetTextId, "B$$1", u"B$1", 3}),
    [](const ::testing::TestParamInfo<CStringCase>& info) { return std::string(info.param.name); });

// A text set on a 40 x 12 box over a quad of that size at (50, 60); keypoint 1 has a
// quad twice as large at (70, 60). The quads (the object's and its keypoints') grow by
// the box's factors about the anchors, and the positions keep their place in them.
struct CGrowCase {
    const char* name;
    int32_t flags;
    const char* text;
    float angle;
    const char* corners; // the quad of the object and of keypoint 0
    float width;         // the box after the text is set
    float height;
    const char* quad;     // the object's world quad afterwards
    const char* position; // its position afterwards
    const char* keypoint; // keypoint 1's world quad afterwards
    bool resized = true;  // false: the size stays, and so do the keypoints
};

class TextObjectGrowth : public TextObjectTest, public ::testing::WithParamInterface<CGrowCase> {};

TEST_P(TextObjectGrowth, BoxQuadAndKeypointsGrowWithTheText)
{
    const CGrowCase& c = GetParam();
    const std::string angle = Num(c.angle);
    std::unique_ptr<CTextObject> object = Load("ft=\"test_font\" tx_fl=\"" + std::to_string(c.flags) +
            "\" bnd=\"0 0 40 12\" p=\"50 60\" a=\"" + angle + "\" py=\"" + c.corners + "\"",
        "<kp t=\"0\" p=\"50 60\" a=\"" + angle + "\" py=\"" + c.corners +
            "\"/><kp t=\"100\" p=\"70 60\" a=\"" + angle + "\" py=\"-40 -12 40 -12 40 12 -40 12\"/>");
    const ClipGeometry before = object->GetGeometry();
    ASSERT_FALSE(object->OwnsKeypoints());

    object->SetText(c.text);

    EXPECT_EQ(object->GetBounds().x, 0);
    EXPECT_EQ(object->GetBounds().y, 0);
    EXPECT_FLOAT_EQ(object->GetBounds().width, c.width);
    EXPECT_FLOAT_EQ(object->GetBounds().height, c.height);
    const ClipGeometry after = object->GetGeometry();
    EXPECT_EQ(WorldQuad(after), c.quad);
    EXPECT_EQ(Num(std::round(after.position.x * 100) / 100) + " " + Num(std::round(after.position.y * 100) / 100),
        c.position);
    EXPECT_FLOAT_EQ(after.angle, before.angle);
    // The keypoints are the object's own now; the first one grew as the object did.
    ASSERT_EQ(object->OwnsKeypoints(), c.resized);
    ASSERT_EQ(object->GetKeypointCount(), 2);
    EXPECT_EQ(WorldQuad(KeypointGeometry(object->GetKeypoints()[0])), c.quad);
    EXPECT_EQ(WorldQuad(KeypointGeometry(object->GetKeypoints()[1])), c.keypoint);
    // The clip data is as it was read.
    const ClipKeypoint* stored = GetClipRecordKeypoints(FirstRecord(m_block));
    EXPECT_EQ(WorldQuad(KeypointGeometry(stored[0])), WorldQuad(before));
    EXPECT_EQ(stored[1].x, 70);
    EXPECT_EQ(stored[1].corners[0], -40);
}

constexpr int32_t kNoWrapTopLeft = 0x1 | 0x8;
constexpr const char* kCentred = "-20 -6 20 -6 20 6 -20 6";
// Six words on three lines in the middle-aligned layout, the last character's cell
// ending 26 below the box's top; on one line 116 wide.
constexpr const char* kSixWords = "AB AB AB AB AB AB";

INSTANTIATE_TEST_SUITE_P(Flags, TextObjectGrowth,
    ::testing::Values(
        // The default flags: taller, centred on the old quad, as wide as before.
        CGrowCase{"default", 0x1492, kSixWords, 0, kCentred, 40, 26, "30 47, 70 47, 70 73, 30 73", "50 60",
            "30 34, 110 34, 110 86, 30 86"},
        // The position a quarter into the quad stays a quarter into it.
        CGrowCase{"default_off_centre", 0x1492, kSixWords, 0, "-10 -3 30 -3 30 9 -10 9", 40, 26,
            "40 50, 80 50, 80 76, 40 76", "50 56.5", "30 34, 110 34, 110 86, 30 86"},
        // A text that fits leaves everything as it is.
        CGrowCase{"fits", 0x1492, "AB", 0, kCentred, 40, 12, "30 54, 70 54, 70 66, 30 66", "50 60",
            "30 48, 110 48, 110 72, 30 72", false},
        // Without word wrap the width grows too: keep-left keeps the left edges.
        CGrowCase{"keep_left", kNoWrapTopLeft | 0x40, kSixWords, 0, kCentred, 116, 12, "30 54, 146 54, 146 66, 30 66",
            "88 60", "30 48, 262 48, 262 72, 30 72"},
        CGrowCase{"keep_centre", kNoWrapTopLeft | 0x80, kSixWords, 0, kCentred, 116, 12,
            "-8 54, 108 54, 108 66, -8 66", "50 60", "-46 48, 186 48, 186 72, -46 72"},
        CGrowCase{"keep_right", kNoWrapTopLeft | 0x100, kSixWords, 0, kCentred, 116, 12,
            "-46 54, 70 54, 70 66, -46 66", "12 60", "-122 48, 110 48, 110 72, -122 72"},
        // No vertical anchor: the height stays; three lines of a top-aligned layout.
        CGrowCase{"keep_top", kNoWrapTopLeft | 0x200, "AB\nAB\nAB", 0, kCentred, 40, 34, "30 54, 70 54, 70 88, 30 88",
            "50 71", "30 48, 110 48, 110 116, 30 116"},
        CGrowCase{"keep_middle", kNoWrapTopLeft | 0x400, "AB\nAB\nAB", 0, kCentred, 40, 34,
            "30 43, 70 43, 70 77, 30 77", "50 60", "30 26, 110 26, 110 94, 30 94"},
        CGrowCase{"keep_bottom", kNoWrapTopLeft | 0x800, "AB\nAB\nAB", 0, kCentred, 40, 34,
            "30 32, 70 32, 70 66, 30 66", "50 49", "30 4, 110 4, 110 72, 30 72"},
        CGrowCase{"no_anchor", kNoWrapTopLeft, kSixWords, 0, kCentred, 116, 12, "30 54, 70 54, 70 66, 30 66",
            "50 60", "30 48, 110 48, 110 72, 30 72"},
        // A turned quad keeps its anchored edge in the world too.
        CGrowCase{"turned_keep_left", kNoWrapTopLeft | 0x40, kSixWords, kQuarterTurn, kCentred, 116, 12,
            "56 40, 56 156, 44 156, 44 40", "50 98", "82 20, 82 252, 58 252, 58 20"}),
    [](const ::testing::TestParamInfo<CGrowCase>& info) { return std::string(info.param.name); });

struct CZeroBoxCase {
    const char* name;
    float width;
    float height;
};

class TextObjectZeroBox : public TextObjectTest, public ::testing::WithParamInterface<CZeroBoxCase> {};

TEST_P(TextObjectZeroBox, IsReplacedNeverRescaled)
{
    const CZeroBoxCase& c = GetParam();
    std::unique_ptr<CTextObject> object = Load("p=\"50 60\" py=\"-20 -6 20 -6 20 6 -20 6\"",
        "<kp t=\"0\" p=\"50 60\" py=\"-20 -6 20 -6 20 6 -20 6\"/>");
    object->SetBounds({1, 2, c.width, c.height}, true);
    const std::string quad = WorldQuad(object->GetGeometry());
    object->SetBounds({3, 4, 80, 24}, true);
    EXPECT_EQ(WorldQuad(object->GetGeometry()), quad);
    EXPECT_FALSE(object->OwnsKeypoints());
    EXPECT_EQ(object->GetBounds().x, 3);
    EXPECT_EQ(object->GetBounds().y, 4);
    EXPECT_EQ(object->GetBounds().width, 80);
    EXPECT_EQ(object->GetBounds().height, 24);
}

INSTANTIATE_TEST_SUITE_P(Boxes, TextObjectZeroBox,
    ::testing::Values(CZeroBoxCase{"empty", 0, 0}, CZeroBoxCase{"no_width", 0, 12}, CZeroBoxCase{"no_height", 40, 0},
        CZeroBoxCase{"almost_no_width", 0.0005f, 12}, CZeroBoxCase{"almost_no_height", 40, -0.0005f}),
    [](const ::testing::TestParamInfo<CZeroBoxCase>& info) { return std::string(info.param.name); });

TEST_F(TextObjectTest, SetBoundsWithoutAdjustOnlyReplaces)
{
    std::unique_ptr<CTextObject> object = Load("bnd=\"0 0 40 12\" p=\"50 60\" py=\"-20 -6 20 -6 20 6 -20 6\"");
    object->SetBounds({0, 0, 80, 24}, false);
    EXPECT_EQ(WorldQuad(object->GetGeometry()), "30 54, 70 54, 70 66, 30 66");
    EXPECT_EQ(object->GetBounds().width, 80);
}

TEST_F(TextObjectTest, WithoutAFontOnlyTheBackgroundDraws)
{
    std::unique_ptr<CTextObject> object = Load("bk=\"grey\" ins=\"0 0 0 0\" bnd=\"0 0 40 12\" p=\"32 32\" "
                                               "py=\"-20 -6 20 -6 20 6 -20 6\" tx=\"AB\"",
        "<kp t=\"0\" p=\"32 32\" py=\"-20 -6 20 -6 20 6 -20 6\"/>");
    ASSERT_EQ(object->GetFont(), nullptr);
    object->SetText("AB AB AB AB AB AB AB AB");
    EXPECT_EQ(object->GetText(), u"AB AB AB AB AB AB AB AB");
    EXPECT_EQ(object->GetBounds().width, 40);
    EXPECT_EQ(object->GetBounds().height, 12);
    EXPECT_EQ(WorldQuad(object->GetGeometry()), "12 26, 52 26, 52 38, 12 38");
    EXPECT_FALSE(object->OwnsKeypoints());

    const CImage image = Draw(*object);
    EXPECT_EQ(WhitePixels(image), 0);
    EXPECT_EQ(image.At(12, 26), kGrey);
    EXPECT_EQ(image.At(51, 37), kGrey);
    EXPECT_EQ(image.At(11, 26), kBlack);
    EXPECT_EQ(image.At(52, 37), kBlack);
    EXPECT_EQ(image.At(12, 38), kBlack);
}

// Drawn three times at one place: additive blending adds up the greys.
class TextObjectBlending : public TextObjectTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TextObjectBlending, LeavesTheBlendModeAsItFoundIt)
{
    const bool additive = GetParam();
    std::unique_ptr<CTextObject> object = Load(std::string("add_b=\"") + (additive ? "true" : "false") +
        "\" bk=\"grey\" ins=\"0 0 0 0\" bnd=\"0 0 40 12\" p=\"32 32\" py=\"-20 -6 20 -6 20 6 -20 6\"");
    ASSERT_EQ(object->GetAdditive(), additive);
    int32_t modes[2] = {};
    const CImage image = DrawFrame([&] {
        m_renderer.SetBlendMode(2);
        object->Draw(m_renderer);
        object->Draw(m_renderer);
        modes[0] = m_renderer.GetStateStack().GetBlendMode();
        m_renderer.SetBlendMode(1);
        object->Draw(m_renderer);
        modes[1] = m_renderer.GetStateStack().GetBlendMode();
        m_renderer.SetBlendMode(2);
    });
    EXPECT_EQ(modes[0], 2);
    EXPECT_EQ(modes[1], 1);
    EXPECT_TRUE(NearColor(image.At(32, 32), additive ? 0xFFC0C0C0u : kGrey, 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, TextObjectBlending, ::testing::Bool());

// The 6 x 6 frame in nine slices around a 20 x 10 box at (32, 32) with insets 2, 3, 4
// and 5; the flips mirror the drawing, insets included, about the box.
struct CNineSliceCase {
    const char* name;
    int32_t flip;
    uint32_t colour; // the background colour
    int left;        // the background's pixel columns [left, left + 26)
    int top;         // and rows [top, top + 18)
    uint32_t topLeft;
    uint32_t topRight;
    uint32_t bottomLeft;
    uint32_t bottomRight;
    uint32_t middle;
};

class TextObjectNineSlice : public TextObjectTest, public ::testing::WithParamInterface<CNineSliceCase> {};

TEST_P(TextObjectNineSlice, BackgroundIsDrawnInNineSlicesAroundTheBox)
{
    const CNineSliceCase& c = GetParam();
    std::unique_ptr<CTextObject> object = Load("bk=\"frame\" bk_c=\"" + std::to_string(c.colour) +
        "\" ins=\"2 3 4 5\" bnd=\"0 0 20 10\" p=\"32 32\" py=\"-10 -5 10 -5 10 5 -10 5\" flip=\"" +
        std::to_string(c.flip) + "\"");
    const CImage image = Draw(*object);
    const int right = c.left + 25;
    const int bottom = c.top + 17;
    EXPECT_TRUE(NearColor(image.At(c.left, c.top), c.topLeft, 1));
    EXPECT_TRUE(NearColor(image.At(c.left + 1, c.top + 1), c.topLeft, 1));
    EXPECT_TRUE(NearColor(image.At(right, c.top), c.topRight, 1));
    EXPECT_TRUE(NearColor(image.At(c.left, bottom), c.bottomLeft, 1));
    EXPECT_TRUE(NearColor(image.At(right, bottom), c.bottomRight, 1));
    // Corners keep their 2 x 2 size; the edges and the middle are stretched grey.
    EXPECT_TRUE(NearColor(image.At(c.left + 2, c.top), c.middle, 1));
    EXPECT_TRUE(NearColor(image.At(c.left, c.top + 2), c.middle, 1));
    EXPECT_TRUE(NearColor(image.At(c.left + 13, c.top + 9), c.middle, 1));
    EXPECT_EQ(image.At(c.left - 1, c.top), kBlack);
    EXPECT_EQ(image.At(right + 1, bottom), kBlack);
    EXPECT_EQ(image.At(c.left, c.top - 1), kBlack);
    EXPECT_EQ(image.At(right, bottom + 1), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Flips, TextObjectNineSlice,
    ::testing::Values(CNineSliceCase{"plain", 0, kWhite, 20, 24, kRed, kGreen, kYellow, kBlue, kGrey},
        CNineSliceCase{"mirrored", 1, kWhite, 18, 24, kGreen, kRed, kBlue, kYellow, kGrey},
        CNineSliceCase{"upside_down", 2, kWhite, 20, 22, kYellow, kBlue, kRed, kGreen, kGrey},
        CNineSliceCase{"both", 3, kWhite, 18, 22, kBlue, kYellow, kGreen, kRed, kGrey},
        // 255 x 128 / 255 = 128; 64 x 128 / 255 = 32.1 -> 32.
        CNineSliceCase{"tinted", 0, 0xFF80FF80u, 20, 24, 0xFF800000u, 0xFF00FF00u, 0xFF80FF00u, 0xFF000080u,
            0xFF204020u}),
    [](const ::testing::TestParamInfo<CNineSliceCase>& info) { return std::string(info.param.name); });

// "AB" at the box's top left, its quad placing the box: the glyphs follow the scale,
// the mirroring and the turn of the quad.
struct CPlaceCase {
    const char* name;
    const char* position;
    const char* corners;
    float angle;
    int32_t flip;
    int x; // the first glyph's pixel box [x, x + w) x [y, y + h)
    int y;
    int w;
    int h;
    int edge = 0; // scaled up, this many outermost pixels mix the glyph with the clear texels beside it
};

class TextObjectPlacement : public TextObjectTest, public ::testing::WithParamInterface<CPlaceCase> {};

TEST_P(TextObjectPlacement, TextFollowsTheQuad)
{
    const CPlaceCase& c = GetParam();
    std::unique_ptr<CTextObject> object = Load("ft=\"test_font\" tx=\"A\" tx_fl=\"" + std::to_string(kTopLeftWrapped) +
        "\" bnd=\"0 0 16 12\" p=\"" + c.position + "\" a=\"" + Num(c.angle) + "\" py=\"" + c.corners + "\" flip=\"" +
        std::to_string(c.flip) + "\"");
    const CImage image = Draw(*object);
    const int white = WhitePixels(image);
    EXPECT_GE(white, (c.w - 2 * c.edge) * (c.h - 2 * c.edge));
    EXPECT_LE(white, c.w * c.h);
    EXPECT_EQ(image.At(c.x + c.edge, c.y + c.edge), kWhite);
    EXPECT_EQ(image.At(c.x + c.w - 1 - c.edge, c.y + c.h - 1 - c.edge), kWhite);
    EXPECT_EQ(image.At(c.x - 1, c.y), kBlack);
    EXPECT_EQ(image.At(c.x, c.y - 1), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Quads, TextObjectPlacement,
    ::testing::Values(CPlaceCase{"box_size", "32 32", "-8 -6 8 -6 8 6 -8 6", 0, 0, 24, 26, 6, 10},
        CPlaceCase{"twice", "32 32", "-16 -12 16 -12 16 12 -16 12", 0, 0, 16, 20, 12, 20, 1},
        CPlaceCase{"mirrored", "32 32", "-8 -6 8 -6 8 6 -8 6", 0, 1, 34, 26, 6, 10},
        CPlaceCase{"upside_down", "32 32", "-8 -6 8 -6 8 6 -8 6", 0, 2, 24, 28, 6, 10},
        // A quarter turn: the box's top left goes to the top right, the glyph lies down.
        CPlaceCase{"turned", "32 32", "-8 -6 8 -6 8 6 -8 6", kQuarterTurn, 0, 28, 24, 10, 6}),
    [](const ::testing::TestParamInfo<CPlaceCase>& info) { return std::string(info.param.name); });

TEST_F(TextObjectTest, InvisibleObjectsDrawNothing)
{
    std::unique_ptr<CTextObject> object = Load("ft=\"test_font\" tx=\"AB\" bk=\"grey\" bnd=\"0 0 40 12\" p=\"32 32\" "
                                               "py=\"-20 -6 20 -6 20 6 -20 6\"");
    object->SetVisible(false);
    const CImage image = Draw(*object);
    EXPECT_EQ(image.At(32, 32), kBlack);
    EXPECT_EQ(WhitePixels(image), 0);
}

TEST_F(TextObjectTest, WrappedTextWithoutABoxDrawsNothing)
{
    // Nothing to measure the wrapped text against: the box keeps its width of 0.
    std::unique_ptr<CTextObject> object =
        Load("ft=\"test_font\" tx=\"AB\" tx_fl=\"5266\" bk=\"grey\" p=\"32 32\" py=\"-20 -6 20 -6 20 6 -20 6\"");
    ASSERT_EQ(object->GetBounds().width, 0);
    const CImage image = Draw(*object);
    EXPECT_EQ(image.At(32, 32), kBlack);
    EXPECT_EQ(WhitePixels(image), 0);
}

TEST_F(TextObjectTest, ResetCornersFitsTheQuadToTheBox)
{
    std::unique_ptr<CTextObject> object =
        Load("tx_fl=\"" + std::to_string(0x80 | 0x400) + "\" bnd=\"0 0 40 12\" p=\"50 60\" py=\"-5 -2 5 -2 5 2 -5 2\"");
    object->ResetCorners();
    EXPECT_EQ(WorldQuad(object->GetGeometry()), "30 54, 70 54, 70 66, 30 66");

    // A quad side of 0 (a new object's) keeps its size; the other side still fits.
    CTextObject fresh;
    fresh.SetBounds({0, 0, 40, 12}, false);
    fresh.SetCorners(ClipCorners{{{0, -3}, {0, -3}, {0, 3}, {0, 3}}});
    fresh.ResetCorners();
    EXPECT_EQ(WorldQuad(fresh.GetGeometry()), "0 -6, 0 -6, 0 6, 0 6");
    CTextObject empty;
    empty.SetBounds({0, 0, 40, 12}, false);
    empty.ResetCorners();
    EXPECT_EQ(WorldQuad(empty.GetGeometry()), "0 0, 0 0, 0 0, 0 0");
}

TEST_F(TextObjectTest, CloneCopiesEveryFieldAndSharesFontAndBackground)
{
    std::unique_ptr<CTextObject> object = Load("ft=\"test_font\" tx=\"$12\" bk=\"grey\" bk_c=\"2148540464\" "
                                               "ins=\"1 2 3 4\" tx_fl=\"4242\" bnd=\"1 2 40 12\" p=\"50 60\" "
                                               "py=\"-20 -6 20 -6 20 6 -20 6\" a=\"0.5\" c=\"4279312947\" add_b=\"true\" flip=\"2\"");
    const std::unique_ptr<CClipObject> copy = object->Clone();
    ASSERT_EQ(copy->GetTypeName(), CTextObject::kTypeName);
    auto& clone = static_cast<CTextObject&>(*copy);
    EXPECT_EQ(clone.GetFont(), object->GetFont());
    ASSERT_NE(clone.GetFont(), nullptr);
    EXPECT_EQ(clone.GetBackground(), object->GetBackground());
    ASSERT_NE(clone.GetBackground(), nullptr);
    EXPECT_EQ(clone.GetText(), u"AB");
    EXPECT_EQ(clone.GetTextSource(), "$12");
    EXPECT_EQ(clone.GetTextFlags(), 4242);
    EXPECT_EQ(clone.GetBounds().x, 1);
    EXPECT_EQ(clone.GetInsets().bottom, 4);
    EXPECT_EQ(clone.GetBackgroundColor().ToArgb(), 0x80102030u);
    EXPECT_EQ(clone.GetColor().ToArgb(), 0xFF112233u);
    EXPECT_TRUE(clone.GetAdditive());
    EXPECT_EQ(clone.GetFlip(), 2);
    EXPECT_EQ(WorldQuad(clone.GetGeometry()), WorldQuad(object->GetGeometry()));
    EXPECT_FLOAT_EQ(clone.GetAngle(), 0.5f);
}

TEST_F(TextObjectTest, DependenciesAreTheFontsThenTheSounds)
{
    std::unique_ptr<CTextObject> object =
        Load("ft=\"test_font\" tx=\"AB\" bk=\"grey\" bnd=\"0 0 40 12\"", "<kp t=\"0\"/><sd k=\"0\" id=\"ding\"/>");
    zj::res::CAssetIdList list;
    EXPECT_EQ(object->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(zj::res::KeyText(list[0]), font::kId);
    EXPECT_EQ(zj::res::KeyText(list[1]), font::kImageId);
    EXPECT_EQ(zj::res::KeyText(list[2]), "ding");

    // Without a font only the sounds.
    std::unique_ptr<CTextObject> bare = Load("bk=\"grey\"", "<kp t=\"0\"/><sd k=\"0\" id=\"ding\"/>");
    list.clear();
    EXPECT_EQ(bare->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(zj::res::KeyText(list[0]), "ding");
}

TEST_F(TextObjectTest, AnUnknownFontLeavesTheFontAsItWas)
{
    std::unique_ptr<CTextObject> object = Load("ft=\"no_such_font\" tx=\"AB\" bnd=\"0 0 40 12\"");
    EXPECT_EQ(object->GetFont(), nullptr);
    object->SetFont(Font(font::kId));
    ASSERT_NE(object->GetFont(), nullptr);
    object->LoadFromRecord(FirstRecord(m_block), nullptr);
    EXPECT_EQ(object->GetFont(), Font(font::kId));
}

TEST_F(TextObjectTest, PrepareResourcesMakesTheFontsDeviceTexture)
{
    std::unique_ptr<CTextObject> object = Load("ft=\"test_font\" tx=\"AB\" bnd=\"0 0 40 12\"");
    zj::graphics::CSurface* surface = object->GetFont()->GetTexture()->GetSurface();
    ASSERT_NE(surface, nullptr);
    m_renderer.ResetDeviceResources(true);
    ASSERT_EQ(surface->PeekTexture(), nullptr);
    EXPECT_TRUE(object->PrepareResources());
    EXPECT_NE(surface->PeekTexture(), nullptr);
}

} // namespace
