// Converting a level of 50 scenes of 200 objects each from its files into a level dump,
// against parsing the same 51 XML texts from memory into settings trees alone.
#include "bench/common/LevelBenchFolder.h"
#include "engine/core/SettingsGroup.h"
#include "qe/LevelRegistry.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// With 200 objects in each scene the level has 10,000 top-level objects, spread over 50 scene
// files and one level file.
constexpr int kScenes = 50;
constexpr int kObjects = 200;

// Builds one scene as text. The id goes into the scene's id, packages and guid, so scenes differ
// in their headers, while their object lists are identical.
std::string SceneText(const std::string& id)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene id=\"" + id +
                       "\" flags=\"0\" size=\"1024 768\" work_area=\"0 0 1024 768\" packages=\"farm_" + id +
                       "\" guid=\"Sc" + id + "\">\n<objects>\n";
    for (int i = 0; i < kObjects; ++i) {
        const std::string n = std::to_string(i);
        // The four kinds take turns, giving 50 of each per scene. Object 8, for example, is an
        // image with the id img8, the image_id tree_8 and the offset 8.5 12.25.
        switch (i % 4) {
        case 0:
            text += "<image id=\"img" + n + "\" guid=\"I" + n + "\" image_id=\"tree_" + n +
                    "\" color=\"#255 255 255 255\" offset=\"" + n + ".5 12.25\" size=\"64 64\" angle=\"0.1\"/>\n";
            break;
        case 1:
            text += "<clip id=\"clip" + n + "\" guid=\"C" + n + "\" ctype=\"farm_animal\" clip_id=\"cow\" color=\"#255 "
                    "255 255 255\" offset=\"10 " + n + "\" size=\"1 1\" label=\"Cow " + n + "\"/>\n";
            break;
        case 2:
            text += "<area id=\"area" + n + "\" guid=\"A" + n + "\"><point offset=\"0 0\"/><point offset=\"10 0\"/>"
                    "<point offset=\"10 10\"/><point offset=\"0 10\"/></area>\n";
            break;
        default:
            // The group is the most deeply nested kind: it holds a property list and two child
            // images. The child ids a and b repeat in every group.
            text += "<group id=\"group" + n + "\" guid=\"G" + n + "\"><properties><property key=\"kind\" "
                    "value=\"bed\"/></properties><image id=\"a\" image_id=\"soil\" color=\"#255 1 2 3\"/>"
                    "<image id=\"b\" image_id=\"crop\" color=\"#255 1 2 3\"/></group>\n";
        }
    }
    return text + "</objects>\n</scene>\n";
}

// The level's files in a private folder made the working folder of the default access list.
class CLevelFiles {
public:
    CLevelFiles() : m_folder("level-bench")
    {
        // The level text grows along with the scenes and is closed only when level.xml is written,
        // after the last scene file.
        std::string level = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<level id=\"big\" packages=\"\"><scenes>";
        for (int i = 0; i < kScenes; ++i) {
            const std::string id = "scene" + std::to_string(i);
            level += "<scene id=\"" + id + "\"/>";
            Write("levels/big/" + id + ".xml", SceneText(id));
        }
        Write("levels/big/level.xml", level + "</scenes></level>\n");
    }

    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    // Each text goes both to disk, for the conversion, and into memory, for the reference, so the
    // two benchmarks work on identical input. After the constructor the list holds the 50 scenes
    // followed by the level.
    void Write(const std::string& relative, const std::string& text)
    {
        m_folder.Write(relative, text);
        m_texts.push_back(text);
    }

    zj::bench::CLevelBenchFolder m_folder;
    std::vector<std::string> m_texts;
};

void ConvertLevelOurs(benchmark::State& state)
{
    // Kept for the whole run, because every pass reads the files from the folder again.
    const CLevelFiles files;
    // One registry serves all passes, while the entry that receives the result is new in each.
    qe::CLevelRegistry registry;
    for (auto _ : state) {
        qe::CLevelEntry entry;
        // The path is relative and matches the one that CLevelFiles passed to Write for the level
        // file.
        if (!registry.LoadLevelData(&entry, zj::fs::CPath(u"levels/big/level.xml")))
            state.SkipWithError("the level did not convert");
        benchmark::DoNotOptimize(entry.dumps->levelDump.data);
    }
}

void ConvertLevelReference(benchmark::State& state)
{
    const CLevelFiles files;
    for (auto _ : state) {
        for (const std::string& text : files.Texts()) {
            // A fresh group for each text keeps the trees from piling up, and puts the release of
            // each tree into the measured time.
            zj::core::CSettingsGroup group;
            benchmark::DoNotOptimize(zj::core::CSettingsGroup::LoadXmlFromMemory(group, text.data(), text.size()));
        }
    }
}

} // namespace

BENCHMARK(ConvertLevelOurs)->Name("LevelConvert/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertLevelReference)->Name("LevelConvert/reference")->Unit(benchmark::kMillisecond);
