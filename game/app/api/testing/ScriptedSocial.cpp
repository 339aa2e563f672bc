/*
 * Plays a social network for tests. A call looks up its scripted answer, notes itself in the
 * public record vectors and, when a result is due, puts an event on one queue, which Update drains
 * oldest first, one event per call. The session and info requests go through Start, where an
 * unscripted call succeeds; the message sends go through StartSend, where it is refused.
 * Leaderboard requests and score submissions bypass the queue and return only the answer the test
 * set.
 */
#include "game/app/api/testing/ScriptedSocial.h"

#include "game/app/Events.h"

#include <algorithm>
#include <string>

namespace game::test {

void CScriptedSocial::Update()
{
    if (m_queue.empty())
        return;
    // Taken off first: a receiver may queue the next result while this one is handled.
    const Value event = m_queue.front();
    // The copy above must be made before this, since popping destroys the element that front()
    // refers to.
    m_queue.pop_front();
    SendEvent(event);
}

int CScriptedSocial::CallCount(const std::string& name) const
{
    // Refused calls count too, because they are recorded before their answer is looked up; a
    // JoinGroup that answers does not name is not.
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

CScriptedSocial::Answer CScriptedSocial::Start(const std::string& call, const std::string& resultId)
{
    calls.push_back(call);
    // find, not operator[], so that asking leaves the test's map as it was.
    const auto found = answers.find(call);
    const Answer answer = found == answers.end() ? Answer::Success : found->second;
    // Both queue nothing; the callers tell them apart, as only Refused makes them return false
    // when answersFalse is off.
    if (answer == Answer::Refused || answer == Answer::Silent)
        return answer;
    Value event = MakeEvent(resultId);
    event["success"] = Value(answer == Answer::Success);
    // A plain Failed result has no "code" here, whereas the results of sends carry one whatever
    // the answer.
    if (answer == Answer::LoginNeeded)
        event["code"] = Value(static_cast<int32_t>(SocialErrorLoginNeeded));
    if (answer == Answer::Success && resultId == "social_login_result")
        event["access_token"] = Value(accessToken);
    m_queue.push_back(event);
    return answer;
}

bool CScriptedSocial::StartSession(const std::string& call, const std::string& resultId, bool loggedInAfter)
{
    const Answer answer = Start(call, resultId);
    // The flag changes during the call, before Update delivers the event, so a receiver of the
    // result already sees the new state. Any other answer leaves it alone.
    if (answer == Answer::Success)
        loggedIn = loggedInAfter;
    return answer != Answer::Refused && !answersFalse;
}

bool CScriptedSocial::Login()
{
    return StartSession("Login", "social_login_result", true);
}

bool CScriptedSocial::Logout()
{
    return StartSession("Logout", "social_logout_result", false);
}

bool CScriptedSocial::Unregister()
{
    return StartSession("Unregister", "social_unregister_result", false);
}

bool CScriptedSocial::RequestUserInfo()
{
    return Start("RequestUserInfo", "social_user_info_result") != Answer::Refused && !answersFalse;
}

bool CScriptedSocial::RequestFriendsInfo()
{
    return Start("RequestFriendsInfo", "social_friends_info_result") != Answer::Refused && !answersFalse;
}

bool CScriptedSocial::StartSend(const std::string& call, const std::string& userId, const std::string& resultId,
                                const std::string& arguments)
{
    calls.push_back(call);
    sent.push_back(call + " " + arguments);
    SendAnswer answer{Answer::Refused, 0};
    // The reference lets the pop below use up the script itself. With {Failed, 7} and {Success}
    // queued, the first call gives code 7, the second succeeds with code 0, and the third falls
    // back to answers, or is refused if that has no entry.
    std::deque<SendAnswer>& scripted = sendAnswers[call];
    if (!scripted.empty()) {
        answer = scripted.front();
        scripted.pop_front();
    } else if (const auto found = answers.find(call); found != answers.end()) {
        answer.answer = found->second;
    }
    if (answer.answer == Answer::Refused)
        return false;
    if (answer.answer != Answer::Silent) {
        Value event = MakeEvent(resultId);
        event["success"] = Value(answer.answer == Answer::Success);
        // A scripted code counts only for Failed: LoginNeeded puts its own code in its place, and
        // a success reports 0.
        event["code"] = Value(answer.answer == Answer::LoginNeeded ? static_cast<int32_t>(SocialErrorLoginNeeded)
                                                                   : answer.answer == Answer::Failed ? answer.code : 0);
        if (!userId.empty())
            event["friend_id"] = Value(userId);
        m_queue.push_back(event);
    }
    return !answersFalse;
}

bool CScriptedSocial::SendInviteMessage(const std::string& userId)
{
    return StartSend("SendInviteMessage", userId, "social_send_invite_message_result", userId);
}

bool CScriptedSocial::SendAskKeyMessage(const std::string& userId)
{
    return StartSend("SendAskKeyMessage", userId, "social_send_ask_key_message_result", userId);
}

bool CScriptedSocial::SendGiftKeyMessage(const std::string& userId)
{
    return StartSend("SendGiftKeyMessage", userId, "social_send_gift_key_message_result", userId);
}

bool CScriptedSocial::SendAskLifeMessage(const std::string& userId)
{
    return StartSend("SendAskLifeMessage", userId, "social_send_ask_life_message_result", userId);
}

bool CScriptedSocial::SendGiftLifeMessage(const std::string& userId)
{
    return StartSend("SendGiftLifeMessage", userId, "social_send_gift_life_message_result", userId);
}

bool CScriptedSocial::SendBragMessage(const std::string& userId, int32_t value)
{
    // The value goes only into sent, as in "u1 300"; the event names the user alone.
    return StartSend("SendBragMessage", userId, "social_send_brag_message_result",
                     userId + " " + std::to_string(value));
}

bool CScriptedSocial::SendGiftPresentMessage(const std::string& userId)
{
    return StartSend("SendGiftPresentMessage", userId, "social_send_gift_present_message_result", userId);
}

bool CScriptedSocial::JoinGroup(const std::string& groupId)
{
    // Unlike the sends, an unscripted join leaves no trace in calls or sent. This check is also
    // what keeps Start's default of Success from applying.
    if (!answers.count("JoinGroup"))
        return false;
    sent.push_back("JoinGroup " + groupId);
    return Start("JoinGroup", "social_join_group_result") != Answer::Refused && !answersFalse;
}

bool CScriptedSocial::RequestLeaderboards()
{
    ++leaderboardRequests;
    return leaderboardsAnswer;
}

bool CScriptedSocial::SubmitLevelScore(int32_t level, int32_t score)
{
    submittedScores.push_back(std::to_string(level) + " " + std::to_string(score));
    return submitAnswer;
}

const Value& CScriptedSocial::GetLevelLeaderboard(int32_t level) const
{
    const auto found = levelLeaderboards.find(level);
    // m_null is a member because the method returns a reference, which must stay valid after the
    // call.
    return found == levelLeaderboards.end() ? m_null : found->second;
}

} // namespace game::test
