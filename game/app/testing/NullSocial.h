/*
 * Gives tests a social plug-in that can be asked anything without side effects. Requests return
 * false at once and start nothing, so there is no later result to wait for. The getters that
 * return a Value hand out references to two members: a public one that the test may fill in, and a
 * private one shared by all the others.
 */
#pragma once

// A social plug-in for tests that knows only its network name and the user's information:
// every request fails and every list is empty.
#include "game/app/api/Social.h"

#include <string>
#include <utility>
#include <vector>

namespace game::test {

// Not final, so a test can derive from it and override just the request that it wants to succeed.
class CNullSocial : public api::ISocial {
public:
    // Without an argument the network name is empty.
    explicit CNullSocial(std::string networkName = {}) : network(std::move(networkName)) {}

    void Update() override {}
    std::string GetNetworkName() const override { return network; }
    bool CheckLogin() override { return false; }
    bool IsLoggedIn() const override { return false; }
    std::string GetAccessTokenKey() const override { return {}; }
    bool Login() override { return false; }
    bool Logout() override { return false; }
    bool Unregister() override { return false; }
    bool RequestUserInfo() override { return false; }
    bool RequestFriendsInfo() override { return false; }
    bool IsFriendsDataReady() const override { return false; }
    bool RequestLevelLeaderboard(int32_t) override { return false; }
    bool RequestLeaderboards() override { return false; }
    const Value& GetUserInfo() const override { return userInfo; }
    // The reference points into this object, as with the other getters here, so it must not be
    // used after the plug-in is gone.
    const Value& GetFriendsInfo() const override { return m_null; }
    const Value& GetUsersInfo(const std::vector<std::string>&) const override { return m_null; }
    bool AcceptAllMessages() override { return false; }
    const Value& GetExtraInfo() const override { return m_null; }
    const Value& GetLevelLeaderboard(int32_t) const override { return m_null; }
    bool SendInviteMessage(const std::string&) override { return false; }
    bool SendAskKeyMessage(const std::string&) override { return false; }
    bool SendGiftKeyMessage(const std::string&) override { return false; }
    bool SendAskLifeMessage(const std::string&) override { return false; }
    bool SendGiftLifeMessage(const std::string&) override { return false; }
    bool SendBragMessage(const std::string&, int32_t) override { return false; }
    bool SendGiftPresentMessage(const std::string&) override { return false; }
    bool SubmitLevelScore(int32_t, int32_t) override { return false; }
    bool BlockMessages() override { return false; }
    bool JoinGroup(const std::string&) override { return false; }
    void OnSendLivesWindow() override {}
    int32_t GetFriendsInfoFlag() const override { return 0; }

    // GetNetworkName reads this on each call, so a test may also change it after construction.
    std::string network;
    // Handed out by reference: a change made here is seen by a caller that already holds the
    // result of GetUserInfo.
    Value userInfo;

private:
    // Nothing in the class writes to it and derived classes cannot reach it, so one instance can
    // serve several getters.
    Value m_null;
};

} // namespace game::test
