#pragma once

// The profile's social section: for now the friends who may be asked for a map blocker's
// key and the awards for social actions. It takes part in the protocol's updates, answers
// and resets; its own data and commands come with its content.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <set>
#include <vector>

namespace game::profile {

class CClientSocial : public CClientBase {
public:
    // The award type of a login through the social network.
    static constexpr int32_t kAwardLogin = 0;
    static constexpr int kClaimAwardCommand = 122;

    struct AwardEntry {
        // Sent to the server when the award is claimed.
        int32_t id = 0;
        int32_t type = 0;
        // Diamonds.
        int32_t real = 0;
    };

    explicit CClientSocial(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    void ProcessResponse(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) override {}
    void Reset() override {}

    // The friends' user ids that a key request may address.
    std::vector<int32_t>& GetBlockerHelpers() { return m_blockerHelpers; }
    // Once a map blocker is open, nobody needs to be asked for its keys.
    void ClearBlockerHelpers() { m_blockerHelpers.clear(); }

    // The social awards in dictionary order.
    std::vector<AwardEntry>& GetSocialAwards() { return m_socialAwards; }
    const std::vector<AwardEntry>& GetSocialAwards() const { return m_socialAwards; }
    // The diamonds of the first award of that type, 0 when there is none.
    int32_t GetInviteRewardAmount(int32_t type) const
    {
        for (const AwardEntry& award : m_socialAwards) {
            if (award.type == type)
                return award.real;
        }
        return 0;
    }
    // Claims the first award of that type, once per type: the deferred command 122, and
    // its diamonds added to the game balance. False when there is no award, when the type
    // was claimed before, or when the command could not be queued (the type then counts
    // as claimed all the same, so a failed send is never paid twice).
    bool ClaimInviteReward(int32_t type);

private:
    std::vector<int32_t> m_blockerHelpers;
    std::vector<AwardEntry> m_socialAwards;
    // The award types claimed; kept over a reset like the awards.
    std::set<int32_t> m_takenAwardTypes;
};

} // namespace game::profile
