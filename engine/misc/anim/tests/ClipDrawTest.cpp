// Clips drawn on the software device through the renderer, and their hit tests against
// what they draw, over images of the real graphics factory and the real alpha masks.
#include "engine/misc/anim/Clip.h"

#include "engine/graphics/Renderer.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::graphics::test::Rgba;
using zj::res::MakeKey;

const std::string kAbsolute = "absolute_transform=\"true\"";

struct CPixel {
    int x;
    int y;
    uint32_t colour;
};

struct CDrawCase {
    const char* name;
    std::string clip;
    // Places the clip; runs inside the frame, before the clip draws.
    std::function<void(CClip&, zj::graphics::CRenderer&)> place;
    std::vector<CPixel> pixels;
};

void At(CClip& clip, float x, float y) { clip.SetPosition({x, y}); }

const std::vector<CDrawCase>& DrawCases()
{
    static const std::vector<CDrawCase> cases = {
        {"Placed", ClipXml(ImageAt("o", "red", 16, 16, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{12, 12, kRed}, {19, 19, kRed}, {11, 12, kBlack}, {20, 19, kBlack}}},
        {"Scaled", ClipXml(ImageAt("o", "red", 32, 32, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, auto&) {
                At(clip, 32, 32);
                clip.SetScale({128, 64});
            },
            {{24, 28, kRed}, {39, 35, kRed}, {23, 30, kBlack}, {40, 30, kBlack}, {30, 27, kBlack}, {30, 36, kBlack}}},
        {"Rotated", ClipXml(ImageAt("o", "bar", 32, 32, 16, 4), 0, 0, 64, 64),
            [](CClip& clip, auto&) {
                At(clip, 32, 32);
                clip.SetAngle(kQuarterTurn);
            },
            {{31, 25, kWhite}, {32, 38, kWhite}, {36, 32, kBlack}, {25, 32, kBlack}}},
        {"FlipBit0MirrorsAcross", ClipXml(ImageAt("o", "red", 16, 32, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, auto&) {
                At(clip, 32, 32);
                clip.SetFlip(1);
            },
            {{48, 32, kRed}, {16, 32, kBlack}}},
        {"FlipBit1MirrorsUpDown", ClipXml(ImageAt("o", "red", 32, 16, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, auto&) {
                At(clip, 32, 32);
                clip.SetFlip(2);
            },
            {{32, 48, kRed}, {32, 16, kBlack}}},
        // 200 x 130 / 255 = 101.96 and 200 x 64 / 255 = 50.2: truncated.
        {"ColourMultipliesAndTruncates", ClipXml(ImageAt("o", "white", 32, 32, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, zj::graphics::CRenderer& renderer) {
                At(clip, 32, 32);
                renderer.SetColor(Rgba(200, 200, 200, 255));
                clip.SetColor(Rgba(130, 255, 64, 255));
            },
            {{32, 32, 0xFF65C832u}}},
        {"Additive", ClipXml(ImageAt("o", "red", 32, 32, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, zj::graphics::CRenderer& renderer) {
                At(clip, 32, 32);
                const zj::misc::CVector2 all[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
                renderer.FillQuad(all, Rgba(0, 0, 255, 255));
                clip.SetAdditive(true);
            },
            {{32, 32, 0xFFFF00FFu}, {10, 10, kBlue}}},
        {"NotAdditive", ClipXml(ImageAt("o", "red", 32, 32, 8, 8), 0, 0, 64, 64),
            [](CClip& clip, zj::graphics::CRenderer& renderer) {
                At(clip, 32, 32);
                const zj::misc::CVector2 all[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
                renderer.FillQuad(all, Rgba(0, 0, 255, 255));
            },
            {{32, 32, kRed}, {10, 10, kBlue}}},
        // The box spans 16 to 48; the image 40 to 56.
        {"ClippedToTheBox", ClipXml(ImageAt("o", "big", 32, 32, 16, 16), 0, 0, 32, 32),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{40, 40, kRed}, {47, 47, kRed}, {48, 44, kBlack}, {44, 48, kBlack}, {52, 52, kBlack}}},
        // The object stands at (16, 16) in the world, the placed box spans 16 to 48.
        {"AbsoluteInWorldSpaceClippedToThePlacedBox",
            ClipXml(ImageAt("o", "big", 0, 0, 16, 16), 0, 0, 32, 32, kAbsolute),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{16, 16, kRed}, {23, 23, kRed}, {12, 12, kBlack}, {15, 20, kBlack}, {24, 20, kBlack}}},
        // (16, 16) turned about (32, 32) by a quarter to (48, 16), then halfway back to
        // the centre at half size: a 4 x 4 square around (40, 24).
        {"AbsoluteSettersMoveTurnAndRescale", ClipXml(ImageAt("o", "red", 16, 16, 8, 8), 0, 0, 64, 64, kAbsolute),
            [](CClip& clip, auto&) {
                At(clip, 32, 32);
                clip.SetAngle(kQuarterTurn);
                clip.SetScale({32, 32});
            },
            {{38, 22, kRed}, {41, 25, kRed}, {37, 24, kBlack}, {42, 24, kBlack}, {48, 16, kBlack}, {16, 16, kBlack}}},
        // The box centre (20, 20) is the anchor in both modes.
        {"BoxOriginRelative", ClipXml(ImageAt("o", "red", 20, 20, 8, 8), 10, 10, 20, 20),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{28, 28, kRed}, {35, 35, kRed}, {27, 32, kBlack}, {36, 32, kBlack}}},
        {"BoxOriginAbsolute", ClipXml(ImageAt("o", "red", 20, 20, 8, 8), 10, 10, 20, 20, kAbsolute),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{28, 28, kRed}, {35, 35, kRed}, {27, 32, kBlack}, {36, 32, kBlack}}},
        // A clip without a box side scales that axis by 1, and its box clips everything.
        {"ABoxOfZeroWidthDrawsNothing", ClipXml(ImageAt("o", "red", 0, 0, 8, 8), 0, 0, 0, 64),
            [](CClip& clip, auto&) { At(clip, 32, 32); },
            {{32, 32, kBlack}, {30, 30, kBlack}}},
    };
    return cases;
}

class ClipDrawTest : public CClipContentTest, public ::testing::WithParamInterface<CDrawCase> {
protected:
    void SetUp() override
    {
        AddImage("red", 8, 8, kRed);
        AddImage("white", 8, 8, kWhite);
        AddImage("bar", 16, 4, kWhite);
        AddImage("big", 16, 16, kRed);
    }
};

TEST_P(ClipDrawTest, DrawsWhereTheClipPlacesIt)
{
    AddClip("case", GetParam().clip);
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("case"), true));
    const CImage frame = Draw([&] {
        m_renderer.PushState();
        GetParam().place(clip, m_renderer);
        clip.Draw(m_renderer);
        m_renderer.PopState();
    });
    for (const CPixel& pixel : GetParam().pixels)
        EXPECT_EQ(frame.At(pixel.x, pixel.y), pixel.colour) << std::hex << pixel.x << ", " << pixel.y;
    // The renderer's state is as the clip found it.
    EXPECT_EQ(m_renderer.GetColor().r, 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipDrawTest, ::testing::ValuesIn(DrawCases()),
    [](const auto& info) { return std::string(info.param.name); });

class ClipHitTest : public CClipContentTest {
protected:
    void SetUp() override
    {
        AddImage("red", 8, 8, kRed);
        AddImage("clear", 8, 8, 0x00FF0000u);
        // Opaque on the left half, transparent on the right.
        AddImage("halves", 16, 16, [](int x, int) { return x < 8 ? kRed : 0x0000FF00u; });
    }
};

TEST_F(ClipHitTest, ADefaultClipOrATinyOneIsNeverHit)
{
    AddClip("one", ClipXml(ImageAt("o", "red", 32, 32, 8, 8), 0, 0, 64, 64));
    Publish();
    CClip clip;
    EXPECT_FALSE(clip.HitTest({0, 0}));
    ASSERT_TRUE(clip.Load(MakeKey("one"), true));
    EXPECT_TRUE(clip.HitTest({32, 32}));
    EXPECT_FALSE(clip.HitTest({20, 20}));
    clip.SetScale({0.1f, 64});
    EXPECT_FALSE(clip.HitTest({32, 32}));
    clip.SetScale({64, -0.05f});
    EXPECT_FALSE(clip.HitTest({32, 32}));
    clip.SetScale({64, 0.11f});
    EXPECT_TRUE(clip.HitTest({32, 32}));
}

struct CMaskCase {
    const char* name;
    const char* bottom;
    int mask; // of the bottom image: -1 none, 0 transparent, 1 opaque
    bool hit;
};

class ClipMaskHitTest : public ClipHitTest, public ::testing::WithParamInterface<CMaskCase> {};

// The bottom image is tested first; a covering opaque image is drawn after it.
TEST_P(ClipMaskHitTest, AMaskAnswerEndsTheTestAndATransparentPixelGoesOn)
{
    AddClip("pair", ClipXml(ImageAt("bottom", GetParam().bottom, 32, 32, 8, 8) + ImageAt("top", "red", 32, 32, 8, 8),
        0, 0, 64, 64));
    Publish();
    if (GetParam().mask >= 0)
        AddMasks({{GetParam().bottom, GetParam().mask == 1}});
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("pair"), true));
    EXPECT_EQ(clip.HitTest({32.5f, 32.5f}), GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipMaskHitTest,
    ::testing::Values(CMaskCase{"TransparentMaskEndsTheTest", "red", 0, false},
        CMaskCase{"OpaqueMaskHitsOverTransparentPixels", "clear", 1, true},
        CMaskCase{"TransparentPixelWithoutMaskGoesOn", "clear", -1, true},
        CMaskCase{"OpaquePixelWithoutMaskHits", "red", -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipHitTest, WithoutAMaskATransparentPixelAloneIsNotHit)
{
    AddClip("clear", ClipXml(ImageAt("o", "clear", 32, 32, 8, 8), 0, 0, 64, 64));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("clear"), true));
    EXPECT_FALSE(clip.HitTest({32.5f, 32.5f}));
}

// Every pixel centre the clip draws is hit, and no other: a nested clip shown twice as
// wide as its box and turned by a quarter, whose image is transparent on one half.
TEST_F(ClipHitTest, ATurnedAndScaledNestedClipIsHitWhereItDraws)
{
    AddClip("inner", ClipXml(ImageAt("h", "halves", 8, 8, 16, 16), 0, 0, 16, 16));
    AddClip("outer", ClipXml(ClipViewAt("v", "inner", 32, 32, 32, 16, kQuarterTurn), 0, 0, 64, 64));
    // The same nested clip in a box away from the origin: its centre is still the anchor.
    AddClip("inner_moved", ClipXml(ImageAt("h", "halves", 18, 28, 16, 16), 10, 20, 16, 16));
    AddClip("outer_moved", ClipXml(ClipViewAt("v", "inner_moved", 32, 32, 32, 16, kQuarterTurn), 0, 0, 64, 64));
    // Mirrored as well: the hit test mirrors the point as drawing mirrors the clip.
    AddClip("outer_flipped", ClipXml("<clip id=\"v\" clip_id=\"inner\" vis=\"true\" p=\"32 32\">" +
            Kp(0, 32, 32, 32, 16, kQuarterTurn, 0xFFFFFFFFu, "fl=\"1\"") + "</clip>",
        0, 0, 64, 64));
    Publish();
    for (const char* id : {"outer", "outer_moved", "outer_flipped"}) {
        CClip clip;
        ASSERT_TRUE(clip.Load(MakeKey(id), true));
        clip.SetPosition({32, 32});
        const CImage frame = Draw([&] { clip.Draw(m_renderer); });
        size_t drawn = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Filtering blends the texels next to the halves' border: a pixel counts
                // as drawn when most of it comes from the opaque texel.
                const bool shown = ((frame.At(x, y) >> 16) & 0xFF) >= 128;
                drawn += shown ? 1 : 0;
                ASSERT_EQ(clip.HitTest({x + 0.5f, y + 0.5f}), shown) << id << " at " << x << ", " << y;
            }
        }
        // 16 wide and 16 of the 32 high are opaque.
        EXPECT_EQ(drawn, 256u) << id;
        const bool flipped = std::string(id) == "outer_flipped";
        EXPECT_EQ(frame.At(30, flipped ? 44 : 20), kRed) << id << ": the opaque half is turned to the top";
    }
}

} // namespace
