#pragma once

// The profile's bonus actions section: the timed promotions the server publishes, read
// from the profile answer and polled on a timer; after every list it asks for the
// player's "cash" part, which the info section reads.
#include "game/app/DtTimer.h"
#include "game/profile/ClientBase.h"
#include "game/profile/ClientEvents.h"

#include <cstdint>
#include <list>

namespace game::profile {

class CClientBonusActions : public CClientBase {
public:
    // The member of an answer's "actions" that holds the list.
    static constexpr const char* kActionsListKey = "mossa";

    struct BonusAction {
        int32_t id = 0;
        int32_t startTime = 0;
        int32_t endTime = 0;
        int32_t type = 0;
        int32_t goal = 0;
        std::list<CClientEvents::RewardInfo> rewards;
    };

    explicit CClientBonusActions(CProtocol* protocol);

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // Only the timer starts again: the actions stay until a list replaces them.
    void Reset() override { m_timer.Reset(); }

    bool RequestActions();
    void RequestCash();
    // The answer's list replaces the actions when it is an array; the cash is asked for
    // in every case.
    void Load(const Value& answer);
    const std::list<BonusAction>& GetActions() const { return m_actions; }

private:
    int m_interval;
    helpers::CIntervalTimer m_timer;
    std::list<BonusAction> m_actions;
};

} // namespace game::profile
