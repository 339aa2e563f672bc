#pragma once

// A social plug-in for tests. Login, Logout, Unregister, RequestUserInfo and
// RequestFriendsInfo are recorded by name and, unless the test scripts otherwise, start
// and queue a successful result event, as the host's plug-in does; Update hands out one
// queued event per frame. The network name, the user's information and the logged-in
// flag are the test's to set, and so are the friends' data, the general and level
// leaderboards, the missing-value marker and the answers of RequestLeaderboards and
// SubmitLevelScore (by default they refuse). The seven message sends and JoinGroup are
// refused unless scripted, the sends recorded with their user ids all the same; every other
// request fails and every other list is empty.
#include "game/app/Value.h"
#include "game/app/api/Social.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace game::test {

class CScriptedSocial : public api::ISocial {
public:
    // How a scripted call answers.
    enum class Answer {
        Success,
        // The call returns false and queues nothing.
        Refused,
        // The result says "success" false.
        Failed,
        // The result says "success" false with "code" 1: the network wants a new login.
        LoginNeeded,
        // The call is taken but its result never comes.
        Silent,
    };

    explicit CScriptedSocial(std::string networkName = {}) : network(std::move(networkName)) {}

    // Sends the oldest queued result, if any.
    void Update() override;
    std::string GetNetworkName() const override { return network; }
    bool CheckLogin() override { return false; }
    bool IsLoggedIn() const override { return loggedIn; }
    std::string GetAccessTokenKey() const override { return {}; }
    // A successful login also sets the logged-in flag, a successful logout or
    // unregistration clears it, as the host's plug-in does.
    bool Login() override;
    bool Logout() override;
    bool Unregister() override;
    bool RequestUserInfo() override;
    bool RequestFriendsInfo() override;
    bool IsFriendsDataReady() const override { return false; }
    bool RequestLevelLeaderboard(int32_t) override { return false; }
    // Counted in leaderboardRequests; answers leaderboardsAnswer.
    bool RequestLeaderboards() override;
    const Value& GetUserInfo() const override { return userInfo; }
    const Value& GetFriendsInfo() const override { return friendsInfo; }
    // usersInfo, the users' records keyed by social id.
    const Value& GetUsersInfo(const std::vector<std::string>&) const override { return usersInfo; }
    // Recorded in usersInfoRequests; taken.
    bool RequestUsersInfo(const std::vector<std::string>& socialIds) override
    {
        usersInfoRequests.push_back(socialIds);
        return true;
    }
    bool AcceptAllMessages() override { return false; }
    const Value& GetExtraInfo() const override { return extraInfo; }
    // The level's entry of levelLeaderboards, or null.
    const Value& GetLevelLeaderboard(int32_t level) const override;
    // The seven sends are recorded in calls and, with their arguments, in sent; each
    // answers as scripted (sendAnswers, then answers), else it is refused.
    bool SendInviteMessage(const std::string& userId) override;
    bool SendAskKeyMessage(const std::string& userId) override;
    bool SendGiftKeyMessage(const std::string& userId) override;
    bool SendAskLifeMessage(const std::string& userId) override;
    bool SendGiftLifeMessage(const std::string& userId) override;
    bool SendBragMessage(const std::string& userId, int32_t value) override;
    bool SendGiftPresentMessage(const std::string& userId) override;
    // Recorded in submittedScores as "<level> <score>"; answers submitAnswer.
    bool SubmitLevelScore(int32_t level, int32_t score) override;
    bool BlockMessages() override { return false; }
    // Refused unless answers names it; then recorded and answered as the other calls.
    bool JoinGroup(const std::string& groupId) override;
    void OnSendLivesWindow() override {}
    int32_t GetFriendsInfoFlag() const override { return missingValue; }

    size_t QueuedResults() const { return m_queue.size(); }
    // How many times the call of that name was made.
    int CallCount(const std::string& name) const;

    std::string network;
    Value userInfo;
    bool loggedIn = false;
    // What a successful login result carries as "access_token".
    std::string accessToken = "scripted_token";
    // True: a call that queues its result still returns false, as the desktop host's
    // plug-in does, so the caller learns of the outcome from the result alone.
    bool answersFalse = false;
    // By call name ("Login", "Logout", ...); a call not named answers Success, apart from
    // the sends and JoinGroup, which are refused.
    std::map<std::string, Answer> answers;
    // One answer of a send, with the "code" of a failed result.
    struct SendAnswer {
        Answer answer;
        int32_t code = 0;
    };
    // By send name ("SendGiftLifeMessage", ...): the answers of its next calls in turn;
    // once they run out, answers decides. A queued result carries "success", "code" and
    // "friend_id" (the user id).
    std::map<std::string, std::deque<SendAnswer>> sendAnswers;
    // "<call> <user id>" ("<call> <user id> <value>" for a brag) of every send, in order.
    std::vector<std::string> sent;
    Value friendsInfo;
    Value extraInfo;
    Value usersInfo;
    // The social ids of every users' records request, in order.
    std::vector<std::vector<std::string>> usersInfoRequests;
    std::map<int32_t, Value> levelLeaderboards;
    int32_t missingValue = 0;
    bool leaderboardsAnswer = false;
    bool submitAnswer = false;
    // Kept apart from calls: the manager asks for leaderboards on its own, every frame.
    int leaderboardRequests = 0;
    std::vector<std::string> submittedScores;
    // The scripted calls in the order they were made.
    std::vector<std::string> calls;

private:
    // Records the call and queues its result; the answer tells whether it was taken.
    Answer Start(const std::string& call, const std::string& resultId);
    // Records a send and answers it as scripted; the result names the user as "friend_id".
    bool StartSend(const std::string& call, const std::string& userId, const std::string& resultId,
                   const std::string& arguments);
    // Start, and a successful answer sets the logged-in flag to loggedInAfter.
    bool StartSession(const std::string& call, const std::string& resultId, bool loggedInAfter);

    std::deque<Value> m_queue;
    Value m_null;
};

} // namespace game::test
