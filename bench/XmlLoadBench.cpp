// Reading a 2,000-entry "collection.xml" into its objects against a bare tokenizer pass
// with callbacks that do nothing, over the same bytes.
#include "engine/core/XmlParser.h"
#include "engine/res/XmlCollection.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The generated text is parsed again in every iteration from the same unowned memory, so no file
// access is timed. The loading side fills a new collection object each time, while the other
// drives the parser with empty callbacks, which leaves the cost of building the objects as the
// difference. Both report throughput over the same byte count.
constexpr int kEntries = 2000;

std::string MakeCollection()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<collection id=\"ui_elements\">\n";
    // The index makes each id distinct, as in ui_button_0_normal_state and
    // ui_button_1_normal_state.
    for (int i = 0; i < kEntries; ++i)
        text += "  <res id=\"ui_button_" + std::to_string(i) + "_normal_state\"/>\n";
    text += "</collection>\n";
    return text;
}

zj::fs::CDataBlock BlockOf(const std::string& text)
{
    // The block only points at the string's bytes, so the string must outlive it and stay
    // unmodified; a temporary passed in would leave it dangling after the full expression.
    return zj::fs::CDataBlock{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                              zj::fs::kBlockNotOwned};
}

void CollectionLoadOurs(benchmark::State& state)
{
    const std::string text = MakeCollection();
    // Matches the name of the root element that MakeCollection writes.
    const zj::res::CAssetKey root("collection");
    for (auto _ : state) {
        // Made anew each time so that entries do not carry over between loads; its destruction is
        // timed too.
        zj::res::CXmlCollection collection;
        benchmark::DoNotOptimize(zj::res::CXmlSelfLoadedData::Load(collection, root, BlockOf(text)));
        benchmark::DoNotOptimize(collection.entries.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Passed to ParseXml twice, as two of its callbacks share this signature.
bool IgnoreElement(void*, zj::core::CXmlElementRecord*, int)
{
    return true;
}

bool IgnoreAttribute(void*, zj::core::CXmlElementRecord*, int, const char*, size_t, const char*, size_t, bool)
{
    return true;
}

void CollectionLoadReference(benchmark::State& state)
{
    const std::string text = MakeCollection();
    for (auto _ : state) {
        benchmark::DoNotOptimize(zj::core::ParseXml(text.data(), text.size(), nullptr, IgnoreElement,
                                                    IgnoreAttribute, nullptr, IgnoreElement, nullptr));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(CollectionLoadOurs)->Name("CollectionXmlLoad/ours");
BENCHMARK(CollectionLoadReference)->Name("CollectionXmlLoad/reference");
