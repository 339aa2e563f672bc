// Textures from picture files: still surfaces, the atlas of animated pictures, their
// descriptions, and restoring them from their files.
#include "engine/graphics/TextureBuilder.h"
#include "engine/graphics/tests/FactoryTestSupport.h"

#include <gtest/gtest.h>

namespace zj::graphics {
namespace {

using test::Bytes;
using zj::imagetest::SGifFrame;
using zj::imagetest::SGifPicture;
using zj::misc::imagelib::CDecodedImage;

// Only the size and the frame count are filled in. The grid choice is tested on these alone, with
// no pixels in the picture.
CDecodedImage Frames(int count, int width, int height)
{
    CDecodedImage picture;
    picture.width = width;
    picture.height = height;
    picture.frameCount = count;
    return picture;
}

// Neighbouring cells lie one texel apart, so five frames of 10 in one column need 5 * 10 + 4 = 54
// rows. That is 540 texels, against 672 for 21 x 32 or 32 x 21 and 903 for 43 x 21, and the
// smallest area is expected to win.
TEST(FrameGrid, FiveFramesGoIntoOneColumnWhenEverySizeFits)
{
    int rows = 0;
    int columns = 0;
    ASSERT_TRUE(zj::misc::imagelib::ChooseFrameGrid(Frames(5, 10, 10), &rows, &columns));
    EXPECT_EQ(columns, 1); // 10 x 54, against 21 x 32, 32 x 21 and 43 x 21
    EXPECT_EQ(rows, 5);
}

// A GIF of count frames of width x height, frame i in colour index i % 4, delays given
// to the first frames (none for an empty list).
Bytes FramesGif(int count, int width, int height, const std::vector<uint16_t>& delays = {})
{
    SGifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.globalMap = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < count; ++i) {
        SGifFrame frame;
        frame.width = width;
        frame.height = height;
        frame.indices.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(i % 4));
        // Needs a width and height of at least 1, or there is no element 0. Frame 1 is filled with
        // index 1 and has index 2 in its corner, so a frame that lands in the wrong cell or is
        // shifted shows up in the tests.
        frame.indices[0] = static_cast<uint8_t>((i + 1) % 4); // the corner tells the frames apart
        // A frame past the end of the list keeps the default control flag and delay. Delays count
        // hundredths of a second, so 10 stands for 100 ms.
        if (static_cast<size_t>(i) < delays.size()) {
            frame.control = true;
            frame.delay = delays[i];
        }
        picture.frames.push_back(frame);
    }
    return zj::imagetest::EncodeGif(picture);
}

// The colour map of FramesGif as opaque ARGB texels, in the same order. The two lists have to
// change together, because the atlas test looks up a frame's colour index here.
constexpr uint32_t kColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

class TextureBuilderTest : public test::CFactoryTest {};

// With at most 40 rows the single column of 54 is refused, although its area is the smallest. The
// choice moves on to 672 texels, where 21 x 32 and 32 x 21 tie and the one with fewer columns is
// kept.
TEST_F(TextureBuilderTest, TheNextGridIsTakenWhenTheDeviceRefusesASize)
{
    platform::d3d9test::SetMaxTextureSize(64, 40);
    StartWindowed(32, 32, 32, 32);
    int rows = 0;
    int columns = 0;
    ASSERT_TRUE(zj::misc::imagelib::ChooseFrameGrid(Frames(5, 10, 10), &rows, &columns));
    EXPECT_EQ(columns, 2); // 21 x 32; 32 x 21 has the same area and comes later
    EXPECT_EQ(rows, 3);
    // A single cell of 70 already exceeds both limits, so no arrangement can fit and the call
    // reports failure.
    EXPECT_FALSE(zj::misc::imagelib::ChooseFrameGrid(Frames(5, 70, 70), &rows, &columns));
}

TEST_F(TextureBuilderTest, AnimatedPictureFillsTheCellsOfItsAtlas)
{
    platform::d3d9test::SetMaxTextureSize(64, 40);
    StartWindowed(32, 32, 32, 32);
    const std::shared_ptr<CTexture> texture =
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("five.gif", FramesGif(5, 10, 10, {10, 20})));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->IsAnimated());
    CSurface* surface = texture->GetSurface();
    EXPECT_EQ(surface->GetWidth(), 21);
    EXPECT_EQ(surface->GetHeight(), 32);
    // The texture reports the size of one frame, while its surface above reports the size of the
    // whole atlas.
    EXPECT_EQ(texture->GetWidth(), 10);
    EXPECT_EQ(texture->GetHeight(), 10);
    const std::vector<uint32_t> texels = test::TextureTexels(surface->PeekTexture());
    ASSERT_EQ(texels.size(), 21u * 32u);
    for (int i = 0; i < 5; ++i) {
        // Cells fill row by row with a step of 11, ten texels and one of gap. Frame 3 therefore
        // starts at (11, 11) and frame 4 at (0, 22).
        const int x = (i % 2) * 11;
        const int y = (i / 2) * 11;
        EXPECT_EQ(texels[y * 21 + x], kColours[(i + 1) % 4]) << i;
        // The opposite corner of the cell holds the fill colour. Checking both corners proves that
        // the frame covers its 10 x 10 cell exactly, neither cut nor moved.
        EXPECT_EQ(texels[(y + 9) * 21 + x + 9], kColours[i % 4]) << i;
        const zj::res::CTexRect rect = texture->GetFrameRect(static_cast<uint32_t>(i));
        EXPECT_FLOAT_EQ(rect.left, x / 21.0f);
        EXPECT_FLOAT_EQ(rect.top, y / 32.0f);
    }
    // Delays 100 and 200 ms were given; later frames keep the last one.
    const zj::res::CXmlAnimSequence& sequence = texture->GetAnimDesc()->GetSequence();
    EXPECT_EQ(sequence.type, zj::res::kPlayLoop);
    ASSERT_EQ(sequence.count, 5);
    const uint16_t expected[5] = {100, 200, 200, 200, 200};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sequence.items[i].number, i);
        EXPECT_EQ(sequence.items[i].delay, expected[i]);
    }
    // Item 0 runs to 100 ms and item 1 from there to 300 ms, so 250 ms falls into item 1.
    EXPECT_EQ(texture->GetFrameIndex(250), 1);
}

TEST_F(TextureBuilderTest, FramesWithoutDelaysShowForATenthOfASecond)
{
    StartWindowed(32, 32, 32, 32);
    const std::shared_ptr<CTexture> texture =
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("two.gif", FramesGif(2, 3, 3)));
    ASSERT_NE(texture, nullptr);
    // An empty delay list leaves both frames without a delay, and each is expected to get 100 ms
    // instead of 0. With a total of 0 the sequence would have no length to walk.
    const zj::res::CXmlAnimSequence& sequence = texture->GetAnimDesc()->GetSequence();
    ASSERT_EQ(sequence.count, 2);
    EXPECT_EQ(sequence.items[0].delay, 100);
    EXPECT_EQ(sequence.items[1].delay, 100);
    EXPECT_EQ(sequence.totalTime, 200u);
}

TEST_F(TextureBuilderTest, StillPictureBecomesAStillTexture)
{
    StartWindowed(32, 32, 32, 32);
    // Red is x * 40 and blue is y * 60. The largest values, 160 and 120, fit into a byte, so no
    // channel spills into the next one.
    const Bytes bgra = test::BgraPixels(5, 3, [](int x, int y) { return 0xFF000000u | x * 40 << 16 | y * 60; });
    const std::shared_ptr<CTexture> texture =
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("still.png", zj::imagetest::EncodePngFromBgra(5, 3, bgra)));
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsAnimated());
    EXPECT_EQ(texture->GetWidth(), 5);
    EXPECT_EQ(texture->GetHeight(), 3);
    const std::vector<uint32_t> texels = test::TextureTexels(texture->GetSurface()->PeekTexture());
    ASSERT_EQ(texels.size(), 15u);
    // Index 14 is the last texel, (4, 2), with red 4 * 40 = 160 and blue 2 * 60 = 120. A swapped
    // channel order or a wrong row length would change it.
    EXPECT_EQ(texels[4 + 5 * 2], 0xFF000000u | 160u << 16 | 120u);
    // The CPU copy went after the upload.
    EXPECT_EQ(texture->GetSurface()->GetPixels(), nullptr);
}

// A path with no file, a file with no bytes and a null surface must each end in a plain failure
// result, not a crash.
TEST_F(TextureBuilderTest, MissingOrEmptyFilesGiveNoTexture)
{
    StartWindowed(32, 32, 32, 32);
    EXPECT_EQ(zj::misc::imagelib::CreateTextureFromFile(zj::fs::CPath(u"/nonexistent/x.png")), nullptr);
    EXPECT_EQ(zj::misc::imagelib::CreateTextureFromFile(WriteFile("empty.png", Bytes())), nullptr);
    EXPECT_FALSE(zj::misc::imagelib::RestoreSurfaceFromFile(nullptr));
}

// The texels of a texture before an unload and after the restore on its next use.
void ExpectRestored(const std::shared_ptr<CTexture>& texture)
{
    // The texture must not be null, since it is used at once. A failed ASSERT here leaves only
    // this helper, and the calling test goes on.
    CSurface* surface = texture->GetSurface();
    const std::vector<uint32_t> before = test::TextureTexels(surface->PeekTexture());
    // Two empty lists would compare equal below and the check would prove nothing.
    ASSERT_FALSE(before.empty());
    surface->Unload();
    // PeekTexture only looks and loads nothing, so it can show that the unload took effect.
    // GetTexture is the call that brings the surface back from its file.
    ASSERT_EQ(surface->PeekTexture(), nullptr);
    EXPECT_EQ(test::TextureTexels(surface->GetTexture()), before);
}

TEST_F(TextureBuilderTest, StillAndAnimatedSurfacesAreRestoredFromTheirFiles)
{
    StartWindowed(32, 32, 32, 32);
    // Only blue varies: its largest value is 0x30 + 3 * 3 + 3 * 50 = 207, so nothing carries into
    // green, and all sixteen texels differ.
    const Bytes bgra = test::BgraPixels(4, 4, [](int x, int y) { return 0xFF102030u + x * 3 + y * 50; });
    ExpectRestored(
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("a.png", zj::imagetest::EncodePngFromBgra(4, 4, bgra))));
    ExpectRestored(zj::misc::imagelib::CreateTextureFromFile(WriteFile("b.gif", FramesGif(3, 4, 2, {5}))));
}

TEST_F(TextureBuilderTest, SeventyFramesAreDescribedAsSixtyFourAndRestored)
{
    StartWindowed(32, 32, 32, 32);
    const std::shared_ptr<CTexture> texture =
        zj::misc::imagelib::CreateTextureFromFile(WriteFile("many.gif", FramesGif(70, 2, 2)));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetAnimDesc()->GetFrameParts().count, 64u);
    EXPECT_EQ(texture->GetAnimDesc()->GetSequence().count, 64);
    // The restore has to succeed although the file holds 70 frames and the description only 64, so
    // a bare comparison of these two counts would wrongly refuse the file.
    ExpectRestored(texture);
}

TEST_F(TextureBuilderTest, RestoringAgainstAnotherFrameCountFailsAndLeavesTheSurfaceEmpty)
{
    // Three and four frames of 10 x 10 share the 21 x 21 atlas when 32 rows are too many.
    platform::d3d9test::SetMaxTextureSize(64, 25);
    StartWindowed(32, 32, 32, 32);
    const zj::fs::CPath path = WriteFile("changing.gif", FramesGif(3, 10, 10));
    const std::shared_ptr<CTexture> texture = zj::misc::imagelib::CreateTextureFromFile(path);
    ASSERT_NE(texture, nullptr);
    CSurface* surface = texture->GetSurface();
    // Two columns and two rows give 2 * 10 + 1 = 21 each way for three frames and for four. The
    // atlas size thus cannot reveal the changed file, and only the frame count can.
    ASSERT_EQ(surface->GetWidth(), 21);
    ASSERT_EQ(surface->GetHeight(), 21);
    // The file is replaced under the same name, so the surface's restore meets four frames where
    // its description was made from three.
    WriteFile("changing.gif", FramesGif(4, 10, 10));
    surface->Unload();
    EXPECT_FALSE(zj::misc::imagelib::RestoreSurfaceFromFile(surface));
    EXPECT_EQ(m_factory->RestoreSurface(surface), zj::core::kErrorGeneral);
    // The failed restore leaves a texture of the full 21 x 21 size with every texel 0, and none of
    // the new file's frames in it.
    const std::vector<uint32_t> texels = test::TextureTexels(surface->PeekTexture());
    EXPECT_EQ(texels, std::vector<uint32_t>(21 * 21, 0u));
}

} // namespace
} // namespace zj::graphics
