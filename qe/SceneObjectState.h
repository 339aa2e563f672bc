#pragma once

#include "qe/gamestate/SavableGameState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qe {

// The saved state of one scene object: a savable group of "id" (the object's guid),
// "flags" and "z". A group object's state also keeps one owned child state per child
// object; child states have no parent and an empty id, so they are not members of this
// state's JSON: the game decides where it keeps them.
class CSceneObjectState : public gamestate::CSavableGameState {
public:
    // Registers with parent (null: none); the members start at 0.
    CSceneObjectState(gamestate::ISavable* parent, const zj::core::CKeyString& id);
    ~CSceneObjectState() override;

    gamestate::CSavable<int64_t>& Id() { return m_guid; }
    gamestate::CSavable<int32_t>& Flags() { return m_flags; }
    gamestate::CSavable<float>& Z() { return m_z; }
    uint64_t GetGuid() const { return static_cast<uint64_t>(m_guid.Get()); }

    // The child state whose "id" is guid, or null.
    CSceneObjectState* FindChildState(uint64_t guid) const;
    // The child state of guid, appended (no parent, empty id, "id" = guid) when missing.
    CSceneObjectState& GetOrAddChildState(uint64_t guid);
    const std::vector<std::unique_ptr<CSceneObjectState>>& GetChildStates() const { return m_childStates; }

private:
    gamestate::CSavable<int64_t> m_guid;
    gamestate::CSavable<int32_t> m_flags;
    gamestate::CSavable<float> m_z;
    std::vector<std::unique_ptr<CSceneObjectState>> m_childStates;
};

} // namespace qe
