// 120 frames of a 640 x 360 VP8 video: the engine's stream (container index, frame reads
// by position, decode) with and without the BGRA conversion, against a bare libvpx
// decode loop over the same compressed frames.
#include "engine/graphics/WebMStream.h"
#include "engine/graphics/YuvConversion.h"
#include "engine/graphics/tests/WebMFixture.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A generated WebM file is kept in memory, and its frames are decoded from first to last in every
// iteration. The engine side opens a new stream over that file each time, so indexing the
// container is timed as well. The libvpx side works on frames copied out beforehand and times only
// decoder setup, decoding and teardown. Spec, File and Frames each build their result once, on
// first use, and each later one draws on the one before.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;
constexpr uint32_t kFrames = 120;

const zj::test::SWebMSpec& Spec()
{
    static const zj::test::SWebMSpec spec = [] {
        zj::test::SWebMSpec s;
        s.width = kWidth;
        s.height = kHeight;
        s.frames = zj::test::MakeFrames(kFrames, 33, 30);
        // Uses the same 33 per frame that MakeFrames is given: 120 x 33 = 3,960.
        s.duration = kFrames * 33.0;
        s.framesPerCluster = 30;
        s.textured = true;
        return s;
    }();
    return spec;
}

const std::vector<uint8_t>& File()
{
    // Streams are opened directly on these bytes, so the vector must stay unchanged while any of
    // them is in use; a static const one does.
    static const std::vector<uint8_t> file = zj::test::BuildWebM(Spec());
    return file;
}

// The compressed frames, read out of the file by the stream's own index.
const std::vector<std::vector<uint8_t>>& Frames()
{
    static const std::vector<std::vector<uint8_t>> frames = [] {
        zj::graphics::CWebMStream stream;
        stream.Open(File().data(), static_cast<uint32_t>(File().size()));
        std::vector<std::vector<uint8_t>> out;
        // Offsets count from the start of the file, so a frame at offset 500 with size 40 is
        // copied from bytes 500 to 539.
        for (const zj::graphics::SWebMFrame& frame : stream.GetFrames())
            out.emplace_back(File().begin() + static_cast<std::ptrdiff_t>(frame.offset),
                             File().begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.size));
        return out;
    }();
    return frames;
}

void Stream(benchmark::State& state, bool convert)
{
    // One BGRA image of 640 x 360 x 4 = 921,600 bytes, allocated outside the timing and
    // overwritten by each converted frame.
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        zj::graphics::CWebMStream stream;
        // Opening inside the loop also puts decoding back at the first frame; a stream kept from
        // the last iteration would already have been read through.
        if (!stream.Open(File().data(), static_cast<uint32_t>(File().size())))
            state.SkipWithError("open failed");
        for (uint32_t i = 0; i < kFrames; ++i) {
            // Has to come before the conversion, which reads the image that this call leaves
            // current.
            stream.DecodeNext();
            if (convert)
                zj::graphics::ConvertYuvToBgra(pixels.data(), stream.CurrentImage(), kWidth, kHeight);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void OurStreamAndConversion(benchmark::State& state) { Stream(state, true); }
void OurStream(benchmark::State& state) { Stream(state, false); }

void BareLibvpx(benchmark::State& state)
{
    // The first call builds the file and copies the frames out here, before timing starts.
    const auto& frames = Frames();
    for (auto _ : state) {
        vpx_codec_ctx_t decoder;
        // VP8 frames can depend on earlier ones, so each pass begins with a fresh decoder at the
        // first frame.
        vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), nullptr, 0);
        for (const auto& frame : frames) {
            vpx_codec_decode(&decoder, frame.data(), static_cast<unsigned int>(frame.size()), nullptr, 1);
            // A null iterator asks for the first image of the latest decode call. One request is
            // enough, as a VP8 frame yields at most one image.
            vpx_codec_iter_t iterator = nullptr;
            benchmark::DoNotOptimize(vpx_codec_get_frame(&decoder, &iterator));
        }
        vpx_codec_destroy(&decoder);
    }
}

} // namespace

BENCHMARK(OurStreamAndConversion)->Name("Video120x640x360/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BareLibvpx)->Name("Video120x640x360/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(OurStream)->Name("VideoDecodeOnly120x640x360/ours")->Unit(benchmark::kMillisecond);
// The same libvpx loop is registered under a second name to give each engine variant its own
// partner. Neither run converts pixels, so only the first pair's ratio includes the conversion.
BENCHMARK(BareLibvpx)->Name("VideoDecodeOnly120x640x360/reference")->Unit(benchmark::kMillisecond);
