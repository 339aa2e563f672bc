#pragma once

// The profile's news section. It takes part in the protocol's updates, answers and
// resets; its own data and commands come with its content. The readers below take one
// news item or news state as the news manager holds them.
#include "game/profile/ClientBase.h"

#include <cstdint>

namespace game::profile {

class CClientNews : public CClientBase {
public:
    explicit CClientNews(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    void ProcessResponse(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) override {}
    void Reset() override {}
};

// An item's "start_time" and "duration", server seconds.
int64_t GetNewsStartTime(const Value& news);
int64_t GetNewsDuration(const Value& news);
// A state's "showed": whether the player has seen the item.
bool GetNewsShowed(const Value& state);

} // namespace game::profile
