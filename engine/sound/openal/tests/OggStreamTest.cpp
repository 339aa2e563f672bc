#include "engine/fs/tests/FsTestSupport.h"
#include "engine/sound/openal/OggStream.h"
#include "engine/sound/openal/tests/VorbisFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zj::sound::test {
namespace {

using zj::fs::test::CLogWatch;

constexpr int kBlock = 2048; // the longest block the encoder uses at 44100 Hz

std::vector<int16_t> DecodeAll(COggStream& stream)
{
    std::vector<int16_t> pcm;
    int16_t chunk[4096];
    for (;;) {
        const uint32_t bytes = stream.Decode(chunk, sizeof(chunk));
        EXPECT_EQ(bytes % 2, 0u);
        if (bytes == 0)
            break;
        pcm.insert(pcm.end(), chunk, chunk + bytes / 2);
    }
    return pcm;
}

double Rms(const std::vector<int16_t>& pcm, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(pcm[i]) * pcm[i];
    return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

// The frame offset at which the decoded sine's phase matches, searched within a block.
int PhaseOffset(const std::vector<int16_t>& pcm, double frequency, int rate, long expectedFrame)
{
    int best = 0;
    double bestError = 1e30;
    for (int shift = -kBlock; shift <= kBlock; ++shift) {
        double error = 0.0;
        for (int i = 500; i < 1500; ++i) {
            const double t = static_cast<double>(expectedFrame + shift + i) / rate;
            const double want = 0.5 * std::sin(2.0 * M_PI * frequency * t);
            const double got = pcm[static_cast<size_t>(i)] / 32768.0;
            error += (want - got) * (want - got);
        }
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

TEST(OggStreamTest, OneSecondOfMonoDecodesToItsFramesWithTheSinesLevel)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_FALSE(stream.IsStereo());
    EXPECT_EQ(stream.GetRate(), 44100);
    const std::vector<int16_t> pcm = DecodeAll(stream);
    EXPECT_NEAR(static_cast<double>(pcm.size()), 44100.0, kBlock);
    EXPECT_TRUE(stream.IsFinished());
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2).
    EXPECT_NEAR(Rms(pcm, 4096, pcm.size() - 4096), 0.5 / std::sqrt(2.0), 0.02);
}

TEST(OggStreamTest, LengthComesFromTheLastPageAlsoBehindJunk)
{
    std::vector<uint8_t> data = EncodeVorbis({});
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_DOUBLE_EQ(stream.GetLength(), 1.0);

    data.insert(data.end(), 9000, 0x5a); // no page header in the last 8192 bytes
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_DOUBLE_EQ(stream.GetLength(), 1.0);
}

// A page of one byte of serial's stream with granule, its checksum set.
std::vector<uint8_t> TinyPage(int serial, int64_t granule)
{
    std::vector<uint8_t> header = {'O', 'g', 'g', 'S', 0, 0};
    for (int b = 0; b < 64; b += 8)
        header.push_back(static_cast<uint8_t>(static_cast<uint64_t>(granule) >> b));
    for (int b = 0; b < 32; b += 8)
        header.push_back(static_cast<uint8_t>(static_cast<uint32_t>(serial) >> b));
    header.insert(header.end(), {99, 0, 0, 0, 0, 0, 0, 0, 1, 1});
    std::vector<uint8_t> body = {0};
    ogg_page page{header.data(), static_cast<long>(header.size()), body.data(), 1};
    ogg_page_checksum_set(&page);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

// Pages of the same serial after the end-of-stream page belong to no play of it.
TEST(OggStreamTest, LengthEndsAtTheEndOfStreamPage)
{
    std::vector<uint8_t> data = EncodeVorbis({.pageFill = 256});
    const std::vector<uint8_t> after = TinyPage(1234, 441000);
    data.insert(data.end(), after.begin(), after.end());
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_DOUBLE_EQ(stream.GetLength(), 1.0);
    // The page alone is read: the end-of-stream page is what keeps it out.
    data.resize(data.size() - after.size() - 1);
    data.insert(data.end(), 9000, 0x5a);
    data.insert(data.end(), after.begin(), after.end());
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_DOUBLE_EQ(stream.GetLength(), 10.0);
}

// Valid headers followed by junk: the scan back from the end reads each byte a bounded
// number of times (one chunk and one largest page per step), not once per step.
TEST(OggStreamTest, TheLengthScanOverAJunkTailIsLinear)
{
    const std::vector<uint8_t> full = EncodeVorbis({});
    struct SCase {
        bool audio;
        size_t junk;
        double seconds;
    };
    for (const SCase& c : {SCase{false, 16u << 20, 0.0}, SCase{true, 16u << 20, 1.0}, SCase{false, 5000, 0.0}}) {
        std::vector<uint8_t> data = full;
        if (!c.audio) {
            // Only the two header pages: the identification, then comment and codebooks.
            COggPageReader reader;
            reader.Start(full.data(), static_cast<uint32_t>(full.size()));
            size_t end = 0;
            for (int i = 0; i < 2 && reader.NextPage(); ++i)
                end += static_cast<size_t>(reader.Page().header_len + reader.Page().body_len);
            data.resize(end);
        }
        uint32_t state = 12345;
        for (size_t i = 0; i < c.junk; ++i) {
            state = state * 1103515245u + 12345u;
            data.push_back(static_cast<uint8_t>(state >> 24));
        }
        COggStream stream;
        ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size()))) << c.junk;
        uint64_t scanned = 0;
        EXPECT_NEAR(stream.GetLength(&scanned), c.seconds, 1e-9) << c.junk;
        const uint64_t steps = data.size() / COggStream::kLengthScanChunk + 1;
        EXPECT_LE(scanned, steps * (COggStream::kLengthScanChunk + COggStream::kMaxPageBytes)) << c.junk;
        EXPECT_GE(scanned, data.size()) << "the whole tail was searched";
        EXPECT_NEAR(COggStream::MeasureLength(data.data(), static_cast<uint32_t>(data.size())), c.seconds, 1e-9);
    }
}

TEST(OggStreamTest, SeekContinuesAtThePhaseOfTheTarget)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    ASSERT_TRUE(stream.Seek(0.5));
    std::vector<int16_t> pcm(4096);
    ASSERT_EQ(stream.Decode(pcm.data(), 8192), 8192u);
    // The decoded sine continues at frame 22050, give or take one block (a whole period
    // is 100 frames, so the match is only meaningful to within a period).
    const int offset = PhaseOffset(pcm, 440.0, 44100, 22050);
    EXPECT_LE(std::abs(offset), kBlock);
    EXPECT_NEAR(Rms(pcm, 0, pcm.size()), 0.5 / std::sqrt(2.0), 0.03);
}

TEST(OggStreamTest, SeekBelowAMillisecondOrPastTheEndFails)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_FALSE(stream.Seek(0.0005));
    EXPECT_FALSE(stream.Seek(-1.0));
    EXPECT_FALSE(stream.Seek(1.5));
    // Afterwards the stream rewinds as before.
    ASSERT_TRUE(stream.Rewind());
    EXPECT_NEAR(static_cast<double>(DecodeAll(stream).size()), 44100.0, kBlock);
}

TEST(OggStreamTest, StereoOpensWithTheStereoFlagAndThreeChannelsDoNot)
{
    const std::vector<uint8_t> stereo = EncodeVorbis({.channels = 2, .rate = 22050});
    COggStream stream;
    ASSERT_TRUE(stream.Open(stereo.data(), static_cast<uint32_t>(stereo.size())));
    EXPECT_TRUE(stream.IsStereo());
    EXPECT_EQ(stream.GetRate(), 22050);
    EXPECT_NEAR(static_cast<double>(DecodeAll(stream).size()), 2.0 * 22050, 2.0 * kBlock);

    const std::vector<uint8_t> three = EncodeVorbis({.channels = 3});
    ASSERT_FALSE(three.empty());
    EXPECT_FALSE(stream.Open(three.data(), static_cast<uint32_t>(three.size())));
    EXPECT_FALSE(stream.HasStream());
    EXPECT_EQ(stream.Decode(nullptr, 8192), 0u);
}

TEST(OggStreamTest, ManyPagesAndASinglePageDecodeWhole)
{
    struct Case {
        int pageFill;
        double seconds;
    };
    for (const Case& c : {Case{256, 3.0}, Case{0, 0.2}}) {
        const std::vector<uint8_t> data = EncodeVorbis({.seconds = c.seconds, .pageFill = c.pageFill});
        const int pages = CountPages(data);
        if (c.pageFill == 0)
            EXPECT_EQ(pages, 3) << "two header pages and one of audio";
        else
            EXPECT_GT(pages, 10);
        COggStream stream;
        ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
        EXPECT_NEAR(static_cast<double>(DecodeAll(stream).size()), c.seconds * 44100, kBlock) << pages;
        EXPECT_NEAR(stream.GetLength(), c.seconds, 1e-9);
    }
}

TEST(OggStreamTest, OpenOfNothingFails)
{
    COggStream stream;
    const uint8_t byte = 0;
    EXPECT_FALSE(stream.Open(nullptr, 10));
    EXPECT_FALSE(stream.Open(&byte, 0));
    EXPECT_FALSE(stream.Rewind());
    EXPECT_FALSE(stream.Seek(0.5));
    EXPECT_EQ(stream.GetLength(), 0.0);
}

// Damaged data either fails to open or decodes with its bad packets skipped; the copy
// is exactly as large as the data, so ASan sees any read past it.
TEST(OggStreamTest, DamagedDataFailsOrDecodesWithinItsBytes)
{
    const std::vector<uint8_t> good = EncodeVorbis({.seconds = 3.0, .pageFill = 1024});
    const size_t headerEnd = [&] {
        // The third "OggS" starts the first audio page.
        size_t found = 0;
        int seen = 0;
        for (size_t i = 0; i + 4 <= good.size(); ++i) {
            if (good[i] == 'O' && good[i + 1] == 'g' && good[i + 2] == 'g' && good[i + 3] == 'S' && ++seen == 3) {
                found = i;
                break;
            }
        }
        return found;
    }();
    ASSERT_GT(headerEnd, 0u);

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool opens;
        const char* logged; // a line the decode must log, or null
    };
    std::vector<uint8_t> flipped = good;
    flipped[headerEnd + 200] ^= 0xff; // inside the first audio page's body
    std::vector<Case> cases = {
        {"truncated in the headers", {good.begin(), good.begin() + static_cast<long>(headerEnd / 2)}, false, nullptr},
        {"truncated mid-audio", {good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3)}, true, nullptr},
        {"flipped byte in audio", flipped, true, nullptr},
        {"garbage", std::vector<uint8_t>(5000, 0xa7), false, nullptr},
        {"zero bytes", std::vector<uint8_t>(5000, 0), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[c.data.size()]);
        std::copy(c.data.begin(), c.data.end(), exact.get());
        COggStream stream;
        ASSERT_EQ(stream.Open(exact.get(), static_cast<uint32_t>(c.data.size())), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(stream.HasStream());
            continue;
        }
        const std::vector<int16_t> pcm = DecodeAll(stream);
        EXPECT_TRUE(stream.IsFinished());
        EXPECT_LT(pcm.size(), 3u * 44100u + kBlock);
        stream.GetLength();
        stream.Seek(0.7);
    }
}

TEST(OggStreamTest, APageThatDoesNotFitTheStreamIsLogged)
{
    // A page of the same serial whose page number jumps is still taken; one whose
    // checksum holds but whose version byte is unknown is refused by libogg.
    std::vector<uint8_t> data = EncodeVorbis({.pageFill = 1024});
    size_t third = 0;
    int seen = 0;
    for (size_t i = 0; i + 4 <= data.size(); ++i) {
        if (data[i] == 'O' && data[i + 1] == 'g' && data[i + 2] == 'g' && data[i + 3] == 'S' && ++seen == 4) {
            third = i;
            break;
        }
    }
    ASSERT_GT(third, 0u);
    data[third + 4] = 1; // stream structure version
    // Recompute the page's checksum so that the sync layer hands it on.
    ogg_page page;
    page.header = data.data() + third;
    page.header_len = 27 + data[third + 26];
    long body = 0;
    for (int i = 0; i < data[third + 26]; ++i)
        body += data[third + 27 + i];
    page.body = data.data() + third + page.header_len;
    page.body_len = body;
    ogg_page_checksum_set(&page);

    CLogWatch log;
    COggStream stream;
    ASSERT_TRUE(stream.Open(data.data(), static_cast<uint32_t>(data.size())));
    DecodeAll(stream);
    EXPECT_EQ(log.Count("ogg_stream_pagein failed"), 1);
}

} // namespace
} // namespace zj::sound::test
