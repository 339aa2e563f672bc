#pragma once

// The profile's social section: for now the friends who may be asked for a map blocker's
// key. It takes part in the protocol's updates, answers and resets; its own data and
// commands come with its content.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <vector>

namespace game::profile {

class CClientSocial : public CClientBase {
public:
    explicit CClientSocial(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    void ProcessResponse(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) override {}
    void Reset() override {}

    // The friends' user ids that a key request may address.
    std::vector<int32_t>& GetBlockerHelpers() { return m_blockerHelpers; }
    // Once a map blocker is open, nobody needs to be asked for its keys.
    void ClearBlockerHelpers() { m_blockerHelpers.clear(); }

private:
    std::vector<int32_t> m_blockerHelpers;
};

} // namespace game::profile
