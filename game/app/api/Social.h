#pragma once

#include "game/app/Value.h"
#include "game/app/api/Plugin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game::api {

// The social network plug-in. Requests answer later with application events whose names
// begin "social_" and end "_result", carrying at least "success". User ids are the
// network's own texts.
class ISocial : public IPlugin {
public:
    // Passed with a success flag to the completion functions of social requests; codes
    // the list does not name pass through as their integer.
    enum SocialError : int32_t {
        SocialErrorNone = 0,
        // The network wants a new login.
        SocialErrorLoginNeeded = 1,
        SocialErrorOutOfLimit = 3,
        SocialErrorBlocked = 4,
        SocialErrorCooldown = 5,
        SocialErrorInviteOutOfLimit = 6,
        SocialErrorInviteOutOfDayLimit = 7,
        SocialErrorNoConnection = 8,
    };

    virtual std::string GetNetworkName() const = 0;
    virtual bool CheckLogin() = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::string GetAccessTokenKey() const = 0;
    // Each of these starts a request; true when it was started.
    virtual bool Login() = 0;
    virtual bool Logout() = 0;
    virtual bool Unregister() = 0;
    virtual bool RequestUserInfo() = 0;
    virtual bool RequestFriendsInfo() = 0;
    virtual bool IsFriendsDataReady() const = 0;
    virtual bool RequestLevelLeaderboard(int32_t level) = 0;
    // False when the plug-in cannot take the request now.
    virtual bool RequestLeaderboards() = 0;
    // The stored records, or the shared null value.
    virtual const Value& GetUserInfo() const = 0;
    virtual const Value& GetFriendsInfo() const = 0;
    virtual const Value& GetUsersInfo(const std::vector<std::string>& userIds) const = 0;
    // Asks the network for the records of those social ids, answered by the event
    // "social_users_info_result"; the desktop plug-in takes it and sends nothing.
    virtual bool RequestUsersInfo(const std::vector<std::string>& /*socialIds*/) { return true; }
    virtual bool AcceptAllMessages() = 0;
    virtual const Value& GetExtraInfo() const = 0;
    virtual const Value& GetLevelLeaderboard(int32_t level) const = 0;
    virtual bool SendInviteMessage(const std::string& userId) = 0;
    virtual bool SendAskKeyMessage(const std::string& userId) = 0;
    virtual bool SendGiftKeyMessage(const std::string& userId) = 0;
    virtual bool SendAskLifeMessage(const std::string& userId) = 0;
    virtual bool SendGiftLifeMessage(const std::string& userId) = 0;
    virtual bool SendBragMessage(const std::string& userId, int32_t value) = 0;
    virtual bool SendGiftPresentMessage(const std::string& userId) = 0;
    virtual bool SubmitLevelScore(int32_t level, int32_t score) = 0;
    virtual bool BlockMessages() = 0;
    virtual bool JoinGroup(const std::string& groupId) = 0;
    // The send-lives window's "block_messages" button was pressed.
    virtual void OnSendLivesWindow() = 0;
    // The network's marker for a missing "value" in user records.
    virtual int32_t GetFriendsInfoFlag() const = 0;
};

} // namespace game::api
