#pragma once

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/InputSet.h"

#include <string_view>

namespace qe::scripts {

// Records its arguments and unblock inputs. Nothing in the engine delivers external
// events, so it completes only through a restored state.
class CExternalEventBlock : public CBlockBase {
public:
    CExternalEventBlock(const uint8_t* record, CSceneScript* context, uint32_t user);

    void Update() override {}
    void Evaluate() override {}
    // Empties the set and clears the completion.
    void Reset() override;
    void Run() override {}
    void AppendInputLists(std::vector<dump::CGuidListView>* lists) const override { lists->push_back(m_unblock.List()); }
    void OnInputComplete(CBlockBase* block, bool) override { m_unblock.MarkDone(*block); }
    void Block() override { SetFlag(kFlagBlocked); }
    void Unblock() override { ClearFlag(kFlagBlocked); }
    bool LoadState(CSceneObjectState& state) override { return LoadStateAndAnnounce(state); }

    const CInputSet& GetUnblock() const { return m_unblock; }
    uint32_t GetArgumentCount() const { return m_view.ArgumentCount(); }
    // Argument index's name and value texts.
    std::string_view GetArgumentName(uint32_t index) const;
    std::string_view GetArgumentValue(uint32_t index) const;

private:
    dump::CExternalEventRecord m_view;
    CInputSet m_unblock;
};

} // namespace qe::scripts
