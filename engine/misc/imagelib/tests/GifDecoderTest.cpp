#include "engine/misc/imagelib/GifDecoder.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bgra;
using imagetest::Bytes;
using imagetest::PixelAt;
using imagetest::SGifFrame;
using imagetest::SGifPicture;
using imagetest::ViewOf;

const std::vector<GifColorType> kGlobal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const Bgra kRed{0, 0, 255, 255};
const Bgra kGreen{0, 255, 0, 255};
const Bgra kBlue{255, 0, 0, 255};
const Bgra kWhite{255, 255, 255, 255};

SGifFrame Frame(int left, int top, int width, int height, uint8_t index)
{
    SGifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.indices.assign(static_cast<size_t>(width) * height, index);
    return frame;
}

SGifPicture Picture(int width, int height, std::vector<SGifFrame> frames)
{
    SGifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.globalMap = kGlobal;
    picture.frames = std::move(frames);
    return picture;
}

bool Decode(const Bytes& file, CDecodedImage* image) { return CGifDecoder().Decode(ViewOf(file), image); }

TEST(GifDecoder, OneControlExtensionGivesOneDelay)
{
    SGifFrame first = Frame(0, 0, 2, 2, 0);
    first.control = true;
    first.delay = 10;
    const Bytes file = imagetest::EncodeGif(Picture(2, 2, {first, Frame(0, 0, 2, 2, 1)}));
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, &image));
    EXPECT_EQ(image.frameCount, 2);
    EXPECT_EQ(image.frameDelays, std::vector<int>{100});
    EXPECT_EQ(PixelAt(image, 1, 1, 0), kRed);
    EXPECT_EQ(PixelAt(image, 1, 1, 1), kGreen);
}

struct STransparencyCase {
    const char* name;
    uint8_t flags;
    uint8_t transparentIndex;
    Bgra expectedAtIndex2;
    Bgra expectedAtIndex1;
};

class GifTransparencyTest : public ::testing::TestWithParam<STransparencyCase> {};

TEST_P(GifTransparencyTest, AlphaIsZeroOnlyForTheFlaggedIndex)
{
    SGifFrame frame = Frame(0, 0, 2, 1, 2);
    frame.indices[1] = 1;
    frame.control = true;
    frame.controlFlags = GetParam().flags;
    frame.transparentIndex = GetParam().transparentIndex;
    CDecodedImage image;
    ASSERT_TRUE(Decode(imagetest::EncodeGif(Picture(2, 1, {frame})), &image));
    EXPECT_EQ(PixelAt(image, 0, 0), GetParam().expectedAtIndex2);
    EXPECT_EQ(PixelAt(image, 1, 0), GetParam().expectedAtIndex1);
}

INSTANTIATE_TEST_SUITE_P(Flags, GifTransparencyTest,
                         ::testing::Values(STransparencyCase{"Flagged", 1, 2, Bgra{255, 0, 0, 0}, kGreen},
                                           STransparencyCase{"NotFlagged", 0, 2, kBlue, kGreen},
                                           STransparencyCase{"OtherBitsOnly", 0x0C, 2, kBlue, kGreen},
                                           STransparencyCase{"FlaggedOtherIndex", 1, 3, kBlue, kGreen}),
                         [](const ::testing::TestParamInfo<STransparencyCase>& info) { return info.param.name; });

TEST(GifDecoder, TheLatestControlRecordDecides)
{
    SGifFrame first = Frame(0, 0, 1, 1, 2);
    first.control = true;
    first.controlFlags = 1;
    first.transparentIndex = 2;
    SGifFrame second = Frame(0, 0, 1, 1, 2);
    second.control = true;
    second.delay = 7;
    CDecodedImage image;
    ASSERT_TRUE(Decode(imagetest::EncodeGif(Picture(1, 1, {first, second})), &image));
    EXPECT_EQ(PixelAt(image, 0, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(image, 0, 0, 1)[3], 255);
    EXPECT_EQ(image.frameDelays, (std::vector<int>{0, 70}));
}

TEST(GifDecoder, ShortControlBlockIsIgnored)
{
    SGifFrame frame = Frame(0, 0, 1, 1, 2);
    frame.control = true;
    frame.controlFlags = 1;
    frame.delay = 5;
    frame.transparentIndex = 2;
    frame.controlLength = 3; // flags and delay, no transparent index
    CGifDecoder decoder;
    CDecodedImage image;
    const Bytes file = imagetest::EncodeGif(Picture(1, 1, {frame}));
    ASSERT_TRUE(decoder.Decode(ViewOf(file), &image));
    EXPECT_TRUE(decoder.GetControlRecords().empty());
    EXPECT_TRUE(image.frameDelays.empty());
    EXPECT_EQ(PixelAt(image, 0, 0), kBlue);
}

TEST(GifDecoder, LocalMapWinsOverTheGlobalOne)
{
    SGifFrame frame = Frame(0, 0, 1, 1, 1);
    frame.localMap = {{1, 2, 3}, {10, 20, 30}};
    CDecodedImage image;
    ASSERT_TRUE(Decode(imagetest::EncodeGif(Picture(1, 1, {frame})), &image));
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{30, 20, 10, 255}));
}

TEST(GifDecoder, InterlacedEqualsPlain)
{
    SGifFrame plain = Frame(0, 0, 5, 11, 0);
    for (size_t i = 0; i < plain.indices.size(); ++i)
        plain.indices[i] = static_cast<uint8_t>((i / 5 + i) % 4);
    SGifFrame interlaced = plain;
    interlaced.interlaced = true;
    const Bytes a = imagetest::EncodeGif(Picture(5, 11, {plain}));
    const Bytes b = imagetest::EncodeGif(Picture(5, 11, {interlaced}));
    ASSERT_NE(a, b);
    CDecodedImage first;
    CDecodedImage second;
    ASSERT_TRUE(Decode(a, &first));
    ASSERT_TRUE(Decode(b, &second));
    EXPECT_EQ(0, std::memcmp(first.pixels, second.pixels, 5 * 11 * 4));
    EXPECT_EQ(PixelAt(first, 0, 1), kBlue); // row 1 starts with index 2
}

TEST(GifDecoder, IndexPastTheMapIsOpaqueBlack)
{
    // Written with 8 colours and indices up to 7, then the global map is cut to 4 entries.
    SGifPicture picture = Picture(2, 1, {Frame(0, 0, 2, 1, 6)});
    picture.globalMap.resize(8, GifColorType{9, 9, 9});
    picture.frames[0].indices[0] = 3;
    Bytes file = imagetest::EncodeGif(picture);
    ASSERT_EQ(file[10] & 0x87, 0x82); // a global map of 2^(2+1) entries
    file[10] = static_cast<uint8_t>((file[10] & ~0x07) | 0x01);
    file.erase(file.begin() + 13 + 12, file.begin() + 13 + 24);
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, &image));
    EXPECT_EQ(PixelAt(image, 0, 0), kWhite);
    EXPECT_EQ(PixelAt(image, 1, 0), (Bgra{0, 0, 0, 255}));
}

TEST(GifDecoder, CanvasIsNotClearedBetweenFrames)
{
    SGifPicture picture = Picture(3, 2, {Frame(0, 0, 3, 2, 0), Frame(1, 1, 2, 1, 2)});
    picture.background = 3;
    CDecodedImage image;
    ASSERT_TRUE(Decode(imagetest::EncodeGif(picture), &image));
    ASSERT_EQ(image.frameCount, 2);
    EXPECT_EQ(PixelAt(image, 0, 0, 1), kRed);
    EXPECT_EQ(PixelAt(image, 0, 1, 1), kRed);
    EXPECT_EQ(PixelAt(image, 1, 1, 1), kBlue);
    EXPECT_EQ(PixelAt(image, 2, 1, 1), kBlue);
}

TEST(GifDecoder, CanvasStartsWithTheBackgroundIndex)
{
    SGifPicture picture = Picture(2, 2, {Frame(0, 0, 1, 1, 1), Frame(1, 1, 1, 1, 1)});
    picture.background = 3;
    CDecodedImage image;
    ASSERT_TRUE(Decode(imagetest::EncodeGif(picture), &image));
    EXPECT_EQ(PixelAt(image, 0, 0), kGreen);
    EXPECT_EQ(PixelAt(image, 1, 1), kWhite);
    EXPECT_EQ(PixelAt(image, 1, 0, 1), kWhite) << "covered by no image";
}

// The picture is the part of the screen its images cover, so that a huge declared
// screen around a tiny image (35 bytes for 8192 x 8192) costs nothing.
struct SCoveredCase {
    const char* name;
    int screenWidth;
    int screenHeight;
    std::vector<SGifFrame> frames;
    int width; // of the picture and of GetInfo
    int height;
};

void PrintTo(const SCoveredCase& c, std::ostream* out)
{
    *out << c.name;
}

class GifCoveredTest : public ::testing::TestWithParam<SCoveredCase> {};

TEST_P(GifCoveredTest, PictureIsWhatTheImagesCover)
{
    const SCoveredCase& c = GetParam();
    const Bytes file = imagetest::EncodeGif(Picture(c.screenWidth, c.screenHeight, c.frames));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CGifDecoder().GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    const uint64_t before = imagetest::PeakResidentBytes();
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, &image));
    EXPECT_LT(imagetest::PeakResidentBytes(), before + imagetest::kRefusalMemorySlack);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.frameCount, static_cast<int>(c.frames.size()));
    EXPECT_EQ(PixelAt(image, c.width - 1, c.height - 1, image.frameCount - 1), kGreen) << "the last image's corner";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GifCoveredTest,
    ::testing::Values(SCoveredCase{"WholeScreen", 9, 4, {Frame(0, 0, 9, 4, 1)}, 9, 4},
                      SCoveredCase{"HugeScreenTinyImage", 8192, 8192, {Frame(0, 0, 1, 1, 1)}, 1, 1},
                      SCoveredCase{"TwoImagesFarApart", 8192, 8192, {Frame(100, 50, 2, 2, 1), Frame(103, 53, 1, 1, 1)}, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

Bytes WithoutAnyMap()
{
    // The encoder wants a map: the global one is cut out of the written file.
    Bytes file = imagetest::EncodeGif(Picture(1, 1, {Frame(0, 0, 1, 1, 0)}));
    EXPECT_EQ(file[10] & 0x87, 0x81);
    file[10] = static_cast<uint8_t>(file[10] & ~0x87);
    file.erase(file.begin() + 13, file.begin() + 13 + 12);
    return file;
}

Bytes TruncatedGif()
{
    Bytes file = imagetest::EncodeGif(Picture(8, 8, {Frame(0, 0, 8, 8, 1)}));
    file.resize(file.size() - 6);
    return file;
}

struct SGifRefusedCase {
    const char* name;
    Bytes file;
};

class GifRefusedTest : public ::testing::TestWithParam<SGifRefusedCase> {};

TEST_P(GifRefusedTest, FailsWithoutPixels)
{
    CDecodedImage image;
    EXPECT_FALSE(Decode(GetParam().file, &image));
    EXPECT_EQ(image.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifRefusedTest,
    ::testing::Values(SGifRefusedCase{"FrameWithoutAnyMap", WithoutAnyMap()},
                      SGifRefusedCase{"ImageOutsideTheScreen", imagetest::EncodeGif(Picture(4, 4, {Frame(2, 2, 3, 2, 0)}))},
                      SGifRefusedCase{"NoImage", imagetest::EncodeGif(Picture(2, 2, {}))},
                      SGifRefusedCase{"Truncated", TruncatedGif()},
                      // Images covering 8193 x 8192 pixels are just over 256 MiB decoded.
                      SGifRefusedCase{"CoverOverTheSizeLimit",
                                   imagetest::EncodeGif(Picture(8193, 8192, {Frame(0, 0, 1, 1, 1),
                                                                             Frame(8192, 8191, 1, 1, 1)}))}),
    [](const ::testing::TestParamInfo<SGifRefusedCase>& info) { return info.param.name; });

TEST(GifDecoder, InfoOfAFileWithoutImagesGivesTheScreenSize)
{
    const Bytes file = imagetest::EncodeGif(Picture(9, 4, {}));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(CGifDecoder().GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 4);
}

} // namespace
} // namespace zj::misc::imagelib
