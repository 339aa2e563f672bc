// Key-string equality of equal-length identifiers against std::string equality.
#include "engine/core/KeyString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using zj::core::CKeyString;
using Key = zj::core::CKeyStringStorage<88>;

// Must be even: i ^ 1 below would otherwise index past the last name.
constexpr int kCount = 64;

// Identifiers of one length that differ only near their end, the hard case for a
// character comparison; every second pair is equal.
std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i) {
        char name[32];
        // Dividing by two gives neighbours the same text: 0 and 1 both end in 0000, 62 and 63 in
        // 0031. Each name has 23 characters, which fits the buffer with its terminator.
        std::snprintf(name, sizeof(name), "widget_button_item_%04d", i / 2);
        names.push_back(name);
    }
    return names;
}

void KeyStringEqualsOurs(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    std::vector<Key> left(kCount);
    std::vector<Key> right(kCount);
    for (int i = 0; i < kCount; ++i) {
        left[i].Assign(CKeyString::kNarrow, names[i].c_str());
        // i ^ 1 swaps the two members of a pair, 0 with 1 and 2 with 3, so the text stays equal
        // while coming from a different source string.
        right[i].Assign(CKeyString::kNarrow, names[i ^ 1].c_str());
        // Stored and interned keys carry their hash.
        left[i].ComputeHash(CKeyString::kNarrow);
        right[i].ComputeHash(CKeyString::kNarrow);
    }
    // All 64 x 64 combinations are compared. left[i] equals right[j] when i / 2 == j / 2, so 128
    // of the 4096 comparisons succeed and the rest differ in the last digits.
    for (auto _ : state) {
        int equal = 0;
        for (int i = 0; i < kCount; ++i)
            for (int j = 0; j < kCount; ++j)
                equal += left[i].Equals(CKeyString::kNarrow, right[j]);
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kCount * kCount);
}

void KeyStringEqualsReference(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    std::vector<std::string> left(kCount);
    std::vector<std::string> right(kCount);
    for (int i = 0; i < kCount; ++i) {
        left[i] = names[i];
        // The same swap as for the keys, so both benchmarks see an identical pattern of equal and
        // unequal pairs.
        right[i] = names[i ^ 1];
    }
    for (auto _ : state) {
        int equal = 0;
        for (int i = 0; i < kCount; ++i)
            for (int j = 0; j < kCount; ++j)
                equal += left[i] == right[j];
        // Consuming the count keeps the compiler from dropping the comparisons.
        benchmark::DoNotOptimize(equal);
    }
    state.SetItemsProcessed(state.iterations() * kCount * kCount);
}

} // namespace

BENCHMARK(KeyStringEqualsOurs)->Name("KeyStringEquals/ours");
BENCHMARK(KeyStringEqualsReference)->Name("KeyStringEquals/reference");
