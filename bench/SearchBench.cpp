// A recursive search with the mask "*" over a tree of about 10,000 entries, against
// std::filesystem::recursive_directory_iterator walking the same tree.
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "platform/os/Folders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 10 folders of 10 folders of 100 files, made below the per-user temporary folder and
// removed when the program ends.
class CSearchTree {
public:
    CSearchTree()
    {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string
        // that ends with them.
        std::string name = platform::os::GetUserTempFolder() + "search-bench-XXXXXX";
        // An empty m_root marks failure for the benchmarks and the destructor. Without the empty
        // check the template would be a relative path, and the tree would land in the working
        // folder.
        if (platform::os::GetUserTempFolder().empty() || ::mkdtemp(name.data()) == nullptr)
            return;
        m_root = name;
        // This makes 10 top folders, 100 middle folders and 10,000 files, so a full walk meets
        // 10,110 entries.
        for (int top = 0; top < 10; ++top) {
            for (int middle = 0; middle < 10; ++middle) {
                const fs::path folder = m_root / ("top" + std::to_string(top)) / ("middle" + std::to_string(middle));
                fs::create_directories(folder);
                for (int file = 0; file < 100; ++file)
                    std::ofstream(folder / ("file" + std::to_string(file) + ".dat")) << file;
            }
        }
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor at program
    // exit. An empty root means that nothing was made.
    ~CSearchTree()
    {
        std::error_code ignored;
        if (!m_root.empty())
            fs::remove_all(m_root, ignored);
    }
    // A copy would remove the tree from disk when it died, while the other object still pointed at
    // it.
    CSearchTree(const CSearchTree&) = delete;
    CSearchTree& operator=(const CSearchTree&) = delete;

    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

const CSearchTree& Tree()
{
    // Built by the first call and shared by both benchmarks.
    static const CSearchTree tree;
    return tree;
}

void RecursiveSearchOurs(benchmark::State& state)
{
    // This first use also builds the tree, which keeps the file creation out of the timed loop.
    if (Tree().Root().empty()) {
        state.SkipWithError("cannot make the tree");
        return;
    }
    gemk::filesystem::FileManager<1> manager;
    const gemk::filesystem::Path root(Tree().Root().string());
    const gemk::filesystem::Path mask("*");
    size_t entries = 0;
    for (auto _ : state) {
        // The vector lives for one pass, so filling and freeing it are both timed, as in the
        // reference.
        const std::vector<gemk::filesystem::DirEntry> found = manager.Search(root, mask, true, false);
        entries = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // Reported by both benchmarks, so that a difference in the number of entries found shows
    // beside the times.
    state.counters["entries"] = static_cast<double>(entries);
}

void RecursiveSearchReference(benchmark::State& state)
{
    if (Tree().Root().empty()) {
        state.SkipWithError("cannot make the tree");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        // The same result: each entry's full path and whether it is a folder.
        std::vector<std::pair<std::string, bool>> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Tree().Root()))
            found.emplace_back(entry.path().string(), entry.is_directory());
        entries = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
}

} // namespace

BENCHMARK(RecursiveSearchOurs)->Name("RecursiveSearch/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RecursiveSearchReference)->Name("RecursiveSearch/reference")->Unit(benchmark::kMillisecond);
