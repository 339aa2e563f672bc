// Loading an 8 MB document nested 255 levels deep into the updater's XML tree, against
// a pugixml document parse of the same text.
#include "updater/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace {

// A single text, built on first use and shared by both benchmarks, is parsed once per iteration
// into a new document object. Building and freeing the tree are therefore part of the measured
// time, while generating the text is not. Both sides report throughput over the same byte count.
constexpr int kDepth = 255;
constexpr size_t kSize = 8 * 1024 * 1024;

// Every level holds its share of small keyed elements before the next level.
std::string MakeDeepDocument()
{
    const std::string leaf = "<e k=\"v\" n=\"12\">some text &amp; more</e>\n";
    // Both divisions round down, so the text stays a little under kSize: 8,388,608 / 255 = 32,896
    // bytes per level, and 32,896 / 41 bytes per leaf = 802 leaves.
    const size_t leavesPerLevel = kSize / kDepth / leaf.size();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";
    for (int level = 0; level < kDepth; ++level) {
        text += "<l>\n";
        for (size_t i = 0; i < leavesPerLevel; ++i)
            text += leaf;
    }
    // The closing tags come only after the last level is open; closing each level inside the first
    // loop would make the levels siblings instead of nesting them.
    for (int level = 0; level < kDepth; ++level)
        text += "</l>\n";
    return text;
}

const std::string& DeepDocument()
{
    static const std::string text = MakeDeepDocument();
    return text;
}

void DeepLoadOurs(benchmark::State& state)
{
    // Fetched before the loop, so the first caller pays for building the text outside the timing.
    const std::string& text = DeepDocument();
    for (auto _ : state) {
        updater::XmlDocument document;
        document.Load(text, updater::kXmlSourceText);
        if (document.Status() != updater::kXmlParsed)
            state.SkipWithError("the document did not load");
        benchmark::DoNotOptimize(document.DocumentElement());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void DeepLoadReference(benchmark::State& state)
{
    const std::string& text = DeepDocument();
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy and leaves the text unchanged, which lets each
        // iteration reuse it.
        if (!document.load_buffer(text.data(), text.size()))
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(DeepLoadOurs)->Name("UpdaterXmlDeepLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DeepLoadReference)->Name("UpdaterXmlDeepLoad/reference")->Unit(benchmark::kMillisecond);
