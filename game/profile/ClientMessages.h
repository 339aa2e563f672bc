#pragma once

// The profile's messages section: the player's incoming messages as the server last
// listed them, fetched again every minute of server time while polling is on, and
// removed on the server once the game has dealt with them.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <vector>

namespace game::profile {

class CClientMessages : public CClientBase {
public:
    enum Command : int {
        kListCommand = 5,
        kRemoveCommand = 117,
    };
    // Server seconds between two list requests.
    static constexpr int64_t kPollSeconds = 60;

    explicit CClientMessages(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // Removes every stored message whose id is listed and tells the server in one
    // command 117; false when none matched or the command could not be queued.
    bool RemoveMessages(const std::vector<int64_t>& ids);
    int GetMessageCount() const { return m_messages.Size(); }
    const Value& GetMessages() const { return m_messages; }

private:
    Value m_messages{Value::ValueTypeArray};
    // 64-bit: the low 32 bits turn negative in 2038 and would poll every frame.
    int64_t m_lastRequest = 0;
    bool m_pollingEnabled = false;
};

} // namespace game::profile
