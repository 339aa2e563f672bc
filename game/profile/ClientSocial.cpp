/*
 * Keeps the player's social counters and reward progress, sends the invite, life, key and present
 * commands, and pays rewards locally once their command is queued. Update fills the reward tables
 * and limits from the dictionaries, and the friends and profile answers then set the counts and
 * claimed flags. Both the friends answer and later local actions run the award checks, which
 * compare a running count with the last rewarded amount. The tables must be loaded before presents
 * or claims can pay anything, since an empty table matches nothing.
 */
#include "game/profile/ClientSocial.h"

#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/api/CounterPlugin.h"
#include "game/app/api/Server.h"
#include "game/app/api/Social.h"
#include "game/app/api/Statistics.h"
#include "game/profile/ClientInfo.h"

#include <algorithm>

namespace game::profile {
namespace {

// The kind of the counter plug-in's present count.
constexpr int32_t kCountedPresents = 1;

// One id as a number, any other count as an array, as the server reads "fid" and "user_id".
Value IdOrIds(const std::vector<int32_t>& ids)
{
    // An empty list falls through to the array form and is sent as an empty array.
    if (ids.size() == 1)
        return Value(ids.front());
    Value list(Value::ValueTypeArray);
    // Writing at index Size() appends, because the array grows by one on each assignment.
    for (int32_t id : ids)
        list[list.Size()] = id;
    return list;
}

Value Strings(const std::vector<std::string>& texts)
{
    Value list(Value::ValueTypeArray);
    for (const std::string& text : texts)
        list[list.Size()] = text;
    return list;
}

Value DictId(int32_t id)
{
    Value data(Value::ValueTypeObject);
    data["dict_id"] = id;
    return data;
}

} // namespace

CClientSocial::CClientSocial(CProtocol* protocol) : CClientBase(protocol)
{
    Reset();
}

// Clears the counters and raises both pending flags, so the next Update reads the dictionaries and
// announces the user id again. The award rows, claimed types and helper ids are not touched here;
// LoadConstants and the profile answer replace them.
void CClientSocial::Reset()
{
    m_presents = {};
    m_invites = {};
    m_lifeRequests = {};
    m_keyRequests = {};
    m_sendHeartDelay = 0;
    m_constantsPending = true;
    m_gameIdPending = true;
    m_acceptedInvites = 0;
    m_acceptedReward = 0;
    m_presentsAcceptedReward = 0;
    m_socialPresents.clear();
}

void CClientSocial::Update()
{
    if (m_constantsPending)
        LoadConstants();
    // Waits until a user id exists, then announces it once per Reset. The flag drops before the
    // event goes out, so a handler that leads back into Update cannot send it twice.
    if (m_gameIdPending && HasUserId()) {
        m_gameIdPending = false;
        Value event = MakeEvent("game_id_update");
        EventParam(event, "success") = true;
        EventParam(event, "user_id") = GetUserId();
        SendEvent(event);
    }
}

void CClientSocial::LoadConstants()
{
    const Value* found = GetDictionaryObject();
    // The pending flag is still set here, so Update tries again on its next call.
    if (!found)
        return;
    const Value& dictionaries = *found;
    m_constantsPending = false;
    const std::pair<const char*, int32_t*> constants[] = {
        {"send_heart_delay", &m_sendHeartDelay},
        {"ask_heart_delay", &m_askHeartDelay},
        {"send_present_delay", &m_sendPresentDelay},
        {"gift_time", &m_giftTime},
        {"max_gift_day", &m_maxGiftDay},
        {"max_invites_day", &m_maxInvitesDay},
        {"max_key_request_day", &m_maxKeyRequestDay},
        {"max_ask_live_request_day", &m_maxAskLiveRequestDay},
    };
    // A constant whose key has no row keeps the value it had; rows with unknown keys are ignored,
    // and of two rows with the same key the later one wins.
    for (const Value& constant : dictionaries["constants"].AsList()) {
        const std::string& key = constant["key"].AsString();
        for (const auto& [name, target] : constants) {
            if (key == name)
                *target = constant["value"].AsInt();
        }
    }
    m_socialPresents.clear();
    for (const Value& row : dictionaries["social_presents"].AsList())
        m_socialPresents.push_back({row["id"].AsInt(), row["amount_for"].AsInt(), row["present_id"].AsInt(),
                                    row["present_subid"].AsInt(), row["amount"].AsInt()});
    // CheckPresentsAwards walks this list as it stands and relies on the id order; rows with equal
    // ids keep their dictionary order.
    std::stable_sort(m_socialPresents.begin(), m_socialPresents.end(),
        [](const SocialPresent& a, const SocialPresent& b) { return a.id < b.id; });
    m_socialAwards.clear();
    for (const Value& row : dictionaries["social_awards"].AsList())
        m_socialAwards.push_back({row["id"].AsInt(), row["type"].AsInt(), row["real"].AsInt()});
}

void CClientSocial::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    // Command 2 is the profile command, the same number as CClientShop::kProfileCommand.
    if (command == kFriendsCommand)
        ReadFriendsAnswer(answer);
    else if (command == 2)
        ReadProfileAnswer(answer);
}

void CClientSocial::ReadFriendsAnswer(const Value& answer)
{
    m_acceptedInvites = answer["accepted_invites"].AsInt();
    m_acceptedReward = answer["accepted_reward"].AsInt();
    m_presentsAcceptedReward = answer["random_presents_accepted_reward"].AsInt();
    // One timestamp for all four day counters, so that they belong to the same server day.
    const int64_t now = GetServerTime();
    m_presents = {answer["random_presents_day"].AsInt(), now};
    m_invites = {answer["accepted_invites_day"].AsInt(), now};
    m_lifeRequests = {answer["life_requests_day"].AsInt(), now};
    m_keyRequests = {answer["blocker_requests_day"].AsInt(), now};
    // The checks need the counts stored above, and run before the event so that its listeners find
    // any due rewards already paid.
    CheckFriendsAwards();
    CheckPresentsAwards();
    Value event = MakeEvent("friends_infos_update");
    EventParam(event, "success") = true;
    EventParam(event, "network") = answer["network"].AsString();
    EventParam(event, "uids") = answer["uids"];
    // Taken from the answer rather than the members: m_acceptedReward may have risen in the check
    // above, while the event reports what the server sent.
    EventParam(event, "accepted_invites") = answer["accepted_invites"].AsInt();
    EventParam(event, "accepted_reward") = answer["accepted_reward"].AsInt();
    SendEvent(event);
}

void CClientSocial::ReadProfileAnswer(const Value& answer)
{
    m_blockerHelpers.clear();
    for (const Value& helper : answer["blocker_helpers"].AsList())
        m_blockerHelpers.push_back(helper.AsInt());
    static const char* const kFlags[] = {"social_award_login", "social_award_like_group",
                                         "social_award_like_group_vk"};
    const Value& flags = answer["flags"];
    // The index into kFlags is the award type itself, so the order of the names matters. A flag
    // that reads false also removes a type claimed locally, which makes the answer decisive.
    for (int32_t type = 0; type < 3; ++type) {
        if (flags[kFlags[type]].AsBool())
            m_takenAwardTypes.insert(type);
        else
            m_takenAwardTypes.erase(type);
    }
}

// Compares server days, not elapsed time: a counter stamped just before the day changes restarts
// just after it. Call it before raising a count, since a restart afterwards would wipe the
// increase.
void CClientSocial::RestartOnNewDay(DayCounter& counter) const
{
    const int64_t now = GetServerTime();
    if (ServerDay(now) != ServerDay(counter.time))
        counter = {0, now};
}

// Needs a user id, and without a social network object sends an empty network name. The answer
// comes back through ProcessResponse to ReadFriendsAnswer.
bool CClientSocial::RequestFriends(const std::vector<std::string>& uids)
{
    if (!HasUserId())
        return false;
    api::ISocial* social = GetSocial();
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    data["network"] = social ? social->GetNetworkName() : std::string();
    data["uids"] = Strings(uids);
    return SendCommand(kFriendsCommand, data);
}

bool CClientSocial::SendAskLives(const std::vector<int32_t>& friendIds)
{
    Value data(Value::ValueTypeObject);
    data["fid"] = IdOrIds(friendIds);
    if (!SendDeferred(kAskLivesCommand, data, 0))
        return false;
    // Each friend counts as one request: a count of 2 and a call with three ids gives 5. A command
    // that was not queued leaves the count alone.
    m_lifeRequests.count += static_cast<int32_t>(friendIds.size());
    return true;
}

bool CClientSocial::SendGiftLife(int32_t friendId)
{
    Value data(Value::ValueTypeObject);
    data["fid"] = friendId;
    return SendDeferred(kGiftLifeCommand, data, 0);
}

bool CClientSocial::SendGiftLives(const std::vector<int32_t>& friendIds)
{
    bool queued = false;
    for (int32_t friendId : friendIds) {
        Value data(Value::ValueTypeObject);
        data["fid"] = friendId;
        // SendDeferred stands on the left of the || so that it runs for every friend; the other
        // way round, the first success would stop the remaining sends. The result is true when at
        // least one was queued.
        queued = SendDeferred(kGiftLivesCommand, data, 0) || queued;
    }
    return queued;
}

bool CClientSocial::SendInvite(const std::string& friendId)
{
    UpdateInvitesDay();
    Value data(Value::ValueTypeObject);
    data["friendid"] = friendId;
    const bool queued = SendDeferred(kInviteCommand, data, 0);
    // Counted whether or not the command went: the server counts the invitation itself.
    ++m_acceptedInvites;
    if (api::IStatistics* statistics = GetStatistics())
        statistics->ReservedEvent1(1);
    ++m_invites.count;
    // The invitation just counted may have reached the next award amount.
    if (queued)
        CheckFriendsAwards();
    return queued;
}

bool CClientSocial::SendGiftKey(int32_t friendId, int32_t blockerId)
{
    Value data(Value::ValueTypeObject);
    data["user_id"] = friendId;
    data["blocker_id"] = blockerId;
    return SendDeferred(kGiftKeyCommand, data, 0);
}

bool CClientSocial::SendAskKeys(const std::vector<int32_t>& friendIds, int32_t blockerId)
{
    Value data(Value::ValueTypeObject);
    data["blocker_id"] = blockerId;
    // Only ids on the helper list are sent. A single id that is not on it leaves "user_id" out,
    // while a longer list drops such ids and may end up as an empty array.
    if (friendIds.size() == 1) {
        if (IsBlockerHelper(friendIds.front()))
            data["user_id"] = static_cast<int>(friendIds.front());
    } else {
        Value helpers(Value::ValueTypeArray);
        for (int32_t id : friendIds) {
            if (IsBlockerHelper(id))
                helpers[helpers.Size()] = id;
        }
        data["user_id"] = helpers;
    }
    SendDeferred(kAskKeysCommand, data, 0);
    return true;
}

// Does not raise m_presents; AddPresentSent does that, one present per call. The plug-in gets the
// number of ids whether or not the command was queued.
bool CClientSocial::SendPresents(const std::vector<std::string>& userIds)
{
    UpdateDay();
    Value data(Value::ValueTypeObject);
    data["user_ids"] = Strings(userIds);
    const bool queued = SendDeferred(kPresentsCommand, data, 0);
    CGameApplication* application = GetGameApplication();
    if (api::ICounterPlugin* counter = application ? application->GetCounterPlugin() : nullptr)
        counter->Count(kCountedPresents, static_cast<int32_t>(userIds.size()));
    return queued;
}

// Pays every award amount above the last rewarded one and up to the accepted invitations. With 5
// accepted, 1 rewarded and amounts 1, 3, 5 and 10, it skips 1, pays 3 and then 5, and leaves 10
// for later.
void CClientSocial::CheckFriendsAwards()
{
    CClientInfo* info = GetInfoClient();
    api::IServer* server = GetServer();
    if (!info || !server || m_acceptedReward >= m_acceptedInvites)
        return;
    std::vector<FriendsAward> awards;
    for (const Value& row : server->GetDictionaries()["friends"].AsList())
        awards.push_back({row["id"].AsInt(), row["amount"].AsInt(), row["reward"].AsInt()});
    // Each payment raises m_acceptedReward, so amounts have to grow with the ids: a smaller amount
    // after a larger paid one is skipped.
    std::stable_sort(awards.begin(), awards.end(),
        [](const FriendsAward& a, const FriendsAward& b) { return a.id < b.id; });
    for (const FriendsAward& award : awards) {
        if (award.amount <= m_acceptedReward || award.amount > m_acceptedInvites)
            continue;
        // Diamonds are added only once the command is queued, which keeps the local balance in
        // step with what the server is told.
        if (!SendDeferred(kFriendsAwardCommand, DictId(award.id), 0))
            continue;
        info->AddCurrency(CClientInfo::kDiamonds, award.reward, true);
        m_acceptedReward = award.amount;
    }
}

// Works like CheckFriendsAwards, but measures against the day's present count and gives an item
// through GiveReward instead of diamonds.
void CClientSocial::CheckPresentsAwards()
{
    CClientInfo* info = GetInfoClient();
    if (!info || !GetServer() || m_presentsAcceptedReward >= m_presents.count)
        return;
    for (const SocialPresent& present : m_socialPresents) {
        if (present.amountFor <= m_presentsAcceptedReward || present.amountFor > m_presents.count)
            continue;
        if (!SendDeferred(kPresentsAwardCommand, DictId(present.id), 0))
            continue;
        info->GiveReward(present.presentId, present.presentSubid, present.amount);
        m_presentsAcceptedReward = present.amountFor;
    }
}

// A repeated id is stored and counted again. The next profile answer replaces the list but not the
// count.
void CClientSocial::AddBlockerHelper(int32_t userId)
{
    ++m_keyRequests.count;
    m_blockerHelpers.push_back(userId);
}

bool CClientSocial::IsBlockerHelper(int32_t userId) const
{
    return std::find(m_blockerHelpers.begin(), m_blockerHelpers.end(), userId) != m_blockerHelpers.end();
}

void CClientSocial::AddPresentSent()
{
    UpdateDay();
    ++m_presents.count;
    CheckPresentsAwards();
}

// The first row of that type, or null. The pointer dies when LoadConstants refills the list, so
// use it at once.
const CClientSocial::AwardEntry* CClientSocial::FindAward(int32_t type) const
{
    const auto award = std::find_if(m_socialAwards.begin(), m_socialAwards.end(),
        [type](const AwardEntry& entry) { return entry.type == type; });
    return award == m_socialAwards.end() ? nullptr : &*award;
}

int32_t CClientSocial::GetInviteRewardAmount(int32_t type) const
{
    const AwardEntry* award = FindAward(type);
    return award ? award->real : 0;
}

// A type without an award row reads as unclaimed even when its profile flag is set.
bool CClientSocial::IsInviteRewardClaimed(int32_t type) const
{
    return FindAward(type) && m_takenAwardTypes.count(type) != 0;
}

bool CClientSocial::ClaimInviteReward(int32_t type)
{
    const AwardEntry* award = FindAward(type);
    if (!award)
        return false;
    // Taken before the send: a second call in the same frame must not pay twice.
    if (!m_takenAwardTypes.insert(type).second)
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = award->id;
    if (!SendDeferred(kClaimAwardCommand, data, 0))
        return false;
    if (CClientInfo* info = GetInfoClient())
        info->AddCurrency(CClientInfo::kDiamonds, award->real, true);
    return true;
}

} // namespace game::profile
