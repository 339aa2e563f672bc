// Images: their defaults, rectangles and source rectangles, and what they draw into the
// software device's back buffer.
#include "engine/core/TimeManager.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TextureBuilder.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/res/AssetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace zj::graphics {
namespace {

using test::Bytes;

// ReadBackBuffer sets alpha to FF, so pixels that nothing was drawn on compare equal to this value
// exactly.
constexpr uint32_t kBlack = 0xFF000000u;
// Drawn 1:1 with texel centres on pixel centres, so pixels equal texels up to rounding.
constexpr int kTolerance = 1;

// A 64 x 32 picture: red on the left half, blue on the right.
Bytes HalvesPng()
{
    // Columns 0 to 31 are red and 32 to 63 blue. The sharp edge lets a test tell from a single
    // pixel which part of the picture was drawn.
    return zj::imagetest::EncodePngFromBgra(
        64, 32, test::BgraPixels(64, 32, [](int x, int) { return x < 32 ? 0xFFFF0000u : 0xFF0000FFu; }));
}

// Two frames of 4 x 4: red then green, 100 ms each.
Bytes TwoFramesGif()
{
    zj::imagetest::SGifPicture picture;
    picture.width = 4;
    picture.height = 4;
    picture.globalMap = {{255, 0, 0}, {0, 255, 0}};
    for (uint8_t index = 0; index < 2; ++index) {
        zj::imagetest::SGifFrame frame;
        frame.width = 4;
        frame.height = 4;
        // All 16 pixels of a frame use one map entry, so any pixel inside tells which frame was
        // drawn.
        frame.indices.assign(16, index);
        picture.frames.push_back(frame);
    }
    return zj::imagetest::EncodeGif(picture);
}

class ImageTest : public test::CFactoryTest {
protected:
    // Client area and design size are equal, so one drawing unit is one back buffer pixel and the
    // tests can use pixel positions directly.
    void SetUp() override { StartWindowed(64, 64, 64, 64); }

    std::shared_ptr<CTexture> FromFile(const std::string& name, const Bytes& bytes)
    {
        std::shared_ptr<CTexture> texture = zj::misc::imagelib::CreateTextureFromFile(WriteFile(name, bytes));
        // EXPECT is used because ASSERT cannot appear in a function that returns a value; after a
        // failure the caller receives the null texture.
        EXPECT_NE(texture, nullptr);
        return texture;
    }

    // An "Image" asset "pic" whose data is the picture, handed to the factory.
    void LoadAsset(const Bytes& picture)
    {
        // The bytes are kept in the fixture because the block below only points to them and is
        // marked as not owned. A local copy would be gone by the time a later load read it.
        m_assetData = picture;
        auto* desc = new zj::res::CImageAssetDesc(zj::res::MakeKey("Image"), zj::res::MakeKey("pic"), nullptr);
        desc->SetFile(0, zj::res::MakeKey("pic.png"));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        data->blocks[0] = {m_assetData.data(), static_cast<uint32_t>(m_assetData.size()), zj::fs::kBlockNotOwned};
        ASSERT_EQ(m_factory->OnNewResource(desc, std::move(data)), zj::core::kResultOk);
    }

    static bool AllBlack(const test::CImage& frame)
    {
        return std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) { return p == kBlack; });
    }

    Bytes m_assetData;
};

TEST_F(ImageTest, AnImageOfAnAssetTakesItsTextureAndDefaults)
{
    LoadAsset(HalvesPng());
    const CImage image(zj::res::MakeKey("pic"));
    ASSERT_NE(image.GetTexture(), nullptr);
    // Compares pointers: the image must share the factory's texture, not hold an equal one of its
    // own.
    EXPECT_EQ(image.GetTexture(), m_factory->GetImage(zj::res::MakeKey("pic")));
    // With no rectangle set, the image sits at the origin with the size of its picture.
    const CRectF rect = image.GetRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 64);
    EXPECT_EQ(rect.height, 32);
    EXPECT_EQ(image.GetScale(), 1);
    EXPECT_EQ(image.GetColor().ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetFlags(), 0u);
    EXPECT_EQ(image.GetTimer(), nullptr);
    zj::res::CAssetIdList ids;
    CImage copy = image;
    // Asking the copy also shows that the asset key travels with a copied image.
    EXPECT_EQ(copy.GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(std::string(ids[0].GetText()), "pic");
}

TEST_F(ImageTest, TheSizeIsTheSourcesPixelSize)
{
    LoadAsset(HalvesPng());
    CImage still(zj::res::MakeKey("pic"));
    still.SetRect({0, 0, 10, 10}); // the destination does not change the source's size
    EXPECT_EQ(still.GetSize().width, 64);
    EXPECT_EQ(still.GetSize().height, 32);
    // An animation's size is its frame's, not the atlas picture's.
    const CImage animated(FromFile("two.gif", TwoFramesGif()));
    // The presence of a timer is what marks the image as animated.
    ASSERT_NE(animated.GetTimer(), nullptr);
    EXPECT_EQ(animated.GetSize().width, 4);
    EXPECT_EQ(animated.GetSize().height, 4);
    // The atlas is 6 x 2 and holds two 3 x 2 frames, so a size of 3 x 2 can only come from the
    // frame.
    std::unique_ptr<zj::res::CAnimImageAssetDescV3> desc =
        test::AnimFromXml("><image_size width='6' height='2'/><frames width='3' height='2'><frame/><frame x='3'/></frames>");
    CSurface* surface = m_factory->CreateSurfaceFromDesc(*desc);
    ASSERT_NE(surface, nullptr);
    // release() hands the description to the texture. It has to come after CreateSurfaceFromDesc,
    // which still reads it through desc.
    const CImage atlas(std::make_shared<CTexture>(surface, nullptr, desc.release()));
    EXPECT_EQ(atlas.GetSize().width, 3);
    EXPECT_EQ(atlas.GetSize().height, 2);
    const CImage empty;
    EXPECT_EQ(empty.GetSize().width, 0);
    EXPECT_EQ(empty.GetSize().height, 0);
    // An unknown key gives an image of size zero, just like a default-made one.
    const CImage missing(zj::res::MakeKey("no_such_picture"));
    EXPECT_EQ(missing.GetSize().width, 0);
}

TEST_F(ImageTest, AStillImageDrawsAtItsRectangle)
{
    CImage image(FromFile("halves.png", HalvesPng()));
    // Zero width and height stand for the picture's own size, so 64 x 32 at y = 16 covers rows 16
    // to 47. The checks sit on the corners, on both sides of the colour edge and on the rows just
    // outside.
    image.SetRect({0, 16, 0, 0});
    const test::CImage frame = DrawFrame([&] { image.Draw(m_renderer); });
    EXPECT_EQ(frame.At(10, 15), kBlack);
    EXPECT_TRUE(test::NearColor(frame.At(0, 16), 0xFFFF0000u, kTolerance));
    EXPECT_TRUE(test::NearColor(frame.At(31, 47), 0xFFFF0000u, kTolerance));
    EXPECT_TRUE(test::NearColor(frame.At(32, 16), 0xFF0000FFu, kTolerance));
    EXPECT_TRUE(test::NearColor(frame.At(63, 47), 0xFF0000FFu, kTolerance));
    EXPECT_EQ(frame.At(10, 48), kBlack);
}

TEST_F(ImageTest, ScaleZeroOrWidthZeroDrawNothing)
{
    CImage image(FromFile("halves.png", HalvesPng()));
    image.SetScale(0);
    EXPECT_TRUE(AllBlack(DrawFrame([&] { image.Draw(m_renderer); })));
    // The scale is put back so that the next frame can be black only because of the zero width;
    // the height of 20 is valid.
    image.SetScale(1);
    EXPECT_TRUE(AllBlack(DrawFrame([&] { image.DrawInRect(m_renderer, {0, 0, 0, 20}); })));
    // The same image does draw at scale 1, which shows that the black frames above come from the
    // scale and the width.
    EXPECT_FALSE(AllBlack(DrawFrame([&] { image.Draw(m_renderer); })));
    const CImage empty;
    EXPECT_TRUE(AllBlack(DrawFrame([&] { empty.Draw(m_renderer); })));
}

TEST_F(ImageTest, TheSourceRectangleChoosesThePartOfAStillImage)
{
    CImage image(FromFile("halves.png", HalvesPng()));
    EXPECT_FALSE(image.HasSourceRect());
    const CTexelRect whole = image.GetSourceRect();
    EXPECT_EQ(whole.width, 64);
    EXPECT_EQ(whole.height, 32);
    // Pixel (2, 2) would be red if the whole picture were drawn.
    image.SetSourceRect(32, 0, 32, 32); // the blue half, stretched over the rectangle
    const test::CImage frame = DrawFrame([&] { image.Draw(m_renderer); });
    EXPECT_TRUE(test::NearColor(frame.At(2, 2), 0xFF0000FFu, kTolerance));
    // A negative width removes the source rectangle, so the image goes back to its whole picture.
    image.SetSourceRect(0, 0, -1, 5);
    EXPECT_FALSE(image.HasSourceRect());

    CImage animated(FromFile("two.gif", TwoFramesGif()));
    // An animated image does not take a source rectangle, as its part of the atlas is chosen by
    // the timer.
    animated.SetSourceRect(1, 1, 2, 2);
    EXPECT_FALSE(animated.HasSourceRect());
}

TEST_F(ImageTest, WholePixelsTruncateTheRectangle)
{
    // 16 bytes of FF are four opaque white pixels. With a single colour, stretching cannot change
    // the inside, so the comparison can be exact.
    const Bytes white = zj::imagetest::EncodePngFromBgra(2, 2, Bytes(16, 0xFF));
    CImage image(FromFile("white.png", white));
    image.SetFlags(CImage::kFlagWholePixels);
    // Each value loses its fraction separately: 10.7 and 20.9 become 10 and 20, so the first
    // column outside is 30. Rounding to nearest would start at column 11 and leave column 10
    // black.
    const test::CImage frame = DrawFrame([&] { image.DrawInRect(m_renderer, {10.7f, 3.2f, 20.9f, 5.5f}); });
    // (10, 3, 20, 5): columns 10 to 29, rows 3 to 7.
    for (const auto& [x, y, inside] : std::vector<std::tuple<uint32_t, uint32_t, bool>>{
             {9, 5, false}, {10, 5, true}, {29, 5, true}, {30, 5, false}, {15, 2, false}, {15, 3, true}, {15, 7, true},
             {15, 8, false}})
        EXPECT_EQ(frame.At(x, y), inside ? 0xFFFFFFFFu : kBlack) << x << ", " << y;
}

TEST_F(ImageTest, TheTimerChoosesTheFrameOfAnAnimatedImage)
{
    CImage image(FromFile("two.gif", TwoFramesGif()));
    ASSERT_NE(image.GetTimer(), nullptr);
    EXPECT_EQ(image.GetRect().width, 4);
    // At 100 ms a frame, 150 falls in the second frame, which is green, and 30 in the first, which
    // is red. Going back in time shows that the frame depends on the total alone.
    image.GetTimer()->total = 150;
    test::CImage frame = DrawFrame([&] { image.Draw(m_renderer); });
    EXPECT_TRUE(test::NearColor(frame.At(1, 1), 0xFF00FF00u, kTolerance));
    image.GetTimer()->total = 30;
    frame = DrawFrame([&] { image.Draw(m_renderer); });
    EXPECT_TRUE(test::NearColor(frame.At(1, 1), 0xFFFF0000u, kTolerance));
    // A copy has a timer of its own that starts where the original's stands.
    CImage copy = image;
    ASSERT_NE(copy.GetTimer(), image.GetTimer());
    // Still 30 after two draws, so drawing does not advance the timer.
    EXPECT_EQ(copy.GetTimer()->total, 30);
    image.ResetAnimation();
    EXPECT_EQ(image.GetTimer()->total, 0);
}

TEST_F(ImageTest, AnAnimationWithoutItemsDrawsItsFirstFrame)
{
    // Two 2 x 2 frames, red and green, and no sequence items.
    std::unique_ptr<zj::res::CAnimImageAssetDescV3> desc =
        test::AnimFromXml("><image_size width='4' height='2'/><frames width='2' height='2'><frame/><frame x='2'/></frames>");
    CSurface* surface = m_factory->CreateSurfaceFromDesc(*desc);
    ASSERT_NE(surface, nullptr);
    const Bytes pixels = test::BgraPixels(4, 2, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF00FF00u; });
    // 4 x 2 pixels of 4 bytes make 32. The block does not own them, so pixels has to outlive the
    // drawing below.
    surface->SetKeepPixels(true, zj::fs::CDataBlock{pixels.data(), 32, zj::fs::kBlockNotOwned});
    surface->Unload();
    CImage image(std::make_shared<CTexture>(surface, nullptr, desc.release()));
    // Without sequence items no time maps to a frame and the index is -1; drawing must then fall
    // back to frame 0.
    ASSERT_EQ(image.GetTexture()->GetFrameIndex(50), -1);
    const test::CImage frame = DrawFrame([&] { image.Draw(m_renderer); });
    EXPECT_TRUE(test::NearColor(frame.At(0, 0), 0xFFFF0000u, kTolerance));
    EXPECT_TRUE(test::NearColor(frame.At(1, 1), 0xFFFF0000u, kTolerance));
    // The second frame begins at column 2 of the atlas, so green here would mean that the whole
    // atlas was drawn instead of one frame.
    EXPECT_EQ(frame.At(2, 0), kBlack);
}

TEST_F(ImageTest, HalfAlphaDrawsHalfTransparentStillAndAnimated)
{
    // Over black, alpha 128 gives about half of each colour: within 2 of 128.
    CImage still(FromFile("white.png", zj::imagetest::EncodePngFromBgra(2, 2, Bytes(16, 0xFF))));
    CImage animated(FromFile("two.gif", TwoFramesGif()));
    // White leaves the colours as they are, so only the alpha of 0x80 has an effect: 255 x 128 /
    // 255 = 128, or 0x80 in each lit channel.
    const CColor half(0x80FFFFFFu);
    still.SetColor(half);
    animated.SetColor(half);
    // Moved away from the still image so that the two do not blend with each other.
    animated.SetRect({20, 20, 0, 0});
    const test::CImage frame = DrawFrame([&] {
        still.Draw(m_renderer);
        animated.Draw(m_renderer);
    });
    EXPECT_TRUE(test::NearColor(frame.At(1, 1), 0xFF808080u, 2));
    EXPECT_TRUE(test::NearColor(frame.At(21, 21), 0xFF800000u, 2));
}

TEST_F(ImageTest, TheOwnTransformAppliesBeforeTheRenderers)
{
    CImage image(FromFile("white.png", zj::imagetest::EncodePngFromBgra(2, 2, Bytes(16, 0xFF))));
    zj::misc::CMatrix3 scale;
    scale.MakeScale(2, 2);
    image.SetTransform(scale);
    const test::CImage frame = DrawFrame([&] {
        // The push and pop keep the outer translation from staying on the renderer after this
        // frame.
        m_renderer.PushTransform();
        zj::misc::CMatrix3 outer;
        outer.MakeTranslation(5, 7);
        m_renderer.SetTransform(outer);
        image.Draw(m_renderer);
        m_renderer.PopTransform();
    });
    // Scaled to 4 x 4 first, then moved to (5, 7); the other order would give (10, 14).
    EXPECT_EQ(frame.At(5, 7), 0xFFFFFFFFu);
    // The 4 x 4 result covers columns 5 to 8 and rows 7 to 10, so this is its last pixel and (9,
    // 7) is just outside.
    EXPECT_EQ(frame.At(8, 10), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(9, 7), kBlack);
    EXPECT_EQ(frame.At(4, 7), kBlack);
    // In the other order the square would cover (10, 14) to (13, 17), and this pixel would be
    // white.
    EXPECT_EQ(frame.At(11, 15), kBlack);
}

} // namespace
} // namespace zj::graphics
