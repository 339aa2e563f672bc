// A 64 MiB file from a local server through the block downloader, in one and in four
// blocks, against one plain libcurl transfer of the same file into a file.
#include "bench/common/LocalBenchServer.h"
#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/src/FileDownloader.h"
#include "gemkplatform/testing/TestEntry.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

// The runs fetch the same generated bytes from one in-process HTTP server into a file, so what
// differs between them is the transfer code. Payload, server, URL and folder are function statics,
// made on first use and shared by the runs. Payload() has to come before FileUrl(): the bytes are
// then generated outside the timed loop, and, being older than the server, they are destroyed
// after it, so its handler does not lose them at exit. Each successful iteration removes its
// target file, so the next one starts without it.
constexpr size_t kFileSize = 64u * 1024u * 1024u;

const std::string& Payload()
{
    static const std::string payload = [] {
        std::string bytes(kFileSize, '\0');
        std::mt19937_64 random(11);
        // The size is a multiple of 8, so 8,388,608 rounds fill the string and leave no zero tail;
        // the fixed seed gives the same bytes in every process.
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t value = random();
            std::copy_n(reinterpret_cast<const char*>(&value), 8, &bytes[i]);
        }
        return bytes;
    }();
    return payload;
}

const std::string& FileUrl()
{
    static zj::bench::CLocalBenchServer server([](httplib::Server& routes) {
        routes.Get("/file", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Accept-Ranges", "bytes");
            response.set_content_provider(kFileSize, "application/octet-stream",
                [](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Hands over at most 1 MiB a call; httplib calls again with a later offset
                    // until the range is sent, so the whole file takes 64 calls and a 16 MiB range
                    // takes 16.
                    return sink.write(Payload().data() + offset, std::min<size_t>(length, 1u << 20));
                });
        });
    });
    static const std::string url = server.Url("/file");
    return url;
}

// A folder of this program's own, which also takes the file manager's user data root.
const std::string& Folder()
{
    static const std::string folder = [] {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        // If it fails, the files go to /tmp itself.
        char pattern[] = "/tmp/zj-download-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made ? made : "/tmp";
        // Takes effect on the first call of Folder(), which Download makes before it creates its
        // test entry.
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

void Download(benchmark::State& state, unsigned int blocks)
{
    Payload();
    const std::string target = Folder() + "/ours";
    gemk::testing::CScopedTestEntry entry;
    for (auto _ : state) {
        // A new file object and a new downloader per iteration, so no state of a finished download
        // is carried into the next.
        auto file = std::make_shared<filedownloader::DownloadingFile>();
        filedownloader::DownloadRequest request;
        request.url = FileUrl();
        file->SetRequest(request);
        file->SetTargetPath(gemk::filesystem::Path(target));
        auto downloader = std::make_shared<filedownloader::FileDownloader>(1);
        downloader->SetMaxBlocks(blocks);
        file->SetFileDownloader(downloader);
        downloader->StartDownload(file);
        if (!file->Wait(netlib::Duration(0)) || !file->IsStateSucceeded()) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("download failed");
            break;
        }
        unlink(target.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void OneBlock(benchmark::State& state)
{
    Download(state, 1);
}

void FourBlocks(benchmark::State& state)
{
    Download(state, 4);
}

// libcurl takes a return value other than size * count as a write error. It passes a size of 1, so
// the items fwrite counts are bytes.
size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

void PlainTransfer(benchmark::State& state)
{
    Payload();
    const std::string target = Folder() + "/reference";
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, FileUrl().c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        FILE* out = std::fopen(target.c_str(), "wb");
        // Set again in each iteration because the FILE is a new one each time; if it could not be
        // opened, the transfer is not started.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, out);
        const CURLcode code = out ? curl_easy_perform(handle) : CURLE_WRITE_ERROR;
        if (out)
            std::fclose(out);
        if (code != CURLE_OK) {
            state.SkipWithError("transfer failed");
            break;
        }
        unlink(target.c_str());
    }
    curl_easy_cleanup(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Wall time, since the server and the transfer do work outside this thread that its CPU time would
// not show.
BENCHMARK(OneBlock)->Name("Download64MiB/ours/blocks:1")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTransfer)->Name("Download64MiB/reference/blocks:1")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FourBlocks)->Name("Download64MiB/ours/blocks:4")->UseRealTime()->Unit(benchmark::kMillisecond);
// The same transfer again under a second name, so that the four-block run also has a reference
// with its own suffix.
BENCHMARK(PlainTransfer)->Name("Download64MiB/reference/blocks:4")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
