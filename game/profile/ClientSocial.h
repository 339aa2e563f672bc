#pragma once

// The profile's social section: the social constants of the dictionaries, the daily
// counters of presents, invitations and requests, the invitation and present rewards,
// the one-off social awards and the friends asked for a map blocker's keys. Every send
// that changes server state is a deferred command; only the friends request is
// immediate.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace game::profile {

class CClientSocial : public CClientBase {
public:
    // The award type of a login through the social network.
    static constexpr int32_t kAwardLogin = 0;

    enum Command : int {
        kFriendsCommand = 16,
        kClaimAwardCommand = 122,
        kAskLivesCommand = 148,
        kGiftLifeCommand = 149,
        kGiftLivesCommand = 150,
        kInviteCommand = 151,
        kGiftKeyCommand = 155,
        kAskKeysCommand = 157,
        kFriendsAwardCommand = 162,
        kPresentsCommand = 165,
        kPresentsAwardCommand = 167,
    };

    // A count of today's sends and the server time it was last set or restarted at.
    struct DayCounter {
        int32_t count = 0;
        int64_t time = 0;
    };
    // Diamonds for a number of accepted invitations.
    struct FriendsAward {
        int32_t id = 0;
        int32_t amount = 0;
        int32_t reward = 0;
    };
    // A reward (kind, id, count) for a number of presents sent in a day.
    struct SocialPresent {
        int32_t id = 0;
        int32_t amountFor = 0;
        int32_t presentId = 0;
        int32_t presentSubid = 0;
        int32_t amount = 0;
    };
    struct AwardEntry {
        // Sent to the server when the award is claimed.
        int32_t id = 0;
        int32_t type = 0;
        // Diamonds.
        int32_t real = 0;
    };

    explicit CClientSocial(CProtocol* protocol);

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // A server day: server seconds divided by a day's seconds.
    static int64_t ServerDay(int64_t time) { return time / 86400; }

    // Command 16 for the friends' records; false without a user id.
    bool RequestFriends(const std::vector<std::string>& uids);
    // The sends below return whether their command was queued.
    bool SendAskLives(const std::vector<int32_t>& friendIds);
    bool SendGiftLife(int32_t friendId);
    // True when at least one was queued.
    bool SendGiftLives(const std::vector<int32_t>& friendIds);
    bool SendInvite(const std::string& friendId);
    bool SendGiftKey(int32_t friendId, int32_t blockerId);
    // Addresses only the friends already counted as helpers; always true.
    bool SendAskKeys(const std::vector<int32_t>& friendIds, int32_t blockerId);
    bool SendPresents(const std::vector<std::string>& userIds);
    // Grants the invitation rewards reached since the last one granted.
    void CheckFriendsAwards();
    // Grants the present rewards reached today since the last one granted.
    void CheckPresentsAwards();

    // Counts one key request today and remembers the friend as asked.
    void AddBlockerHelper(int32_t userId);
    bool IsBlockerHelper(int32_t userId) const;
    // Counts one present sent today, then grants what that reaches.
    void AddPresentSent();

    // The day restarts of the four counters; callers run the matching one before reading.
    void UpdateDay() { RestartOnNewDay(m_presents); }
    void UpdateInvitesDay() { RestartOnNewDay(m_invites); }
    void UpdateLifeRequestsDay() { RestartOnNewDay(m_lifeRequests); }
    void UpdateBlockerRequestsDay() { RestartOnNewDay(m_keyRequests); }

    int32_t GetPresentsCount() const { return m_presents.count; }
    int32_t GetInvitesCount() const { return m_invites.count; }
    int32_t GetLifeRequestsCount() const { return m_lifeRequests.count; }
    int32_t GetKeyRequestsCount() const { return m_keyRequests.count; }
    int64_t GetPresentsTime() const { return m_presents.time; }
    int32_t GetSendHeartDelay() const { return m_sendHeartDelay; }
    int32_t GetAskHeartDelay() const { return m_askHeartDelay; }
    int32_t GetSendPresentDelay() const { return m_sendPresentDelay; }
    int32_t GetMaxGiftDay() const { return m_maxGiftDay; }
    int32_t GetMaxInvitesDay() const { return m_maxInvitesDay; }
    int32_t GetMaxKeyRequestDay() const { return m_maxKeyRequestDay; }
    int32_t GetMaxAskLiveRequestDay() const { return m_maxAskLiveRequestDay; }
    int32_t GetAcceptedInvites() const { return m_acceptedInvites; }
    int32_t GetAcceptedReward() const { return m_acceptedReward; }
    int32_t GetPresentsAcceptedReward() const { return m_presentsAcceptedReward; }
    const std::vector<SocialPresent>& GetSocialPresents() const { return m_socialPresents; }

    // The friends' user ids that a key request may address.
    std::vector<int32_t>& GetBlockerHelpers() { return m_blockerHelpers; }
    // Once a map blocker is open, nobody needs to be asked for its keys.
    void ClearBlockerHelpers() { m_blockerHelpers.clear(); }

    // The social awards in dictionary order.
    std::vector<AwardEntry>& GetSocialAwards() { return m_socialAwards; }
    const std::vector<AwardEntry>& GetSocialAwards() const { return m_socialAwards; }
    // The diamonds of the first award of that type, 0 when there is none.
    int32_t GetInviteRewardAmount(int32_t type) const;
    // False without an award of that type, else whether the type was claimed.
    bool IsInviteRewardClaimed(int32_t type) const;
    // Claims the first award of that type, once per type: the deferred command 122, and
    // its diamonds added to the game balance. False when there is no award, when the type
    // was claimed before, or when the command could not be queued (the type then counts
    // as claimed all the same, so a failed send is never paid twice).
    bool ClaimInviteReward(int32_t type);

private:
    void LoadConstants();
    void ReadFriendsAnswer(const Value& answer);
    void ReadProfileAnswer(const Value& answer);
    void RestartOnNewDay(DayCounter& counter) const;
    const AwardEntry* FindAward(int32_t type) const;

    int32_t m_sendHeartDelay = 0;
    int32_t m_askHeartDelay = 0;
    int32_t m_sendPresentDelay = 0;
    int32_t m_giftTime = 0;
    int32_t m_maxGiftDay = 0;
    int32_t m_maxInvitesDay = 0;
    int32_t m_maxKeyRequestDay = 0;
    int32_t m_maxAskLiveRequestDay = 0;

    DayCounter m_presents;
    DayCounter m_invites;
    DayCounter m_lifeRequests;
    DayCounter m_keyRequests;

    int32_t m_acceptedInvites = 0;
    int32_t m_acceptedReward = 0;
    int32_t m_presentsAcceptedReward = 0;
    std::vector<SocialPresent> m_socialPresents;

    bool m_constantsPending = true;
    bool m_gameIdPending = true;

    std::vector<int32_t> m_blockerHelpers;
    std::vector<AwardEntry> m_socialAwards;
    // The award types claimed; kept over a reset like the awards.
    std::set<int32_t> m_takenAwardTypes;
};

} // namespace game::profile
