/*
 * Checks that each call made through the social interface lands in the matching override and that
 * the object can be deleted through IPlugin. Most operations with an argument go through Log,
 * which writes one line per call, so the test makes a series of calls and compares the whole log
 * at the end. Login state and user data are checked directly, the latter by address where a
 * reference is returned.
 */
#include "game/app/api/Social.h"

#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

using game::Value;
using game::api::ISocial;

// Codes outside the list pass through the completion functions as their integer.
static_assert(std::is_same_v<std::underlying_type_t<ISocial::SocialError>, int32_t>);

// Records each message operation with its argument, so that the test sees which one ran.
class CSocial final : public ISocial {
public:
    explicit CSocial(bool* destroyed) : m_flag(destroyed) {}
    void Update() override {}
    std::string GetNetworkName() const override { return "net"; }
    bool CheckLogin() override { return m_loggedIn; }
    bool IsLoggedIn() const override { return m_loggedIn; }
    std::string GetAccessTokenKey() const override { return "token"; }
    // The assignment is also the return value: the flag is set and true comes back.
    bool Login() override { return m_loggedIn = true; }
    // Clears the flag and negates the assigned false, so a logout reports true as well.
    bool Logout() override { return !(m_loggedIn = false); }
    bool Unregister() override { return false; }
    bool RequestUserInfo() override { return m_loggedIn; }
    bool RequestFriendsInfo() override { return m_loggedIn; }
    bool IsFriendsDataReady() const override { return true; }
    bool RequestLevelLeaderboard(int32_t level) override { return Log("leaderboard", std::to_string(level)); }
    bool RequestLeaderboards() override { return false; }
    const Value& GetUserInfo() const override { return m_user; }
    const Value& GetFriendsInfo() const override { return Value::SharedNull(); }
    const Value& GetUsersInfo(const std::vector<std::string>& userIds) const override
    {
        // Any non-empty list gives the one user record, whichever ids it holds. Both branches are
        // references to objects that outlive the call, so nothing is copied.
        return userIds.empty() ? Value::SharedNull() : m_user;
    }
    bool AcceptAllMessages() override { return true; }
    const Value& GetExtraInfo() const override { return Value::SharedNull(); }
    const Value& GetLevelLeaderboard(int32_t) const override { return Value::SharedNull(); }
    bool SendInviteMessage(const std::string& userId) override { return Log("invite", userId); }
    bool SendAskKeyMessage(const std::string& userId) override { return Log("ask_key", userId); }
    bool SendGiftKeyMessage(const std::string& userId) override { return Log("gift_key", userId); }
    bool SendAskLifeMessage(const std::string& userId) override { return Log("ask_life", userId); }
    bool SendGiftLifeMessage(const std::string& userId) override { return Log("gift_life", userId); }
    bool SendBragMessage(const std::string& userId, int32_t value) override
    {
        // Joins both arguments into one text: "f" and 12 are logged as "brag(f:12)".
        return Log("brag", userId + ":" + std::to_string(value));
    }
    bool SendGiftPresentMessage(const std::string& userId) override { return Log("gift_present", userId); }
    bool SubmitLevelScore(int32_t level, int32_t score) override
    {
        return Log("score", std::to_string(level) + ":" + std::to_string(score));
    }
    bool BlockMessages() override { return Log("block", ""); }
    bool JoinGroup(const std::string& groupId) override { return Log("group", groupId); }
    // The interface returns nothing here, so Log's result is dropped; the empty argument leaves
    // "lives_window()".
    void OnSendLivesWindow() override { Log("lives_window", ""); }
    int32_t GetFriendsInfoFlag() const override { return 0; }

    // Public, so the test can read it through the concrete pointer; ISocial has no access to it.
    std::vector<std::string> log;

private:
    // Returns true in all cases, so that the overrides can log and report success in one
    // expression.
    bool Log(const std::string& name, const std::string& argument)
    {
        log.push_back(name + "(" + argument + ")");
        return true;
    }

    bool m_loggedIn = false;
    Value m_user = Value::FromJson(R"({"user_id":"u1"})");
    // Writes true to the test's variable when this object is destroyed, so that variable has to
    // outlive it.
    game::test::CDestroyedFlag m_flag;
};

TEST(SocialInterface, DispatchesToTheImplementationAndDeletesThroughThePluginBase)
{
    bool destroyed = false;
    auto* implementation = new CSocial(&destroyed);
    ISocial* social = implementation;
    EXPECT_FALSE(social->IsLoggedIn());
    EXPECT_TRUE(social->Login());
    EXPECT_TRUE(social->IsLoggedIn());
    EXPECT_EQ(social->GetUserInfo()["user_id"].AsString(), "u1");
    // Addresses are compared, not contents: an empty list must give the shared null object, and a
    // list with an id the same record as GetUserInfo.
    EXPECT_EQ(&social->GetUsersInfo({}), &Value::SharedNull());
    EXPECT_EQ(&social->GetUsersInfo({"u1"}), &social->GetUserInfo());

    // Each send gets its own letter. The sends have nearly identical signatures, so a mix-up would
    // compile, but it would show in the log as a wrong name beside the letter.
    social->SendInviteMessage("a");
    social->SendAskKeyMessage("b");
    social->SendGiftKeyMessage("c");
    social->SendAskLifeMessage("d");
    social->SendGiftLifeMessage("e");
    social->SendBragMessage("f", 12);
    social->SendGiftPresentMessage("g");
    social->SubmitLevelScore(3, 900);
    social->RequestLevelLeaderboard(3);
    social->JoinGroup("club");
    social->OnSendLivesWindow();
    // The comparison covers order and number as well: a call that was missing, doubled or sent to
    // another override would make the vectors differ.
    EXPECT_EQ(implementation->log,
              (std::vector<std::string>{"invite(a)", "ask_key(b)", "gift_key(c)", "ask_life(d)", "gift_life(e)",
                                        "brag(f:12)", "gift_present(g)", "score(3:900)", "leaderboard(3)",
                                        "group(club)", "lives_window()"}));

    game::api::IPlugin* plugin = social;
    // The object was created with new and has no other owner; social and implementation dangle
    // from here on, so only the local flag is read afterwards.
    delete plugin;
    EXPECT_TRUE(destroyed);
}

} // namespace
