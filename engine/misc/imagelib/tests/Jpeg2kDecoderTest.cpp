/*
 * Encodes tiny JPEG 2000 pictures in memory, decodes them with CJpeg2kDecoder and compares pixels,
 * log texts and memory growth with known values. Component and Codestream describe a picture,
 * EncodeJ2k turns it into bytes, and Decode passes a view of those bytes to a fresh decoder. The
 * size-limit tests patch a valid file after encoding, so a decode reaches the limit check with an
 * otherwise real header. Sample scaling and sYCC conversion are also called directly, for inputs
 * that a decoded file does not deliver. Log counts and memory readings are differences, so their
 * starting point must be taken before the decode.
 */
#include "engine/misc/imagelib/ImageLib.h"
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"
#include "engine/misc/imagelib/jpeg2k/jpeg2k_color.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bgra;
using imagetest::Bytes;
using imagetest::CLogWatch;
using imagetest::PixelAt;
using imagetest::SJ2kComponent;
using imagetest::SJ2kPicture;
using imagetest::ViewOf;

// The number of samples must fit the subsampling: a component with dx 2 in a picture 5 wide has 3
// columns, not 5. The defaults of 1 mean one sample per pixel.
SJ2kComponent Component(uint32_t precision, bool isSigned, std::vector<int32_t> samples, uint32_t dx = 1, uint32_t dy = 1)
{
    SJ2kComponent comp;
    comp.precision = precision;
    comp.isSigned = isSigned;
    comp.samples = std::move(samples);
    comp.dx = dx;
    comp.dy = dy;
    return comp;
}

// Codec and colour space stay at the defaults of SJ2kPicture; tests that need a JP2 file or sYCC
// set them on the returned picture before encoding.
SJ2kPicture Codestream(uint32_t width, uint32_t height, std::vector<SJ2kComponent> components)
{
    SJ2kPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = std::move(components);
    return picture;
}

// ViewOf does not copy, so the file bytes must outlive the call. The decoder is a temporary and
// keeps no state from one decode to the next.
bool Decode(const Bytes& file, int kind, CDecodedImage* image) { return CJpeg2kDecoder(kind).Decode(ViewOf(file), image); }

// One sample and the 8-bit value it must become. The name ends up in the GoogleTest test name, so
// it must be unique and made of letters, digits or underscores.
struct SPrecisionCase {
    const char* name;
    uint32_t precision;
    bool isSigned;
    int32_t sample;
    uint8_t expected;
};

class Jpeg2kPrecisionTest : public ::testing::TestWithParam<SPrecisionCase> {};

// Checks the same number twice: through a whole encoded 1 x 1 file, and through ScaleJpeg2kSample
// alone. If just the first fails, the fault lies outside the scaling. A single component is grey,
// so it fills blue, green and red, and alpha becomes 255.
TEST_P(Jpeg2kPrecisionTest, ScalesSamplesToEightBits)
{
    const SPrecisionCase& c = GetParam();
    const Bytes file = imagetest::EncodeJ2k(Codestream(1, 1, {Component(c.precision, c.isSigned, {c.sample})}));
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, CJpeg2kDecoder::kCodestream, &image));
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{c.expected, c.expected, c.expected, 255}));
    EXPECT_EQ(ScaleJpeg2kSample(c.sample, c.precision, c.isSigned), c.expected);
}

// Unsigned samples are stretched so that the largest value gives 255: for 4 bits 8 * 255 / 15 =
// 136, for 2 bits 1 * 255 / 3 = 85. For 12 bits 2048 * 255 / 4095 is about 127.5 and 128 is
// expected, so cutting off the fraction would fail. Signed 8-bit samples are first moved up by
// 128: -128 gives 0, 0 gives 128 and 127 gives 255.
INSTANTIATE_TEST_SUITE_P(Samples, Jpeg2kPrecisionTest,
                         ::testing::Values(SPrecisionCase{"Four15", 4, false, 15, 255}, SPrecisionCase{"Four8", 4, false, 8, 136},
                                           SPrecisionCase{"Twelve4095", 12, false, 4095, 255},
                                           SPrecisionCase{"Twelve2048", 12, false, 2048, 128},
                                           SPrecisionCase{"One1", 1, false, 1, 255}, SPrecisionCase{"One0", 1, false, 0, 0},
                                           SPrecisionCase{"Two3", 2, false, 3, 255}, SPrecisionCase{"Two1", 2, false, 1, 85},
                                           SPrecisionCase{"Three7", 3, false, 7, 255},
                                           SPrecisionCase{"Eight200", 8, false, 200, 200},
                                           SPrecisionCase{"SignedMinimum", 8, true, -128, 0},
                                           SPrecisionCase{"SignedMaximum", 8, true, 127, 255},
                                           SPrecisionCase{"SignedZero", 8, true, 0, 128}),
                         [](const ::testing::TestParamInfo<SPrecisionCase>& info) { return info.param.name; });

// Out-of-range samples must stop at 0 or 255 and not wrap in the byte. Unclamped, 300 would become
// 44, and the 2-bit sample 9 would scale to 765 and become 253. The signed -300 is still -172
// after adding 128, so it ends at 0.
TEST(Jpeg2kScale, ClampsSamplesOutsideTheirRange)
{
    EXPECT_EQ(ScaleJpeg2kSample(300, 8, false), 255);
    EXPECT_EQ(ScaleJpeg2kSample(-5, 4, false), 0);
    EXPECT_EQ(ScaleJpeg2kSample(-300, 8, true), 0);
    EXPECT_EQ(ScaleJpeg2kSample(9, 2, false), 255);
}

// Components arrive as red, green, blue, alpha, while the decoded bytes are blue, green, red,
// alpha; hence 10, 20, 30, 40 is expected as 30, 20, 10, 40. Two different alphas show that the
// value is taken per pixel.
TEST(Jpeg2kDecoder, FourComponentsCarryAlpha)
{
    const Bytes file = imagetest::EncodeJ2k(Codestream(
        2, 1,
        {Component(8, false, {10, 11}), Component(8, false, {20, 21}), Component(8, false, {30, 31}),
         Component(8, false, {40, 255})}));
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, CJpeg2kDecoder::kCodestream, &image));
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{30, 20, 10, 40}));
    EXPECT_EQ(PixelAt(image, 1, 0), (Bgra{31, 21, 11, 255}));
}

TEST(Jpeg2kDecoder, ThreeComponentsAreOpaqueRgb)
{
    const Bytes file = imagetest::EncodeJ2k(
        Codestream(1, 1, {Component(8, false, {1}), Component(8, false, {2}), Component(8, false, {3})}));
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, CJpeg2kDecoder::kCodestream, &image));
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{3, 2, 1, 255}));
}

// The file is well formed, so the refusal is about the component count and not about parsing. A
// refused decode must leave the image without pixels and log the message once.
TEST(Jpeg2kDecoder, TwoComponentsAreUnsupported)
{
    const Bytes file =
        imagetest::EncodeJ2k(Codestream(1, 1, {Component(8, false, {1}), Component(8, false, {2})}));
    CLogWatch logged("[jpeg2k][3]: Unsupported input data.");
    CDecodedImage image;
    EXPECT_FALSE(Decode(file, CJpeg2kDecoder::kCodestream, &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(logged.Count(), 1u);
}

TEST(Jpeg2kDecoder, GarbageFailsToReadTheHeader)
{
    // These are the start-of-codestream and size markers, so the bytes pass for a codestream by
    // signature and the failure comes from the header that follows.
    Bytes garbage{0xFF, 0x4F, 0xFF, 0x51};
    for (int i = 0; i < 60; ++i)
        garbage.push_back(static_cast<uint8_t>(i * 37));
    CLogWatch logged("[jpeg2k][3]: Failed to read the header.");
    CDecodedImage image;
    EXPECT_FALSE(Decode(garbage, CJpeg2kDecoder::kCodestream, &image));
    EXPECT_EQ(logged.Count(), 1u);
    // Chosen by its signature, the same happens through the library's entry.
    EXPECT_FALSE(DecodeImageFile(fs::CPath(), &image, ViewOf(garbage)));
    // The watch counts from its construction, so 2 means one message from each of the two calls.
    EXPECT_EQ(logged.Count(), 2u);
}

// Overwrites four bytes in place, highest first, so the file keeps its length: 30000 (0x7530) is
// stored as 00 00 75 30. The caller must make sure that at + 4 does not pass the end.
void PutBigEndian32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A real file whose size marker then states another picture and tile size.
struct HostileJ2kCase {
    const char* name;
    // Selects both the container that is encoded and the decoder kind that reads it.
    OPJ_CODEC_FORMAT codec;
    uint32_t side;     // width and height
    uint32_t tileSide; // tile width and height
    // The text after the "[jpeg2k][3]: " prefix, which the test adds.
    const char* logged;
};

// GoogleTest finds this by argument-dependent lookup and shows the name for a failed case instead
// of the raw bytes of the struct.
void PrintTo(const HostileJ2kCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileJ2kTest : public ::testing::TestWithParam<HostileJ2kCase> {};

// Refused before OpenJPEG allocates the planes, or before it sets up every tile.
TEST_P(HostileJ2kTest, IsRefusedWithoutAllocatingThePicture)
{
    const HostileJ2kCase& c = GetParam();
    SJ2kPicture picture = Codestream(2, 2, {Component(8, false, {1, 2, 3, 4})});
    picture.codec = c.codec;
    Bytes file = imagetest::EncodeJ2k(picture);
    const uint8_t siz[] = {0xFF, 0x4F, 0xFF, 0x51};
    // In a JP2 file the codestream comes after the container's boxes, so its markers are not at
    // offset 0 and have to be searched for.
    const auto found = std::search(file.begin(), file.end(), std::begin(siz), std::end(siz));
    ASSERT_NE(found, file.end());
    const size_t at = static_cast<size_t>(found - file.begin());
    // Counted from the start-of-codestream marker, width is at 8, height at 12, tile width at 24
    // and tile height at 28; the picture offsets at 16 to 23 stay untouched. In the JP2 case the
    // container's own header still states 2 x 2, so the limit has to be applied to the
    // codestream's size.
    PutBigEndian32(file, at + 8, c.side);
    PutBigEndian32(file, at + 12, c.side);
    PutBigEndian32(file, at + 24, c.tileSide);
    PutBigEndian32(file, at + 28, c.tileSide);
    const int kind = c.codec == OPJ_CODEC_JP2 ? CJpeg2kDecoder::kJp2 : CJpeg2kDecoder::kCodestream;

    CLogWatch logged(std::string("[jpeg2k][3]: ") + c.logged);
    // Read after encoding, so the encoder's memory is already part of the peak. The peak never
    // falls, so the check below sees just what the decode adds to it.
    const uint64_t before = imagetest::PeakResidentBytes();
    CDecodedImage image;
    EXPECT_FALSE(Decode(file, kind, &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(logged.Count(), 1u);
    EXPECT_LT(imagetest::PeakResidentBytes(), before + imagetest::kRefusalMemorySlack);
}

// At 4 bytes per pixel, 30000 x 30000 would take 3.6 GB and 10000 x 10000 would take 400 MB, both
// far above the 48 MiB slack. The last case is a small picture, but tiles of one pixel make 255 *
// 255 = 65025 of them, so the tile count alone must refuse it.
INSTANTIATE_TEST_SUITE_P(
    Headers, HostileJ2kTest,
    ::testing::Values(HostileJ2kCase{"Codestream30000", OPJ_CODEC_J2K, 30000, 30000, "The picture is larger than allowed."},
                      HostileJ2kCase{"Jp210000", OPJ_CODEC_JP2, 10000, 10000, "The picture is larger than allowed."},
                      HostileJ2kCase{"OnePixelTiles", OPJ_CODEC_J2K, 255, 1, "The picture has more tiles than allowed."}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is a valid codestream, so the kind passed to the constructor is what makes the decode
// fail.
TEST(Jpeg2kDecoder, UnknownKindIsRefused)
{
    const Bytes file = imagetest::EncodeJ2k(Codestream(1, 1, {Component(8, false, {1})}));
    CDecodedImage image;
    EXPECT_FALSE(Decode(file, 7, &image));
}

// Width and height differ, so exchanged outputs would be noticed.
TEST(Jpeg2kDecoder, InfoGivesTheSize)
{
    const Bytes file = imagetest::EncodeJ2k(Codestream(3, 2, {Component(8, false, {1, 2, 3, 4, 5, 6})}));
    int width = 0;
    int height = 0;
    EXPECT_TRUE(CJpeg2kDecoder(CJpeg2kDecoder::kCodestream).GetInfo(ViewOf(file), &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

// ---- sYCC ----

int Clamp255(int value) { return std::clamp(value, 0, 255); }

// The expected colour of luma y with chroma cb, cr (8 bits).
Bgra Sycc(int y, int cb, int cr)
{
    // Chroma is stored around 128; moving it to zero gives the signed differences that the
    // formulas use.
    cb -= 128;
    cr -= 128;
    // The casts cut toward zero, and the pixels are compared exactly, so the cuts must stay where
    // they are: green cuts the sum of both terms, not each term. For y 40, cb 60, cr 220 the
    // differences are -68 and 92; red is 40 + 128 = 168, green 40 - 42 clamps to 0, and blue 40 -
    // 120 clamps to 0.
    const int r = Clamp255(y + static_cast<int>(1.402 * cr));
    const int g = Clamp255(y - static_cast<int>(0.344 * cb + 0.714 * cr));
    const int b = Clamp255(y + static_cast<int>(1.772 * cb));
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255};
}

// dx and dy tell how many pixels across and down share one chroma sample.
struct SSyccLayout {
    const char* name;
    uint32_t dx;
    uint32_t dy;
};

class Jpeg2kSyccTest : public ::testing::TestWithParam<SSyccLayout> {};

// The odd size 5 x 3 leaves the last chroma column and row with fewer pixels than a full block,
// which is where a wrong index would show.
TEST_P(Jpeg2kSyccTest, JP2IsConvertedWithTheSyccFormulas)
{
    constexpr uint32_t kWidth = 5;
    constexpr uint32_t kHeight = 3;
    const uint32_t dx = GetParam().dx;
    const uint32_t dy = GetParam().dy;
    // Rounded up, so the edge pixels have chroma too: with dx and dy of 2 this gives 3 x 2
    // samples, where rounding down would give 2 x 1.
    const uint32_t cw = (kWidth + dx - 1) / dx;
    const uint32_t ch = (kHeight + dy - 1) / dy;
    std::vector<int32_t> luma;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
        luma.push_back(static_cast<int32_t>(40 + 11 * i));
    std::vector<int32_t> cb;
    std::vector<int32_t> cr;
    for (uint32_t i = 0; i < cw * ch; ++i) {
        // The mask keeps the values within 8 bits. Cb climbs from 60 past 128, so both signs of
        // the difference occur; cr falls from 220 by 17 per sample.
        cb.push_back(static_cast<int32_t>((60 + 23 * i) & 0xFF));
        cr.push_back(static_cast<int32_t>((220 + 256 - 17 * i) & 0xFF));
    }
    SJ2kPicture picture = Codestream(kWidth, kHeight,
                                     {Component(8, false, luma), Component(8, false, cb, dx, dy),
                                      Component(8, false, cr, dx, dy)});
    picture.codec = OPJ_CODEC_JP2;
    picture.colourSpace = OPJ_CLRSPC_SYCC;
    const Bytes file = imagetest::EncodeJ2k(picture);
    CDecodedImage image;
    ASSERT_TRUE(Decode(file, CJpeg2kDecoder::kJp2, &image));
    // PixelAt does not check its coordinates, so a wrong size must end the test before the loops.
    ASSERT_EQ(image.width, static_cast<int>(kWidth));
    ASSERT_EQ(image.height, static_cast<int>(kHeight));
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // A chroma sample is repeated over its block without smoothing. For 2 x 2 blocks,
            // pixel (4, 2) takes (2 / 2) * 3 + 4 / 2 = 5, the last of the six samples.
            const uint32_t c = (y / dy) * cw + x / dx;
            EXPECT_EQ(PixelAt(image, static_cast<int>(x), static_cast<int>(y)), Sycc(luma[y * kWidth + x], cb[c], cr[c]))
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Jpeg2kSyccTest,
                         ::testing::Values(SSyccLayout{"Sycc420", 2, 2}, SSyccLayout{"Sycc422", 2, 1},
                                           SSyccLayout{"Sycc444", 1, 1}),
                         [](const ::testing::TestParamInfo<SSyccLayout>& info) { return info.param.name; });

// One chroma sample for four columns is not among the converted layouts. The decode still succeeds
// and takes the components as red, green and blue, so 10, 50, 60 comes out as 60, 50, 10. Pixel 3
// shows that the single chroma sample is spread over the whole row.
TEST(Jpeg2kSycc, OtherLayoutIsReportedAndTakenAsRgb)
{
    SJ2kPicture picture = Codestream(4, 1,
                                     {Component(8, false, {10, 20, 30, 40}), Component(8, false, {50}, 4, 1),
                                      Component(8, false, {60}, 4, 1)});
    picture.codec = OPJ_CODEC_JP2;
    picture.colourSpace = OPJ_CLRSPC_SYCC;
    const Bytes file = imagetest::EncodeJ2k(picture);
    CDecodedImage image;
    ::testing::internal::CaptureStderr();
    // The result is kept and asserted later: a failed ASSERT here would leave the test with the
    // capture of stderr still open.
    const bool decoded = Decode(file, CJpeg2kDecoder::kJp2, &image);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(decoded);
    EXPECT_NE(printed.find("jpeg2k_color.cpp:"), std::string::npos);
    EXPECT_NE(printed.find(":color_sycc_to_rgb\n\tCAN NOT CONVERT\n"), std::string::npos);
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{60, 50, 10, 255}));
    EXPECT_EQ(PixelAt(image, 3, 0), (Bgra{60, 50, 40, 255}));
}

// Calls the conversion directly, because the decoder refuses files of two components. The image
// must be relabelled grey while its sample stays 77.
TEST(Jpeg2kSycc, TwoComponentsAreOnlyMarkedGrey)
{
    opj_image_cmptparm_t parameters[2] = {};
    for (opj_image_cmptparm_t& p : parameters) {
        p.dx = p.dy = 1;
        p.w = p.h = 1;
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(2, parameters, OPJ_CLRSPC_SYCC);
    image->comps[0].data[0] = 77;
    color_sycc_to_rgb(image);
    EXPECT_EQ(image->color_space, OPJ_CLRSPC_GRAY);
    EXPECT_EQ(image->comps[0].data[0], 77);
    // The test owns the image that opj_image_create made. The checks above are EXPECTs, so a
    // failed one still reaches this call.
    opj_image_destroy(image);
}

} // namespace
} // namespace zj::misc::imagelib
