#pragma once

#include "qe/Scene.h"
#include "qe/scripts/CheatOverlay.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qe::scripts {

class CActionBlock;
class CBlockBase;
class CMinigameBlock;
class CSceneBlock;
class CScriptSet;

// The script of one scene: the blocks of its scene script record, kind after kind. The
// scene routes taps, its opening and closing and the overlay drawing here.
class CSceneScript : public ISceneScript {
public:
    // Reads the counts, becomes scene's script and builds the blocks through the kind
    // table; a kind without a creator has no blocks and counts 0.
    CSceneScript(CScriptSet* set, const uint8_t* record, CScene* scene, uint32_t user);
    // Deletes the blocks; touches no scene, which may be gone already.
    ~CSceneScript() override;
    CSceneScript(const CSceneScript&) = delete;
    CSceneScript& operator=(const CSceneScript&) = delete;

    // Refused without a set or while the set is busy. Offered to every action block as a
    // correct tap, then as an incorrect one, then as an alternative one, so that a correct
    // tap on any block wins; then to the environment blocks and the scene blocks. True at
    // the first block that takes it.
    bool OnInput(CSceneObject* object, const zj::core::CKeyString& item) override;
    // To every scene event block in order.
    void OnSceneEvent(bool opened) override;
    void DrawDebugOverlay(zj::graphics::CRenderer& renderer) override { m_overlay.Draw(renderer); }

    // A block became ready or unready: its mark on the overlay follows.
    void ReportReadiness(CActionBlock* block, bool ready) { m_overlay.OnActionReadiness(block, ready); }
    void ReportReadiness(CMinigameBlock* block, bool ready) { m_overlay.OnMinigameReadiness(block, ready); }
    void ReportReadiness(CSceneBlock* block, bool ready) { m_overlay.OnSceneBlockReadiness(block, ready); }
    CCheatOverlay& GetOverlay() { return m_overlay; }

    // False without a set and while any command tree of the level runs.
    bool AcceptsInput() const;

    void EvaluateBlocks();
    void UpdateBlocks();
    // Forwarded to the set when there is one.
    void BeginCommand();
    void EndCommand();

    CScene* GetScene() const { return m_scene; }
    CScriptSet* GetSet() const { return m_set; }
    uint64_t GetGuid() const { return m_guid; }
    int32_t GetBlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
    CBlockBase* GetBlock(int32_t index) const { return m_blocks[static_cast<size_t>(index)].get(); }
    int32_t GetFirstIndex(dump::BlockKind kind) const { return m_kinds[kind].first; }
    int32_t GetCount(dump::BlockKind kind) const { return m_kinds[kind].count; }

private:
    // The blocks of kind that are of class T, in order; blocks made by another creator
    // installed for the kind are passed over.
    template <class T, class F>
    bool AnyOfKind(dump::BlockKind kind, F&& take) const;

    struct CKindRange {
        int32_t first = 0;
        int32_t count = 0;
    };

    CScene* m_scene;
    CScriptSet* m_set;
    std::array<CKindRange, dump::kBlockKindCount> m_kinds{};
    std::vector<std::unique_ptr<CBlockBase>> m_blocks;
    CCheatOverlay m_overlay{this};
    uint64_t m_guid;
};

} // namespace qe::scripts
