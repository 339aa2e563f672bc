/*
 * Encodes small PNG pictures in memory, decodes them with CPngDecoder and compares the pixels
 * exactly, as the format is lossless. A table of cases covers the colour types and bit depths,
 * which must all come out as 8-bit blue, green, red, alpha. The remaining tests cover interlacing,
 * cut files and the size limit. The limit test edits a finished header and must then renew its
 * checksum, for which ChunkCrc exists.
 */
#include "engine/misc/imagelib/PngDecoder.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"

#include <gtest/gtest.h>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bgra;
using imagetest::Bytes;
using imagetest::PixelAt;
using imagetest::SPngPicture;
using imagetest::ViewOf;

// A picture to encode and the pixels it must decode to. The list needs width * height entries,
// because the test indexes it without a check.
struct SPngCase {
    const char* name;
    SPngPicture picture;
    // Expected pixels, row by row.
    std::vector<Bgra> expected;
};

// The rows are the packed bytes as PNG stores them before filtering, not one byte per sample: at
// depth 2 one byte holds up to four pixels, at depth 16 a sample takes two bytes, high byte first.
SPngPicture Picture(uint32_t width, uint32_t height, int colorType, int depth, Bytes rows)
{
    SPngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = colorType;
    picture.bitDepth = depth;
    picture.rows = std::move(rows);
    return picture;
}

// Three pixels that use palette entries 0, 1 and 2. The transparency list is shorter than the
// palette on purpose: red gets alpha 0, green gets 128, and blue falls back to 255. Red must keep
// its colour although it is fully transparent.
SPngPicture PalettePicture()
{
    SPngPicture picture = Picture(3, 1, PNG_COLOR_TYPE_PALETTE, 8, Bytes{0, 1, 2});
    picture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    picture.transparency = {0, 128}; // entry 2 has none: opaque
    return picture;
}

class PngDecodeTest : public ::testing::TestWithParam<SPngCase> {};

TEST_P(PngDecodeTest, GivesBgraPixels)
{
    const Bytes file = imagetest::EncodePng(GetParam().picture);
    CPngDecoder decoder;
    CDecodedImage image;
    ASSERT_TRUE(decoder.Decode(ViewOf(file), &image));
    // The sizes are asserted before the loops, because they drive the index into the expected
    // list. A still picture must report one frame and no delays.
    ASSERT_EQ(static_cast<uint32_t>(image.width), GetParam().picture.width);
    ASSERT_EQ(static_cast<uint32_t>(image.height), GetParam().picture.height);
    EXPECT_EQ(image.frameCount, 1);
    EXPECT_TRUE(image.frameDelays.empty());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            EXPECT_EQ(PixelAt(image, x, y), GetParam().expected[y * image.width + x]) << x << ", " << y;
    }
}

// Low depths are stretched to the full range: 0xC4 is 11 00 01 00 in bits, so the two pixels are 3
// and 0 and become 255 and 0, and the rest of the byte is unused. From 16-bit samples the expected
// value is the high byte, for example 0xABCD gives 0xAB.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngDecodeTest,
    ::testing::Values(
        SPngCase{"Rgba", Picture(2, 1, PNG_COLOR_TYPE_RGBA, 8, Bytes{10, 20, 30, 40, 50, 60, 70, 255}),
                 {Bgra{30, 20, 10, 40}, Bgra{70, 60, 50, 255}}},
        SPngCase{"Rgb", Picture(1, 2, PNG_COLOR_TYPE_RGB, 8, Bytes{1, 2, 3, 4, 5, 6}),
                 {Bgra{3, 2, 1, 255}, Bgra{6, 5, 4, 255}}},
        SPngCase{"PaletteWithTransparency", PalettePicture(),
                 {Bgra{0, 0, 255, 0}, Bgra{0, 255, 0, 128}, Bgra{255, 0, 0, 255}}},
        SPngCase{"Grey", Picture(2, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes{7, 200}), {Bgra{7, 7, 7, 255}, Bgra{200, 200, 200, 255}}},
        SPngCase{"TwoBitGrey", Picture(2, 1, PNG_COLOR_TYPE_GRAY, 2, Bytes{0xC4}), // 3, 0, 1, 0
                 {Bgra{255, 255, 255, 255}, Bgra{0, 0, 0, 255}}},
        SPngCase{"SixteenBitRgba",
                 Picture(1, 1, PNG_COLOR_TYPE_RGBA, 16, Bytes{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}),
                 {Bgra{0xFF, 0xAB, 0x12, 0x80}}},
        SPngCase{"SixteenBitGreyAlpha", Picture(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, Bytes{0x40, 0x00, 0x7F, 0x00}),
                 {Bgra{0x40, 0x40, 0x40, 0x7F}}}),
    [](const ::testing::TestParamInfo<SPngCase>& info) { return info.param.name; });

// The CRC of PNG chunks (reflected 0xEDB88320, complemented).
uint32_t ChunkCrc(const uint8_t* data, size_t size)
{
    // Starting with all bits set and inverting at the end are both part of the PNG checksum;
    // leaving out either gives a value that does not match.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Works from the lowest bit up: when the bit shifted out is 1, the polynomial is mixed in.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Four bytes per pixel. Up to 16 x 16, the first two bytes differ for each position, so a pixel
// put in the wrong place changes the result.
Bytes GradientRows(uint32_t width, uint32_t height)
{
    Bytes rows;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            rows.push_back(static_cast<uint8_t>(x * 16));
            rows.push_back(static_cast<uint8_t>(y * 16));
            rows.push_back(static_cast<uint8_t>(x ^ y));
            rows.push_back(static_cast<uint8_t>(255 - x - y));
        }
    }
    return rows;
}

// Interlacing changes the order of the stored pixels but not the picture. Neither 13 nor 11 is a
// multiple of 8, so the passes end in incomplete blocks.
TEST(PngDecoder, InterlacedFileEqualsThePlainOne)
{
    SPngPicture plain = Picture(13, 11, PNG_COLOR_TYPE_RGBA, 8, GradientRows(13, 11));
    SPngPicture interlaced = plain;
    interlaced.interlaced = true;
    const Bytes plainFile = imagetest::EncodePng(plain);
    const Bytes interlacedFile = imagetest::EncodePng(interlaced);
    // Shows that the interlace flag had an effect; with equal files the comparison below would
    // prove nothing.
    ASSERT_NE(plainFile, interlacedFile);
    CDecodedImage a;
    CDecodedImage b;
    ASSERT_TRUE(CPngDecoder().Decode(ViewOf(plainFile), &a));
    ASSERT_TRUE(CPngDecoder().Decode(ViewOf(interlacedFile), &b));
    // Compares 572 bytes in one go, which relies on rows following each other without padding, as
    // PixelAt does too.
    EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, 13 * 11 * 4));
}

TEST(PngDecoder, TruncatedDataFailsWithReadError)
{
    Bytes file = imagetest::EncodePng(Picture(8, 8, PNG_COLOR_TYPE_RGBA, 8, GradientRows(8, 8)));
    file.resize(file.size() / 2);
    // A named decoder, because the error text is asked from the same object after the failure.
    CPngDecoder decoder;
    CDecodedImage image;
    EXPECT_FALSE(decoder.Decode(ViewOf(file), &image));
    EXPECT_STREQ(decoder.GetErrorText(), "Read Error");
    EXPECT_EQ(image.pixels, nullptr);
}

// The signature takes 8 bytes and the header chunk 25, so 33 bytes suffice for the size and the 60
// kept hold them whole.
TEST(PngDecoder, InfoReadsOnlyTheHeader)
{
    Bytes file = imagetest::EncodePng(Picture(8, 5, PNG_COLOR_TYPE_RGBA, 8, GradientRows(8, 5)));
    file.resize(60); // the header chunk is whole, the pixels are gone
    int width = 0;
    int height = 0;
    EXPECT_TRUE(CPngDecoder().GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 5);
}

TEST(PngDecoder, RefusesAPictureOverTheSizeLimit)
{
    // A valid header of 20000 x 20000 pixels (1.6 GB decoded) is refused before any row.
    Bytes file = imagetest::EncodePng(Picture(1, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes{0}));
    // Width and height, high byte first; 0x4E20 is 20000. They start at offset 16, after the
    // signature (8), the chunk length (4) and the chunk type (4).
    const uint8_t size[] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    std::memcpy(file.data() + 16, size, sizeof size);
    // The checksum covers the chunk type and the 13 data bytes, 17 in all from offset 12, and is
    // stored right after them at 29. Without renewing it, the decode could fail on the checksum
    // and the size limit would not be tested.
    const uint32_t crc = ChunkCrc(file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    CDecodedImage image;
    EXPECT_FALSE(CPngDecoder().Decode(ViewOf(file), &image));
    EXPECT_EQ(image.pixels, nullptr);
}

} // namespace
} // namespace zj::misc::imagelib
