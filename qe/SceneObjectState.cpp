/*
 * Builds the saved group of one scene object and finds its owned child states by guid. A lookup
 * walks the children from the front, and a guid without a match gets a new child at the end of the
 * list.
 */
#include "qe/SceneObjectState.h"

#include "engine/res/KeyStringValue.h"

namespace qe {

namespace {

const zj::core::CKeyStringStorage<8> kIdMember("id");
const zj::core::CKeyStringStorage<8> kFlagsMember("flags");
const zj::core::CKeyStringStorage<8> kZMember("z");

} // namespace

CSceneObjectState::CSceneObjectState(gamestate::ISavable* parent, const zj::core::CKeyString& id)
    : CSavableGameState(parent, id), m_guid(this, kIdMember), m_flags(this, kFlagsMember), m_z(this, kZMember)
{
}

// The members leave this group as they go; the child states are owned and go first.
CSceneObjectState::~CSceneObjectState() = default;

CSceneObjectState* CSceneObjectState::FindChildState(uint64_t guid) const
{
    for (const std::unique_ptr<CSceneObjectState>& child : m_childStates) {
        if (child->GetGuid() == guid)
            return child.get();
    }
    return nullptr;
}

CSceneObjectState& CSceneObjectState::GetOrAddChildState(uint64_t guid)
{
    if (CSceneObjectState* found = FindChildState(guid))
        return *found;
    m_childStates.push_back(std::make_unique<CSceneObjectState>(nullptr, zj::res::EmptyKey()));
    // The guid is stored as a signed value and cast back by GetGuid, so the next FindChildState
    // for it matches.
    m_childStates.back()->Id() = static_cast<int64_t>(guid);
    return *m_childStates.back();
}

} // namespace qe
