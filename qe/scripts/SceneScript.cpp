/*
 * Turns one scene's script record into live blocks and passes the scene's calls on to them. The
 * constructor lays the blocks side by side in one vector and notes the range each kind takes up. A
 * tap or a scene event then walks the ranges it concerns, while evaluating and updating walk the
 * whole vector in that same order. A tap must first get past the script set, which also receives
 * the begin and end of commands when there is one.
 */
#include "qe/scripts/SceneScript.h"

#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockKinds.h"
#include "qe/scripts/EnvironmentBlock.h"
#include "qe/scripts/SceneBlock.h"
#include "qe/scripts/SceneEventBlock.h"
#include "qe/scripts/ScriptSet.h"

namespace qe::scripts {

CSceneScript::CSceneScript(CScriptSet* set, const uint8_t* record, CScene* scene, uint32_t user)
    : m_scene(scene), m_set(set), m_guid(dump::CSceneScriptView(record).Guid())
{
    const dump::CSceneScriptView view(record);
    if (m_scene != nullptr)
        m_scene->SetScript(this);
    for (uint32_t k = 0; k < dump::kBlockKindCount; ++k) {
        const auto kind = static_cast<dump::BlockKind>(k);
        m_kinds[k].first = static_cast<int32_t>(m_blocks.size());
        const BlockCreator& create = GetBlockCreator(kind);
        // Skipping a kind leaves its count at 0. The next kind is still found, since FirstBlock
        // goes by the stored offset and not by where this walk ended.
        if (!create)
            continue;
        const uint8_t* block = view.FirstBlock(kind);
        for (uint32_t i = 0; i < view.Count(kind); ++i) {
            // A creator may give null: the block is left out but still stepped over by its stored
            // size, so an index in m_blocks can differ from the block's place in the record.
            if (std::unique_ptr<CBlockBase> made = create(block, this, user))
                m_blocks.push_back(std::move(made));
            block = dump::CBlockView(block).Next();
        }
        // Counts what was really made: after 3 action blocks and 2 environment blocks the ranges
        // are first 0, count 3 and first 3, count 2.
        m_kinds[k].count = static_cast<int32_t>(m_blocks.size()) - m_kinds[k].first;
    }
}

CSceneScript::~CSceneScript() = default;

bool CSceneScript::AcceptsInput() const
{
    return m_set != nullptr && !m_set->IsBusy();
}

template <class T, class F>
bool CSceneScript::AnyOfKind(dump::BlockKind kind, F&& take) const
{
    const CKindRange& range = m_kinds[kind];
    for (int32_t i = range.first; i < range.first + range.count; ++i) {
        auto* block = dynamic_cast<T*>(m_blocks[static_cast<size_t>(i)].get());
        if (block != nullptr && take(*block))
            return true;
    }
    return false;
}

bool CSceneScript::OnInput(CSceneObject* object, const zj::core::CKeyString& item)
{
    if (!AcceptsInput())
        return false;
    return AnyOfKind<CActionBlock>(dump::kActionBlock,
                                   [&](CActionBlock& block) { return block.TryCorrectTap(object, item); }) ||
           AnyOfKind<CActionBlock>(dump::kActionBlock,
                                   [&](CActionBlock& block) { return block.TryIncorrectTap(object, item); }) ||
           AnyOfKind<CActionBlock>(dump::kActionBlock,
                                   [&](CActionBlock& block) { return block.TryAlternativeTap(object, item); }) ||
           AnyOfKind<CEnvironmentBlock>(dump::kEnvironmentBlock,
                                        [&](CEnvironmentBlock& block) { return block.TryTap(object, item); }) ||
           AnyOfKind<CSceneBlock>(dump::kSceneBlock, [&](CSceneBlock& block) { return block.TryTap(object); });
}

void CSceneScript::OnSceneEvent(bool opened)
{
    AnyOfKind<CSceneEventBlock>(dump::kSceneEventBlock, [opened](CSceneEventBlock& block) {
        block.OnSceneEvent(opened);
        // False keeps AnyOfKind going; true would end the walk at the first block.
        return false;
    });
}

void CSceneScript::EvaluateBlocks()
{
    for (const std::unique_ptr<CBlockBase>& block : m_blocks)
        block->Evaluate();
}

void CSceneScript::UpdateBlocks()
{
    for (const std::unique_ptr<CBlockBase>& block : m_blocks)
        block->Update();
}

void CSceneScript::BeginCommand()
{
    if (m_set != nullptr)
        m_set->BeginCommand();
}

void CSceneScript::EndCommand()
{
    if (m_set != nullptr)
        m_set->EndCommand();
}

} // namespace qe::scripts
