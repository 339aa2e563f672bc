// PVR containers and their LZO wrapping: headers, checked lengths, the two buffers and
// the pixels that reach a surface.
#include "engine/graphics/PvrContainer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/tests/FactoryTestSupport.h"

#include <lzo/lzo1x.h>

#include <gtest/gtest.h>

namespace zj::graphics {
namespace {

using test::Bytes;

// Builds PVR files byte by byte, wraps some of them with LZO, and checks what the readers accept
// and what they report. Numbers go into the header least significant byte first, whatever the
// machine's own order. Pvr makes the plain file and Lzo compresses it and appends a trailer with a
// size, which tests may state wrongly. Tables cover pixel types, headers and refused containers.
// The last test follows two pixels from a compressed file to the texels of a surface.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A PVR file: the header with its fields, then data bytes.
Bytes Pvr(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t dataLength, const Bytes& data,
          const char* tag = "PVR!")
{
    // Fields not written below stay 0. The vector has its full size from the start, because PutU32
    // and the copies write in place and do not grow it.
    Bytes file(kPvrHeaderSize + data.size(), 0);
    PutU32(file, 0, kPvrHeaderSize);
    PutU32(file, 4, height);
    PutU32(file, 8, width);
    PutU32(file, 16, 0x8000 | pixelType); // flag bits above the pixel type are ignored
    PutU32(file, 20, dataLength);
    // Copies exactly four bytes, so tag must have at least four characters.
    std::memcpy(file.data() + 44, tag, 4);
    std::copy(data.begin(), data.end(), file.begin() + kPvrHeaderSize);
    return file;
}

// The file compressed with LZO1X and the trailer stating size.
Bytes Lzo(const Bytes& file, uint32_t stated)
{
    // The library must be initialised before its first use. A static local does this once, however
    // often the function is called.
    static const bool initialised = lzo_init() == LZO_E_OK;
    EXPECT_TRUE(initialised);
    // LZO makes data that does not compress slightly larger. This is the library's worst case for
    // the output, and a smaller buffer could be overrun.
    Bytes out(file.size() + file.size() / 16 + 64 + 3);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // Passed by address: the call replaces it with the compressed length.
    lzo_uint length = out.size();
    EXPECT_EQ(lzo1x_1_compress(file.data(), file.size(), out.data(), &length, work.data()), LZO_E_OK);
    // The trailer takes 8 bytes, a zero word and then the stated size. It follows the stream
    // directly, so a reader finds it from the end.
    out.resize(length + 8);
    PutU32(out, length, 0);
    PutU32(out, length + 4, stated);
    return out;
}

// The truthful form: the trailer states the real size of file.
Bytes Lzo(const Bytes& file) { return Lzo(file, static_cast<uint32_t>(file.size())); }

struct STypeCase {
    uint32_t pixelType;
    int32_t format;
};

class PvrPixelTypeTest : public ::testing::TestWithParam<STypeCase> {};

TEST_P(PvrPixelTypeTest, MapsToTheEngineFormat)
{
    EXPECT_EQ(PvrPixelTypeToFormat(GetParam().pixelType), GetParam().format);
    // 256 bytes are enough for 8 x 8 pixels of four bytes, the largest case in the table. A
    // refusal therefore comes from the pixel type and not from missing data.
    const Bytes file = Pvr(GetParam().pixelType, 8, 8, 64, Bytes(256, 0));
    CPvrInfo info;
    // Relies on the unknown format having the value 0: such a type makes the parse fail and still
    // leaves format at 0.
    EXPECT_EQ(ParsePvrInfo(file.data(), static_cast<uint32_t>(file.size()), &info), GetParam().format != 0);
    EXPECT_EQ(info.format, GetParam().format);
}

// Several type numbers may lead to one format, as 2 and 19 do. The last two rows are numbers
// without a format.
INSTANTIATE_TEST_SUITE_P(Types, PvrPixelTypeTest,
                         ::testing::Values(STypeCase{0, PixelFormatBGRA4}, STypeCase{1, PixelFormatBGRA5551},
                                           STypeCase{2, PixelFormatRGB565}, STypeCase{19, PixelFormatRGB565},
                                           STypeCase{5, PixelFormatBGRA8}, STypeCase{16, PixelFormatRGBA4},
                                           STypeCase{17, PixelFormatRGBA5551}, STypeCase{18, PixelFormatRGBA8},
                                           STypeCase{24, PixelFormatPVRTC2}, STypeCase{25, PixelFormatPVRTC4},
                                           STypeCase{32, PixelFormatDXT1}, STypeCase{34, PixelFormatDXT3},
                                           STypeCase{36, PixelFormatDXT5}, STypeCase{54, PixelFormatETC1},
                                           STypeCase{64, PixelFormatA8}, STypeCase{3, PixelFormatUnknown},
                                           STypeCase{33, PixelFormatUnknown}));

// The name becomes part of the test's name, so it may hold only letters and digits. dataSize is
// compared just for accepted files.
struct SHeaderCase {
    const char* name;
    Bytes file;
    bool accepted;
    uint32_t dataSize;
};

class PvrHeaderTest : public ::testing::TestWithParam<SHeaderCase> {};

TEST_P(PvrHeaderTest, IsCheckedAgainstTheData)
{
    CPvrInfo info;
    const Bytes& file = GetParam().file;
    EXPECT_EQ(ParsePvrInfo(file.data(), static_cast<uint32_t>(file.size()), &info), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(info.dataSize, GetParam().dataSize);
    }
}

using test::Truncated;

// For plain pixels the stated length counts and must fit the file: 2 x 2 x 4 bytes are 16, and 17
// is refused. For PVRTC the size comes from the dimensions, so the stated 999 does not matter: 16
// x 16 at 4 bits are 128 bytes. One byte less than the computed size is refused, as are a width of
// 0 and one of 70000, which does not fit 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Headers, PvrHeaderTest,
    ::testing::Values(SHeaderCase{"Plain", Pvr(5, 2, 2, 16, Bytes(16, 1)), true, 16},
                      SHeaderCase{"WrongTag", Pvr(5, 2, 2, 16, Bytes(16, 1), "PVR?"), false, 0},
                      SHeaderCase{"DataLengthPastTheFile", Pvr(5, 2, 2, 17, Bytes(16, 1)), false, 0},
                      SHeaderCase{"ShorterThanTheHeader", Truncated(Pvr(5, 2, 2, 0, Bytes()), 51), false, 0},
                      // 16 x 4 PVRTC2: both block counts at their minimum of 2, 32 bytes.
                      SHeaderCase{"Pvrtc2Minimum", Pvr(24, 16, 4, 0, Bytes(32, 0)), true, 32},
                      SHeaderCase{"Pvrtc2Short", Pvr(24, 16, 4, 0, Bytes(31, 0)), false, 0},
                      SHeaderCase{"Pvrtc4", Pvr(25, 16, 16, 999, Bytes(128, 0)), true, 128},
                      SHeaderCase{"ZeroWidth", Pvr(5, 0, 2, 0, Bytes()), false, 0},
                      SHeaderCase{"TooWide", Pvr(64, 70000, 1, 0, Bytes()), false, 0}),
    [](const ::testing::TestParamInfo<SHeaderCase>& info) { return info.param.name; });

TEST(LzoContainer, UnwrapsIntoTheSharedBufferUpToItsSize)
{
    // A 1 x 1 A8 file padded to exactly the shared buffer's size.
    Bytes file = Pvr(64, 1, 1, 1, Bytes(kLzoStaticBufferSize - kPvrHeaderSize, 7));
    const Bytes container = Lzo(file);
    // The counters run on through the whole process, so the test compares differences.
    const CLzoBufferUse before = GetLzoBufferUse();
    CLzoOutput out;
    ASSERT_TRUE(DecompressLzoContainer(container.data(), static_cast<uint32_t>(container.size()), &out));
    EXPECT_EQ(out.size, kLzoStaticBufferSize);
    // No heap block means that out does not own the bytes. They lie in the shared buffer and
    // should be read before another container is unwrapped.
    EXPECT_EQ(out.heap, nullptr);
    EXPECT_EQ(0, std::memcmp(out.data, file.data(), file.size()));
    EXPECT_EQ(GetLzoBufferUse().shared, before.shared + 1);
    EXPECT_EQ(GetLzoBufferUse().heap, before.heap);

    // One byte more crosses the limit, and the output must move to a heap block owned by out.
    file.push_back(9);
    const Bytes larger = Lzo(file);
    ASSERT_TRUE(DecompressLzoContainer(larger.data(), static_cast<uint32_t>(larger.size()), &out));
    EXPECT_EQ(out.size, kLzoStaticBufferSize + 1);
    EXPECT_EQ(out.data, out.heap.get());
    // Reads the added last byte, to show that the output was not cut at the shared buffer's size.
    EXPECT_EQ(out.data[kLzoStaticBufferSize], 9);
    EXPECT_EQ(GetLzoBufferUse().heap, before.heap + 1);
}

struct SLzoCase {
    const char* name;
    Bytes container;
};

class LzoRefusedTest : public ::testing::TestWithParam<SLzoCase> {};

TEST_P(LzoRefusedTest, IsRefused)
{
    CLzoOutput out;
    const Bytes& container = GetParam().container;
    EXPECT_FALSE(DecompressLzoContainer(container.data(), static_cast<uint32_t>(container.size()), &out));
    // A refusal must leave no pointer behind, even when decompression had already begun.
    EXPECT_EQ(out.data, nullptr);
}

// A valid file, so the containers made from it below are wrong in the stated size alone.
const Bytes kSmallPvr = Pvr(5, 2, 2, 16, Bytes(16, 3));

// The stated size must match the unpacked size exactly, and one byte off in either direction is
// refused. A size below the PVR header or above the limit is refused too. "EightBytes" is a
// trailer with no stream in front of it.
INSTANTIATE_TEST_SUITE_P(
    Containers, LzoRefusedTest,
    ::testing::Values(SLzoCase{"EightBytes", Bytes{0, 0, 0, 0, 68, 0, 0, 0}},
                      SLzoCase{"StatedUnderTheHeader", Lzo(Bytes(40, 1), 40)},
                      SLzoCase{"StatedOverTheLimit", Lzo(kSmallPvr, kLzoMaxSize + 1)},
                      SLzoCase{"StatedLargerThanTheStream", Lzo(kSmallPvr, static_cast<uint32_t>(kSmallPvr.size() + 1))},
                      SLzoCase{"StatedSmallerThanTheStream", Lzo(kSmallPvr, static_cast<uint32_t>(kSmallPvr.size() - 1))},
                      SLzoCase{"Garbage", Bytes(64, 0xEE)}),
    [](const ::testing::TestParamInfo<SLzoCase>& info) { return info.param.name; });

TEST(PvrImageInfo, ReadsContainersByTheirNameInAnyCase)
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    // 4 x 2 pixels of four bytes give the 32 data bytes.
    const Bytes file = Pvr(18, 4, 2, 32, Bytes(32, 0));
    EXPECT_TRUE(ReadImageInfo(zj::fs::CPath(u"a/B.PVR"), &width, &height, &format, file.data(),
                              static_cast<uint32_t>(file.size())));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(format, PixelFormatRGBA8);
    // The same file, wrapped. The extension decides how the bytes are read, and the contents must
    // agree with it.
    const Bytes container = Lzo(file);
    EXPECT_TRUE(ReadImageInfo(zj::fs::CPath(u"b.PvrLzo"), &width, &height, &format, container.data(),
                              static_cast<uint32_t>(container.size())));
    EXPECT_TRUE(ReadImageInfo(zj::fs::CPath(u"b.lzo"), &width, &height, &format, container.data(),
                              static_cast<uint32_t>(container.size())));
    // An LZO name over an unwrapped file, and the other way round.
    EXPECT_FALSE(ReadImageInfo(zj::fs::CPath(u"b.lzo"), &width, &height, &format, file.data(),
                               static_cast<uint32_t>(file.size())));
    EXPECT_FALSE(ReadImageInfo(zj::fs::CPath(u"b.pvr"), &width, &height, &format, container.data(),
                               static_cast<uint32_t>(container.size())));
    EXPECT_TRUE(IsPvrContainerName(zj::fs::CPath(u"x.pvr")));
    // A name without '.' is its own extension.
    EXPECT_TRUE(IsPvrContainerName(zj::fs::CPath(u"pvr")));
    EXPECT_FALSE(IsPvrContainerName(zj::fs::CPath(u"picture")));
    EXPECT_FALSE(IsPvrContainerName(zj::fs::CPath(u"x.png")));
}

class PvrSurfaceTest : public test::CFactoryTest {};

TEST_F(PvrSurfaceTest, MappedFileInfoAndPixelsReachTheSurface)
{
    StartWindowed(32, 32, 32, 32);
    // RGBA8 pixels (red, green) compressed: converted to BGRA8 on upload.
    const Bytes container = Lzo(Pvr(18, 2, 1, 8, Bytes{255, 0, 0, 255, 0, 255, 0, 128}));
    const zj::fs::CPath path = WriteFile("pixels.pvrlzo", container);
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    // With null data and size 0 the bytes come from the file at path; otherwise the given bytes
    // are used.
    ASSERT_TRUE(ReadImageInfo(path, &width, &height, &format, nullptr, 0));
    EXPECT_EQ(format, PixelFormatRGBA8);
    // Size and format come from the image info, since loading requires a surface that fits the
    // image.
    CSurface surface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, format);
    ASSERT_EQ(surface.Create(), 0u);
    ASSERT_TRUE(LoadImageFile(path, &surface, container.data(), static_cast<uint32_t>(container.size())));
    EXPECT_EQ(test::TextureTexels(surface.PeekTexture()), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u}));
    ASSERT_TRUE(LoadImageFile(path, &surface, nullptr, 0));

    CSurface other(4, 4, 0, PixelFormatBGRA8);
    ASSERT_EQ(other.Create(), 0u);
    // A 4 x 4 surface does not fit the 2 x 1 image, and the load is refused instead of filling a
    // part. A null surface is refused as well.
    EXPECT_FALSE(LoadImageFile(path, &other, container.data(), static_cast<uint32_t>(container.size())));
    EXPECT_FALSE(LoadImageFile(path, nullptr, container.data(), static_cast<uint32_t>(container.size())));
}

} // namespace
} // namespace zj::graphics
