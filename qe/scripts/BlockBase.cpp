/*
 * Holds what the block kinds share: the flags word, the link to the scene script and the passing
 * on of completions. Complete calls OnInputComplete on each dependent directly, so a chain of
 * blocks can react within a single call. Without a scene script the scene lookups give null and
 * the command reports do nothing.
 */
#include "qe/scripts/BlockBase.h"

#include "engine/core/Log.h"
#include "qe/Scene.h"
#include "qe/SceneObject.h"
#include "qe/SceneObjectState.h"
#include "qe/scripts/SceneScript.h"
#include "qe/scripts/ScriptDumpFormat.h"

namespace qe::scripts {

CBlockBase::CBlockBase(const uint8_t* record, CSceneScript* context, uint32_t user)
    : m_context(context), m_user(user), m_record(record)
{
}

CBlockBase::~CBlockBase() = default;

void CBlockBase::Complete(bool restoring)
{
    const std::string_view name = GetName();
    // A dependent may lead back here from inside the loop below: if A tells B and B makes A
    // complete again, A's second completion stops at this test and the recursion ends.
    if (m_completing) {
        zj::core::GetLog().Write("script", 2, "block '%.*s' completion loop ignored", static_cast<int>(name.size()),
                                 name.data());
        return;
    }
    m_completing = true;
    for (int32_t i = 0; i < m_dependentCount; ++i)
        m_dependents[i]->OnInputComplete(this, restoring);
    m_completing = false;
    zj::core::GetLog().Write("script", 3, "block '%.*s' complete", static_cast<int>(name.size()), name.data());
}

bool CBlockBase::DependsOn(const CBlockBase& block) const
{
    std::vector<dump::CGuidListView> lists;
    AppendInputLists(&lists);
    for (const dump::CGuidListView& list : lists) {
        if (list.Contains(block.GetGuid()))
            return true;
    }
    return false;
}

void CBlockBase::SetDependents(std::unique_ptr<CBlockBase*[]> dependents, int32_t count)
{
    m_dependents = std::move(dependents);
    // A null array forces the count to 0, which keeps the loop in Complete from indexing it.
    m_dependentCount = m_dependents != nullptr ? count : 0;
}

void CBlockBase::SaveState(CSceneObjectState& state)
{
    state.Flags() = static_cast<int32_t>(m_flags);
}

bool CBlockBase::LoadState(CSceneObjectState& state)
{
    // Replaces the whole word, so the blocked flag is restored along with the completion.
    m_flags = static_cast<uint32_t>(state.Flags().Get());
    return true;
}

bool CBlockBase::LoadStateAndAnnounce(CSceneObjectState& state)
{
    // Qualified to bypass the virtual call: a kind whose LoadState forwards here, as
    // CAutoActionBlock's does, would otherwise recurse without end.
    CBlockBase::LoadState(state);
    if (HasFlag(kFlagComplete))
        Complete(true);
    return true;
}

bool CBlockBase::IsNamed(const CSceneObject* object, const zj::core::CKeyString& id)
{
    return object != nullptr && object->GetId().Equals(zj::core::CKeyString::kNarrow, id);
}

CSceneObject* CBlockBase::FindSceneObject(const zj::core::CKeyString& id) const
{
    const CScene* scene = GetScene();
    return scene != nullptr ? scene->FindObject(id) : nullptr;
}

void CBlockBase::BeginCommand()
{
    if (m_context != nullptr)
        m_context->BeginCommand();
}

void CBlockBase::EndCommand()
{
    if (m_context != nullptr)
        m_context->EndCommand();
}

CScene* CBlockBase::GetScene() const
{
    return m_context != nullptr ? m_context->GetScene() : nullptr;
}

std::string_view CBlockBase::GetName() const
{
    return dump::KeyTextAt(m_record + dump::kBlockIdAt);
}

uint64_t CBlockBase::GetGuid() const
{
    return dump::CBlockView(m_record).Guid();
}

} // namespace qe::scripts
