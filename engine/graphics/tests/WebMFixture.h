#pragma once

// Test-only WebM files: frames of solid colours encoded by libvpx's VP8 encoder and
// written by a small EBML writer, with the control the video tests need (key frames,
// sizes, timecode scale, lacing, block groups, extra tracks). Also IVF files for an
// independent muxer.
#include <cstdint>
#include <string>
#include <vector>

namespace zj::test {

struct SWebMFrameSpec {
    int64_t time = 0; // in timecode-scale units, relative to the segment
    bool key = false;
    uint8_t y = 128, u = 128, v = 128;
    bool empty = false; // a block group that carries no Block
};

struct SWebMSpec {
    uint32_t width = 32;  // the track header's size
    uint32_t height = 32;
    uint32_t frameWidth = 0; // the encoded size; 0 for the header's
    uint32_t frameHeight = 0;
    std::vector<SWebMFrameSpec> frames;
    double duration = -1; // in timecode-scale units; negative writes none
    uint64_t timecodeScale = 1000000;
    uint32_t framesPerCluster = 4;
    bool blockGroups = false; // Blocks in BlockGroups, ReferenceBlock on non-key frames
    bool laced = false;       // each block holds its frame twice, Xiph laced
    bool audioTrack = false;  // an audio track 2 with a block in every cluster
    bool videoTrack = true;
    // Pixels at x or y from borderFrom on get luma borderY (0: no border).
    uint32_t borderFrom = 0;
    uint8_t borderY = 235;
    // Luma moves in a diagonal ramp over the frame's colour, like real content (benchmarks).
    bool textured = false;
};

// n frames every stepMs ms, colour i from luma base + 16 i, a key frame every keyEvery.
std::vector<SWebMFrameSpec> MakeFrames(uint32_t n, int64_t stepMs, uint32_t keyEvery);
// A size x size video of those frames, its duration their span.
SWebMSpec VideoSpec(uint32_t frames, int64_t stepMs, uint32_t keyEvery, uint32_t size = 32);

// VP8 frames of the given size, each a solid colour; key frames where asked.
std::vector<std::vector<uint8_t>> EncodeVp8(uint32_t width, uint32_t height,
                                            const std::vector<SWebMFrameSpec>& frames, uint32_t borderFrom = 0,
                                            uint8_t borderY = 235, bool textured = false);
std::vector<uint8_t> BuildWebM(const SWebMSpec& spec);
// An IVF file (timebase 1/1000) of the described frames at the header's size.
std::vector<uint8_t> BuildIvf(const SWebMSpec& spec);

// BGRA of a solid YUV colour, through the same integer formula as the engine.
void ExpectedBgra(uint8_t y, uint8_t u, uint8_t v, uint8_t out[4]);

} // namespace zj::test
