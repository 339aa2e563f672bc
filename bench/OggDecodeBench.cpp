// Decoding a generated 30 s stereo Ogg Vorbis stream to 16-bit PCM with the engine's
// decoder against libvorbisfile's ov_read over the same bytes in memory; and measuring
// the length of a short stream followed by 16 MiB of junk, against ov_time_total.
#include "engine/sound/openal/OggStream.h"
#include "engine/sound/openal/tests/VorbisFixtures.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const std::vector<uint8_t>& Stream()
{
    // The stream is encoded once, on the first call, which both decode benchmarks make before
    // their timed loops.
    static const std::vector<uint8_t> data = zj::sound::test::EncodeVorbis({.channels = 2, .seconds = 30.0});
    return data;
}

void OursDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Stream();
    // 4096 samples of two bytes make the 8192 bytes passed to Decode below, that is 2048 stereo
    // frames per call. The two numbers must change together.
    std::vector<int16_t> out(4096);
    for (auto _ : state) {
        zj::sound::COggStream stream;
        if (!stream.Open(data.data(), static_cast<uint32_t>(data.size())))
            state.SkipWithError("open failed");
        uint64_t total = 0;
        // Decode returns the number of bytes it produced, and 0 ends the loop. The buffer is
        // overwritten each time; only the total is kept.
        while (const uint32_t bytes = stream.Decode(out.data(), 8192))
            total += bytes;
        benchmark::DoNotOptimize(total);
    }
}

// One second of audio, then junk with no page in it: the length scan reads it all.
const std::vector<uint8_t>& JunkTail()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes = zj::sound::test::EncodeVorbis({.channels = 2, .seconds = 1.0});
        uint32_t state = 12345;
        // Adds 16,777,216 bytes from a generator with a fixed seed, so the junk is the same in
        // every run. The top byte of the state is taken because the low bits of such a generator
        // repeat after short periods.
        for (size_t i = 0; i < (16u << 20); ++i) {
            state = state * 1103515245u + 12345u;
            bytes.push_back(static_cast<uint8_t>(state >> 24));
        }
        return bytes;
    }();
    return data;
}

void OursLength(benchmark::State& state)
{
    const std::vector<uint8_t>& data = JunkTail();
    for (auto _ : state) {
        zj::sound::COggStream stream;
        if (!stream.Open(data.data(), static_cast<uint32_t>(data.size())))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(stream.GetLength());
    }
}

// What the callbacks below receive as their source: the bytes, which are not owned, and the read
// position, which must stay within 0 and the size.
struct CMemory {
    const std::vector<uint8_t>* data;
    size_t position;
};

size_t ReadMemory(void* target, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<CMemory*>(source);
    // Cut to what is left: with 10 bytes remaining, a request for 8500 single bytes copies 10. At
    // the end it copies nothing and returns 0, which libvorbisfile takes as the end of the file.
    const size_t bytes = std::min(size * count, memory->data->size() - memory->position);
    std::memcpy(target, memory->data->data() + memory->position, bytes);
    memory->position += bytes;
    return size != 0 ? bytes / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<CMemory*>(source);
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end of the data.
    const ogg_int64_t base = whence == SEEK_SET ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->position)
                                                : static_cast<ogg_int64_t>(memory->data->size());
    const ogg_int64_t target = base + offset;
    // A target equal to the size is allowed, since libvorbisfile finds the length by seeking to
    // the end and asking for the position. A refused seek leaves the position unchanged.
    if (target < 0 || target > static_cast<ogg_int64_t>(memory->data->size()))
        return -1;
    memory->position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<CMemory*>(source)->position);
}

// Each iteration opens data with libvorbisfile from memory and hands the file to use.
template <class TUse>
void EachVorbisfile(benchmark::State& state, const std::vector<uint8_t>& data, TUse use)
{
    // The order is read, seek, close, tell. Close is null because the vector belongs to the
    // caller. The seek callback is required: without it ov_time_total cannot give a length.
    const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
    for (auto _ : state) {
        // Each pass starts again at position 0. The file keeps a pointer to this object, so it
        // must live until ov_clear.
        CMemory memory{&data, 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        use(file);
        ov_clear(&file);
    }
}

void VorbisfileDecode(benchmark::State& state)
{
    std::vector<char> out(8192);
    EachVorbisfile(state, Stream(), [&](OggVorbis_File& file) {
        uint64_t total = 0;
        int section = 0;
        long bytes;
        // The arguments ask for little-endian, two-byte, signed samples. The loop stops at 0, the
        // end of the stream, and also at a negative error code.
        while ((bytes = ov_read(&file, out.data(), static_cast<int>(out.size()), 0, 2, 1, &section)) > 0)
            total += static_cast<uint64_t>(bytes);
        benchmark::DoNotOptimize(total);
    });
}

void VorbisfileLength(benchmark::State& state)
{
    // The index -1 asks for the total time of all logical streams rather than of one.
    EachVorbisfile(state, JunkTail(), [](OggVorbis_File& file) { benchmark::DoNotOptimize(ov_time_total(&file, -1)); });
}

BENCHMARK(OursDecode)->Name("OggDecode30sStereo/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VorbisfileDecode)->Name("OggDecode30sStereo/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(OursLength)->Name("OggLength16MiBJunk/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VorbisfileLength)->Name("OggLength16MiBJunk/reference")->Unit(benchmark::kMillisecond);

} // namespace
