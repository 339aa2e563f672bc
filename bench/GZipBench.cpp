// Decompressing a 1 MiB answer through netlib::gzip against a bare zlib inflate into a
// buffer sized beforehand.
#include "netlib/src/GZip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// The runs decompress one shared gzip member, compressed on first use from a fixed text and
// fetched before the timed loop. The bare run writes into one buffer that it keeps for all
// iterations, while the other takes a new result each time, whose release is timed too.
constexpr std::size_t kAnswerSize = 1 << 20;

// A server answer: repetitive JSON with some variety, as gzip-encoded bodies are.
const std::string& Answer()
{
    static const std::string answer = [] {
        std::string text = "[";
        // Stops once the text has reached 1 MiB, usually past it, and the resize cuts the last
        // record to the exact size that the checks compare with. Record 2 has the name item838
        // (15838 % 1000) and the count 2.
        for (int i = 0; text.size() < kAnswerSize; ++i)
            text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item" + std::to_string(i * 7919 % 1000) +
                "\",\"count\":" + std::to_string(i % 37) + "},";
        text.resize(kAnswerSize);
        return text;
    }();
    return answer;
}

const netlib::NetworkData& Member()
{
    static const netlib::NetworkData member =
        netlib::gzip::Compress(netlib::NetworkData(Answer().data(), static_cast<uint32_t>(Answer().size())), 9).data;
    return member;
}

void NetlibDecompress(benchmark::State& state)
{
    const netlib::NetworkData& member = Member();
    for (auto _ : state) {
        netlib::gzip::Result result = netlib::gzip::Decompress(member);
        benchmark::DoNotOptimize(result.data.data.get());
        if (!result.ok || result.data.size != kAnswerSize)
            state.SkipWithError("decompression failed");
    }
}

void BareInflate(benchmark::State& state)
{
    const netlib::NetworkData& member = Member();
    std::vector<Bytef> output(kAnswerSize);
    for (auto _ : state) {
        z_stream stream{};
        // 31 is the largest window, 15, plus 16, which makes zlib expect a gzip header and trailer
        // instead of its own.
        inflateInit2(&stream, 31);
        stream.next_in = member.data.get();
        stream.avail_in = member.size;
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        // One call is enough because the output buffer holds the whole answer; with less room,
        // Z_FINISH would not return Z_STREAM_END.
        const int ret = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        benchmark::DoNotOptimize(output.data());
        if (ret != Z_STREAM_END)
            state.SkipWithError("inflate failed");
    }
}

BENCHMARK(NetlibDecompress)->Name("GzipDecompress1MiB/ours");
BENCHMARK(BareInflate)->Name("GzipDecompress1MiB/reference");

} // namespace
