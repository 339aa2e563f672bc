// The frame arithmetic of textures over image and animation descriptions.
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/tests/FactoryTestSupport.h"

#include <gtest/gtest.h>

namespace zj::graphics {
namespace {

using test::AnimFromXml;
using test::DescFromXml;

// Three frames of 10 x 10 side by side in a 30 x 10 image, each item 100 ms.
std::string ThreeFrames(const std::string& type, const std::string& numbers = "012")
{
    // The text begins inside the opening tag, with its attributes, because the helper that parses
    // it supplies the element itself. Each character of numbers becomes one item, so frame numbers
    // are single digits.
    std::string sequence = "<sequence type='" + type + "'>";
    for (const char number : numbers)
        sequence += "<frame number='" + std::string(1, number) + "' delay='100'/>";
    return "file='a.png'><image_size width='30' height='10'/><frames width='10' height='10'>"
           "<frame x='0'/><frame x='10'/><frame x='20'/></frames>" +
           sequence + "</sequence>";
}

// A texture over a surface of its own; the surface outlives the texture.
struct CTextureOnSurface {
    explicit CTextureOnSurface(std::unique_ptr<zj::res::CImageAssetDesc> desc)
    {
        // The surface is built while desc still owns the description; after either release below
        // the pointer in desc is null.
        surface = std::make_unique<CSurface>(*desc);
        // The dynamic type decides which constructor argument is used: an animation goes in as the
        // third, any other description as the second, and the unused one is null.
        if (auto* anim = dynamic_cast<zj::res::CAnimImageAssetDescV3*>(desc.get())) {
            // Without the release the unique_ptr would delete the description at the end of the
            // constructor, after the texture has been given the pointer.
            desc.release();
            texture = std::make_unique<CTexture>(surface.get(), nullptr, anim);
        } else {
            texture = std::make_unique<CTexture>(surface.get(), desc.release(), nullptr);
        }
    }
    // Members are destroyed in reverse order, which already puts the texture first. The explicit
    // reset keeps that order even if the two members below are rearranged.
    ~CTextureOnSurface() { texture.reset(); }

    std::unique_ptr<CSurface> surface;
    std::unique_ptr<CTexture> texture;
};

// One call of GetFrameIndex: numbers holds one frame digit per item of 100 ms, and time is in
// milliseconds. The name becomes part of the test's name, so it must be unique and made of letters
// and digits.
struct SFrameIndexCase {
    const char* name;
    const char* type;
    const char* numbers;
    int32_t time;
    int32_t expected;
};

class FrameIndexTest : public ::testing::TestWithParam<SFrameIndexCase> {};

TEST_P(FrameIndexTest, WalksTheSequence)
{
    CTextureOnSurface t(AnimFromXml(ThreeFrames(GetParam().type, GetParam().numbers)));
    EXPECT_EQ(t.texture->GetFrameIndex(GetParam().time), GetParam().expected);
}

// Three items of 100 ms make a cycle of 300 ms. For "pingpong" the odd cycles run backwards: 450
// is 150 into the second cycle, which is item 1, and 650 is 50 into the third, forward again,
// which is item 0. "backward pingpong" starts in reverse, so 350 is 50 into a forward cycle and
// gives item 0. For "once" with "201", 150 gives item 1, although that item shows frame 0, while
// 300 gives 1 because the last item names frame 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameIndexTest,
    ::testing::Values(SFrameIndexCase{"LoopStart", "loop", "012", 0, 0}, SFrameIndexCase{"LoopSecond", "loop", "012", 100, 1},
                      SFrameIndexCase{"Loop250", "loop", "012", 250, 2}, SFrameIndexCase{"Loop300", "loop", "012", 300, 0},
                      SFrameIndexCase{"PingPongForward", "pingpong", "012", 150, 1},
                      SFrameIndexCase{"PingPong350", "pingpong", "012", 350, 2},
                      SFrameIndexCase{"PingPong450", "pingpong", "012", 450, 1},
                      SFrameIndexCase{"PingPong650", "pingpong", "012", 650, 0},
                      // Before its end "once" gives the item, after it the last item's frame.
                      SFrameIndexCase{"OnceRunning", "once", "201", 150, 1},
                      SFrameIndexCase{"OnceAtTheEnd", "once", "201", 300, 1},
                      SFrameIndexCase{"OnceLongAfter", "once", "120", 5000, 0},
                      SFrameIndexCase{"BackwardLoop50", "backward loop", "012", 50, 2},
                      SFrameIndexCase{"BackwardLoop250", "backward loop", "012", 250, 0},
                      SFrameIndexCase{"BackwardLoopNextCycle", "backward loop", "012", 310, 2},
                      SFrameIndexCase{"BackwardPingPongFirstCycle", "backward pingpong", "012", 150, 1},
                      SFrameIndexCase{"BackwardPingPongSecondCycle", "backward pingpong", "012", 350, 0}),
    [](const ::testing::TestParamInfo<SFrameIndexCase>& info) { return info.param.name; });

TEST(FrameIndex, NoItemGivesMinusOneAndNoAnimationZero)
{
    // The description has frames but no sequence, so there is no item to return and the result is
    // -1. A still picture instead answers 0 for every time asked here.
    CTextureOnSurface empty(AnimFromXml("file='a.png'><image_size width='20' height='10'/><frames width='10' "
                                        "height='10'><frame/><frame x='10'/></frames>"));
    EXPECT_EQ(empty.texture->GetFrameIndex(50), -1);
    CTextureOnSurface still(DescFromXml("Image", "still", "file='a.png'><image_size width='4' height='4'/>"));
    EXPECT_EQ(still.texture->GetFrameIndex(12345), 0);
    EXPECT_EQ(still.texture->GetFrameStartTime(0), 0u);
}

// Item 2 starts after two delays of 100 ms, at 200. Index 3 lies past the last item and gives 0,
// not the total of 300.
TEST(FrameStartTime, SumsTheDelaysBeforeTheItem)
{
    CTextureOnSurface t(AnimFromXml(ThreeFrames("loop")));
    EXPECT_EQ(t.texture->GetFrameStartTime(0), 0u);
    EXPECT_EQ(t.texture->GetFrameStartTime(2), 200u);
    EXPECT_EQ(t.texture->GetFrameStartTime(3), 0u);
}

TEST(TextureFrameRect, TakesTheItemsFrameAndFallsBackToZero)
{
    // Item 1 names frame 2; item 2 names frame 7, which does not exist.
    CTextureOnSurface t(AnimFromXml(ThreeFrames("loop", "027")));
    const zj::res::CTexRect frame2 = t.texture->GetFrameRect(1);
    // Frame 2 covers x 20 to 30 of an image 30 wide, hence 20 / 30 on the left and 1 on the right.
    EXPECT_FLOAT_EQ(frame2.left, 20.0f / 30);
    EXPECT_FLOAT_EQ(frame2.right, 1.0f);
    EXPECT_FLOAT_EQ(t.texture->GetFrameRect(2).left, 0);
    // This is the value -1 becomes as an unsigned index, so a result of -1 from GetFrameIndex can
    // be passed on and still gives a left edge of 0.
    EXPECT_FLOAT_EQ(t.texture->GetFrameRect(0xFFFFFFFFu).left, 0);
    EXPECT_EQ(t.texture->GetWidth(), 10);
    EXPECT_EQ(t.texture->GetHeight(), 10);
}

TEST(TextureFrameTrim, MovesAndScalesByTheFramePart)
{
    // Frame 1 stores only a 10 x 5 part of its 20 x 20 frame, to be placed at (4, 6) inside it.
    // Frame 0 fills its whole frame.
    CTextureOnSurface t(AnimFromXml("file='a.png'><image_size width='40' height='20'/><frames width='20' height='20'>"
                                    "<frame/><frame x='20' width='10' height='5' draw_x='4' draw_y='6'/></frames>"
                                    "<sequence type='loop'><frame number='0' delay='10'/><frame number='1' "
                                    "delay='10'/></sequence>"));
    // Drawn at 40 x 20, the frame is stretched by 2 across and 1 down, so the offset (4, 6)
    // becomes (8, 6). Width and height are shares of the frame: 10 / 20 = 0.5 and 5 / 20 = 0.25.
    const CFrameTrim trim = t.texture->GetFrameTrim(1, 40, 20);
    EXPECT_FLOAT_EQ(trim.x, 8);
    EXPECT_FLOAT_EQ(trim.y, 6);
    EXPECT_FLOAT_EQ(trim.width, 0.5f);
    EXPECT_FLOAT_EQ(trim.height, 0.25f);
    const CFrameTrim whole = t.texture->GetFrameTrim(9, 40, 20); // part 0
    EXPECT_FLOAT_EQ(whole.width, 1);
    EXPECT_FLOAT_EQ(whole.x, 0);
}

// A point in drawn coordinates and the atlas pixel it should reach. When expectedX is -1 the
// address must be null and expectedY is not looked at.
struct SPixelCase {
    const char* name;
    int32_t x;
    int32_t y;
    int32_t frame;
    int32_t expectedX; // -1: null
    int32_t expectedY;
};

class PixelAddressTest : public ::testing::TestWithParam<SPixelCase> {};

// A 4 x 4 image at (8, 4) of a 16 x 8 atlas, drawn at 8 x 8.
TEST_P(PixelAddressTest, MapsDrawnCoordinatesIntoTheAtlas)
{
    CTextureOnSurface t(DescFromXml("Image", "part",
                                    "file='atlas.png'><image_size width='16' height='8'/><logical_size width='4' "
                                    "height='4'/><logical_pos x='8' y='4'/><initial_size width='8' height='8'/>"));
    // The address is null without a CPU copy, so the buffer has to exist before the lookup;
    // otherwise the cases that expect null would pass for the wrong reason.
    uint8_t* pixels = t.surface->AllocatePixels();
    ASSERT_NE(pixels, nullptr);
    const uint8_t* address = t.texture->GetPixelAddress(GetParam().x, GetParam().y, GetParam().frame);
    if (GetParam().expectedX < 0) {
        EXPECT_EQ(address, nullptr);
        return;
    }
    // A pixel takes 4 bytes and a row spans the 16 pixels of the whole atlas, not the 4 of the
    // part. The point (7, 7) maps to 8 + 7 * 4 / 8 = 11 and 4 + 3 = 7, which is byte 4 * (11 + 16
    // * 7) = 492.
    EXPECT_EQ(address, pixels + 4 * (GetParam().expectedX + 16 * GetParam().expectedY));
}

// The drawn size is an exclusive limit: 7 is the last valid coordinate and 8 gives null. Negative
// points need a check of their own, since integer division would turn -1 * 4 / 8 into 0 and hit a
// real pixel.
INSTANTIATE_TEST_SUITE_P(Points, PixelAddressTest,
                         ::testing::Values(SPixelCase{"Origin", 0, 0, 0, 8, 4}, SPixelCase{"LastPixel", 7, 7, 0, 11, 7},
                                           SPixelCase{"MinusOneFrameIsZero", 2, 6, -1, 9, 7},
                                           SPixelCase{"PastTheWidth", 8, 0, 0, -1, 0},
                                           SPixelCase{"PastTheHeight", 0, 8, 0, -1, 0},
                                           SPixelCase{"NegativeX", -1, 0, 0, -1, 0},
                                           SPixelCase{"NegativeY", 0, -3, 0, -1, 0}),
                         [](const ::testing::TestParamInfo<SPixelCase>& info) { return info.param.name; });

TEST(PixelAddress, NeedsACpuCopyAndANonZeroInitialSize)
{
    // No initial size is given here, yet (3, 3) is found once the buffer exists, so the image size
    // serves as the drawn size.
    CTextureOnSurface still(DescFromXml("Image", "still", "file='a.png'><image_size width='4' height='4'/>"));
    EXPECT_EQ(still.texture->GetPixelAddress(0, 0, 0), nullptr);
    still.texture->EnsurePixelBuffer();
    EXPECT_NE(still.texture->GetPixelAddress(3, 3, 0), nullptr);
    still.texture->FreePixels();
    EXPECT_EQ(still.surface->GetPixels(), nullptr);

    // Frames without an image size: the initial size stays 0 and nothing is divided by it.
    CTextureOnSurface sizeless(AnimFromXml("file='a.png'><frames width='4' height='4'><frame/><frame/></frames>"
                                           "<sequence type='loop'><frame delay='5'/><frame delay='5'/></sequence>"));
    sizeless.texture->EnsurePixelBuffer();
    EXPECT_EQ(sizeless.texture->GetPixelAddress(1, 1, 0), nullptr);
}

TEST(PixelAddress, AnimatedFramesAreFoundInTheirCells)
{
    // With "210" the item index and the frame number differ for items 0 and 2, so a lookup that
    // took the item for the frame would land in the wrong cell.
    CTextureOnSurface t(AnimFromXml(ThreeFrames("loop", "210")));
    uint8_t* pixels = t.surface->AllocatePixels();
    // Item 0 shows frame 2 at x 20.
    EXPECT_EQ(t.texture->GetPixelAddress(3, 4, 0), pixels + 4 * (23 + 30 * 4));
    // Item 2 shows frame 0 at x 0, so its last pixel is (9, 9) of the image. Rows are 30 pixels
    // long, the width of all three frames together.
    EXPECT_EQ(t.texture->GetPixelAddress(9, 9, 2), pixels + 4 * (9 + 30 * 9));
    // The frame is 10 wide, so x 10 is just outside it and must not run on in the row.
    EXPECT_EQ(t.texture->GetPixelAddress(10, 0, 0), nullptr);
}

// A description decoded from a record reports that it is not owned, and the texture then has to
// make a copy. Keeping the pointer would leave it dangling once the package disposes of the
// description.
TEST(TextureDescriptions, APackagesDescriptionIsCopied)
{
    std::unique_ptr<zj::res::CImageAssetDesc> owned =
        DescFromXml("Image", "img", "file='a.png'><image_size width='8' height='4'/>");
    owned->Finalize();
    const std::vector<uint8_t> record = owned->EncodeRecord();
    auto* decoded = new zj::res::CImageAssetDesc(zj::res::MakeKey("Image"), zj::res::EmptyKey(), nullptr);
    std::string fault;
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    ASSERT_FALSE(decoded->IsOwned());
    CSurface surface(*decoded);
    auto texture = std::make_unique<CTexture>(&surface, decoded, nullptr);
    EXPECT_NE(texture->GetImageDesc(), decoded);
    EXPECT_TRUE(texture->GetImageDesc()->IsOwned());
    // The package lets go of its description; the texture and the surface keep theirs.
    zj::res::DisposeDecodedDesc(decoded);
    // Both reads come after the disposal, so they can only be answered from the copies the texture
    // and the surface hold.
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(std::string(surface.GetDescription()->GetFile(0).GetText()), "a.png");
    texture.reset();
}

TEST(TextureAssignment, SharesTheSurfaceAndCopiesTheDescriptions)
{
    // Declared first and so destroyed last: after the assignment the other texture refers to this
    // surface, which must still exist when that texture goes.
    CTextureOnSurface anim(AnimFromXml(ThreeFrames("loop")));
    CTextureOnSurface still(DescFromXml("Image", "still", "file='b.png'><image_size width='4' height='4'/>"));
    *still.texture = *anim.texture;
    EXPECT_EQ(still.texture->GetSurface(), anim.surface.get());
    // The assignment moves one use from the old surface to the shared one, giving 2 and 0. A
    // missed release or a missed count would show up in one of these two numbers.
    EXPECT_EQ(anim.surface->GetUseCount(), 2);
    EXPECT_EQ(still.surface->GetUseCount(), 0);
    ASSERT_TRUE(still.texture->IsAnimated());
    EXPECT_NE(still.texture->GetAnimDesc(), anim.texture->GetAnimDesc());
    EXPECT_EQ(still.texture->GetFrameIndex(250), 2);
    // The texture gives back its use of the shared surface while that surface is alive, and the
    // count returns to 1.
    still.texture.reset();
    EXPECT_EQ(anim.surface->GetUseCount(), 1);
}

} // namespace
} // namespace zj::graphics
