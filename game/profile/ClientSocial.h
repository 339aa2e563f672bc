#pragma once

// The profile's social section. It takes part in the protocol's updates, answers and
// resets; its own data and commands come with its content.
#include "game/profile/ClientBase.h"

namespace game::profile {

class CClientSocial : public CClientBase {
public:
    explicit CClientSocial(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    void ProcessResponse(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) override {}
    void Reset() override {}
};

} // namespace game::profile
