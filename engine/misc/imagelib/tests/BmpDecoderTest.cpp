/*
 * Tests the BMP decoder with small files built in memory. Helper functions describe pictures,
 * imagetest::EncodeBmp turns them into bytes, and two parameterised suites check the decoded
 * pixels or the refusal. Separate tests cover peak memory on a large picture and reading the size
 * alone. Expected pixels are written blue, green, red, alpha with the top row first, whatever
 * order the file stores.
 */
#include "engine/misc/imagelib/BmpDecoder.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"

#include <gtest/gtest.h>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bgra;
using imagetest::Bytes;
using imagetest::PixelAt;
using imagetest::SBmpPicture;
using imagetest::ViewOf;

// Rows padded to 4 bytes, in the order given.
Bytes Rows(const std::vector<Bytes>& rows)
{
    Bytes out;
    for (Bytes row : rows) {
        // BMP rows end on a 4-byte boundary: two 24-bit pixels take 6 bytes and are padded to (6 +
        // 3) / 4 * 4 = 8. The row is a copy, so the caller's list is not changed.
        row.resize((row.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Sets only the fields every case needs; the others keep the defaults of SBmpPicture until a
// caller changes them. A negative height stands for rows stored top first.
SBmpPicture Picture(int32_t width, int32_t height, uint16_t bits, Bytes rows)
{
    SBmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.rows = std::move(rows);
    return picture;
}

struct SBmpCase {
    const char* name;
    SBmpPicture picture;
    std::vector<Bgra> expected; // top row first
};

SBmpPicture BottomUp24()
{
    // Stored bottom row first: the top row is (red, green), the bottom one (blue, white).
    return Picture(2, 2, 24, Rows({{255, 0, 0, 255, 255, 255}, {0, 0, 255, 0, 255, 0}}));
}

// The same picture as BottomUp24 with its rows swapped and the height negative, so both cases
// expect the same pixels.
SBmpPicture TopDown24()
{
    return Picture(2, -2, 24, Rows({{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}));
}

SBmpPicture Palette8()
{
    // The indices 2, 0, 1 pick blue, red and green from a palette stored as red, green, blue. They
    // are out of order, so a decoder that ignored them would fail.
    SBmpPicture picture = Picture(3, 1, 8, Rows({{2, 0, 1}}));
    picture.palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    return picture;
}

SBmpPicture Palette1()
{
    // Nine pixels need a second byte, which checks the step from one byte to the next. The highest
    // bit is the leftmost pixel.
    SBmpPicture picture = Picture(9, 1, 1, Rows({{0x80, 0x80}})); // pixels 0 and 8 set
    picture.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    return picture;
}

SBmpPicture Bitfields565()
{
    // The little-endian words are 0xF800, 0x07E0 and 0x001F, each filling exactly one mask: pure
    // red, green and blue. Full 5-bit and 6-bit channels must both become 255.
    SBmpPicture picture = Picture(3, 1, 16, Rows({{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}}));
    picture.compression = 3;
    picture.masks = {0xF800, 0x07E0, 0x001F};
    return picture;
}

SBmpPicture Plain555()
{
    return Picture(1, 1, 16, Rows({{0x1F, 0x7C}})); // 0x7C1F: red 31, blue 31
}

SBmpPicture Plain32()
{
    // The fourth byte is reserved in a plain 32-bit file: the pixels are opaque.
    return Picture(2, 1, 32, Rows({{10, 20, 30, 0, 40, 50, 60, 99}}));
}

// The fourth mask makes the last byte alpha, so 0 and 128 must come through, unlike in Plain32
// where that byte is ignored.
SBmpPicture AlphaMask32()
{
    SBmpPicture picture = Picture(2, 1, 32, Rows({{10, 20, 30, 0, 40, 50, 60, 128}}));
    picture.headerSize = 108;
    picture.compression = 3;
    picture.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    return picture;
}

// The same pixels and masks with a 40-byte header, which has no room for masks of its own;
// compression 6 announces that they follow it, alpha included.
SBmpPicture AlphaMaskAfterInfoHeader()
{
    SBmpPicture picture = AlphaMask32();
    picture.headerSize = 40;
    picture.compression = 6;
    return picture;
}

class BmpDecodeTest : public ::testing::TestWithParam<SBmpCase> {};

TEST_P(BmpDecodeTest, GivesBgraPixelsTopRowFirst)
{
    const Bytes file = imagetest::EncodeBmp(GetParam().picture);
    CDecodedImage image;
    ASSERT_TRUE(CBmpDecoder().Decode(ViewOf(file), &image));
    // Stops the test when the pixel count differs, because the loop below indexes expected by the
    // decoded size.
    ASSERT_EQ(image.width * image.height, static_cast<int>(GetParam().expected.size()));
    EXPECT_EQ(image.frameCount, 1);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            EXPECT_EQ(PixelAt(image, x, y), GetParam().expected[y * image.width + x]) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpDecodeTest,
    ::testing::Values(
        SBmpCase{"BottomUp24", BottomUp24(), {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}}},
        SBmpCase{"TopDown24", TopDown24(), {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}}},
        SBmpCase{"Palette8", Palette8(), {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}},
        SBmpCase{"Palette1", Palette1(),
                 {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                  {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        SBmpCase{"Bitfields565", Bitfields565(), {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}},
        SBmpCase{"Plain555", Plain555(), {{255, 0, 255, 255}}},
        SBmpCase{"Plain32", Plain32(), {{10, 20, 30, 255}, {40, 50, 60, 255}}},
        SBmpCase{"AlphaMask32", AlphaMask32(), {{10, 20, 30, 0}, {40, 50, 60, 128}}},
        SBmpCase{"AlphaMaskAfterInfoHeader", AlphaMaskAfterInfoHeader(), {{10, 20, 30, 0}, {40, 50, 60, 128}}}),
    [](const ::testing::TestParamInfo<SBmpCase>& info) { return info.param.name; });

// Holds finished bytes instead of a picture, so that a case can also be a damaged file.
struct SRefusedCase {
    const char* name;
    Bytes file;
};

// Differs from the accepted Palette8 picture only in its compression value.
Bytes Rle8()
{
    SBmpPicture picture = Palette8();
    picture.compression = 1;
    return imagetest::EncodeBmp(picture);
}

Bytes Truncated()
{
    // One missing byte at the end is enough for the file to be refused.
    Bytes file = imagetest::EncodeBmp(BottomUp24());
    file.pop_back();
    return file;
}

Bytes UnknownHeader()
{
    SBmpPicture picture = BottomUp24();
    // Takes the accepted BottomUp24 picture and changes only the header size, to one the decoder
    // is expected to refuse.
    picture.headerSize = 64;
    return imagetest::EncodeBmp(picture);
}

Bytes Huge()
{
    // 30000 x 30000 pixels would need 3.6 GB decoded.
    return imagetest::EncodeBmp(Picture(30000, 30000, 24, Bytes{}));
}

class BmpRefuseTest : public ::testing::TestWithParam<SRefusedCase> {};

TEST_P(BmpRefuseTest, GivesFalse)
{
    CDecodedImage image;
    EXPECT_FALSE(CBmpDecoder().Decode(ViewOf(GetParam().file), &image));
    // A refused file must also leave the picture without pixels.
    EXPECT_EQ(image.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefuseTest,
                         ::testing::Values(SRefusedCase{"Rle8", Rle8()}, SRefusedCase{"Truncated", Truncated()},
                                           SRefusedCase{"UnknownHeader", UnknownHeader()}, SRefusedCase{"Huge", Huge()},
                                           SRefusedCase{"OnlySignature", Bytes{'B', 'M'}}),
                         [](const ::testing::TestParamInfo<SRefusedCase>& info) { return info.param.name; });

// A large 1-bit file (4 MiB for 8192 x 4096) is decoded straight into the picture: the
// peak grows by the picture and a little, never by a second copy of it.
TEST(BmpDecoder, ALargePictureIsDecodedWithoutASecondCopy)
{
    constexpr int kWidth = 8192;
    constexpr int kHeight = 4096;
    // Each row takes 8192 / 8 = 1024 bytes, already a multiple of 4, so no padding is needed. The
    // byte 0x0F gives four pixels of palette entry 0, then four of entry 1.
    SBmpPicture picture = Picture(kWidth, kHeight, 1, Bytes(kWidth / 8 * kHeight, 0x0F));
    picture.palette = {10, 20, 30, 0, 40, 50, 60, 0};
    // The bottom row (stored first) starts with a set bit.
    picture.rows[0] = 0x80;
    const Bytes file = imagetest::EncodeBmp(picture);
    // Measured after the file is built, so the file's own memory is not counted as growth.
    const uint64_t before = imagetest::PeakResidentBytes();
    CDecodedImage image;
    ASSERT_TRUE(CBmpDecoder().Decode(ViewOf(file), &image));
    // 8192 x 4096 x 4 is 134,217,728 bytes, or 128 MiB, so a second copy would show clearly in the
    // peak.
    const uint64_t pictureBytes = uint64_t{kWidth} * kHeight * 4;
    EXPECT_LT(imagetest::PeakResidentBytes(), before + pictureBytes + imagetest::kRefusalMemorySlack);
    // In the top row, 0x0F makes pixel 0 entry 0 and pixel 7 entry 1. Pixel 0 of the bottom row is
    // entry 1 through its 0x80 byte, which also proves that the rows were turned over.
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(image, 7, 0), (Bgra{40, 50, 60, 255}));
    EXPECT_EQ(PixelAt(image, 0, kHeight - 1), (Bgra{40, 50, 60, 255}));
    EXPECT_EQ(PixelAt(image, kWidth - 1, kHeight - 1), (Bgra{40, 50, 60, 255}));
}

TEST(BmpDecoder, InfoReadsTheHeader)
{
    int width = 0;
    int height = 0;
    const Bytes file = imagetest::EncodeBmp(TopDown24());
    EXPECT_TRUE(CBmpDecoder().GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, 2);
    // The file stores the height as -2; the size must be reported without the sign.
    EXPECT_EQ(height, 2);
}

} // namespace
} // namespace zj::misc::imagelib
