// UTF-8 to UTF-16: the engine's codec against glibc's iconv on the same text.
#include "engine/core/TextConversion.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

// Identifiers, Latin, Cyrillic, CJK and emoji in the proportions of game texts.
std::string MakeText()
{
    // The pieces hold sequences of one to four bytes; a four-byte one becomes two UTF-16 units, a
    // surrogate pair.
    const char* pieces[] = {"button_ok_pressed ", "Caf\xC3\xA9 cr\xC3\xA8me ",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ", "\xE4\xB8\xAD\xE6\x96\x87 ", "\xF0\x9F\x8C\xBB ",
        "level_goal_collect_eggs "};
    std::string text;
    // Whole pieces are added until the text reaches 65536 bytes, so the end may lie slightly
    // beyond that but does not cut a sequence.
    for (size_t i = 0; text.size() < 64 * 1024; ++i)
        text += pieces[i % (sizeof(pieces) / sizeof(pieces[0]))];
    return text;
}

const std::string& Text()
{
    static const std::string text = MakeText();
    return text;
}

void Utf8ToUtf16Ours(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        // The string is made anew each time, so its allocation is part of the measured cost.
        std::u16string wide = zj::core::Utf8ToWide(text);
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Utf8ToUtf16Reference(benchmark::State& state)
{
    const std::string& text = Text();
    // Naming the byte order keeps iconv from writing a byte order mark, which would be an extra
    // unit in the result.
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // One unit per input byte is enough: no UTF-8 sequence gives more units than it has bytes.
    std::vector<char16_t> buffer(text.size());
    for (auto _ : state) {
        // iconv moves both pointers and lowers both counts, so all four are set again for each
        // pass.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* out = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char16_t);
        iconv(converter, &in, &inLeft, &out, &outLeft);
        // The same result object as ours: a string of the converted units.
        std::u16string wide(buffer.data(), buffer.size() - outLeft / sizeof(char16_t));
        benchmark::DoNotOptimize(wide.data());
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(Utf8ToUtf16Ours)->Name("Utf8ToUtf16/ours");
BENCHMARK(Utf8ToUtf16Reference)->Name("Utf8ToUtf16/reference");
