// Image objects loaded from level records over real PNG images: drawing in pixels
// (placement, turn, mirrors, alpha, render effect), animation on the level clock, the
// pixel-exact hit test with alpha masks and the read-back fallback, and loading.
#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test {
namespace {

using zj::res::MakeKey;

// 8 x 8: red, green, blue and white quarters (top left, top right, bottom left, bottom right).
uint32_t Quarters(int x, int y)
{
    if (y < 4)
        return x < 4 ? kRed : kGreen;
    return x < 4 ? kBlue : kWhite;
}

class ImageObjectTest : public CSceneObjectTest {
protected:
    // The id has to stay the same as the image_id that Quad writes.
    void AddQuarters() { AddImage("quad", 8, 8, Quarters); }

    // One image element of the "quad" image with more attributes.
    static std::string Quad(const std::string& attributes)
    {
        // The attributes go into the element as they are, so callers must pass complete
        // name="value" pairs.
        return std::string("<image id=\"q\" image_id=\"quad\" ") + kOpaque + " " + attributes + "/>";
    }
};

struct CDrawCase {
    const char* name;
    const char* attributes;
    // Expected colours at (24, 24), (40, 24), (24, 40), (40, 40).
    uint32_t quarters[4];
};

class ImageDrawTest : public ImageObjectTest, public ::testing::WithParamInterface<CDrawCase> {};

TEST_P(ImageDrawTest, DrawsTheQuartersWhereThePlacementPutsThem)
{
    AddQuarters();
    // The offset is the centre, so the square covers 16 to 48 both ways and each picture pixel
    // becomes 4 x 4 on the screen.
    MakeLevel(Quad(std::string("offset=\"32 32\" size=\"32 32\" ") + GetParam().attributes));
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    const CImage frame = DrawObject(*image);
    // The middles of the four drawn quarters, far enough from their edges that filtering or
    // rounding cannot change the colour.
    const uint32_t points[4][2] = {{24, 24}, {40, 24}, {24, 40}, {40, 40}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(frame.At(points[i][0], points[i][1]), GetParam().quarters[i]) << "point " << i;
    EXPECT_EQ(frame.At(10, 10), kBlack) << "outside the drawn square";
}

// The last case fixes the order of the steps: the picture is mirrored first and turned afterwards.
// Mirroring gives green, red, white, blue, and the clockwise turn makes it white, green, blue,
// red. Turning first would give red, blue, green, white.
INSTANTIATE_TEST_SUITE_P(Placements, ImageDrawTest,
    ::testing::Values(CDrawCase{"plain", "", {kRed, kGreen, kBlue, kWhite}},
        CDrawCase{"flipH", "flip_h=\"true\"", {kGreen, kRed, kWhite, kBlue}},
        CDrawCase{"flipV", "flip_v=\"true\"", {kBlue, kWhite, kRed, kGreen}},
        CDrawCase{"both", "flip_h=\"true\" flip_v=\"true\"", {kWhite, kBlue, kGreen, kRed}},
        // A quarter turn clockwise on the screen: the top left quarter goes to the top right.
        CDrawCase{"quarterTurn", "angle=\"1.5707964\"", {kBlue, kRed, kWhite, kGreen}},
        CDrawCase{"turnedAndMirrored", "angle=\"1.5707964\" flip_h=\"true\"", {kWhite, kGreen, kBlue, kRed}}),
    [](const ::testing::TestParamInfo<CDrawCase>& info) { return std::string(info.param.name); });

// A strip 6000 units long whose right end reaches x 20: a turn of 0.6 degrees moves that
// end 31 rows down, while 0.4 degrees is still drawn unturned.
TEST_F(ImageObjectTest, BelowHalfADegreeTheImageIsDrawnUnturned)
{
    AddImage("red", 4, 4, kRed);
    // Centred at x -2980, the strip reaches from -5980 to 20 and covers rows 30 to 34 while it is
    // not turned.
    const std::string strip = std::string("image_id=\"red\" ") + kOpaque + " offset=\"-2980 32\" size=\"6000 4\"";
    // The angles are in radians: 0.0069813 is 0.4 degrees and 0.0104720 is 0.6, one on each side
    // of the half degree.
    MakeLevel("<image id=\"a\" " + strip + " angle=\"0.0069813\"/><image id=\"b\" " + strip + " angle=\"0.0104720\"/>");
    std::unique_ptr<CImageObject> slight = Load<CImageObject>(0);
    std::unique_ptr<CImageObject> turned = Load<CImageObject>(1);
    Finish(*slight);
    Finish(*turned);
    const CImage flat = DrawObject(*slight);
    // The sample lies 2990 units from the centre, so even 0.4 degrees would move the strip about
    // 21 rows down and leave row 32 black. Red here proves that the angle was ignored.
    EXPECT_EQ(flat.At(10, 32), kRed);
    EXPECT_EQ(flat.At(10, 62), kBlack);
    const CImage sloped = DrawObject(*turned);
    EXPECT_EQ(sloped.At(10, 32), kBlack);
    EXPECT_EQ(sloped.At(10, 62), kRed);
}

// Draws its image while recording the colour its scene's rendering set up.
class CColourProbe : public CImageObject {
public:
    using CImageObject::CImageObject;
    void Draw(zj::graphics::CRenderer& renderer) override
    {
        // Read before the base class draws, so that it is the colour as set up by the caller.
        alphaSeen.push_back(renderer.GetColor().a);
        CImageObject::Draw(renderer);
    }
    std::vector<int16_t> alphaSeen;
};

TEST_F(ImageObjectTest, AlphaScalesTheColourAlphaTruncated)
{
    AddImage("white", 4, 4, kWhite);
    MakeLevel(std::string("<image id=\"w\" image_id=\"white\" ") + kOpaque + " offset=\"32 32\" size=\"16 16\"/>");
    CColourProbe probe(Scene());
    probe.LoadFromRecord(Record(0));
    Finish(probe);
    probe.SetAlpha(0.5f);
    const CImage half = DrawObject(probe);
    // Negative one is also the value of a new image, and means that no alpha was set.
    probe.SetAlpha(-1.0f);
    DrawObject(probe);
    ASSERT_EQ(probe.alphaSeen.size(), 2u);
    EXPECT_EQ(probe.alphaSeen[0], 127) << "255 x trunc(127.5) / 255";
    EXPECT_EQ(probe.alphaSeen[1], 255) << "no alpha leaves the colour alone";
    // White at alpha 127 over the black background gives 255 x 127 / 255 = 127, or 7F, in each
    // channel. One step of rounding by the device is allowed.
    EXPECT_TRUE(zj::graphics::test::NearColor(half.At(32, 32), 0xFF7F7F7Fu, 1));
}

TEST_F(ImageObjectTest, RenderEffectPropertyWrapsTheDrawing)
{
    AddImage("white", 4, 4, kWhite);
    // Tinted and plain are the same white image at the same place, so any difference in colour
    // comes from the effect. The third record names a known effect and then an unknown one, to
    // show that the unknown one leaves no effect at all.
    MakeLevel(std::string("<image id=\"w\" image_id=\"white\" ") + kOpaque +
        " offset=\"32 32\" size=\"16 16\"><properties><property key=\"render_effect\" value=\"green\"/>"
        "</properties></image><image id=\"p\" image_id=\"white\" " + kOpaque + " offset=\"32 32\" size=\"16 16\"/>" +
        "<image id=\"r\"><properties><property key=\"render_effect\" value=\"green\"/>"
        "<property key=\"render_effect\" value=\"unknown\"/></properties></image>");
    std::unique_ptr<CImageObject> tinted = Load<CImageObject>(0);
    std::unique_ptr<CImageObject> plain = Load<CImageObject>(1);
    ASSERT_NE(tinted->GetRenderEffect(), nullptr);
    EXPECT_EQ(plain->GetRenderEffect(), nullptr);
    EXPECT_EQ(Load<CImageObject>(2)->GetRenderEffect(), nullptr) << "the last property replaces the effect";
    Finish(*tinted);
    Finish(*plain);
    EXPECT_EQ(DrawObject(*tinted).At(32, 32), kGreen);
    // An effect left active would carry over into what is drawn next. The plain image drawn below
    // would then be green too.
    EXPECT_FALSE(tinted->GetRenderEffect()->IsActive()) << "ended after the drawing";
    EXPECT_EQ(DrawObject(*plain).At(32, 32), kWhite);
    // A clone has an effect of its own.
    std::unique_ptr<CSceneObject> copy = tinted->Clone();
    ASSERT_NE(copy->GetRenderEffect(), nullptr);
    EXPECT_NE(copy->GetRenderEffect(), tinted->GetRenderEffect());
    EXPECT_EQ(DrawObject(*copy).At(32, 32), kGreen);
}

TEST_F(ImageObjectTest, LoadsEveryFieldOfTheRecord)
{
    AddQuarters();
    // The colour lists alpha first, then red, green and blue, as decimal numbers: alpha 40 and red
    // 10, green 20, blue 30.
    MakeLevel("<image id=\"q\" guid=\"10\" object_flags=\"65537\" image_id=\"quad\" color=\"#40 10 20 30\""
              " offset=\"1.5 2.5\" size=\"10 20\" angle=\"0.25\" flip_h=\"true\"/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    EXPECT_EQ(zj::res::KeyText(image->GetId()), "q");
    // The guid is text, not a decimal number: "1" stands for 2 and "0" for 1 placed six bits up,
    // so "10" is 2 + 64 = 66.
    EXPECT_EQ(image->GetGuid(), 66u);
    EXPECT_EQ(image->GetFlags(), 65537u);
    EXPECT_EQ(zj::res::KeyText(image->GetImageId()), "quad");
    EXPECT_EQ(image->GetPosition().x, 1.5f);
    EXPECT_EQ(image->GetPosition().y, 2.5f);
    EXPECT_EQ(image->GetSize().x, 10.0f);
    EXPECT_EQ(image->GetSize().y, 20.0f);
    EXPECT_EQ(image->GetAngle(), 0.25f);
    EXPECT_EQ(image->GetFlipBits(), CImageObject::kFlipH);
    const zj::graphics::CColor& color = image->GetColor();
    EXPECT_EQ(std::vector<int>({color.r, color.g, color.b, color.a}), std::vector<int>({10, 20, 30, 40}));
    EXPECT_EQ(image->GetType(), CSceneObject::kTypeImage);
    EXPECT_EQ(image->GetImage(), nullptr) << "nothing before loading";
    // Loading the record only stores the image id. The texture is fetched in this step.
    image->FinishLoading();
    ASSERT_NE(image->GetImage(), nullptr);
    // This record names no mask image, and the image itself serves as its mask.
    EXPECT_EQ(image->GetMaskImage(), image->GetImage());
    zj::res::CAssetIdList ids;
    EXPECT_EQ(image->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(zj::res::KeyText(ids[0]), "quad");
    image->Unload();
    EXPECT_EQ(image->GetImage(), nullptr);
    // GetDependencies appends to the list, so the earlier "quad" has to go before the second
    // check.
    ids.clear();
    image->GetDependencies(&ids, zj::res::EmptyKey());
    EXPECT_TRUE(ids.empty()) << "no texture, no dependency";
}

TEST_F(ImageObjectTest, PlainImageIsWhiteAndEmpty)
{
    MakeLevel("");
    CImageObject image(Scene());
    EXPECT_EQ(image.GetId().GetLength(), 0u);
    EXPECT_EQ(image.GetGuid(), 0u);
    EXPECT_EQ(image.GetAlpha(), -1.0f);
    EXPECT_EQ(image.GetColor().ToArgb(), kWhite);
    // Having no image counts as loaded, so a loop that waits for true also ends for an empty
    // image.
    EXPECT_TRUE(image.FinishLoading());
    EXPECT_EQ(image.GetImage(), nullptr);
    // Hit test, animation length and drawing all have to cope with a missing texture.
    EXPECT_FALSE(image.HitTest(Pt(0, 0)));
    EXPECT_EQ(image.GetAnimationLength(), 0);
    EXPECT_EQ(DrawObject(image).At(0, 0), kBlack);
}

TEST_F(ImageObjectTest, HiddenImageLoadsItsTextureWithoutItsDeviceTexture)
{
    AddImage("red", 4, 4, kRed);
    AddImage("green", 4, 4, kGreen);
    // The first image carries the hidden flag, value 2, and the second has no flags.
    MakeLevel(std::string("<image id=\"h\" image_id=\"red\" object_flags=\"2\" ") + kOpaque + "/>" +
        "<image id=\"v\" image_id=\"green\" " + kOpaque + "/>");
    std::unique_ptr<CImageObject> hidden = Load<CImageObject>(0);
    std::unique_ptr<CImageObject> shown = Load<CImageObject>(1);
    EXPECT_TRUE(hidden->FinishLoading());
    EXPECT_TRUE(shown->FinishLoading());
    ASSERT_NE(hidden->GetImage(), nullptr);
    ASSERT_NE(shown->GetImage(), nullptr);
    // The texture object is there, but its surface has nothing on the device yet. PeekTexture is
    // used because it shows this state without creating the device texture.
    EXPECT_FALSE(hidden->GetImage()->GetSurface()->PeekTexture() != nullptr);
    EXPECT_TRUE(shown->GetImage()->GetSurface()->PeekTexture() != nullptr);
}

TEST_F(ImageObjectTest, SetImageIdLoadsAtOnceOnlyOnAnOpenScene)
{
    AddImage("red", 4, 4, kRed);
    AddImage("green", 4, 4, kGreen);
    MakeLevel(std::string("<image id=\"a\" image_id=\"red\" ") + kOpaque + " offset=\"32 32\" size=\"8 8\"/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    // On a closed scene the call still succeeds and stores the new id, while the old texture
    // stays. Until the next loading the id and the texture disagree.
    EXPECT_TRUE(image->SetImageId(MakeKey("green")));
    EXPECT_EQ(zj::res::KeyText(image->GetImageId()), "green");
    EXPECT_EQ(zj::res::KeyText(image->GetImage()->GetId()), "red") << "a closed scene loads later";
    EXPECT_FALSE(image->SetImage(nullptr)) << "refused on a closed scene";
    Scene().Open();
    // The id is already "green", so the call must not stop at an unchanged id, or the stored id
    // would never get its texture.
    EXPECT_TRUE(image->SetImageId(MakeKey("green")));
    EXPECT_EQ(zj::res::KeyText(image->GetImage()->GetId()), "green");
    EXPECT_EQ(DrawObject(*image).At(32, 32), kGreen);
    std::shared_ptr<zj::graphics::CTexture> red = zj::res::GetGraphicsFactory()->GetImage(MakeKey("red"));
    // Works in the other direction: the texture is given and the image takes its id from it.
    EXPECT_TRUE(image->SetImage(red));
    EXPECT_EQ(zj::res::KeyText(image->GetImageId()), "red");
    EXPECT_EQ(DrawObject(*image).At(32, 32), kRed);
    Scene().Close(false);
}

struct CHitCase {
    const char* name;
    const char* attributes;
    int32_t x, y;
    bool hit;
};

// 8 x 8, opaque on its left half only, drawn at (32, 32) as 16 x 16 unless told otherwise.
class ImageHitTest : public ImageObjectTest, public ::testing::WithParamInterface<CHitCase> {};

TEST_P(ImageHitTest, HitsTheOpaquePixelsOfTheCurrentPlacement)
{
    // The right half has alpha 0, so a hit depends on the pixel and not just on the rectangle.
    AddImage("half", 8, 8, [](int x, int) { return x < 4 ? kRed : 0x00000000u; });
    MakeLevel(std::string("<image id=\"h\" image_id=\"half\" ") + kOpaque + " " + GetParam().attributes + "/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    EXPECT_EQ(image->HitTest(Pt(GetParam().x, GetParam().y)), GetParam().hit);
}

// The 16 x 16 placement covers 24 to 40 with the far edge left out: 24 hits, while 23 and 40 miss.
// A screen point is mapped back to a picture pixel: x 26 gives column (26 - 24) / 2 = 1, which is
// opaque, and x 38 gives column 7, which is clear. Mirroring or a half turn swaps the two. With a
// width or height of zero there is no pixel to map to, and even the centre misses.
INSTANTIATE_TEST_SUITE_P(Points, ImageHitTest,
    ::testing::Values(CHitCase{"opaqueHalf", "offset=\"32 32\" size=\"16 16\"", 26, 32, true},
        CHitCase{"clearHalf", "offset=\"32 32\" size=\"16 16\"", 38, 32, false},
        CHitCase{"leftEdge", "offset=\"32 32\" size=\"16 16\"", 24, 24, true},
        CHitCase{"outsideLeft", "offset=\"32 32\" size=\"16 16\"", 23, 32, false},
        CHitCase{"outsideBottom", "offset=\"32 32\" size=\"16 16\"", 26, 40, false},
        CHitCase{"mirrored", "offset=\"32 32\" size=\"16 16\" flip_h=\"true\"", 38, 32, true},
        CHitCase{"mirroredClear", "offset=\"32 32\" size=\"16 16\" flip_h=\"true\"", 26, 32, false},
        CHitCase{"unscaled", "offset=\"32 32\" size=\"8 8\"", 29, 32, true},
        CHitCase{"unscaledClear", "offset=\"32 32\" size=\"8 8\"", 34, 32, false},
        // A half turn puts the opaque half on the right.
        CHitCase{"halfTurn", "offset=\"32 32\" size=\"16 16\" angle=\"3.1415927\"", 38, 32, true},
        CHitCase{"halfTurnClear", "offset=\"32 32\" size=\"16 16\" angle=\"3.1415927\"", 26, 32, false},
        CHitCase{"zeroWidth", "offset=\"32 32\" size=\"0 16\"", 32, 32, false},
        CHitCase{"zeroHeight", "offset=\"32 32\" size=\"16 0\"", 32, 32, false}),
    [](const ::testing::TestParamInfo<CHitCase>& info) { return std::string(info.param.name); });

TEST_F(ImageObjectTest, AlphaMaskAnswerDecidesBeforeThePixels)
{
    AddImage("clear", 8, 8, 0x00000000u);
    AddImage("solid", 8, 8, kRed);
    AddImage("plain", 8, 8, kRed);
    MakeLevel(std::string("<image id=\"c\" image_id=\"clear\" ") + kOpaque + " offset=\"32 32\" size=\"8 8\"/>" +
        "<image id=\"s\" image_id=\"solid\" " + kOpaque + " offset=\"32 32\" size=\"8 8\"/>" +
        "<image id=\"p\" image_id=\"plain\" " + kOpaque + " offset=\"32 32\" size=\"8 8\"/>");
    // The masks say the opposite of the pixels, so each answer reveals which of the two was used.
    // The third image gets no mask and falls through to its pixels.
    AddMasks({{"clear", true}, {"solid", false}});
    std::unique_ptr<CImageObject> clear = Load<CImageObject>(0);
    std::unique_ptr<CImageObject> solid = Load<CImageObject>(1);
    std::unique_ptr<CImageObject> plain = Load<CImageObject>(2);
    Finish(*clear);
    Finish(*solid);
    Finish(*plain);
    EXPECT_TRUE(clear->HitTest(Pt(32, 32))) << "the opaque mask of a clear picture";
    EXPECT_FALSE(solid->HitTest(Pt(32, 32))) << "the transparent mask of a solid picture";
    EXPECT_TRUE(plain->HitTest(Pt(32, 32))) << "no mask: the pixel";
}

TEST_F(ImageObjectTest, PixelFallbackReadsTheTextureBackOnceAndKeepsItsPixels)
{
    AddImage("half", 8, 8, [](int x, int) { return x < 4 ? kRed : 0x00000000u; });
    MakeLevel(std::string("<image id=\"h\" image_id=\"half\" ") + kOpaque + " offset=\"32 32\" size=\"8 8\"/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    zj::graphics::CSurface* surface = image->GetImage()->GetSurface();
    // Has to hold before the first hit test, otherwise the pixels found later would not prove a
    // read-back.
    ASSERT_EQ(surface->GetPixels(), nullptr) << "the loaded texture keeps no CPU copy";
    EXPECT_TRUE(image->HitTest(Pt(29, 32)));
    // Kept as an address: if the second hit test read the texture again into new memory, the
    // comparison below would notice.
    const uint8_t* copy = surface->GetPixels();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(image->HitTest(Pt(34, 32)));
    EXPECT_EQ(surface->GetPixels(), copy) << "read back once";
    // The read-back must leave the texture usable, so the image is drawn once more, with its
    // opaque and its clear half.
    const CImage frame = DrawObject(*image);
    EXPECT_EQ(frame.At(29, 32), kRed);
    EXPECT_EQ(frame.At(34, 32), kBlack);
}

TEST_F(ImageObjectTest, AnimationRunsOnTheLevelClockWithSpeedAndHold)
{
    AddAnimatedImage(); // "walk": red for 100 ms, then green for 100 ms, looping
    MakeLevel(std::string("<image id=\"w\" image_id=\"walk\" ") + kOpaque + " offset=\"32 32\" size=\"8 4\"/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    EXPECT_EQ(image->GetAnimationLength(), 200);
    EXPECT_EQ(DrawObject(*image).At(32, 32), kRed);
    // Moves the test time on, lets the image take over the new time and returns the colour at its
    // centre. Without the Update the drawing would still show the previous time.
    const auto frame = [&](uint32_t ms) {
        m_time.Step(ms);
        image->Update();
        return DrawObject(*image).At(32, 32);
    };
    EXPECT_EQ(frame(60), kRed);
    EXPECT_EQ(frame(60), kGreen) << "120 ms";
    image->SetAnimationHold(true);
    // The clock goes on to 220 ms while the animation stays at 120.
    EXPECT_EQ(frame(100), kGreen) << "held at 120 ms";
    EXPECT_EQ(image->GetAnimationTime(), 120);
    // Releases the hold too. The animation goes on from 120 and not from the clock's 220, so the
    // time spent held is not made up.
    image->SetPaused(false);
    EXPECT_FALSE(image->IsAnimationHeld());
    // 120 + 90 = 210, which is 10 ms into the second round and therefore red.
    EXPECT_EQ(frame(90), kRed) << "210 ms: the loop's second round";
    image->SetAnimationSpeed(2.0f);
    // The length is given in clock time: at double speed the 200 ms are over in 100.
    EXPECT_EQ(image->GetAnimationLength(), 100);
    // 210 + 100 = 310, which is 110 ms into the second round and therefore green.
    EXPECT_EQ(frame(50), kGreen) << "210 + 2 x 50 ms";
    EXPECT_EQ(image->GetAnimationTime(), 310);
    // The time jumps to the start of frame 1, after the 100 ms of frame 0, and the rounds already
    // played are dropped.
    image->SetFrame(1);
    EXPECT_EQ(image->GetAnimationTime(), 100);
    image->RewindAnimation();
    EXPECT_EQ(image->GetAnimationTime(), 0);
    m_level->PauseActions(true);
    // The test time still moves by 50 ms here; only the level's clock is stopped.
    frame(50);
    EXPECT_EQ(image->GetAnimationTime(), 0) << "the paused level clock stands still";
    m_level->PauseActions(false);
}

TEST_F(ImageObjectTest, CloneSharesTheTextureAndCopiesTheState)
{
    AddImage("red", 4, 4, kRed);
    MakeLevel(std::string("<image id=\"a\" guid=\"7\" image_id=\"red\" ") + kOpaque +
        " offset=\"32 32\" size=\"8 8\" object_flags=\"1\"/>");
    std::unique_ptr<CImageObject> image = Load<CImageObject>(0);
    Finish(*image);
    // Depth and alpha are changed after loading, so the clone can only have them from the live
    // object and not from the record.
    image->SetZ(-3.0f);
    image->SetAlpha(0.25f);
    std::unique_ptr<CSceneObject> copy = image->Clone();
    auto& clone = static_cast<CImageObject&>(*copy);
    // The clone has the same texture object at once, without a loading step of its own.
    EXPECT_EQ(clone.GetImage(), image->GetImage());
    EXPECT_EQ(clone.GetZ(), -3.0f);
    EXPECT_EQ(clone.GetAlpha(), 0.25f);
    EXPECT_EQ(clone.GetFlags(), 1u);
    EXPECT_EQ(clone.GetGuid(), image->GetGuid());
    EXPECT_EQ(clone.GetRecord(), image->GetRecord());
    EXPECT_EQ(&clone.GetScene(), &Scene());
    // Each object has a token of its own, so the end of one is not taken for the end of the other.
    EXPECT_NE(clone.GetLifetimeToken(), image->GetLifetimeToken());
}

} // namespace
} // namespace qe::test
