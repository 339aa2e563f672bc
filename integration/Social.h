#pragma once

// The host's social plug-in: a local stand-in for a social network. Every request answers
// with a result event that waits in a queue for a few frames, as a network's answer would:
// logins and user data always succeed, each kind of message alternates between success and
// failure, friends are none and the level leaderboards are made up locally. The player's
// name, id and avatar come from the platform SDK.
#include "game/app/Value.h"
#include "game/app/api/Social.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace orvane {
class SproutClientSDK;
}

namespace integration {

class CSocial : public game::api::ISocial {
public:
    // The access token when the setting "social_access_token" names none.
    static constexpr char kDefaultAccessToken[] = "win_auto_7368920";
    // The levels that have a progress entry from the start: 0 to 167.
    static constexpr int32_t kLevelCount = 168;

    // sdkClient answers the user's data; null stands for the process's own client.
    explicit CSocial(orvane::SproutClientSDK* sdkClient = nullptr);
    ~CSocial() override = default;
    CSocial(const CSocial&) = delete;
    CSocial& operator=(const CSocial&) = delete;

    // One queued result leaves per frame; a pending leaderboards request fills levels.
    void Update() override;

    std::string GetNetworkName() const override { return "xj"; }
    bool CheckLogin() override;
    bool IsLoggedIn() const override { return m_loggedIn; }
    std::string GetAccessTokenKey() const override { return m_accessTokenKey; }
    // These four queue their result and, as the network answers asynchronously, return false.
    bool Login() override;
    bool Logout() override;
    bool Unregister() override;
    // Asks the SDK for the user's data at once, then queues the result.
    bool RequestUserInfo() override;
    bool RequestFriendsInfo() override;
    bool IsFriendsDataReady() const override { return true; }
    // False while a leaderboards request is pending.
    bool RequestLevelLeaderboard(int32_t level) override;
    bool RequestLeaderboards() override;
    const game::Value& GetUserInfo() const override { return m_userInfo; }
    const game::Value& GetFriendsInfo() const override { return m_friendsInfo; }
    const game::Value& GetUsersInfo(const std::vector<std::string>& userIds) const override;
    bool AcceptAllMessages() override;
    const game::Value& GetExtraInfo() const override { return m_friendsLeaderboard; }
    const game::Value& GetLevelLeaderboard(int32_t level) const override;
    bool SendInviteMessage(const std::string& userId) override;
    bool SendAskKeyMessage(const std::string& userId) override;
    bool SendGiftKeyMessage(const std::string& userId) override;
    bool SendAskLifeMessage(const std::string& userId) override;
    bool SendGiftLifeMessage(const std::string& userId) override;
    bool SendBragMessage(const std::string& userId, int32_t value) override;
    bool SendGiftPresentMessage(const std::string& userId) override;
    // Through the profile's leaderboards section.
    bool SubmitLevelScore(int32_t level, int32_t score) override;
    bool BlockMessages() override;
    bool JoinGroup(const std::string& groupId) override;
    void OnSendLivesWindow() override {}
    int32_t GetFriendsInfoFlag() const override { return 0; }

    // The message kinds' success flags are the process's, shared by every plug-in; this
    // puts them back to their start, all true.
    static void ResetMessageFlags();

private:
    struct SQueued {
        game::Value event;
        int delay = 0;
    };
    enum MessageKind { AskKey, AskLife, Brag, GiftKey, GiftLife, GiftPresent, Invite, Block, MessageKindCount };

    void Queue(game::Value event, int delay);
    // "success" from the kind's flag, which then flips, and a "code" from 0 to 5.
    bool QueueMessageResult(const char* name, MessageKind kind);
    void UpdateLeaderboards();
    bool AllLevelsDone() const;
    static bool TakeFlag(MessageKind kind);

    bool m_loggedIn = false;
    std::list<SQueued> m_results;
    game::Value m_friendsInfo;
    game::Value m_friendsLeaderboard;
    std::map<int32_t, game::Value> m_levelLeaderboards;
    game::Value m_userInfo;
    const std::string m_accessTokenKey = "AccessTokenWin";
    bool m_friendsLeaderboardDone = false;
    std::map<int32_t, bool> m_levelProgress;
    bool m_leaderboardsPending = false;
    orvane::SproutClientSDK* m_sdkClient;
    const std::string m_accessToken;

    static bool s_messageFlags[MessageKindCount];
};

} // namespace integration
