// Reading a profile-shaped JSON document of about 1 MB into a game value and writing it
// back, against jsoncpp's own parse and compact write of the same text.
#include "game/app/Value.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A user block, then arrays of a few thousand level and message records: nested objects,
// ints, floats, booleans, and texts with escapes and non-ASCII bytes.
std::string MakeProfile()
{
    // The coins value is the largest 32-bit signed integer, and next needs more than 32 bits, so
    // the reader has to cope with both widths. The doubled backslashes leave real JSON escapes in
    // the text.
    std::string json = "{\"user\":{\"id\":\"u-1029384756\",\"name\":\"Jos\\u00e9 \\\"farmer\\\"\","
                       "\"coins\":2147483647,\"lives\":{\"count\":5,\"next\":1700000000123}},";
    char line[512];
    json += "\"levels\":[";
    for (int level = 0; level < 4000; ++level) {
        // Record 0 takes no leading comma, every later one does. The fraction is padded to three
        // digits: level 301 gives the time 1.301, and level 3999 gives 99.999 with a score of
        // 5498625.
        std::snprintf(line, sizeof(line),
                      "%s{\"n\":%d,\"stars\":%d,\"score\":%d,\"time\":%d.%03d,\"done\":%s,"
                      "\"boosters\":[%d,%d,%d],\"note\":\"level %d\\tpath\\\\%d\"}",
                      level ? "," : "", level, level % 4, level * 1375, level % 300, level % 1000,
                      level % 3 ? "true" : "false", level % 7, level % 5, level % 2, level, level);
        json += line;
    }
    json += "],\"messages\":[";
    // The limit is on the size of the whole document, not on a count of messages, so the text
    // passes 1,000,000 bytes by less than one record before the closing brackets are added.
    for (int message = 0; json.size() < 1000 * 1000; ++message) {
        std::snprintf(line, sizeof(line),
                      "%s{\"type\":\"gift_life\",\"from\":{\"uid\":\"%d\",\"name\":\"Фермер %d\"},"
                      "\"text\":\"Take \\\"this\\\" \\u263a\\nsoon\",\"ts\":%d,\"read\":null}",
                      message ? "," : "", 100000 + message, message, 1600000000 + message);
        json += line;
    }
    json += "]}";
    return json;
}

const std::string& Profile()
{
    // Built on the first call and then shared. Both benchmarks call this before their timed loops,
    // so building the text is not measured.
    static const std::string profile = MakeProfile();
    return profile;
}

void ProfileRoundTripOurs(benchmark::State& state)
{
    const std::string& json = Profile();
    for (auto _ : state) {
        // The value is local to the pass, so destroying the tree is timed along with the parse and
        // the write, as it is for root in the reference.
        const game::Value value = game::Value::FromJson(json);
        if (value.GetType() != game::Value::ValueTypeObject)
            state.SkipWithError("the profile did not parse");
        std::string text = value.ToString();
        benchmark::DoNotOptimize(text.data());
    }
    // Only the input text is counted, once per pass, although each pass both reads and writes it.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
}

void ProfileRoundTripReference(benchmark::State& state)
{
    const std::string& json = Profile();
    Json::CharReaderBuilder readerBuilder;
    Json::StreamWriterBuilder writerBuilder;
    // An empty indentation makes jsoncpp write everything without line breaks or padding.
    writerBuilder["indentation"] = "";
    // newCharReader returns an object that the caller must delete. One reader serves all passes.
    const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
    for (auto _ : state) {
        Json::Value root;
        if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr))
            state.SkipWithError("the profile did not parse");
        std::string text = Json::writeString(writerBuilder, root);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
}

} // namespace

BENCHMARK(ProfileRoundTripOurs)->Name("GameValueJson/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ProfileRoundTripReference)->Name("GameValueJson/reference")->Unit(benchmark::kMillisecond);
