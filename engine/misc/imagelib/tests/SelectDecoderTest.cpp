/*
 * Checks how a decoder is chosen for a picture, by the extension of its name or by the first bytes
 * of its data, and how the library's entry functions combine the two. A known extension decides
 * alone; otherwise the signature of the block or of the file on disk is used. KindOf turns the
 * chosen object into an enum value, so the tables can state the expected decoder. CLogWatch
 * separates failures that must be logged from those that must stay silent.
 */
#include "engine/misc/imagelib/BmpDecoder.h"
#include "engine/misc/imagelib/GifDecoder.h"
#include "engine/misc/imagelib/ImageLib.h"
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/PngDecoder.h"
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"
#include "engine/misc/imagelib/tests/ImageLibTestSupport.h"
#include "engine/core/TextConversion.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <typeinfo>

namespace zj::misc::imagelib {
namespace {

using imagetest::Bytes;
using imagetest::CLogWatch;
using imagetest::ViewOf;

// Just the start of the message: the path and a closing quote follow, so a test can count the
// message for one path or, with this prefix, for any path.
constexpr const char* kUnknownType = "Image type must be png, jpg, gif, bmp, j2k, jp2, jpt, j2c, jpc. File: '";
constexpr const char* kUnknownSignature = "Image type does not satisfy any of known signatures.";

enum class EDecoder { None, Png, Jpeg, Gif, Bmp, Codestream, Jp2, Jpt };

// Recovers the concrete class by dynamic_cast. The three JPEG 2000 kinds share one class and are
// told apart by GetKind, where a kind other than the first two is reported as Jpt. None stands for
// a null pointer as well as for a class not tried here.
EDecoder KindOf(const std::shared_ptr<CImageDecoder>& decoder)
{
    if (!decoder)
        return EDecoder::None;
    if (dynamic_cast<CPngDecoder*>(decoder.get()))
        return EDecoder::Png;
    if (dynamic_cast<CJpegDecoder*>(decoder.get()))
        return EDecoder::Jpeg;
    if (dynamic_cast<CGifDecoder*>(decoder.get()))
        return EDecoder::Gif;
    if (dynamic_cast<CBmpDecoder*>(decoder.get()))
        return EDecoder::Bmp;
    auto* j2k = dynamic_cast<CJpeg2kDecoder*>(decoder.get());
    if (j2k == nullptr)
        return EDecoder::None;
    switch (j2k->GetKind()) {
    case CJpeg2kDecoder::kCodestream:
        return EDecoder::Codestream;
    case CJpeg2kDecoder::kJp2:
        return EDecoder::Jp2;
    default:
        return EDecoder::Jpt;
    }
}

struct SNameCase {
    const char16_t* path;
    EDecoder expected;
};

class SelectByNameTest : public ::testing::TestWithParam<SNameCase> {};

// The null block leaves the name as the sole source of the choice.
TEST_P(SelectByNameTest, PicksTheDecoderOfTheExtensionWithoutReadingTheFile)
{
    // None of these files exists: a known extension is chosen by its name alone.
    EXPECT_EQ(KindOf(SelectDecoderByName(fs::CPath(GetParam().path), nullptr)), GetParam().expected);
}

// Upper and mixed case must match too. In "dir.png\\x.jpc" and "a.b.gif" just the text after the
// last dot counts, and j2c and jpc share the codestream decoder with j2k.
INSTANTIATE_TEST_SUITE_P(Extensions, SelectByNameTest,
                         ::testing::Values(SNameCase{u"a.png", EDecoder::Png}, SNameCase{u"photo.JPG", EDecoder::Jpeg},
                                           SNameCase{u"x.Gif", EDecoder::Gif}, SNameCase{u"x.bmp", EDecoder::Bmp},
                                           SNameCase{u"x.j2k", EDecoder::Codestream}, SNameCase{u"x.jp2", EDecoder::Jp2},
                                           SNameCase{u"x.JPT", EDecoder::Jpt}, SNameCase{u"x.j2c", EDecoder::Codestream},
                                           SNameCase{u"dir.png\\x.jpc", EDecoder::Codestream},
                                           SNameCase{u"folder/a.b.gif", EDecoder::Gif}));

// "jpeg" is not among the known extensions, "jpg" is. Without a block to load the file into, there
// is no fallback to the signature, so the message must name the path.
TEST(SelectByName, UnknownExtensionWithoutBlockLogsAndGivesNull)
{
    CLogWatch logged(std::string(kUnknownType) + "photo.jpeg'");
    EXPECT_EQ(SelectDecoderByName(fs::CPath(u"photo.jpeg"), nullptr), nullptr);
    EXPECT_EQ(logged.Count(), 1u);
}

// Watches the prefix without a path, so a message for any name would be counted. An empty path
// gives null with and without a block.
TEST(SelectByName, EmptyPathGivesNullSilently)
{
    CLogWatch logged(kUnknownType);
    fs::CDataBlock block;
    EXPECT_EQ(SelectDecoderByName(fs::CPath(), &block), nullptr);
    EXPECT_EQ(SelectDecoderByName(fs::CPath(), nullptr), nullptr);
    EXPECT_EQ(logged.Count(), 0u);
}

TEST(SelectByName, UnknownExtensionWithBlockIsChosenBySignatureOfTheFile)
{
    platform::os::test::CTestFolder folder;
    const std::string path = folder / "photo.jpeg";
    const Bytes jpeg = imagetest::EncodeJpeg(2, 2, 1, JCS_GRAYSCALE, Bytes(4, 200));
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are on
    // disk before the decoder looks for them.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());

    fs::CDataBlock block;
    // The unknown extension makes the function load the file and hand its bytes back through the
    // block, so the caller can decode without reading again. The caller then has to release the
    // block, as done below.
    const std::shared_ptr<CImageDecoder> decoder = SelectDecoderByName(fs::CPath(core::Utf8ToWide(path)), &block);
    EXPECT_EQ(KindOf(decoder), EDecoder::Jpeg);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.size, jpeg.size());
    EXPECT_EQ(fs::CDataBlock::Release(&block), core::kResultOk);

    // The entry that takes just a path goes the same way from name to signature, and notes the
    // path in the image.
    CDecodedImage image;
    EXPECT_TRUE(DecodeImage(fs::CPath(core::Utf8ToWide(path)), &image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.sourcePath.GetText(), core::Utf8ToWide(path));
}

TEST(SelectByName, UnknownExtensionOfAFileWithUnknownBytesGivesNull)
{
    platform::os::test::CTestFolder folder;
    const std::string path = folder / "notes.txt";
    std::ofstream(path) << "plain text";
    fs::CDataBlock block;
    CLogWatch logged(kUnknownSignature);
    EXPECT_EQ(SelectDecoderByName(fs::CPath(core::Utf8ToWide(path)), &block), nullptr);
    // After a failed choice the block is empty, so the caller has nothing to release.
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(logged.Count(), 1u);
    // A file that cannot be found gives null as well. The log was counted before this call, so the
    // test says nothing about what is logged here.
    EXPECT_EQ(SelectDecoderByName(fs::CPath(core::Utf8ToWide(folder / "missing.dat")), &block), nullptr);
}

struct SSignatureCase {
    const char* name;
    Bytes bytes;
    EDecoder expected;
    // True where the bytes must be reported as matching no signature.
    bool logs;
};

class SelectBySignatureTest : public ::testing::TestWithParam<SSignatureCase> {};

// Checks choice and log together: a match must not log, and a mismatch must log once.
TEST_P(SelectBySignatureTest, FollowsTheSignatureTable)
{
    CLogWatch logged(kUnknownSignature);
    EXPECT_EQ(KindOf(SelectDecoderBySignature(ViewOf(GetParam().bytes))), GetParam().expected);
    EXPECT_EQ(logged.Count(), GetParam().logs ? 1u : 0u);
}

// Keeps the low byte of each value, so characters and numbers can be mixed in one list.
Bytes Of(std::initializer_list<int> values)
{
    Bytes out;
    for (const int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The short cases mark how many bytes a signature needs: two for BMP, three for JPEG, while "GIF"
// without its version is not enough. JP2 is recognised by its 12-byte box and also by the four
// bytes 0D 0A 87 0A alone. The single byte 0x42 is half of the BMP signature and must be logged as
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SelectBySignatureTest,
    ::testing::Values(
        SSignatureCase{"Png", Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), EDecoder::Png, false},
        // Seven bytes of the PNG signature are not enough, and match nothing else.
        SSignatureCase{"ShortPng", Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}), EDecoder::None, true},
        SSignatureCase{"JpegOfThreeBytes", Of({0xFF, 0xD8, 0xFF}), EDecoder::Jpeg, false},
        SSignatureCase{"Gif89a", Of({'G', 'I', 'F', '8', '9', 'a'}), EDecoder::Gif, false},
        SSignatureCase{"Gif87a", Of({'G', 'I', 'F', '8', '7', 'a', 0}), EDecoder::Gif, false},
        SSignatureCase{"GifOfThreeBytes", Of({'G', 'I', 'F'}), EDecoder::None, true},
        SSignatureCase{"Bmp", Of({'B', 'M'}), EDecoder::Bmp, false},
        SSignatureCase{"Jp2Box", Of({0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}), EDecoder::Jp2, false},
        SSignatureCase{"Jp2Short", Of({0x0D, 0x0A, 0x87, 0x0A}), EDecoder::Jp2, false},
        SSignatureCase{"Codestream", Of({0xFF, 0x4F, 0xFF, 0x51, 0}), EDecoder::Codestream, false},
        SSignatureCase{"FourUnknownBytes", Of({1, 2, 3, 4}), EDecoder::None, true},
        SSignatureCase{"OneByte", Of({0x42}), EDecoder::None, true}),
    [](const ::testing::TestParamInfo<SSignatureCase>& info) { return info.param.name; });

// The first two blocks point at a full PNG signature, so the changed kind or size is what makes
// them fail. Such blocks count as no input, not as unknown input, hence no message.
TEST(SelectBySignature, BlocksWithoutDataSizeOrOwnerGiveNullSilently)
{
    const Bytes png = Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    CLogWatch logged(kUnknownSignature);
    fs::CDataBlock notOwned = ViewOf(png);
    notOwned.kind = fs::kBlockNotOwned;
    fs::CDataBlock empty = ViewOf(png);
    empty.size = 0;
    EXPECT_EQ(SelectDecoderBySignature(notOwned), nullptr);
    EXPECT_EQ(SelectDecoderBySignature(empty), nullptr);
    EXPECT_EQ(SelectDecoderBySignature(fs::CDataBlock()), nullptr);
    EXPECT_EQ(logged.Count(), 0u);
}

TEST(DecodeImageFile, FallsBackToTheBlockSignatureAndEmptiesTheSourcePath)
{
    const Bytes png = imagetest::EncodePngFromBgra(1, 1, Bytes{1, 2, 3, 4});
    CDecodedImage image;
    // Preset with a text and kind 3 to show that decoding from a block clears both, since the
    // picture then has no file of its own.
    image.sourcePath = fs::CPath(u"old", 3);
    EXPECT_TRUE(DecodeImageFile(fs::CPath(u"no-extension"), &image, ViewOf(png)));
    EXPECT_TRUE(image.sourcePath.IsEmpty());
    EXPECT_EQ(image.sourcePath.GetKind(), 0);
    int width = 0;
    int height = 0;
    // Here the extension is known and fits the bytes. Below, the same bytes under a .gif name must
    // fail, because the signature is not consulted once the name has decided.
    EXPECT_TRUE(GetImageFileInfo(fs::CPath(u"picture.png"), &width, &height, ViewOf(png)));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    // The name wins over the bytes.
    EXPECT_FALSE(GetImageFileInfo(fs::CPath(u"picture.gif"), &width, &height, ViewOf(png)));
}

TEST(FileExtension, IsTheTextAfterTheLastDotOrTheWholeName)
{
    EXPECT_EQ(GetFileExtension(u"a/b.c/file.PVR"), u"PVR");
    EXPECT_EQ(GetFileExtension(u"noext"), u"noext");
    EXPECT_TRUE(IsExtension(u"PvR", "pvr"));
    // The code 0x0176 has the low byte 0x76, which is 'v'. A comparison that cut characters to one
    // byte would wrongly accept it.
    EXPECT_FALSE(IsExtension(u"p\u0176r", "pvr"));
    // A matching beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(IsExtension(u"pvrlzo", "pvr"));
}

} // namespace
} // namespace zj::misc::imagelib
