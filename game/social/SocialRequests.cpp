// The social manager's requests to friends and the routing of their result events.
#include "game/social/SocialManager.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientSocial.h"

#include <algorithm>
#include <climits>

namespace game {

namespace {

// These names do several jobs at once: the event name the receiver listens for, the key into
// m_channels and the name of a wait item. SendEach also builds its own failed results under them,
// so a refused send and a real result take the same path. kBragResult is the exception: it goes
// straight to a handler and has no channel.
const char kAskKeyResult[] = "social_send_ask_key_message_result";
const char kAskLifeResult[] = "social_send_ask_life_message_result";
const char kGiftLifeResult[] = "social_send_gift_life_message_result";
const char kGiftKeyResult[] = "social_send_gift_key_message_result";
const char kInviteResult[] = "social_send_invite_message_result";
const char kPresentResult[] = "social_send_gift_present_message_result";
const char kBragResult[] = "social_send_brag_message_result";

// The server time in seconds, low 32 bits, as the friends' records hold it.
int32_t RequestTime()
{
    const profile::CClientInfo::UserProfileInfo* info = GetUserProfileInfo();
    // Without profile info a request still goes out; the friends' records are then stamped with 0.
    return info ? static_cast<int32_t>(static_cast<uint32_t>(info->serverTime)) : 0;
}

// What is left of a daily limit; nothing without a social section.
int32_t LeftOf(int32_t limit, int32_t used)
{
    // The subtraction is done in 64 bits so that it cannot overflow before the clamp. The result
    // may be negative: a limit of 5 with 7 used gives -2, which the callers treat like 0, as
    // nothing left.
    const int64_t left = static_cast<int64_t>(limit) - used;
    return static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

int32_t KeyRequestsLeft(profile::CClientSocial* client)
{
    // A null section means no allowance. That ends the request as out of limit only where the
    // daily quota applies; otherwise CollectSocialRecipients ignores this number.
    if (!client)
        return 0;
    // The day restart has to come before the count is read, or an earlier day's requests would be
    // charged against today's limit.
    client->UpdateBlockerRequestsDay();
    return LeftOf(client->GetMaxKeyRequestDay(), client->GetKeyRequestsCount());
}

int32_t LifeRequestsLeft(profile::CClientSocial* client)
{
    if (!client)
        return 0;
    client->UpdateLifeRequestsDay();
    return LeftOf(client->GetMaxAskLiveRequestDay(), client->GetLifeRequestsCount());
}

int32_t InvitesLeft(profile::CClientSocial* client)
{
    if (!client)
        return 0;
    client->UpdateInvitesDay();
    return LeftOf(client->GetMaxInvitesDay(), client->GetInvitesCount());
}

int32_t NoLimit(profile::CClientSocial*)
{
    // With this count the quota flag makes no difference to the request: CollectSocialRecipients
    // starts from INT32_MAX either way.
    return INT32_MAX;
}

// The game ids of the sends that were taken.
std::vector<int32_t> TakenIds(const std::vector<int32_t>& ids, const std::vector<bool>& taken)
{
    // The two vectors are matched by index: ids {11, 12, 13} with taken {true, false, true} give
    // {11, 13}. The order of the ids is kept.
    std::vector<int32_t> kept;
    for (size_t i = 0; i < ids.size() && i < taken.size(); ++i) {
        if (taken[i])
            kept.push_back(ids[i]);
    }
    return kept;
}

void CallBack(const CSocialManager::SocialCallback& callback, bool success, int32_t code)
{
    if (callback)
        callback(success, code);
}

// The records of a list that hold one.
CSocialManager::SocialInfoList WithRecords(const CSocialManager::SocialInfoList& list)
{
    // Empty entries are dropped before any index is handed out, so the taken flags, the wait
    // counts and the sends are all sized from the same list.
    CSocialManager::SocialInfoList kept;
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept), [](const auto& entry) { return entry != nullptr; });
    return kept;
}

} // namespace

// What sets the list requests apart; RunListRequest does everything else the same way for each.
// The left function is called with whatever GetSocialClient returns, so it has to accept null.
struct CSocialManager::ListRequestKind {
    const char* type;
    const char* resultName;
    bool (api::ISocial::*send)(const std::string&);
    // Today's count left, after the counter's day restart.
    int32_t (*left)(profile::CClientSocial*);
};

// ---- Support functions ---------------------------------------------------------------

namespace {

// The type's quota flag of the current network, read from the configuration.
bool ReadGiftDailyQuota(const std::string& type)
{
    const Value& misc = GetProjectConfig("misc.config");
    return misc["config"]["check_gift_daily_quota"][GetSocialNetworkName()][type].AsBool();
}

} // namespace

bool CheckGiftDailyQuota(const std::string& type)
{
    // With a manager the answer comes from its cache; without one the configuration is read at
    // each call.
    if (CSocialManager* manager = GetSocialManager())
        return manager->IsGiftDailyQuotaChecked(type);
    return ReadGiftDailyQuota(type);
}

bool CSocialManager::IsGiftDailyQuotaChecked(const std::string& type)
{
    const auto found = m_giftQuotas.find(type);
    if (found != m_giftQuotas.end())
        return found->second;
    const bool checked = ReadGiftDailyQuota(type);
    // A false answer is stored too, which is why the lookup above tests for the entry and not for
    // its value.
    m_giftQuotas[type] = checked;
    return checked;
}

// Both vectors grow in step, so one index names the same friend in each; nothing already in them
// is cleared. With the quota on, a count of 2 and the list {A, null, B, C}, A and B are appended
// and 0 is returned. With the quota off, A, B and C are appended and the count is ignored.
int32_t CollectSocialRecipients(const std::string& type, int32_t count, const CSocialManager::SocialInfoList& list,
                                std::vector<int32_t>& gameIds, std::vector<std::string>& userIds)
{
    int32_t left = CheckGiftDailyQuota(type) ? count : INT32_MAX;
    for (const auto& entry : list) {
        if (left <= 0)
            break;
        // An empty entry is skipped before the decrement, so it uses up none of the allowance.
        if (!entry)
            continue;
        gameIds.push_back(entry->GetGameId());
        userIds.push_back(GetUserIdOf(entry->identity));
        --left;
    }
    return left;
}

void ReportSocialResult(const Value& result, const CSocialManager::SocialCallback& callback)
{
    const bool success = result["success"].AsBool();
    const int32_t code = result["code"].AsInt();
    // Exactly one of the two happens. On a login-needed failure the callback is not called, so a
    // caller must not rely on it to end a waiting state in that case.
    if (success || code != api::ISocial::SocialErrorLoginNeeded)
        CallBack(callback, success, code);
    else
        SendEvent(MakeEvent("social_error_login_needed"));
}

// ---- Routing -------------------------------------------------------------------------

void CSocialManager::OpenChannel(const std::string& name, uint64_t request, const std::vector<Send>& sends,
                                 helpers::CMultiCallback callback)
{
    // The index creates the name's list on first use. CloseRequest erases a list once it is empty,
    // so an empty list here means that no handler is registered yet. A second handler for the same
    // name would route every event twice.
    std::list<ResultChannel>& channels = m_channels[name];
    if (channels.empty())
        m_receiver.AddEventHandler(
            name.c_str(), [this, name](const Value& event) { RouteResult(name, event); }, false);
    ResultChannel channel{request, {}, std::move(callback)};
    // A user id that occurs twice is entered twice, as a result is due for each send.
    for (const Send& send : sends)
        channel.pending.push_back(send.first);
    // Appending keeps the channels oldest first, the order RouteResult's fallback depends on.
    channels.push_back(std::move(channel));
}

void CSocialManager::RouteResult(const std::string& name, const Value& event)
{
    const auto found = m_channels.find(name);
    if (found == m_channels.end())
        return;
    // The first pass looks for the request that expects this friend; the second gives an unmatched
    // result to the oldest request still waiting and uses up its first pending id. With request 4
    // waiting for {a, b} and request 5 for {c}, a result for c goes to 5, while a result without a
    // friend goes to 4 and removes a.
    const std::string& friendId = event["friend_id"].AsString();
    for (const ResultChannel& channel : found->second) {
        if (!friendId.empty()
            && std::find(channel.pending.begin(), channel.pending.end(), friendId) != channel.pending.end()) {
            HandToRequest(name, channel.request, event, friendId);
            // The loop must stop here: handing the result over may complete the request and erase
            // the very list being walked.
            return;
        }
    }
    for (const ResultChannel& channel : found->second) {
        if (!channel.pending.empty()) {
            HandToRequest(name, channel.request, event, channel.pending.front());
            return;
        }
    }
}

void CSocialManager::HandToRequest(const std::string& name, uint64_t request, const Value& event,
                                   std::string userId)
{
    // The channel is looked up by name and number each time instead of being passed in, because
    // the request may have been closed by an earlier result. A result for a closed request is
    // dropped here.
    const auto found = m_channels.find(name);
    if (found == m_channels.end())
        return;
    const auto channel = std::find_if(found->second.begin(), found->second.end(),
        [request](const ResultChannel& entry) { return entry.request == request; });
    if (channel == found->second.end())
        return;
    // Only one matching entry is removed, and before the callback runs, so that a result arriving
    // during the callback cannot be matched to the same send again.
    const auto pending = std::find(channel->pending.begin(), channel->pending.end(), userId);
    if (pending != channel->pending.end())
        channel->pending.erase(pending);
    // A copy runs: the completion drops the channel it came from.
    helpers::CMultiCallback callback = channel->callback;
    // This has to stay the last step: the completion may erase the channel and its name, after
    // which both iterators are invalid.
    callback(event);
}

void CSocialManager::CloseRequest(uint64_t request)
{
    // Every name is visited because one request can listen under two, as gifts and presents do.
    for (auto name = m_channels.begin(); name != m_channels.end();) {
        name->second.remove_if([request](const ResultChannel& channel) { return channel.request == request; });
        if (!name->second.empty()) {
            ++name;
            continue;
        }
        // The handler goes first, since its name is read from the map entry that the next line
        // erases.
        m_receiver.RemoveEventHandler(name->first.c_str());
        name = m_channels.erase(name);
    }
}

void CSocialManager::SendEach(const std::string& name, uint64_t request, const std::vector<Send>& sends,
                              bool (api::ISocial::*send)(const std::string&), std::vector<bool>& taken)
{
    for (const Send& entry : sends) {
        // The plug-in is fetched again for each send; if it is gone, the remaining sends count as
        // refused and still produce their results.
        api::ISocial* social = GetSocial();
        // Counted as taken before the call: a result may come back inside it.
        taken[entry.second] = true;
        if (social && (social->*send)(entry.first))
            continue;
        // The flag is taken back before the refusal is handed over: that result may be the last
        // one due, and the completion reads the flags at once.
        taken[entry.second] = false;
        // The made-up result carries the fields the hooks and the completion read. Its code 0 is
        // not the login-needed code, so it does not raise the login event.
        Value refused = MakeEvent(name);
        refused["success"] = false;
        refused["code"] = 0;
        refused["friend_id"] = entry.first;
        HandToRequest(name, request, refused, entry.first);
    }
}

helpers::CMultiCallback::Function CSocialManager::MakeCompletion(uint64_t request,
    std::shared_ptr<std::vector<bool>> taken, RequestRecord record, SocialCallback callback)
{
    // The flags are shared, not copied, so this function sees what SendEach writes after the
    // completion was built.
    return [this, request, taken, record, callback](const Value& result) {
        // Any outcome except a login-needed failure is recorded. Taken means accepted by the
        // plug-in, not succeeded: with flags {true, false} and a final result that failed with
        // code 0, the first recipient is still recorded.
        const bool recordable = result["success"].AsBool()
                                || result["code"].AsInt() != api::ISocial::SocialErrorLoginNeeded;
        if (recordable && record && std::find(taken->begin(), taken->end(), true) != taken->end())
            record(*taken);
        ReportSocialResult(result, callback);
        // Only this request's number is closed, so a new request started from within the callback
        // keeps its channels, even under the same name.
        CloseRequest(request);
    };
}

CSocialManager::SocialInfoPtr CSocialManager::FindFriendOfResult(const Value& result) const
{
    const std::string& friendId = result["friend_id"].AsString();
    if (friendId.empty())
        return nullptr;
    // The index is 1-based with 0 for no match, so the first friend comes back as 1 and is read
    // from slot 0.
    const int index = FindUserIndex(m_friends, friendId);
    return index > 0 ? m_friends[static_cast<size_t>(index - 1)] : nullptr;
}

bool CSocialManager::IsSuccessElseRaise(const Value& result)
{
    if (result["success"].AsBool())
        return true;
    RaiseOnLoginNeeded(result);
    return false;
}

// ---- The list requests ---------------------------------------------------------------

void CSocialManager::RunListRequest(const ListRequestKind& kind, const SocialInfoList& recipients, RequestHook hook,
                                    IdsRecord record, SocialCallback callback)
{
    // Without a logged-in plug-in the request ends here: nothing is sent or recorded and the
    // callback is not called.
    api::ISocial* social = GetSocial();
    if (!social || !social->IsLoggedIn())
        return;
    std::vector<int32_t> gameIds;
    std::vector<std::string> userIds;
    CollectSocialRecipients(kind.type, kind.left(GetSocialClient()), recipients, gameIds, userIds);
    // An empty recipient list, or one holding only empty entries, ends here as well and is
    // reported with the same out-of-limit code.
    if (gameIds.empty()) {
        CallBack(callback, false, api::ISocial::SocialErrorOutOfLimit);
        return;
    }
    const int32_t time = RequestTime();
    const uint64_t request = ++m_lastRequest;
    // Held by shared pointer because the completion may run long after this function has returned.
    auto taken = std::make_shared<std::vector<bool>>(userIds.size(), false);
    auto wait = std::make_shared<std::list<helpers::CMultiCallback::WaitItem>>();
    // One result is expected per recipient; a refused send supplies its own, so the count does not
    // depend on what the plug-in accepts.
    wait->push_back({kind.resultName, static_cast<int32_t>(userIds.size())});
    // The hook is called without a null test, so a caller has to pass one; the record may be null,
    // as InviteFriends does. The time is taken once, so friends of one request get the same stamp.
    helpers::CMultiCallback multi(wait, nullptr, [hook, time](const Value& result) { hook(result, time); },
        MakeCompletion(request, taken, [record, gameIds](const std::vector<bool>& sent) {
                if (record)
                    record(TakenIds(gameIds, sent));
            },
            std::move(callback)));
    std::vector<Send> sends;
    for (size_t i = 0; i < userIds.size(); ++i)
        sends.emplace_back(userIds[i], i);
    // The channel has to be open before the first send, because a refusal or an immediate result
    // finds its request through it.
    OpenChannel(kind.resultName, request, sends, multi);
    SendEach(kind.resultName, request, sends, kind.send, *taken);
}

void CSocialManager::AskKeys(const SocialInfoList& recipients, int32_t blockerId, SocialCallback callback)
{
    static const ListRequestKind kind{"ask_key", kAskKeyResult, &api::ISocial::SendAskKeyMessage, KeyRequestsLeft};
    // Helpers are added one by one as results succeed, while the key request itself is recorded
    // once at completion, for the taken sends. A recipient who is not in the friends list is
    // recorded but not added as a helper.
    RunListRequest(kind, recipients,
        [this](const Value& result, int32_t) {
            if (!IsSuccessElseRaise(result))
                return;
            const SocialInfoPtr user = FindFriendOfResult(result);
            profile::CClientSocial* client = GetSocialClient();
            if (user && client)
                client->AddBlockerHelper(user->GetGameId());
        },
        [blockerId](const std::vector<int32_t>& gameIds) {
            if (profile::CClientSocial* client = GetSocialClient())
                client->SendAskKeys(gameIds, blockerId);
        },
        std::move(callback));
}

CSocialManager::RequestHook CSocialManager::StampFriendOnSuccess(const char* key)
{
    // The key is kept as a bare pointer until the last result, so it must outlive the request; the
    // callers pass string literals. The friend is looked up when the result arrives, so the stamp
    // goes into the record that is in the list at that time.
    return [this, key](const Value& result, int32_t time) {
        if (!IsSuccessElseRaise(result))
            return;
        if (const SocialInfoPtr user = FindFriendOfResult(result))
            user->info[key] = time;
    };
}

namespace {

// A record through the social section's send of a list of game ids.
template <bool (profile::CClientSocial::*Send)(const std::vector<int32_t>&)>
void RecordIds(const std::vector<int32_t>& gameIds)
{
    // The section is fetched when the request completes, not when it is sent, and its answer is
    // ignored.
    if (profile::CClientSocial* client = GetSocialClient())
        (client->*Send)(gameIds);
}

} // namespace

void CSocialManager::AskLives(const SocialInfoList& recipients, SocialCallback callback)
{
    static const ListRequestKind kind{"ask_live", kAskLifeResult, &api::ISocial::SendAskLifeMessage, LifeRequestsLeft};
    RunListRequest(kind, recipients, StampFriendOnSuccess("last_heart_ask_time"),
        RecordIds<&profile::CClientSocial::SendAskLives>, std::move(callback));
}

void CSocialManager::GiveLives(const SocialInfoList& recipients, SocialCallback callback)
{
    static const ListRequestKind kind{"give_live", kGiftLifeResult, &api::ISocial::SendGiftLifeMessage, NoLimit};
    RunListRequest(kind, recipients, StampFriendOnSuccess("last_heart_sent_time"),
        RecordIds<&profile::CClientSocial::SendGiftLives>, std::move(callback));
}

void CSocialManager::InviteFriends(const SocialInfoList& recipients, SocialCallback callback)
{
    static const ListRequestKind kind{"invite", kInviteResult, &api::ISocial::SendInviteMessage, InvitesLeft};
    RunListRequest(kind, recipients,
        [this](const Value& result, int32_t) {
            if (!IsSuccessElseRaise(result))
                return;
            // The friend is marked as invited only after the social section has accepted the
            // invitation; without a section, or when it answers false, "invite_status" stays as it
            // was.
            profile::CClientSocial* client = GetSocialClient();
            // Each invitation is recorded as it succeeds; the completion records nothing.
            if (!client || !client->SendInvite(result["friend_id"].AsString()))
                return;
            if (const SocialInfoPtr user = FindFriendOfResult(result))
                user->info["invite_status"] = 1;
        },
        nullptr, std::move(callback));
}

// ---- Gifts, presents and brags -------------------------------------------------------

void CSocialManager::GiftLivesAndKeys(const SocialInfoList& lives, const KeyRecipients& keys, SocialCallback callback)
{
    const SocialInfoList lifeList = WithRecords(lives);
    KeyRecipients keyList;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(keyList), [](const auto& key) { return key.first; });
    // With nobody to answer, the function returns without calling back.
    if (lifeList.empty() && keyList.empty())
        return;
    const uint64_t request = ++m_lastRequest;
    // One flag vector covers both kinds, lives first and keys after them. With 2 lives and 3 keys,
    // the lives use indexes 0 and 1 and the keys 2 to 4; the completion and the key sends must use
    // the same offset.
    auto taken = std::make_shared<std::vector<bool>>(lifeList.size() + keyList.size(), false);
    auto wait = std::make_shared<std::list<helpers::CMultiCallback::WaitItem>>();
    // Both multi-callbacks are given this same wait list and completion, which ties the two result
    // names into one request.
    wait->push_back({kGiftLifeResult, static_cast<int32_t>(lifeList.size())});
    wait->push_back({kGiftKeyResult, static_cast<int32_t>(keyList.size())});
    const auto completion = MakeCompletion(request, taken,
        [lifeList, keyList](const std::vector<bool>& sent) {
            profile::CClientSocial* client = GetSocialClient();
            if (!client)
                return;
            for (size_t i = 0; i < lifeList.size(); ++i) {
                if (sent[i])
                    client->SendGiftLife(lifeList[i]->GetGameId());
            }
            for (size_t i = 0; i < keyList.size(); ++i) {
                if (sent[lifeList.size() + i])
                    client->SendGiftKey(keyList[i].first->GetGameId(), keyList[i].second);
            }
        },
        std::move(callback));
    std::vector<Send> lifeSends;
    for (size_t i = 0; i < lifeList.size(); ++i)
        lifeSends.emplace_back(GetUserIdOf(lifeList[i]->identity), i);
    std::vector<Send> keySends;
    for (size_t i = 0; i < keyList.size(); ++i)
        keySends.emplace_back(GetUserIdOf(keyList[i].first->identity), lifeList.size() + i);
    // Both channels listen before the first send: a refusal may complete the request.
    if (!lifeSends.empty())
        OpenChannel(kGiftLifeResult, request, lifeSends, helpers::CMultiCallback(wait, nullptr, nullptr, completion));
    if (!keySends.empty())
        OpenChannel(kGiftKeyResult, request, keySends, helpers::CMultiCallback(wait, nullptr, nullptr, completion));
    SendEach(kGiftLifeResult, request, lifeSends, &api::ISocial::SendGiftLifeMessage, *taken);
    SendEach(kGiftKeyResult, request, keySends, &api::ISocial::SendGiftKeyMessage, *taken);
}

void CSocialManager::GivePresents(const SocialInfoList& recipients, SocialCallback callback)
{
    // The limit is a gate for the whole call, not a cut of the list. With a limit of 5 and 4
    // presents counted, one is left and every recipient is served; with 5 counted, the call ends
    // as out of limit.
    if (CheckGiftDailyQuota("give_present")) {
        profile::CClientSocial* client = GetSocialClient();
        if (client)
            client->UpdateDay();
        if (!client || LeftOf(client->GetMaxGiftDay(), client->GetPresentsCount()) < 1) {
            CallBack(callback, false, api::ISocial::SocialErrorOutOfLimit);
            return;
        }
    }
    const SocialInfoList list = WithRecords(recipients);
    if (list.empty())
        return;
    std::vector<std::string> userIds;
    std::vector<Send> presents;
    std::vector<Send> invitations;
    // Each recipient lands in one of the two vectors but keeps its index in the full list, so the
    // flags and userIds stay aligned. For A with the game, B without and C with it, presents holds
    // A at 0 and C at 2, and invitations holds B at 1.
    for (size_t i = 0; i < list.size(); ++i) {
        userIds.push_back(GetUserIdOf(list[i]->identity));
        (list[i]->IsGameInstalled() ? presents : invitations).emplace_back(userIds.back(), i);
    }
    const int32_t time = RequestTime();
    const uint64_t request = ++m_lastRequest;
    auto taken = std::make_shared<std::vector<bool>>(list.size(), false);
    auto wait = std::make_shared<std::list<helpers::CMultiCallback::WaitItem>>();
    wait->push_back({kInviteResult, static_cast<int32_t>(invitations.size())});
    wait->push_back({kPresentResult, static_cast<int32_t>(presents.size())});
    // One hook serves both names, so a successful invitation also counts as a present sent and
    // stamps the friend's present time.
    const helpers::CMultiCallback::Function hook = [this, time](const Value& result) {
        if (!IsSuccessElseRaise(result))
            return;
        if (profile::CClientSocial* client = GetSocialClient())
            client->AddPresentSent();
        if (const SocialInfoPtr user = FindFriendOfResult(result))
            user->info["last_present_sent_time"] = time;
    };
    const auto completion = MakeCompletion(request, taken,
        [userIds](const std::vector<bool>& sent) {
            // The ids of presents and invitations are recorded together, in the recipients' order.
            std::vector<std::string> sentIds;
            for (size_t i = 0; i < userIds.size(); ++i) {
                if (sent[i])
                    sentIds.push_back(userIds[i]);
            }
            if (profile::CClientSocial* client = GetSocialClient())
                client->SendPresents(sentIds);
        },
        std::move(callback));
    if (!invitations.empty())
        OpenChannel(kInviteResult, request, invitations, helpers::CMultiCallback(wait, nullptr, hook, completion));
    if (!presents.empty())
        OpenChannel(kPresentResult, request, presents, helpers::CMultiCallback(wait, nullptr, hook, completion));
    SendEach(kInviteResult, request, invitations, &api::ISocial::SendInviteMessage, *taken);
    SendEach(kPresentResult, request, presents, &api::ISocial::SendGiftPresentMessage, *taken);
}

void CSocialManager::SendBrag(const SocialInfo& user, int32_t value, SocialCallback callback)
{
    api::ISocial* social = GetSocial();
    if (!GetGameApplication() || !social)
        return;
    // Remembers whether this very call added the handler, so that a refusal below removes only its
    // own and leaves an earlier brag's handler in place.
    const bool registers = !m_bragHandlerRegistered;
    if (registers) {
        // Registered before the send, so that a result arriving inside the call is not lost. While
        // the handler stays registered, a later call's callback is used only if its own brag is
        // refused.
        m_receiver.AddEventHandler(
            kBragResult, [callback](const Value& event) { ReportSocialResult(event, callback); }, true);
        m_bragHandlerRegistered = true;
    }
    if (social->SendBragMessage(GetUserIdOf(user.identity), value))
        return;
    CallBack(callback, false, api::ISocial::SocialErrorNone);
    // No result comes for a refused brag: its handler would only hold this call's callback.
    if (registers) {
        m_receiver.RemoveEventHandler(kBragResult);
        m_bragHandlerRegistered = false;
    }
}

} // namespace game
