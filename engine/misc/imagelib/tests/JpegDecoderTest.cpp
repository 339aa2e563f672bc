/*
 * Encodes small JPEG files in memory with libjpeg, decodes them with CJpegDecoder and checks the
 * BGRA pixels or the refusal. Lossy coding rules out exact colours, so the colour tests use flat
 * blocks with a tolerance, or compare channels with one another. The size-limit tests walk the
 * segments of a real file to its frame header and overwrite the stated size there. Pixel checks
 * come after the asserts on success, because PixelAt reads the buffer without checking it.
 */
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bgra;
using imagetest::Bytes;
using imagetest::PixelAt;
using imagetest::ViewOf;

// 16 x 16 pixels in four flat 8 x 8 quarters, so that lossy coding keeps them close.
constexpr int kSide = 16;
// Red, green, blue for the top left, top right, bottom left and bottom right quarter.
const uint8_t kQuarters[4][3] = {{200, 30, 40}, {20, 180, 60}, {40, 50, 220}, {250, 250, 250}};

// Gives 16 * 16 * 3 = 768 bytes, row by row. The index joins the vertical and horizontal half: x
// 9, y 3 gives 0 * 2 + 1 = 1, the top right colour. The tolerance test repeats this formula, so
// both must change together.
Bytes QuarterSamples()
{
    Bytes samples;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint8_t* colour = kQuarters[(y / 8) * 2 + x / 8];
            samples.insert(samples.end(), colour, colour + 3);
        }
    }
    return samples;
}

TEST(JpegDecoder, RgbComesBackWithinTheCodingTolerance)
{
    // Quality 100 with flat 8 x 8 blocks keeps every channel within 4 of its value.
    constexpr int kTolerance = 4;
    const Bytes file = imagetest::EncodeJpeg(kSide, kSide, 3, JCS_RGB, QuarterSamples(), 100);
    CDecodedImage image;
    ASSERT_TRUE(CJpegDecoder().Decode(ViewOf(file), &image));
    ASSERT_EQ(image.width, kSide);
    ASSERT_EQ(image.height, kSide);
    EXPECT_EQ(image.frameCount, 1);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint8_t* colour = kQuarters[(y / 8) * 2 + x / 8];
            const Bgra pixel = PixelAt(image, x, y);
            // The indexes run crosswise because the source colour is red first and the decoded
            // pixel is blue first. Alpha is compared exactly, since it does not come from the
            // lossy data.
            EXPECT_NEAR(pixel[0], colour[2], kTolerance);
            EXPECT_NEAR(pixel[1], colour[1], kTolerance);
            EXPECT_NEAR(pixel[2], colour[0], kTolerance);
            EXPECT_EQ(pixel[3], 255);
        }
    }
}

// Compares the channels with one another and not with the source, so coding loss does not matter.
// The last sample is 63 * 4 = 252, which leaves a wide margin over the 150 checked at the end.
TEST(JpegDecoder, GreyGivesEqualColourBytes)
{
    Bytes samples(8 * 8);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 4);
    const Bytes file = imagetest::EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, samples, 90);
    CDecodedImage image;
    ASSERT_TRUE(CJpegDecoder().Decode(ViewOf(file), &image));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Bgra pixel = PixelAt(image, x, y);
            EXPECT_EQ(pixel[0], pixel[1]);
            EXPECT_EQ(pixel[1], pixel[2]);
            EXPECT_EQ(pixel[3], 255);
        }
    }
    // Not all black: the grey values are there.
    EXPECT_GT(PixelAt(image, 7, 7)[0], 150);
}

// Four-component CMYK data decodes successfully, but the expected picture is opaque black although
// the samples are 100. The test pins this result, so a change that adds colour conversion has to
// change it too.
TEST(JpegDecoder, CmykGivesBlack)
{
    const Bytes file = imagetest::EncodeJpeg(8, 8, 4, JCS_CMYK, Bytes(8 * 8 * 4, 100));
    CDecodedImage image;
    ASSERT_TRUE(CJpegDecoder().Decode(ViewOf(file), &image));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(image, x, y), (Bgra{0, 0, 0, 255}));
    }
}

// A cut file still counts as decoded: the size comes from the header, and the rows after the cut
// are not compared with anything.
TEST(JpegDecoder, TruncatedDataGivesAPictureOfTheRightSize)
{
    Bytes samples;
    for (int i = 0; i < 64 * 64; ++i) {
        // The multiplication scatters the high byte, so this channel is noise that compresses
        // badly. That makes the coded pixels the bulk of the file, and half of it still holds the
        // headers. The constant is unsigned, so the product wraps in a defined way.
        samples.push_back(static_cast<uint8_t>((i * 2654435761u) >> 24));
        samples.push_back(static_cast<uint8_t>(i));
        samples.push_back(static_cast<uint8_t>(i >> 4));
    }
    Bytes file = imagetest::EncodeJpeg(64, 64, 3, JCS_RGB, samples);
    file.resize(file.size() / 2);
    CDecodedImage image;
    ASSERT_TRUE(CJpegDecoder().Decode(ViewOf(file), &image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    EXPECT_NE(image.pixels, nullptr);
}

// The noise starts like a JPEG, with FF D8 FF, but has no usable segments after it; the default
// block has no bytes. The same image is used for both calls and must have no pixels after them.
TEST(JpegDecoder, EmptyOrDamagedInputFails)
{
    CDecodedImage image;
    const Bytes noise{0xFF, 0xD8, 0xFF, 0x00, 0x12};
    EXPECT_FALSE(CJpegDecoder().Decode(ViewOf(noise), &image));
    EXPECT_FALSE(CJpegDecoder().Decode(fs::CDataBlock(), &image));
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(JpegDecoder, PictureOverTheSizeLimitIsRefused)
{
    Bytes file = imagetest::EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, Bytes(64, 9));
    // The frame header (FF C0) states 65535 x 65535 pixels, 16 GiB decoded.
    size_t at = 2;
    // Starts after the two-byte start marker and steps from segment to segment. The stored length
    // counts its own two bytes but not the marker, hence the extra 2: a length of 16 moves on by
    // 18. The bound keeps the reads up to at + 3 inside the file.
    while (at + 4 < file.size() && !(file[at] == 0xFF && file[at + 1] == 0xC0))
        at += 2 + (file[at + 2] << 8 | file[at + 3]);
    // Fails when the walk ran to the end without finding the marker, and makes the writes up to at
    // + 8 valid.
    ASSERT_LT(at + 9, file.size());
    // After the marker (2 bytes), length (2) and precision (1) come height and width, two bytes
    // each.
    for (size_t i = at + 5; i < at + 9; ++i)
        file[i] = 0xFF;
    CDecodedImage image;
    EXPECT_FALSE(CJpegDecoder().Decode(ViewOf(file), &image));
    EXPECT_EQ(image.pixels, nullptr);
}

// A small real file whose frame header then states another size.
struct HostileJpegCase {
    const char* name;
    // Decides how the file is encoded and also which frame marker is searched for, FF C2 or FF C0.
    bool progressive;
    int components;
    uint16_t width;
    uint16_t height;
};

void PrintTo(const HostileJpegCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileJpegTest : public ::testing::TestWithParam<HostileJpegCase> {};

// Refused before libjpeg allocates its buffers: the picture, or for a progressive file
// the coefficients it keeps for the whole picture (7000 x 7000 x 3 x 2 bytes).
TEST_P(HostileJpegTest, IsRefusedWithoutAllocatingThePicture)
{
    const HostileJpegCase& c = GetParam();
    const J_COLOR_SPACE space = c.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    Bytes file = imagetest::EncodeJpeg(8, 8, c.components, space, Bytes(64 * c.components, 9), 95, c.progressive);
    const uint8_t marker = c.progressive ? 0xC2 : 0xC0;
    size_t at = 2;
    while (at + 4 < file.size() && !(file[at] == 0xFF && file[at + 1] == marker))
        at += 2 + (file[at + 2] << 8 | file[at + 3]);
    ASSERT_LT(at + 9, file.size());
    // Height comes before width, high byte first: 20000 (0x4E20) is written as 4E 20.
    file[at + 5] = static_cast<uint8_t>(c.height >> 8);
    file[at + 6] = static_cast<uint8_t>(c.height);
    file[at + 7] = static_cast<uint8_t>(c.width >> 8);
    file[at + 8] = static_cast<uint8_t>(c.width);
    int width = 0;
    int height = 0;
    // Proves that the patch hit the size fields and that the header still parses. Without it, a
    // refusal below could come from a damaged header instead of the limit.
    ASSERT_TRUE(CJpegDecoder().GetInfo(ViewOf(file), &width, &height));
    ASSERT_EQ(width, c.width) << "the header states the size";

    // Taken after the encoder has run, so its memory does not count as growth.
    const uint64_t before = imagetest::PeakResidentBytes();
    CDecodedImage image;
    EXPECT_FALSE(CJpegDecoder().Decode(ViewOf(file), &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_LT(imagetest::PeakResidentBytes(), before + imagetest::kRefusalMemorySlack);
}

// At 4 bytes per pixel, 20000 x 20000 would need 1.6 GB and 7000 x 7000 would need 196 MB. Both
// are well over the allowed growth, so a decoder that allocates and fills the picture first would
// be caught.
INSTANTIATE_TEST_SUITE_P(Headers, HostileJpegTest,
                         ::testing::Values(HostileJpegCase{"Progressive65500", true, 3, 65500, 65500},
                                           HostileJpegCase{"Progressive20000", true, 1, 20000, 20000},
                                           HostileJpegCase{"Baseline20000", false, 3, 20000, 20000},
                                           HostileJpegCase{"ProgressiveCoefficients7000", true, 3, 7000, 7000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sides differ, so exchanging them would fail.
TEST(JpegDecoder, InfoGivesTheSize)
{
    const Bytes file = imagetest::EncodeJpeg(24, 8, 1, JCS_GRAYSCALE, Bytes(24 * 8, 9));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(CJpegDecoder().GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 8);
}

} // namespace
} // namespace zj::misc::imagelib
