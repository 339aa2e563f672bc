// Building the script set of a level whose one scene holds a chain of 20,000 "or" blocks,
// each waiting for the one before (the blocks made and wired to their dependents),
// against making the same blocks alone. The set is made at every start of the level.
#include "bench/common/LevelBenchFolder.h"
#include "qe/Level.h"
#include "qe/LevelEntry.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"
#include "qe/scripts/SceneScript.h"
#include "qe/scripts/ScriptDumpFormat.h"
#include "qe/scripts/ScriptSet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kChain = 20000;

std::string ChainScene()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene id=\"s\" guid=\"S\" flags=\"0\">"
                       "<objects/><scripts>\n";
    for (int i = 0; i < kChain; ++i) {
        const std::string n = std::to_string(i);
        text += "<or_block id=\"b" + n + "\" guid=\"b" + n + "\"><inputs>";
        if (i > 0)
            text += "<i guid=\"b" + std::to_string(i - 1) + "\"/>";
        text += "</inputs></or_block>\n";
    }
    return text + "</scripts></scene>\n";
}

// The level "chain" in a private folder made the working folder of the default access
// list, loaded by a registry of its own, and one running instance of it.
class CChainLevel {
public:
    CChainLevel() : m_folder("wire-bench")
    {
        m_folder.Write("levels/chain/s.xml", ChainScene());
        m_folder.Write("levels/chain/level.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<level id=\"chain\" packages=\"\"><scenes>"
                       "<scene id=\"s\"/></scenes></level>\n");
        if (!m_registry.LoadLevelData(&m_entry, zj::fs::CPath(u"levels/chain/level.xml")))
            std::abort();
        m_registry.ReloadLevels(false);
        m_level = m_registry.CreateLevel("chain");
        if (m_level == nullptr || m_level->GetScriptSet() == nullptr)
            std::abort();
    }
    ~CChainLevel() { m_level.reset(); }

    qe::CLevel& Level() { return *m_level; }
    const qe::scripts::CScriptDump& Scripts() const { return m_entry.dumps->scriptDump; }
    // The scene script record of the chain's scene.
    const uint8_t* SceneScriptRecord() const
    {
        const uint8_t* level = Scripts().GetBlock().data + qe::scripts::dump::kTagSize;
        return qe::scripts::dump::CLevelScriptView(level).FirstSceneScript();
    }

private:
    zj::bench::CLevelBenchFolder m_folder;
    qe::CLevelRegistry m_registry;
    qe::CLevelEntry m_entry;
    std::unique_ptr<qe::CLevel> m_level;
};

void WireChainOurs(benchmark::State& state)
{
    CChainLevel chain;
    for (auto _ : state) {
        std::unique_ptr<qe::scripts::CScriptSet> set = chain.Scripts().CreateScriptSet(&chain.Level(), 0);
        if (set == nullptr || set->GetBlockCount() != kChain)
            state.SkipWithError("the set was not built");
        benchmark::DoNotOptimize(set.get());
        chain.Level().GetScene(0)->SetScript(chain.Level().GetScriptSet()->GetSceneScript(0));
    }
}

void WireChainReference(benchmark::State& state)
{
    CChainLevel chain;
    for (auto _ : state) {
        qe::scripts::CSceneScript blocks(nullptr, chain.SceneScriptRecord(), nullptr, 0);
        benchmark::DoNotOptimize(blocks.GetBlockCount());
    }
}

} // namespace

BENCHMARK(WireChainOurs)->Name("ScriptWire20000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WireChainReference)->Name("ScriptWire20000/reference")->Unit(benchmark::kMillisecond);
