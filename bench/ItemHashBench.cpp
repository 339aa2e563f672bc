// Verifying a downloaded 64 MiB item file: the item file downloader's hash check (16 KiB
// reads through the platform file manager) against one SHA-1 over the file mapped
// whole into memory.
#include "downloadmgr/src/ItemFileDownloader.h"
#include "gemkplatform/testing/TestEntry.h"
#include "netlib/src/Hash.h"
#include "platform/os/MappedFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

// 67,108,864 bytes. The size is a multiple of four, so the fill loop below ends exactly at the end
// of the buffer.
constexpr size_t kFileSize = 64u << 20;

// The file and its expected hash, written once; removed at exit.
struct SFile {
    SFile()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkstemp needs the six X characters at the
        // very end and replaces them in place, so the pattern afterwards holds the real file name.
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_bench_hash_XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        path = pattern;
        std::string bytes(kFileSize, '\0');
        // A fixed seed gives the same contents, and so the same hash, on every run.
        std::mt19937 random(5);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const uint32_t value = random();
            bytes.replace(i, 4, reinterpret_cast<const char*>(&value), 4);
        }
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // anyone can read the file.
        std::ofstream(path, std::ios::binary) << bytes;
        // Taken from the bytes in memory rather than from the file, so an incomplete write shows
        // up as a hash mismatch in the benchmarks.
        hash = netlib::ToHexString(netlib::hash::Sha1::Compute(bytes.data(), bytes.size()));
    }
    ~SFile() { std::remove(path.c_str()); }
    std::string path;
    std::string hash;
};

const SFile& File()
{
    static const SFile file;
    return file;
}

void CheckHash(benchmark::State& state)
{
    const gemk::testing::CScopedTestEntry entry;
    // Calling File here, ahead of the loop, keeps the creation of the file out of this benchmark's
    // time.
    const gemk::filesystem::Path path(File().path);
    for (auto _ : state) {
        if (!downloadmgr::ItemFileDownloader::CheckHash(path, File().hash, "bench"))
            state.SkipWithError("hash mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void MappedSha1(benchmark::State& state)
{
    for (auto _ : state) {
        // A new mapping is opened in every pass, so the cost of mapping counts together with the
        // hashing.
        platform::os::CMappedFile mapped;
        if (!mapped.Open(File().path)) {
            state.SkipWithError("cannot map");
            break;
        }
        const netlib::NetworkData digest = netlib::hash::Sha1::Compute(mapped.Data(), mapped.Size());
        if (netlib::ToHexString(digest) != File().hash)
            state.SkipWithError("hash mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(CheckHash)->Name("ItemHash64MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MappedSha1)->Name("ItemHash64MiB/reference")->Unit(benchmark::kMillisecond);

} // namespace
