#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qe {
class CLevel;
}

namespace qe::scripts {

class CSceneScript;

// The scripts of one level instance: one scene script per scene script record whose
// scene the level has, and the count of running command trees, during which the level's
// scenes ignore taps. The dump it was built from must outlive it.
class CScriptSet {
public:
    // Builds the scene scripts of the level record (a record naming no scene of the
    // level is skipped and logged) and wires every block's dependents in set order.
    CScriptSet(const uint8_t* levelRecord, CLevel* level, uint32_t user);
    // Destroys the scene scripts; touches no scene or scene object.
    ~CScriptSet();
    CScriptSet(const CScriptSet&) = delete;
    CScriptSet& operator=(const CScriptSet&) = delete;

    // Evaluates every block once.
    void Start();
    // Starts first when not started, then updates every block.
    void Update();
    bool IsBusy() const { return m_busy > 0; }
    void BeginCommand() { ++m_busy; }
    // Notifies the level's owner when the count drops to exactly 0.
    void EndCommand();

    CLevel* GetLevel() const { return m_level; }
    int32_t GetSceneScriptCount() const { return static_cast<int32_t>(m_sceneScripts.size()); }
    CSceneScript* GetSceneScript(int32_t index) const { return m_sceneScripts[static_cast<size_t>(index)].get(); }
    bool IsStarted() const { return m_started; }
    uint32_t GetBlockCount() const { return m_blockCount; }
    int32_t GetBusyCount() const { return m_busy; }

private:
    CLevel* m_level;
    std::vector<std::unique_ptr<CSceneScript>> m_sceneScripts;
    bool m_started = false;
    uint32_t m_blockCount;
    int32_t m_busy = 0;
};

} // namespace qe::scripts
