/*
 * Answers the game's social requests locally, without a network. Most requests build a result
 * event and queue it; Update counts down the front of the queue and sends at most one queued event
 * per call. Leaderboards take another path: a request sets a pending flag, and Update then works
 * through the unfinished ones until all are done. User details come from the SDK client, the
 * friends list is empty, and message results alternate between success and failure.
 */
#include "integration/Social.h"

#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientLeaderboards.h"
#include "game/social/FakeLeaderboards.h"
#include "integration/HostSettings.h"
#include "integration/sdk/SproutClientSDK.h"
#include "platform/crt/Rand.h"

#include <utility>

namespace integration {

using game::Value;

// Shared by all instances and kept until ResetMessageFlags. A kind added beyond these eight values
// would start as false.
bool CSocial::s_messageFlags[CSocial::MessageKindCount] = {true, true, true, true, true, true, true, true};

namespace {

// Delays count calls of Update, not time.
constexpr int kMessageDelay = 50;
constexpr int kJoinGroupDelay = 10;
constexpr int kAcceptAllDelay = 5;
constexpr int kResultCodes = 6;
const char kUserIdPrefix[] = "win_auto_";
const char kAvatarSize[] = "180x180";

Value MakeResult(const char* name, bool success)
{
    Value event = game::MakeEvent(name);
    game::EventParam(event, "success") = success;
    return event;
}

// "First Last", the one of them given, or else the SDK's nickname.
std::string JoinNames(const std::string& first, const std::string& last, const std::string& nickname)
{
    if (!first.empty() && !last.empty())
        return first + " " + last;
    if (!first.empty())
        return first;
    return last.empty() ? nickname : last;
}

} // namespace

CSocial::CSocial(orvane::SproutClientSDK* sdkClient)
    : m_sdkClient(sdkClient), m_accessToken(ReadHostSetting("social_access_token", kDefaultAccessToken))
{
    // No level is done yet, so the first leaderboard request of either sort works through all of
    // them.
    for (int32_t level = 0; level < kLevelCount; ++level)
        m_levelProgress[level] = false;
}

void CSocial::ResetMessageFlags()
{
    for (bool& flag : s_messageFlags)
        flag = true;
}

// Returns the flag and flips it, so each kind succeeds first, then fails, then succeeds again.
bool CSocial::TakeFlag(MessageKind kind)
{
    const bool flag = s_messageFlags[kind];
    s_messageFlags[kind] = !flag;
    return flag;
}

void CSocial::Queue(Value event, int delay)
{
    m_results.push_back(SQueued{std::move(event), delay});
}

void CSocial::Update()
{
    // Only the front counts down, so results keep their order and delays add up: a result with
    // delay 0 queued behind a fresh one with delay 50 leaves on the 51st Update. Delays 0 and 1
    // both mean the first Update that finds the result at the front.
    if (!m_results.empty() && --m_results.front().delay <= 0) {
        // Taken off first: a receiver of the event may queue the next request.
        const Value event = std::move(m_results.front().event);
        m_results.pop_front();
        game::SendEvent(event);
    }
    if (m_leaderboardsPending)
        UpdateLeaderboards();
}

// One pass over whatever is unfinished, repeated by each Update while a request is pending. The
// friends leaderboard is an empty array and is done in one pass.
void CSocial::UpdateLeaderboards()
{
    if (!m_friendsLeaderboardDone) {
        m_friendsLeaderboard = Value(Value::ValueTypeArray);
        Value updated = game::MakeEvent("social_leaderboard_updated");
        game::EventParam(updated, "level_leaderboard") = false;
        Queue(updated, 0);
        m_friendsLeaderboardDone = true;
    }
    for (auto& [level, done] : m_levelProgress) {
        if (done)
            continue;
        // No leaderboard is ever made for these, so waiting for them would hold every
        // later request back for the rest of the run.
        if (game::IsLevelWithoutFakeLeaderboard(level)) {
            done = true;
            continue;
        }
        // A level whose leaderboard cannot be made yet stays undone and is tried again at the next
        // Update.
        if (!game::MakeFakeFriendsLeaderboard(m_levelLeaderboards, level))
            continue;
        Value updated = game::MakeEvent("social_leaderboard_updated");
        game::EventParam(updated, "level_leaderboard") = true;
        game::EventParam(updated, "level") = level;
        Queue(updated, 0);
        done = true;
    }
    if (m_friendsLeaderboardDone && AllLevelsDone()) {
        // Cleared before the event, so that a receiver may request leaderboards again at once. The
        // event skips the queue and can arrive ahead of the update events queued above.
        m_leaderboardsPending = false;
        game::SendEvent(MakeResult("social_leaderboard_info_result", true));
    }
}

bool CSocial::AllLevelsDone() const
{
    for (const auto& entry : m_levelProgress)
        if (!entry.second)
            return false;
    return true;
}

// Reports success whether or not Login was called, and leaves the login state alone. The outcome
// is in the event, not in the returned false.
bool CSocial::CheckLogin()
{
    Value event = MakeResult("social_check_login_result", true);
    game::EventParam(event, "access_token") = m_accessToken;
    Queue(event, 0);
    return false;
}

bool CSocial::Login()
{
    Value event = MakeResult("social_login_result", true);
    game::EventParam(event, "access_token") = m_accessToken;
    Queue(event, 0);
    // Takes effect now, before the result event is sent.
    m_loggedIn = true;
    return false;
}

bool CSocial::Logout()
{
    Queue(MakeResult("social_logout_result", true), 0);
    m_loggedIn = false;
    return false;
}

bool CSocial::Unregister()
{
    Queue(MakeResult("social_unregister_result", true), 0);
    m_loggedIn = false;
    return false;
}

bool CSocial::RequestUserInfo()
{
    // The client given to the constructor wins; without one the SDK's shared instance is asked.
    orvane::SproutClientSDKUserInfo& sdk =
        (m_sdkClient ? *m_sdkClient : orvane::SproutClientSDK::Instance()).GetUserInfo();
    const std::string first = sdk.GetFirstName();
    const std::string last = sdk.GetLastName();
    const std::string nickname = sdk.GetNickName();
    const std::string avatar = sdk.GetAvatar(kAvatarSize).url;
    const uint32_t userId = sdk.GetUserId();

    // Filled before the event is queued, so the details are in place when it arrives. A user id of
    // 42 becomes "win_auto_42".
    m_userInfo = Value(Value::ValueTypeObject);
    m_userInfo["nickname"] = JoinNames(first, last, nickname);
    m_userInfo["friend_nickname"] = "";
    m_userInfo["profile_image_url"] = avatar;
    m_userInfo["user_id"] = kUserIdPrefix + std::to_string(userId);
    m_userInfo["message_blocked"] = false;
    Queue(MakeResult("social_user_info_result", true), 0);
    return false;
}

bool CSocial::RequestFriendsInfo()
{
    m_friendsInfo = Value(Value::ValueTypeArray);
    Queue(MakeResult("social_friends_info_result", true), 0);
    return false;
}

bool CSocial::RequestLevelLeaderboard(int32_t level)
{
    // Only one leaderboard request runs at a time: during it a new one is refused with false and
    // changes nothing.
    if (m_leaderboardsPending)
        return false;
    m_leaderboardsPending = true;
    // Marks just this level to be made again; levels already done stay as they are.
    m_levelProgress[level] = false;
    return true;
}

bool CSocial::RequestLeaderboards()
{
    if (m_leaderboardsPending)
        return false;
    m_leaderboardsPending = true;
    // Only the friends leaderboard is redone. Levels already made are kept, and unfinished ones
    // are made along with it.
    m_friendsLeaderboardDone = false;
    return true;
}

const Value& CSocial::GetUsersInfo(const std::vector<std::string>& /*userIds*/) const
{
    return Value::SharedNull();
}

// Null until UpdateLeaderboards has made the level's leaderboard.
const Value& CSocial::GetLevelLeaderboard(int32_t level) const
{
    const auto found = m_levelLeaderboards.find(level);
    return found != m_levelLeaderboards.end() ? found->second : Value::SharedNull();
}

bool CSocial::AcceptAllMessages()
{
    Queue(MakeResult("social_accept_all_messages_result", true), kAcceptAllDelay);
    return true;
}

// The success flag alternates per kind, while the code is drawn separately from 0 to 5 (a draw of
// 14 gives 2), so the code does not tell success from failure.
bool CSocial::QueueMessageResult(const char* name, MessageKind kind)
{
    Value event = MakeResult(name, TakeFlag(kind));
    game::EventParam(event, "code") = platform::crt::rand() % kResultCodes;
    Queue(event, kMessageDelay);
    return true;
}

// The argument has no effect on the result. The other sends work the same way, each with a flag of
// its own.
bool CSocial::SendInviteMessage(const std::string&)
{
    return QueueMessageResult("social_send_invite_message_result", Invite);
}

bool CSocial::SendAskKeyMessage(const std::string&)
{
    return QueueMessageResult("social_send_ask_key_message_result", AskKey);
}

bool CSocial::SendGiftKeyMessage(const std::string&)
{
    return QueueMessageResult("social_send_gift_key_message_result", GiftKey);
}

bool CSocial::SendAskLifeMessage(const std::string&)
{
    return QueueMessageResult("social_send_ask_life_message_result", AskLife);
}

bool CSocial::SendGiftLifeMessage(const std::string&)
{
    return QueueMessageResult("social_send_gift_life_message_result", GiftLife);
}

bool CSocial::SendBragMessage(const std::string&, int32_t)
{
    return QueueMessageResult("social_send_brag_message_result", Brag);
}

bool CSocial::SendGiftPresentMessage(const std::string&)
{
    return QueueMessageResult("social_send_gift_present_message_result", GiftPresent);
}

// Queues no event. Without a leaderboards client nothing is submitted, and the return value is
// still true.
bool CSocial::SubmitLevelScore(int32_t level, int32_t score)
{
    if (game::profile::CClientLeaderboards* leaderboards = game::GetLeaderboardsClient())
        leaderboards->SubmitScore(level, score);
    return true;
}

// Alternates like the message sends, with its own flag, but its event carries no code.
bool CSocial::BlockMessages()
{
    Queue(MakeResult("social_block_messages_result", TakeFlag(Block)), kMessageDelay);
    return true;
}

bool CSocial::JoinGroup(const std::string& groupId)
{
    Value event = MakeResult("social_join_group_result", true);
    // Handed back so that the receiver can tell which group the result is for.
    game::EventParam(event, "group_id") = groupId;
    Queue(event, kJoinGroupDelay);
    return true;
}

} // namespace integration
