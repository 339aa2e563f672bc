/*
 * Builds WebM files in memory, opens them with a stream and checks what the stream reports,
 * decodes and seeks to; it also covers the memory reader under the stream and the YUV to BGRA
 * conversion after it. In the stream tests the path is the same: a spec becomes file bytes, Open
 * indexes the frames, decoding moves a cursor and yields a picture, and the picture is converted
 * and compared with the colour in the spec. The bytes stay alive for as long as a stream reads
 * them. Decoded colours are compared within a tolerance because VP8 is lossy, while two decodes of
 * one file must match exactly. One test needs the mkvmerge program to be installed.
 */
#include "engine/graphics/WebMStream.h"
#include "engine/graphics/YuvConversion.h"
#include "engine/graphics/tests/WebMFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zj::graphics {
namespace {

using zj::test::BuildWebM;
using zj::test::MakeFrames;
using zj::test::SWebMFrameSpec;
using zj::test::SWebMSpec;

// Applied to each BGRA channel after conversion, not to the YUV values in the spec.
constexpr int kVp8Tolerance = 10; // VP8 at a low quantiser keeps solid colours this close

// The centre pixel of the stream's current picture, converted.
std::vector<uint8_t> Picture(const CWebMStream& stream)
{
    // The buffer takes the track's size, not the decoded image's, and holds the whole picture in
    // rows of w pixels. It starts at zero, so an image smaller than the track leaves zeros in the
    // part it does not reach.
    const uint32_t w = static_cast<uint32_t>(stream.GetWidth());
    const uint32_t h = static_cast<uint32_t>(stream.GetHeight());
    std::vector<uint8_t> pixels(size_t{w} * h * 4, 0);
    ConvertYuvToBgra(pixels.data(), stream.CurrentImage(), w, h);
    return pixels;
}

// Checks one pixel against the frame's colour. The width must be the row width that pixels was
// made with: at width 48, pixel (20, 8) starts at byte (8 * 48 + 20) * 4 = 1616. Alpha is compared
// exactly, since the conversion without an alpha picture writes 255 and no codec loss touches it.
void ExpectColour(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y,
                  const SWebMFrameSpec& frame)
{
    uint8_t expected[4];
    zj::test::ExpectedBgra(frame.y, frame.u, frame.v, expected);
    const uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], expected[c], kVp8Tolerance) << "channel " << c << " at " << x << "," << y;
    EXPECT_EQ(p[3], 255);
}

// The duration is frames * step, so the last frame lasts one step like the others: 4 frames of 40
// ms give 160. Tests that need another ending overwrite the duration afterwards.
SWebMSpec Spec(uint32_t frames, int64_t step, uint32_t keyEvery)
{
    SWebMSpec spec;
    spec.frames = MakeFrames(frames, step, keyEvery);
    spec.duration = static_cast<double>(frames * step);
    return spec;
}

// nullData is separate from an empty data vector so that a null pointer with a non-zero size and a
// valid pointer with size zero are tried as two different inputs.
struct SOpenCase {
    const char* name;
    std::vector<uint8_t> data;
    bool nullData;
    bool opens;
};

// The EBML header of our own files followed by body.
std::vector<uint8_t> EbmlHeaderThen(const std::vector<uint8_t>& body)
{
    // The header is a 4-byte ID, an 8-byte size field and the payload. The first size byte,
    // file[4], only marks the field's length, so the payload size is the big-endian number in
    // file[5] to file[11]; a payload of 35 bytes would keep 47 in all. This holds only while the
    // fixture writes that size in the 8-byte form.
    std::vector<uint8_t> file = BuildWebM(Spec(1, 40, 0));
    const size_t headerSize = 4 + 8 + ((size_t{file[5]} << 48 | size_t{file[6]} << 40 | size_t{file[7]} << 32 |
                                        size_t{file[8]} << 24 | size_t{file[9]} << 16 | size_t{file[10]} << 8 |
                                        file[11]));
    file.resize(headerSize);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<SOpenCase> OpenCases()
{
    // A well-formed file with audio blocks and no video track, so a refusal comes from the missing
    // track and not from damaged bytes.
    SWebMSpec audio = Spec(4, 40, 0);
    audio.videoTrack = false;
    audio.audioTrack = true;
    std::vector<uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'v', 'i', 'd', 'e', 'o'};
    // A segment whose Info and its Title claim a terabyte the file does not hold.
    const std::vector<uint8_t> hostile = {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0x15, 0x49, 0xA9, 0x66, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10,
                                          0x7B, 0xA9, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 'x'};
    return {
        {"audio only", BuildWebM(audio), false, false},
        {"null data", {}, true, false},
        {"zero size", {}, false, false},
        {"not webm", text, false, false},
        {"sizes beyond the file", EbmlHeaderThen(hostile), false, false},
        {"video", BuildWebM(Spec(4, 40, 0)), false, true},
    };
}

TEST(WebMStream, OpenTable)
{
    for (const SOpenCase& c : OpenCases()) {
        CWebMStream stream;
        // An empty vector may return a null data(), which would turn the zero size case into a
        // second null case. This byte supplies a real address for it.
        static const uint8_t one = 0;
        const uint8_t* data = c.nullData ? nullptr : (c.data.empty() ? &one : c.data.data());
        const uint32_t size = c.nullData ? 16 : static_cast<uint32_t>(c.data.size());
        // The return value and IsOpen must agree, so a refused file may not leave the stream
        // looking open.
        EXPECT_EQ(stream.Open(data, size), c.opens) << c.name;
        EXPECT_EQ(stream.IsOpen(), c.opens) << c.name;
    }
}

TEST(WebMStream, ReadsSizeDurationAndFrameTimes)
{
    // Width and height differ, so a mix-up of the two would show.
    SWebMSpec spec = Spec(6, 40, 3);
    spec.width = 48;
    spec.height = 16;
    // Ten ms more than six frames of 40 ms. The last frame starts at 200 and must run to the end
    // of the file, 50 ms, rather than repeat the 40 ms step.
    spec.duration = 250;
    const auto file = BuildWebM(spec);
    CWebMStream stream;
    ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(stream.GetWidth(), 48);
    EXPECT_EQ(stream.GetHeight(), 16);
    EXPECT_EQ(stream.GetDuration(), 250);
    const auto& frames = stream.GetFrames();
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].time, static_cast<int64_t>(i * 40));
        EXPECT_EQ(frames[i].duration, i + 1 < frames.size() ? 40 : 250 - 200);
        EXPECT_EQ(frames[i].key, i % 3 == 0);
    }
    // The frame buffer size must be exactly that of the largest encoded frame, so that one buffer
    // can hold whichever frame comes next.
    size_t largest = 0;
    for (const auto& f : frames)
        largest = std::max<size_t>(largest, f.size);
    EXPECT_EQ(stream.GetFrameBufferSize(), largest);
    // Every frame decodes to its colour.
    for (size_t i = 0; i < frames.size(); ++i) {
        stream.DecodeNext();
        ExpectColour(Picture(stream), 48, 20, 8, spec.frames[i]);
    }
}

TEST(WebMStream, TimecodeScaleGivesMilliseconds)
{
    // The step of 0 is a placeholder, as the times are set below in units of 0.1 ms. Frame 3 is at
    // 1500 units, which is 150 ms, and the duration of 2000 units is 200 ms, leaving 50 ms for
    // that frame.
    SWebMSpec spec = Spec(4, 0, 0);
    spec.timecodeScale = 100000; // 0.1 ms units
    for (size_t i = 0; i < spec.frames.size(); ++i)
        spec.frames[i].time = static_cast<int64_t>(i) * 500; // 50 ms apart
    spec.duration = 2000;                                    // 200 ms
    const auto file = BuildWebM(spec);
    CWebMStream stream;
    ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(stream.GetDuration(), 200);
    ASSERT_EQ(stream.GetFrames().size(), 4u);
    EXPECT_EQ(stream.GetFrames()[3].time, 150);
    EXPECT_EQ(stream.GetFrames()[3].duration, 50);
}

TEST(WebMStream, SkipsOtherTracksAndEmptyBlocksAndDecodesFrameZeroOfLacedBlocks)
{
    // Runs the same checks on both ways of storing frames, plain blocks and block groups.
    for (bool blockGroups : {false, true}) {
        SWebMSpec spec = Spec(6, 40, 2);
        spec.audioTrack = true;
        spec.laced = true;
        spec.blockGroups = blockGroups;
        // Frame 4, due at 160 ms, gets no data. Frame 3 at 120 then lasts until frame 5 at 200,
        // hence the 80 ms below, and from index 4 on the stream's frame i is the spec's frame i +
        // 1.
        spec.frames[4].empty = true;
        const auto file = BuildWebM(spec);
        CWebMStream stream;
        ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
        const auto& frames = stream.GetFrames();
        ASSERT_EQ(frames.size(), 5u) << blockGroups;
        EXPECT_EQ(frames[3].duration, 80) << "the empty block counts for nothing";
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].key, spec.frames[i < 4 ? i : i + 1].key) << i;
        CWebMBlockCursor& cursor = *stream.GetCursor();
        for (size_t i = 0; i < 5; ++i) {
            stream.DecodeNext();
            EXPECT_EQ(cursor.CurrentTime(), spec.frames[i < 4 ? i : i + 1].time);
            ExpectColour(Picture(stream), 32, 16, 16, spec.frames[i < 4 ? i : i + 1]);
        }
        // The cursor has no block after the fifth. The count is 5 although each block holds its
        // frame twice, so a laced block costs one decode.
        EXPECT_EQ(cursor.Next(), nullptr);
        EXPECT_EQ(stream.GetDecodeCount(), 5u);
    }
}

TEST(WebMStream, TruncatedFileKeepsWholeFrames)
{
    const SWebMSpec spec = Spec(8, 40, 4);
    auto file = BuildWebM(spec);
    CWebMStream whole;
    ASSERT_TRUE(whole.Open(file.data(), static_cast<uint32_t>(file.size())));
    const SWebMFrame last = whole.GetFrames().back();
    // Cuts the file in the middle of the last frame's data. Opening must still succeed, with the
    // seven complete frames listed and the partial one left out.
    file.resize(static_cast<size_t>(last.offset + last.size / 2));
    CWebMStream cut;
    ASSERT_TRUE(cut.Open(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(cut.GetFrames().size(), 7u);
    // One call more than there are frames: a call past the end must not count as a decode.
    for (int i = 0; i < 8; ++i)
        cut.DecodeNext();
    EXPECT_EQ(cut.GetDecodeCount(), 7u);
}

// A frame the decoder refuses leaves no picture: the one before it lived only until that
// decode, and a refused key frame of another size frees it.
TEST(WebMStream, DamagedFrameLeavesNoPicture)
{
    // Every frame is a key frame, so the third can be decoded without the damaged second.
    SWebMSpec spec = Spec(3, 40, 1);
    std::vector<uint8_t> file = BuildWebM(spec);
    CWebMStream probe;
    ASSERT_TRUE(probe.Open(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_EQ(probe.GetFrames().size(), 3u);
    const SWebMFrame damaged = probe.GetFrames()[1];
    // The probe only serves to find where the second frame lies; it is closed before the bytes
    // under it change.
    probe.Close();
    // A VP8 key frame begins with a 10-byte header, its start code at bytes 3 to 5. The size check
    // makes sure that the byte flipped next belongs to this frame.
    ASSERT_GT(damaged.size, 10u);
    file[damaged.offset + 3] ^= 0xFF; // the key frame's start code

    CWebMStream stream;
    ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
    stream.DecodeNext();
    ASSERT_NE(stream.CurrentImage(), nullptr);
    stream.DecodeNext();
    EXPECT_EQ(stream.CurrentImage(), nullptr);
    stream.DecodeNext();
    ASSERT_NE(stream.CurrentImage(), nullptr);
    ExpectColour(Picture(stream), 32, 16, 16, spec.frames[2]);
}

// Key frames larger than the track are decoded (and cut to it when shown) up to 4096
// pixels a side; one past that and the track's size is not decoded at all.
TEST(WebMStream, AKeyFrameLargerThanItsTrackAnd4096IsNotDecoded)
{
    // frameWidth and frameHeight are the encoded size; the track's header stays at 32 x 32 in each
    // case.
    struct SCase {
        uint32_t frameWidth;
        uint32_t frameHeight;
        bool decoded;
    };
    // Each side is taken past the limit on its own, so a check of only the width or only the
    // height would fail one of the last two cases. 16 x 16 shows that a frame smaller than the
    // track is accepted too.
    for (const SCase& c : {SCase{32, 32, true}, SCase{16, 16, true}, SCase{64, 32, true}, SCase{4096, 16, true},
             SCase{4098, 16, false}, SCase{16, 4098, false}}) {
        SWebMSpec spec = Spec(2, 40, 1);
        spec.frameWidth = c.frameWidth;
        spec.frameHeight = c.frameHeight;
        const std::vector<uint8_t> file = BuildWebM(spec);
        CWebMStream stream;
        // Opening succeeds even for the frames that are too large, and the width reported is the
        // track's. The limit takes effect only when the frame is decoded.
        ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_EQ(stream.GetWidth(), 32);
        stream.DecodeNext();
        EXPECT_EQ(stream.CurrentImage() != nullptr, c.decoded) << c.frameWidth << " x " << c.frameHeight;
        if (c.decoded) {
            // The decoded image keeps its own width; cutting it to the track is left to the
            // conversion.
            EXPECT_EQ(stream.CurrentImage()->d_w, c.frameWidth);
        }
    }
}

TEST(MkvReader, ReadsOnlyWholeRanges)
{
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ZJMkvReader reader;
    // After a refused OpenMemory the reader holds nothing, so Length must fail as well.
    EXPECT_EQ(reader.OpenMemory(nullptr, 8), -1);
    int64_t total = 0, available = 0;
    EXPECT_EQ(reader.Length(&total, &available), -1);
    ASSERT_EQ(reader.OpenMemory(data, 8), 0);
    EXPECT_EQ(reader.Length(&total, &available), 0);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(available, 8);
    uint8_t out[8] = {};
    // Position 2 and length 4 give data[2] to data[5], the values 3 to 6.
    EXPECT_EQ(reader.Read(2, 4, out), 0);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[3], 6);
    uint8_t untouched[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Bytes 6 to 9 are asked for and only 6 and 7 exist. The read must fail as a whole instead of
    // delivering the two it has.
    EXPECT_EQ(reader.Read(6, 4, untouched), -1) << "a short read copies nothing";
    EXPECT_EQ(untouched[0], 9);
    // Position 8 is the first one past the end, so even a single byte there is out of range.
    EXPECT_EQ(reader.Read(8, 1, untouched), -1);
    EXPECT_EQ(reader.Read(-1, 1, untouched), -1);
    EXPECT_EQ(reader.Read(0, -1, untouched), -1);
    // A read of no bytes inside the data succeeds.
    EXPECT_EQ(reader.Read(3, 0, untouched), 0);
}

// A stream opened over its own copy of the file.
struct SOpened {
    // Uses EXPECT because the fatal ASSERT macros return from the function, which a constructor
    // does not allow. A failed open is therefore reported and the test goes on.
    explicit SOpened(const SWebMSpec& spec) : file(BuildWebM(spec))
    {
        EXPECT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
    }
    // Declared before the stream so that it is destroyed after it; the stream is opened on this
    // vector's memory.
    std::vector<uint8_t> file;
    CWebMStream stream;
};

// One seek and its expected cost. Note the units: decodedUpTo is a frame index, target and
// firstDecoded are in ms. Cases give the cost as a count in decodes, as the starting frame in
// firstDecoded, or as both.
struct SSeekCase {
    const char* name;
    int64_t decodedUpTo; // frames decoded straight before the seek (index), -1 none
    int64_t target;      // ms
    int64_t decodes;     // decoder calls the seek makes; -1 to not check
    int64_t firstDecoded; // time of the frame the seek starts decoding at; -1 to not check
};

// 12 frames 40 ms apart, key frames at 0, 4 and 8; duration 480.
class WebMSeek : public testing::TestWithParam<SSeekCase> {};

TEST_P(WebMSeek, DecodesFromTheRightFrameAndMatchesAStraightDecode)
{
    const SSeekCase& c = GetParam();
    const SWebMSpec spec = Spec(12, 40, 4);
    SOpened seeking(spec);
    // With decodedUpTo at -1 nothing is decoded, so the seek starts on a freshly opened stream.
    for (int64_t i = 0; i <= c.decodedUpTo; ++i)
        seeking.stream.DecodeNext();
    const std::vector<uint8_t> before = Picture(seeking.stream);
    const uint64_t decodesBefore = seeking.stream.GetDecodeCount();
    seeking.stream.Seek(c.target);
    const int64_t made = static_cast<int64_t>(seeking.stream.GetDecodeCount() - decodesBefore);
    if (c.decodes >= 0) {
        EXPECT_EQ(made, c.decodes);
    }
    if (c.firstDecoded >= 0) {
        // Turns the first and last decoded frames into a count, both included. For the seek to 400
        // the cursor lands on frame 10 and decoding starts at the key frame at 320, frame 8, so 10
        // - 8 + 1 = 3 decodes; carrying on from frame 1 would take 9.
        EXPECT_EQ(made, seeking.stream.GetCursor()->CurrentTime() / 40 - c.firstDecoded / 40 + 1);
    }
    // No frame covers the duration itself or anything later. Such a seek must decode nothing and
    // keep the picture, and the comparison below would have no frame to aim at.
    if (c.target >= 480) {
        EXPECT_EQ(made, 0);
        EXPECT_EQ(Picture(seeking.stream), before);
        return;
    }
    EXPECT_TRUE(seeking.stream.GetCursor()->Covers(c.target));
    // Decodes a second stream from frame 0 up to the frame that covers the target, 215 / 40 = 5
    // for instance. Both streams read identical bytes, so the pictures must be equal without any
    // tolerance, which proves that the seek skipped no frame that the target depends on.
    SOpened straight(spec);
    for (int64_t i = 0; i <= c.target / 40; ++i)
        straight.stream.DecodeNext();
    EXPECT_EQ(Picture(seeking.stream), Picture(straight.stream)) << "pixel for pixel";
}

// Frame i covers 40 i up to 40 i + 39. From frame 4 to 240 ms means decoding frames 5 and 6, so 2;
// from frame 10 back to 170 ms lands on key frame 4 itself, so 1.
INSTANTIATE_TEST_SUITE_P(Cases, WebMSeek,
                         testing::Values(SSeekCase{"to the duration", 2, 480, 0, -1},
                                         SSeekCase{"inside the current frame", 5, 215, 0, -1},
                                         SSeekCase{"two frames forward", 4, 240, 2, -1},
                                         SSeekCase{"backwards", 10, 200, -1, 160},
                                         SSeekCase{"backwards onto a key frame", 10, 170, 1, 160},
                                         SSeekCase{"forward past a key frame", 1, 400, -1, 320},
                                         SSeekCase{"from the start", -1, 120, 4, 0},
                                         SSeekCase{"forward over the decoded frame", 5, 280, 2, -1}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so other characters become
                             // underscores: "to the duration" is to_the_duration. Two cases must
                             // not differ only in such characters.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(WebMStream, DecodeAheadKeepsTheCursorAndSkipCatchesUp)
{
    SWebMSpec spec = Spec(6, 40, 0);
    // The times become 0, 40, 80, 80, 120, 160, so frame 2 lasts 0 ms and frame 3 lasts from 80 to
    // 120.
    spec.frames[3].time = spec.frames[2].time; // frames 2 and 3 share a time
    spec.frames[4].time = 120;
    spec.frames[5].time = 160;
    SOpened opened(spec);
    CWebMStream& stream = opened.stream;
    CWebMBlockCursor& cursor = *stream.GetCursor();
    stream.DecodeNext();
    // Decoding ahead changes the picture but not the cursor: the picture is already frame 1 while
    // the cursor stays at time 0. The returned count is what Skip needs afterwards to bring the
    // cursor level with the picture.
    EXPECT_EQ(stream.DecodeAhead(), 1u);
    EXPECT_EQ(cursor.CurrentTime(), 0);
    ExpectColour(Picture(stream), 32, 4, 4, spec.frames[1]);
    stream.Skip(1);
    EXPECT_EQ(cursor.CurrentTime(), 40);

    // Frame 2 lasts nothing, so the next interval is frame 3's, and the cursor stays.
    int64_t time = -5, duration = -5;
    // Both outputs start at -5, a value no frame has, so a call that leaves them unwritten is
    // caught.
    stream.PeekNextInterval(&time, &duration);
    EXPECT_EQ(time, 80);
    EXPECT_EQ(duration, 40);
    EXPECT_EQ(cursor.CurrentTime(), 40);
    // From frame 1 it decodes frame 2, which is never due for display, and goes on to frame 3.
    // Frame 2 cannot simply be dropped, since frame 3 may be predicted from it.
    EXPECT_EQ(stream.DecodeAhead(), 2u) << "decodes through the frame of no duration";
    EXPECT_EQ(cursor.CurrentTime(), 40);
    ExpectColour(Picture(stream), 32, 4, 4, spec.frames[3]);
    stream.Skip(2);
    EXPECT_EQ(cursor.GetPosition(), 3u);

    // Only frames 4 and 5 are left, so this runs off the end. With no next frame, the peek must
    // write 0 to both outputs instead of keeping the earlier values.
    stream.Skip(10);
    stream.PeekNextInterval(&time, &duration);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(duration, 0);
}

// Inputs are y, u, v and the luma of the alpha picture; outputs are in the byte order of the
// buffer, blue first.
struct SYuvConversionCase {
    const char* name;
    uint8_t y, u, v, alpha;
    uint8_t b, g, r, a;
};

class YuvConversion : public testing::TestWithParam<SYuvConversionCase> {};

// A w x h picture of one YUV colour (and an alpha picture of luma alpha).
struct SSolidPicture {
    // Fills row by row through the stride, which may be larger than the width. Chroma planes have
    // half the size rounded up, so a width of 3 has 2 chroma columns. The struct owns the planes
    // and frees them in its destructor, so it must not be copied.
    SSolidPicture(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v)
    {
        vpx_img_alloc(&image, VPX_IMG_FMT_I420, w, h, 16);
        for (uint32_t row = 0; row < h; ++row)
            std::memset(image.planes[0] + row * image.stride[0], y, w);
        for (uint32_t row = 0; row < (h + 1) / 2; ++row) {
            std::memset(image.planes[1] + row * image.stride[1], u, (w + 1) / 2);
            std::memset(image.planes[2] + row * image.stride[2], v, (w + 1) / 2);
        }
    }
    ~SSolidPicture() { vpx_img_free(&image); }
    vpx_image_t image;
};

TEST_P(YuvConversion, GivesTheStatedColour)
{
    const SYuvConversionCase& c = GetParam();
    SSolidPicture colour(2, 2, c.y, c.u, c.v);
    SSolidPicture alpha(2, 2, c.alpha, 128, 128);
    uint8_t out[16] = {};
    // Alpha comes from the second picture's luma. Checking the last of the four pixels, at byte
    // 12, shows that the conversion reaches the second row and column.
    ConvertYuvToBgraWithAlpha(out, &colour.image, &alpha.image, 2, 2);
    EXPECT_EQ(out[12], c.b);
    EXPECT_EQ(out[13], c.g);
    EXPECT_EQ(out[14], c.r);
    EXPECT_EQ(out[15], c.a);
    // Reuses the buffer with the earlier alpha still in it, so an alpha of 255 proves that the
    // plain conversion writes that byte itself.
    ConvertYuvToBgra(out, &colour.image, 2, 2);
    EXPECT_EQ(out[0], c.b);
    EXPECT_EQ(out[1], c.g);
    EXPECT_EQ(out[2], c.r);
    EXPECT_EQ(out[3], 255);
}

// The alpha luma is stretched from video range as well: 16 becomes 0, 235 becomes 254 and 236
// reaches 255. The extreme cases check clamping: blue in extremeHigh comes to (298 * 239 + 516 *
// 127 + 128) >> 8 = 534 and must be stored as 255, not wrapped.
INSTANTIATE_TEST_SUITE_P(Cases, YuvConversion,
                         testing::Values(SYuvConversionCase{"black", 16, 128, 128, 16, 0, 0, 0, 0},
                                         SYuvConversionCase{"white", 235, 128, 128, 236, 255, 255, 255, 255},
                                         SYuvConversionCase{"alpha235", 235, 128, 128, 235, 255, 255, 255, 254},
                                         SYuvConversionCase{"below16", 0, 128, 128, 0, 0, 0, 0, 0},
                                         SYuvConversionCase{"blue", 41, 240, 110, 128, 255, 0, 0, 130},
                                         SYuvConversionCase{"red", 81, 90, 240, 255, 0, 0, 255, 255},
                                         SYuvConversionCase{"extremeHigh", 255, 255, 0, 255, 255, 255, 74, 255},
                                         SYuvConversionCase{"extremeLow", 0, 0, 255, 16, 0, 0, 184, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plane values chosen per position so that the chroma column used can be read back.
TEST(YuvConversionLayout, OddSizesPairPixelsWithChromaAndKeepRowWidth)
{
    // Both heights are odd, so the last luma row has a chroma row to itself; height 1 has nothing
    // but that row.
    for (uint32_t height : {1u, 3u}) {
        vpx_image_t image;
        vpx_img_alloc(&image, VPX_IMG_FMT_I420, 3, height, 16);
        for (uint32_t row = 0; row < height; ++row)
            std::memset(image.planes[0] + row * image.stride[0], 128, 3);
        for (uint32_t row = 0; row < (height + 1) / 2; ++row) {
            image.planes[1][row * image.stride[1] + 0] = 128 + 40; // column 0: blue up
            image.planes[1][row * image.stride[1] + 1] = 128 - 40; // column 1: blue down
            image.planes[2][row * image.stride[2] + 0] = 128;
            image.planes[2][row * image.stride[2] + 1] = 128;
        }
        // The destination row is 5 pixels for a picture of 3. Row 1 must start at byte 20;
        // stepping by the picture's width would put it at 12. The fill of 7 marks bytes that were
        // not written.
        const uint32_t rowWidth = 5;
        std::vector<uint8_t> out(size_t{rowWidth} * 4 * height, 7);
        ConvertYuvToBgra(out.data(), &image, rowWidth, height);
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* p = &out[size_t{row} * rowWidth * 4];
            EXPECT_EQ(p[0], p[4]) << "pixels 0 and 1 share column 0";
            EXPECT_GT(p[0], p[8]) << "pixel 2 uses column 1";
            EXPECT_EQ(p[0], 211); // (298 * 112 + 516 * 40 + 128) >> 8
            EXPECT_EQ(p[8], 50); // (298 * 112 - 516 * 40 + 128) >> 8
            // Bytes 12 and 19 are the first and last of the two spare pixels.
            EXPECT_EQ(p[12], 7) << "beyond the picture the row is untouched";
            EXPECT_EQ(p[19], 7);
        }
        vpx_img_free(&image);
    }
}

TEST(YuvConversionLayout, ConvertsOnlyInsideTheDestinationAndBothPictures)
{
    // White at luma 235 converts to 255 in every channel, so written pixels stand out from the
    // zeroed buffers.
    SSolidPicture big(8, 6, 235, 128, 128);
    SSolidPicture small(3, 2, 235, 128, 128);
    SSolidPicture alpha(2, 1, 235, 128, 128);
    // Larger than the 4 x 3 buffer: cropped (ASan sees any write past it).
    std::vector<uint8_t> exact(4 * 3 * 4, 0);
    ConvertYuvToBgra(exact.data(), &big.image, 4, 3);
    for (uint8_t byte : exact)
        EXPECT_EQ(byte, 255);
    // Smaller: fills its part only.
    std::vector<uint8_t> out(4 * 3 * 4, 0);
    ConvertYuvToBgra(out.data(), &small.image, 4, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(out[(y * 4 + x) * 4], (x < 3 && y < 2) ? 255 : 0) << x << "," << y;
    // With alpha the area is also bounded by the alpha picture.
    std::vector<uint8_t> masked(4 * 3 * 4, 0);
    // The alpha picture is the smallest of the three areas, so only pixels (0, 0) and (1, 0) are
    // written, with alpha 254 from luma 235; the others keep their 0.
    ConvertYuvToBgraWithAlpha(masked.data(), &big.image, &alpha.image, 4, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(masked[(y * 4 + x) * 4 + 3], (x < 2 && y < 1) ? 254 : 0) << x << "," << y;
}

// mkvmerge muxes an IVF file of our frames into WebM with cues, a seek head and
// several clusters; the stream reads it like its own files.
TEST(WebMStream, OpensAFileOfAnIndependentMuxer)
{
    SWebMSpec spec = Spec(10, 40, 5);
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zj-webm-mkvmerge-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto ivf = folder / "in.ivf";
    const auto webm = folder / "out.webm";
    {
        const auto bytes = zj::test::BuildIvf(spec);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before mkvmerge reads it.
        std::ofstream(ivf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::string command = "mkvmerge -q --cluster-length 3 --webm -o '" + webm.string() + "' '" + ivf.string() +
                                "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(webm, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The output is already in memory, and the folder is removed before the first ASSERT, which
    // would leave the test and the folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(rc, 0) << "mkvmerge (package mkvtoolnix) must be installed";
    CWebMStream stream;
    ASSERT_TRUE(stream.Open(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_EQ(stream.GetFrames().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(stream.GetFrames()[i].time, static_cast<int64_t>(i * 40));
        EXPECT_EQ(stream.GetFrames()[i].key, i % 5 == 0);
        stream.DecodeNext();
        ExpectColour(Picture(stream), 32, 10, 10, spec.frames[i]);
    }
    // Seeking into the second group starts at its key frame.
    stream.Seek(120);
    // The stream is now at frame 3. Time 260 lies in frame 6, and the key frame before it is frame
    // 5, so the seek decodes 5 and 6; going straight on from frame 3 would take three decodes.
    const uint64_t before = stream.GetDecodeCount();
    stream.Seek(260);
    EXPECT_EQ(stream.GetDecodeCount() - before, 2u);
}

} // namespace
} // namespace zj::graphics
