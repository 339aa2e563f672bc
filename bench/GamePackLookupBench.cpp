// Looking names up in a 20,000-entry game pack (the mapped, sorted entry table) against
// std::lower_bound over a sorted vector of the same UTF-16 names.
#include "engine/core/TextConversion.h"
#include "engine/fs/GamePack.h"
#include "engine/fs/GamePackFormat.h"
#include "tools/pack/GamePackWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The runs look up each of the 20,000 names once per iteration and count the hits. MakeNames gives
// the same names in the same shuffled order on every call, so the pack, its keys and the reference
// vector agree without sharing data. Building the pack, converting the keys and sorting happen
// before the timed loops, which leaves the searches to be measured.
constexpr int kEntries = 20000;

// Paths shaped like a game's content, in a shuffled lookup order.
std::vector<std::u16string> MakeNames()
{
    std::vector<std::u16string> names;
    for (int i = 0; i < kEntries; ++i) {
        char name[64];
        // Entry 12345 becomes assets/folder_145/image_12345.png. The number makes each name
        // unique, and the 200 folders get 100 files each.
        std::snprintf(name, sizeof(name), "assets/folder_%03d/image_%05d.png", i % 200, i);
        names.emplace_back(name, name + std::char_traits<char>::length(name));
    }
    // The generator is seeded anew on each call, which is what keeps the order the same.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

// The pack, written once into a private folder below the current one and removed at exit.
class CBenchPack {
public:
    CBenchPack()
    {
        m_folder = std::filesystem::current_path() / "zj-bench-gamepack-XXXXXX";
        std::string folder = m_folder.string();
        // mkdtemp puts the real name into the string in place, so the path is taken from it again
        // afterwards.
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_folder = folder;
        zj::tools::CGamePackWriter writer;
        std::string error;
        for (const std::u16string& name : MakeNames()) {
            // Four bytes of content are enough, as only names are looked up.
            if (!writer.AddFile(name, std::vector<uint8_t>(4, 1), &error))
                std::abort();
        }
        const std::string path = (m_folder / "bench.pack").string();
        // The pack is opened only after it has been written successfully.
        if (!writer.WriteFile(path, &error) || !m_pack.Open(zj::fs::CPath(zj::core::Utf8ToWide(path)), true))
            std::abort();
    }
    // The body runs before the members are destroyed, so the folder goes while m_pack still
    // exists; POSIX keeps an open or mapped file usable after its name is removed.
    ~CBenchPack() { std::filesystem::remove_all(m_folder); }

    const zj::fs::CGamePack& Pack() const { return m_pack; }

private:
    std::filesystem::path m_folder;
    zj::fs::CGamePack m_pack;
};

const CBenchPack& BenchPack()
{
    static const CBenchPack pack;
    return pack;
}

void GamePackFindEntryOurs(benchmark::State& state)
{
    const zj::fs::CGamePack& pack = BenchPack().Pack();
    std::vector<zj::fs::CGamePackName> keys;
    for (const std::u16string& name : MakeNames()) {
        keys.emplace_back();
        keys.back().AssignN(zj::core::CKeyString::kWide, name.data(), name.size());
    }
    for (auto _ : state) {
        uint32_t found = 0;
        // Adds 1 for each name found; handing the sum to DoNotOptimize keeps the searches from
        // being dropped as unused.
        for (const zj::fs::CGamePackName& key : keys)
            found += pack.FindEntry(key).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void GamePackFindEntryReference(benchmark::State& state)
{
    const std::vector<std::u16string> lookups = MakeNames();
    std::vector<std::u16string> sorted = lookups;
    // lower_bound needs this same code unit order; with 20,000 names it takes about 15
    // comparisons.
    std::sort(sorted.begin(), sorted.end());
    for (auto _ : state) {
        uint32_t found = 0;
        for (const std::u16string& name : lookups) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), name);
            // lower_bound gives the first name that is not smaller, which may be a different one
            // or the end, so the end is tested before the names are compared.
            found += at != sorted.end() && *at == name;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(GamePackFindEntryOurs)->Name("GamePackFindEntry/ours");
BENCHMARK(GamePackFindEntryReference)->Name("GamePackFindEntry/reference");
