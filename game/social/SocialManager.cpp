/*
 * Keeps the player's social session: login state, friends, leaderboards and the listeners waiting
 * for them. A login runs through events: the login result requests the user info, that requests
 * the friends, and the server then adds its own friend data before leaderboards are requested.
 * ReceiveEvent handles some events at once and for others sets flags that Update acts on, partly
 * because the profile must first have a server id. Lists hold shared records matched by the
 * identity's user_id, so a change to one record shows in each list that holds it.
 */
#include "game/social/SocialManager.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Image.h"
#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/app/Value.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/Profile.h"
#include "qe/scripts/GuidString.h"

#include <algorithm>

namespace game {

namespace {

// The info keys a network record supplies, by the type each holds.
const char* const kIntKeys[] = {"game_id", "last_heart_sent_time", "last_heart_ask_time", "last_present_sent_time"};
const char* const kStringKeys[] = {"nickname", "realname", "profile_image_url"};
const char* const kBoolKeys[] = {"message_blocked", "supported_device", "invite_status", "game_install"};

// The server's friend keys and the info keys they fill.
const std::pair<const char*, const char*> kServerFriendKeys[] = {
    {"user_id", "game_id"},
    {"status", "invite_status"},
    {"last_sent_time", "last_heart_sent_time"},
    {"last_ask_time", "last_heart_ask_time"},
    {"rp_last_time", "last_present_sent_time"},
};

// Writes "value" = the level when it is above the entry's value (both unsigned 32-bit).
void RaiseGeneralValue(CSocialManager::SocialInfo& entry, int32_t level)
{
    // An entry at 12 stays 12 for level 9 and becomes 15 for level 15.
    if (static_cast<uint32_t>(entry.GetValue()) < static_cast<uint32_t>(level))
        entry.info["value"] = level;
}

} // namespace

// ---- SocialInfo ----------------------------------------------------------------------

CSocialManager::SocialInfo::SocialInfo(const Value& source, int32_t missingValue)
    : identity(Value::ValueTypeObject), info(Value::ValueTypeObject)
{
    // Each listed key is written even when the source lacks it, so a new record has the full set
    // of info keys.
    for (const char* key : kIntKeys)
        info[key] = source[key].AsInt();
    for (const char* key : kStringKeys)
        info[key] = source[key].AsString();
    for (const char* key : kBoolKeys)
        info[key] = source[key].AsBool();
    // The plug-in marks a missing value with its own number. With a missingValue of -1, a source
    // value of -1 is stored as 0 while 57 stays 57; the leaderboard code treats 0 as no score.
    const int32_t value = source["value"].AsInt();
    info["value"] = value == missingValue ? 0 : value;
    identity["user_id"] = source["user_id"].AsString();
}

bool CSocialManager::SocialInfo::IsSameUser(const SocialInfo& other) const
{
    return GetUserIdOf(identity) == GetUserIdOf(other.identity);
}

bool CSocialManager::SocialInfo::HasUserId(const std::string& userId) const
{
    return GetUserIdOf(identity) == userId;
}

bool CSocialManager::SocialInfo::GetInviteStatus() const
{
    // A bool from the network, an int after the server's merge; non-zero is true.
    return info["invite_status"].AsBool();
}

void CSocialManager::SocialInfo::Clear()
{
    // A default value need not be an object, so code that later writes keys into info, such as
    // UpdateLocalLeaderboards, checks the type first.
    identity = Value();
    info = Value();
}

std::string CSocialManager::SocialInfo::ToString() const
{
    return identity.ToString() + "|" + info.ToString();
}

const std::string& GetUserIdOf(const Value& tree)
{
    return tree["user_id"].AsString();
}

// The index is one-based so that 0 can mean not found: a match in the first element returns 1.
// Callers that index the list subtract 1, while GetPlayerPlace uses the number directly as a
// place.
int FindUserIndex(const CSocialManager::SocialInfoList& list, const std::string& userId)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->HasUserId(userId))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool LessByNickname(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b)
{
    // Both pointers are used unchecked here and in the two comparisons below, so a list must hold
    // no null entry when it is sorted. The names are compared as wide characters, not as UTF-8
    // bytes.
    return zj::core::Utf8ToWide(a->GetNickname()) < zj::core::Utf8ToWide(b->GetNickname());
}

bool GreaterByValue(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b)
{
    return a->GetValue() > b->GetValue();
}

bool LessByScore(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b)
{
    const int32_t left = a->GetValue();
    const int32_t right = b->GetValue();
    // Lower scores come first and 0, meaning no score, goes last: 0, 300, 120 sorts to 120, 300,
    // 0. Two zeros compare false both ways, as std::sort requires of equal elements.
    return left != 0 && (left < right || right == 0);
}

// ---- Construction and events ---------------------------------------------------------

CSocialManager::CSocialManager() : m_player(std::make_shared<SocialInfo>())
{
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Add(this);
}

CSocialManager::~CSocialManager()
{
    // The receiver list was given a plain pointer to this object, so it must be taken out before
    // the object is gone.
    if (const CApplicationLink* link = GetApplicationLink(); link && link->receivers)
        link->receivers->Remove(this);
}

void CSocialManager::ReceiveEvent(const Value& event)
{
    const std::string id = event["id"].AsString();
    DebugPrint("%s %s", "CSocialManager::ReceiveEvent", id.c_str());
    const bool success = event["success"].AsBool();
    if (id == "social_login_result") {
        OnLoginResult(event);
    } else if (id == "social_logout_result" || id == "social_unregister_result") {
        OnLogoutResult(event);
    } else if (id == "social_user_info_result") {
        OnUserInfoResult(event);
    } else if (id == "social_friends_info_result") {
        // Success just sets a flag. The friends data is fetched from the plug-in by Update, which
        // can wait until the profile has a server id.
        if (success)
            m_friendsDataReceived = true;
        else
            RaiseOnLoginNeeded(event);
    } else if (id == "social_leaderboard_updated") {
        OnLeaderboardUpdated(event["level_leaderboard"].AsBool(), event["level"].AsInt());
    } else if (id == "friends_infos_update") {
        if (success)
            ApplyServerFriendsInfo(event["network"].AsString(), event["uids"]);
    } else if (id == "game_id_update") {
        if (success) {
            // Clear may have left info as something other than an object, so it is made one before
            // keys are written.
            if (m_player->info.GetType() != Value::ValueTypeObject)
                m_player->info = Value(Value::ValueTypeObject);
            m_player->info["game_install"] = true;
            m_player->info["game_id"] = event["user_id"].AsInt();
        }
    } else if (id == "need_update_map") {
        m_leaderboardsWanted = true;
    } else if (id == "social_join_group_result" || id == "social_accept_all_messages_result") {
        if (!success)
            RaiseOnLoginNeeded(event);
    } else if (id == "social_error_login_needed") {
        m_loginNeeded = true;
    }
}

void CSocialManager::RaiseOnLoginNeeded(const Value& event)
{
    // ReceiveEvent answers the event sent here by setting m_loginNeeded, and Update then leaves
    // the session. Failures with another code raise nothing.
    if (!event["success"].AsBool() && event["code"].AsInt() == api::ISocial::SocialErrorLoginNeeded)
        SendEvent(MakeEvent("social_error_login_needed"));
}

void CSocialManager::Update()
{
    if (m_loginNeeded) {
        // Cleared even when the account is already detached, so further errors are dropped until
        // Login resets m_accountDetached.
        m_loginNeeded = false;
        // Only the first login error between two logins leaves the session.
        if (!m_accountDetached) {
            m_accountDetached = true;
            if (CSceneManager* scenes = GetSceneManager())
                scenes->SwitchToScene(CSceneManager::kSceneLogout, Value("account_detached"));
        }
    }
    // Repeated every frame until the plug-in takes it.
    if (m_leaderboardsWanted && HasServerId()) {
        api::ISocial* social = GetSocial();
        if (social && social->RequestLeaderboards())
            m_leaderboardsWanted = false;
    }
    // The flag stays set while the server id or the plug-in is absent, so the friends data is
    // applied in a later frame and not lost.
    if (m_friendsDataReceived && HasServerId()) {
        if (api::ISocial* social = GetSocial()) {
            // Cleared before the data is applied, so a new friends result arriving during that
            // call sets the flag again and is not wiped.
            m_friendsDataReceived = false;
            ApplyNetworkFriends(social->GetFriendsInfo());
        }
    }
    // General listeners wait until a general leaderboard has been loaded. Level listeners are
    // polled from the start, so their functions must cope with a level that has no list yet.
    if (m_leaderboardLoaded)
        PollListeners(m_generalListeners, false);
    PollListeners(m_levelListeners, true);
    // Expired listeners are removed after both polls, because PollListeners walks by index and
    // relies on entries keeping their places.
    CompactLeaderboardListeners(m_generalListeners);
    CompactLeaderboardListeners(m_levelListeners);
}

// ---- Login state ---------------------------------------------------------------------

bool CSocialManager::Login(bool force)
{
    // Both flags are reset before the early returns, so even a call that starts no login lets the
    // next login error switch the scene again.
    m_loginNeeded = false;
    m_accountDetached = false;
    api::ISocial* social = GetSocial();
    if (!social)
        return false;
    // Without force, a login starts just from the never-logged-in or logged-out state, so a second
    // call while one is pending returns false. With force the plug-in is asked whatever the state.
    if (!force && m_state != StateNeverLoggedIn && m_state != StateLoggedOut)
        return false;
    if (!social->Login())
        return false;
    m_state = StatePending;
    return true;
}

void CSocialManager::Logout()
{
    EndSession(&api::ISocial::Logout);
}

void CSocialManager::Unregister()
{
    EndSession(&api::ISocial::Unregister);
}

// The common path of Logout and Unregister, which differ only in the plug-in method passed as
// call.
void CSocialManager::EndSession(bool (api::ISocial::*call)())
{
    api::ISocial* social = GetSocial();
    if (!social)
        return;
    // With no session open there is no answer to wait for, so the data is dropped at once.
    if (!social->IsLoggedIn()) {
        m_state = StateLoggedOut;
        ResetSocialData();
        return;
    }
    // The answer comes as a result event; the call's own result says nothing more.
    (social->*call)();
    // Friends and leaderboards stay in place until OnLogoutResult receives a successful answer.
    m_state = StatePending;
}

void CSocialManager::ResetSocialData()
{
    // The record is emptied in place and the pointer kept, since other methods use m_player
    // without a null check. Whoever else holds this record sees it emptied too.
    m_player->Clear();
    m_friends.clear();
    m_friendsCopy.clear();
    m_friendsCopyBuilt = false;
    m_leaderboard.clear();
    m_leaderboardByNickname.clear();
    m_leaderboardByValue.clear();
    m_levelLeaderboards.clear();
    m_accessToken.clear();
    m_leaderboardLoaded = false;
    m_leaderboardsWanted = false;
    m_friendsDataReceived = false;
    // Listeners that had finished are called again for the next session's data.
    for (ListenerList* list : {&m_generalListeners, &m_levelListeners})
        std::fill(list->done.begin(), list->done.end(), false);
}

void CSocialManager::ClearAvatarCache()
{
    AvatarCache::Clear();
}

void CSocialManager::OnLoginResult(const Value& event)
{
    if (!event["success"].AsBool()) {
        m_state = StateLoggedOut;
        m_accessToken.clear();
        return;
    }
    // The state is not yet logged in here; that follows in OnUserInfoResult, once the plug-in has
    // delivered the user.
    m_accessToken = event["access_token"].AsString();
    if (api::ISocial* social = GetSocial())
        social->RequestUserInfo();
}

void CSocialManager::OnLogoutResult(const Value& event)
{
    if (!event["success"].AsBool()) {
        DebugPrint("%s %s", "CSocialManager::ReceiveEvent", "Logout error!");
        return;
    }
    m_state = StateLoggedOut;
    ResetSocialData();
}

void CSocialManager::OnUserInfoResult(const Value& event)
{
    if (event["success"].AsBool()) {
        // Must come before GetNetworkUserId below: HasNetworkUser demands StateLoggedIn, so with
        // the old state the player's user_id would be set to an empty text.
        m_state = StateLoggedIn;
        if (api::ISocial* social = GetSocial()) {
            // A new record is made instead of refilling the old one, so holders of the earlier
            // pointer keep the earlier data.
            m_player = std::make_shared<SocialInfo>(social->GetUserInfo(), social->GetFriendsInfoFlag());
            m_player->identity["user_id"] = GetNetworkUserId();
            social->RequestFriendsInfo();
        }
        return;
    }
    // This error leaves m_state unchanged and lets Update switch the scene; other errors simply
    // count as logged out.
    if (event["code"].AsInt() == api::ISocial::SocialErrorLoginNeeded)
        SendEvent(MakeEvent("social_error_login_needed"));
    else
        m_state = StateLoggedOut;
}

bool CSocialManager::HasNetworkUser() const
{
    const api::ISocial* social = GetSocial();
    // Being logged in is not enough: the plug-in's user info must also carry a user_id.
    return social && m_state == StateLoggedIn && social->GetUserInfo().HasKey("user_id");
}

std::string CSocialManager::GetNetworkUserId() const
{
    return HasNetworkUser() ? GetSocial()->GetUserInfo()["user_id"].AsString() : std::string();
}

std::string CSocialManager::GetNetworkName() const
{
    const api::ISocial* social = GetSocial();
    return social ? social->GetNetworkName() : std::string();
}

std::string CSocialManager::GetSocialId() const
{
    // For example, network "facebook" and user "42" give "facebook/42".
    return HasNetworkUser() ? GetNetworkName() + "/" + GetNetworkUserId() : std::string();
}

bool CSocialManager::HasServerId()
{
    const CProfile* profile = GetProfile();
    return profile && profile->HasUserId();
}

// ---- Friends -------------------------------------------------------------------------

void CSocialManager::ApplyNetworkFriends(const Value& data)
{
    api::ISocial* social = GetSocial();
    // Data that arrives after the session has ended is dropped, so it cannot refill the lists that
    // ResetSocialData emptied.
    if (!social || !social->IsLoggedIn())
        return;
    m_friends.clear();
    // A rebuilt list is copied again by the next GetFriendList.
    m_friendsCopy.clear();
    m_friendsCopyBuilt = false;
    std::vector<std::string> uids;
    const int32_t marker = social->GetFriendsInfoFlag();
    if (data.GetType() == Value::ValueTypeArray) {
        for (const Value& element : data.AsList()) {
            m_friends.push_back(std::make_shared<SocialInfo>(element, marker));
            uids.push_back(element["user_id"].AsString());
        }
    }
    // When there are friends, the work is finished by ApplyServerFriendsInfo after the server
    // answers. With none there is nothing to ask, so the friends count as complete here and the
    // leaderboards are requested next.
    if (!uids.empty()) {
        if (profile::CClientSocial* client = GetSocialClient())
            client->RequestFriends(uids);
        return;
    }
    m_friendsDataComplete = true;
    m_leaderboardsWanted = true;
    SendEvent(MakeEvent("friends infos updated"));
}

void CSocialManager::ApplyServerFriendsInfo(const std::string& network, const Value& uids)
{
    const api::ISocial* social = GetSocial();
    // The network name is compared so that an answer for another network is not merged into the
    // current friends.
    if (!social || !social->IsLoggedIn() || network != GetNetworkName() || uids.GetType() != Value::ValueTypeArray)
        return;
    m_friendsDataComplete = true;
    m_leaderboardsWanted = true;
    for (const Value& element : uids.AsList()) {
        // The server's social_id is matched with the network's user_id. An id that is not in
        // m_friends is skipped, so the server adds data to friends but never adds a friend.
        const int index = FindUserIndex(m_friends, element["social_id"].AsString());
        if (index == 0)
            continue;
        Value& info = m_friends[index - 1]->info;
        // The list returned by GetFriendList shares these records, so it shows the merged values
        // without being rebuilt. The writes also turn invite_status from a bool into an int.
        for (const auto& [serverKey, infoKey] : kServerFriendKeys)
            info[infoKey] = element[serverKey].AsInt();
    }
    SendEvent(MakeEvent("friends infos updated"));
}

const CSocialManager::SocialInfoList& CSocialManager::GetFriendList()
{
    // Pointers are copied, not records. A separate flag marks the copy as built, so an empty
    // friend list is not copied again on each call. The returned reference stays bound to
    // m_friendsCopy, whose contents go when friends are applied anew or the session is reset.
    if (!m_friendsCopyBuilt) {
        m_friendsCopy = m_friends;
        m_friendsCopyBuilt = true;
    }
    return m_friendsCopy;
}

CSocialManager::SocialInfoPtr CSocialManager::FindFriend(const SocialInfo& user) const
{
    return FindUserInList(m_friends, user);
}

CSocialManager::SocialInfoPtr CSocialManager::FindUserInList(const SocialInfoList& list, const SocialInfo& user)
{
    for (const SocialInfoPtr& entry : list) {
        if (entry && entry->IsSameUser(user))
            return entry;
    }
    return nullptr;
}

CSocialManager::SocialInfoPtr CSocialManager::FindInListByGameId(const SocialInfoList& list, int32_t gameId)
{
    for (const SocialInfoPtr& entry : list) {
        if (entry && entry->GetGameId() == gameId)
            return entry;
    }
    return nullptr;
}

CSocialManager::SocialInfoPtr CSocialManager::FindUserByGameId(int32_t gameId) const
{
    if (m_player->GetGameId() == gameId)
        return m_player;
    return FindInListByGameId(m_friends, gameId);
}

CSocialManager::SocialInfoList CSocialManager::GetFriendsWithSupportedDevice() const
{
    SocialInfoList found;
    for (const SocialInfoPtr& friendInfo : m_friends) {
        if (friendInfo && friendInfo->HasSupportedDevice())
            found.push_back(friendInfo);
    }
    return found;
}

CSocialManager::SocialInfoList CSocialManager::GetFriendsWithoutGame(const SocialInfoList& list)
{
    // The last result's size is a good guess of the next one's.
    static size_t s_reserve = 0;
    SocialInfoList found;
    // Only a hint for the allocation; a wrong guess does not change the result.
    found.reserve(s_reserve);
    for (const SocialInfoPtr& entry : list) {
        if (entry && !entry->IsGameInstalled())
            found.push_back(entry);
    }
    s_reserve = found.size();
    return found;
}

std::string CSocialManager::GetAvatarUrl(const SocialInfo& user)
{
    // The user passed in serves as a key only: its user_id finds the stored record, and the answer
    // comes from there. The player is tried first and friends after that; GetUserNickname and
    // IsMessageBlocked work the same way.
    if (user.IsSameUser(*m_player))
        return m_player->GetProfileImageUrl();
    const SocialInfoPtr entry = FindUserInList(GetFriendList(), user);
    return entry ? entry->GetProfileImageUrl() : std::string();
}

std::string CSocialManager::GetUserNickname(const SocialInfo& user)
{
    if (user.IsSameUser(*m_player))
        return m_player->GetNickname();
    const SocialInfoPtr entry = FindUserInList(GetFriendList(), user);
    return entry ? entry->GetNickname() : std::string();
}

bool CSocialManager::IsMessageBlocked(const SocialInfo& user)
{
    if (user.IsSameUser(*m_player))
        return m_player->IsMessageBlocked();
    const SocialInfoPtr entry = FindUserInList(GetFriendList(), user);
    // A user who is neither the player nor a friend counts as not blocked.
    return entry && entry->IsMessageBlocked();
}

zj::graphics::CTexture* CSocialManager::GetAvatarImage(const std::string& url)
{
    return m_avatarCache.GetImage(url);
}

bool TakeAvatarImage(const std::string& url, zj::graphics::CImage& image)
{
    CSocialManager* social = GetSocialManager();
    if (!social || !social->GetAvatarImage(url))
        return false;
    // The image is written only when the cache entry holds a texture. Otherwise it keeps what the
    // caller put in, although the result is still true.
    if (const AvatarEntry* entry = AvatarCache::FindEntry(url); entry && entry->texture)
        image = zj::graphics::CImage(entry->texture);
    return true;
}

CSocialManager::SocialInfoPtr CSocialManager::MakeGuestInfo()
{
    // The info gets its keys from an empty source, and a newly generated user_id keeps IsSameUser
    // from matching two guests with each other.
    auto guest = std::make_shared<SocialInfo>(Value(), 0);
    guest->identity["user_id"] = qe::scripts::GenerateGuidString();
    return guest;
}

// ---- Leaderboards --------------------------------------------------------------------

const CSocialManager::SocialInfoList& CSocialManager::GetLevelLeaderboard(const int& level) const
{
    // Static, so that the returned reference stays valid for a level without a list. A known
    // level's list comes in its current order, which SortedLevelList may have changed in place.
    static const SocialInfoList s_empty;
    const auto found = m_levelLeaderboards.find(level);
    return found == m_levelLeaderboards.end() ? s_empty : found->second;
}

CSocialManager::SocialInfoList* CSocialManager::SortedLevelList(int32_t level)
{
    const auto found = m_levelLeaderboards.find(level);
    if (found == m_levelLeaderboards.end())
        return nullptr;
    // Sorts the stored list itself and returns a pointer into the map; null means the level has no
    // list.
    SocialInfoList& list = found->second;
    if (list.size() > 1)
        std::sort(list.begin(), list.end(), LessByScore);
    return &list;
}

CSocialManager::SocialInfoList CSocialManager::GetTopScored(const SocialInfoList& list, int maxCount)
{
    SocialInfoList top;
    for (const SocialInfoPtr& entry : list) {
        if (!entry || entry->GetValue() == 0)
            continue;
        top.push_back(entry);
        // Tested after an entry is added, so a maxCount of 0 or less sets no limit. The input
        // order is kept, so the list must already be sorted for the result to be the best scores.
        if (static_cast<int>(top.size()) == maxCount)
            break;
    }
    return top;
}

int CSocialManager::GetPlayerPlace(const int& level, int maxCount)
{
    const SocialInfoList* list = SortedLevelList(level);
    if (!list || list->empty())
        return 0;
    const SocialInfoList top = GetTopScored(*list, maxCount);
    // With scores 120, 300, 450 and a maxCount of 2, a player holding 300 gets place 2. A player
    // holding 450 is not among the top two and gets 2 + 1 = 3, as does one without a score.
    if (const SocialInfoPtr player = FindPlayerEntry(*list)) {
        const int index = FindUserIndex(top, GetUserIdOf(player->identity));
        if (index != 0)
            return index;
    }
    return static_cast<int>(top.size()) + 1;
}

bool CSocialManager::SubmitLevelScore(const int& level, const int& score)
{
    api::ISocial* social = GetSocial();
    if (!social || !social->IsLoggedIn())
        return false;
    // Stays 0 when the level has no list or the player has no entry, and then the new score is
    // sent. A stored 300 is sent in place of a new 450, while a new 200 replaces a stored 300.
    int32_t stored = 0;
    if (const SocialInfoList* list = SortedLevelList(level)) {
        if (const SocialInfoPtr player = FindPlayerEntry(*list))
            stored = player->GetValue();
    }
    // The network keeps the best (lowest) score.
    const int32_t sent =
        stored != 0 && static_cast<uint32_t>(stored) <= static_cast<uint32_t>(score) ? stored : score;
    // The local lists change only after the plug-in accepts the score, so a refused one leaves
    // them as they were.
    const bool accepted = social->SubmitLevelScore(level, sent);
    if (accepted)
        UpdateLocalLeaderboards(level, sent);
    return accepted;
}

void CSocialManager::UpdateLocalLeaderboards(const int& level, const int& score)
{
    // A level without a list starts with the player as its one entry. That entry is the m_player
    // record itself, so the score written below also becomes m_player's value. An existing list is
    // left as it is.
    SocialInfoList& list = m_levelLeaderboards.try_emplace(level, SocialInfoList{m_player}).first->second;
    const SocialInfoPtr entry = FindPlayerEntry(list);
    if (!entry)
        return;
    if (entry->info.GetType() != Value::ValueTypeObject)
        entry->info = Value(Value::ValueTypeObject);
    entry->info["value"] = score;
    // Each general list is looked at only when the player stood in the one before.
    for (SocialInfoList* general : {&m_leaderboard, &m_leaderboardByNickname, &m_leaderboardByValue}) {
        const SocialInfoPtr found = FindPlayerEntry(*general);
        if (!found)
            return;
        // In the general lists the value is a level, not a score, and may only rise: finishing
        // level 5 again leaves a player at 12.
        RaiseGeneralValue(*found, level);
    }
    // The raised value can change the order of this list alone; the nickname order does not depend
    // on it.
    std::sort(m_leaderboardByValue.begin(), m_leaderboardByValue.end(), GreaterByValue);
}

CSocialManager::SocialInfoPtr CSocialManager::FindPlayerEntry(const SocialInfoList& list) const
{
    return FindUserInList(list, *m_player);
}

int32_t CSocialManager::FindUserValue(const SocialInfoList& list, const SocialInfo& user)
{
    const SocialInfoPtr entry = FindUserInList(list, user);
    return entry ? entry->GetValue() : 0;
}

int32_t CSocialManager::GetLeaderboardValue(const SocialInfoList& list, const SocialInfo& user)
{
    // Returns the same as FindUserValue but logs a missing user. In both, 0 may mean either no
    // entry or an entry without a value.
    if (const SocialInfoPtr entry = FindUserInList(list, user))
        return entry->GetValue();
    // The identity only: the record's names and picture address stay out of the log.
    DebugPrint("User data wasn't found in leaderboard. User data: %s", user.identity.ToString().c_str());
    return 0;
}

void CSocialManager::OnLeaderboardUpdated(bool levelLeaderboard, int32_t level)
{
    const api::ISocial* social = GetSocial();
    if (!GetGameApplication() || !social || !social->IsLoggedIn())
        return;
    if (levelLeaderboard)
        UpdateLevelLeaderboard(*social, level);
    else
        UpdateGeneralLeaderboard(*social);
}

void CSocialManager::UpdateLevelLeaderboard(const api::ISocial& social, int32_t level)
{
    const Value& data = social.GetLevelLeaderboard(level);
    // Anything but an array leaves the present list untouched.
    if (data.GetType() != Value::ValueTypeArray)
        return;
    const int32_t marker = social.GetFriendsInfoFlag();
    const auto old = m_levelLeaderboards.find(level);
    // Read before the list is replaced at the end, because a score submitted here may be better
    // than the one the network reports: with 200 stored and 350 reported, the new record gets 200.
    const SocialInfoPtr oldPlayer = old == m_levelLeaderboards.end() ? nullptr : FindPlayerEntry(old->second);
    const uint32_t oldValue = oldPlayer ? static_cast<uint32_t>(oldPlayer->GetValue()) : 0;
    SocialInfoList fresh;
    for (const Value& element : data.AsList()) {
        auto record = std::make_shared<SocialInfo>(element, marker);
        // The player keeps the better (lower) stored score.
        if (oldValue != 0 && record->IsSameUser(*m_player) && oldValue < static_cast<uint32_t>(record->GetValue())) {
            // The plug-in's data is const, so the better score goes into a copy from which the
            // record is built again.
            Value kept(element);
            kept["value"] = static_cast<int>(oldValue);
            record = std::make_shared<SocialInfo>(kept, marker);
        }
        fresh.push_back(std::move(record));
    }
    // The new list is built aside and put in place complete, which also creates the entry for a
    // level seen for the first time.
    m_levelLeaderboards[level] = std::move(fresh);
}

void CSocialManager::UpdateGeneralLeaderboard(const api::ISocial& social)
{
    const Value& data = social.GetExtraInfo();
    if (data.GetType() != Value::ValueTypeArray)
        return;
    const int32_t marker = social.GetFriendsInfoFlag();
    m_leaderboard.clear();
    for (const Value& element : data.AsList())
        m_leaderboard.push_back(std::make_shared<SocialInfo>(element, marker));
    // The three lists hold the same records in different orders, so a value changed through one of
    // them is seen in the others. LessByNickname and GreaterByValue can sort safely without null
    // checks because each entry was just created.
    m_leaderboardByNickname = m_leaderboard;
    std::sort(m_leaderboardByNickname.begin(), m_leaderboardByNickname.end(), LessByNickname);
    m_leaderboardByValue = m_leaderboard;
    std::sort(m_leaderboardByValue.begin(), m_leaderboardByValue.end(), GreaterByValue);
    // From now on Update polls the general listeners, until ResetSocialData clears the flag.
    m_leaderboardLoaded = true;
}

// ---- Listeners -----------------------------------------------------------------------

void CSocialManager::AddListener(ListenerList& list, const std::shared_ptr<LeaderboardListener>& listener)
{
    // Both vectors grow together, so one index names a listener and its done flag. The list holds
    // a weak reference: the caller must keep the listener alive or it drops out.
    list.listeners.push_back(listener);
    list.done.push_back(false);
}

void CSocialManager::AddLeaderboardListener(const std::shared_ptr<LeaderboardListener>& listener)
{
    AddListener(m_generalListeners, listener);
}

void CSocialManager::AddLevelLeaderboardListener(const std::shared_ptr<LeaderboardListener>& listener)
{
    AddListener(m_levelListeners, listener);
}

void CSocialManager::PollListeners(ListenerList& list, bool levelListeners)
{
    // A listener may add listeners or drop its owner: walk by index over the count at the
    // start, each call holding its own reference; added ones are called from next frame.
    const size_t count = list.done.size();
    for (size_t i = 0; i < count && i < list.done.size(); ++i) {
        if (list.done[i] || i >= list.listeners.size())
            continue;
        const std::shared_ptr<LeaderboardListener> listener = list.listeners[i].lock();
        if (!listener || !listener->function)
            continue;
        // A listener returning true is not called again until ResetSocialData clears its flag; one
        // returning false is asked again next frame.
        const bool done = listener->function(levelListeners, 0u);
        // The size is checked again because the listener may have changed the list during its
        // call.
        if (i < list.done.size())
            list.done[i] = done;
    }
}

void CSocialManager::CompactLeaderboardListeners(ListenerList& list)
{
    // With unequal sizes an index would no longer pair a listener with its flag, so nothing is
    // moved.
    if (list.listeners.size() != list.done.size())
        return;
    size_t kept = 0;
    // Live entries slide forward in order. With A, an expired one and C, A stays at 0, C moves
    // from 2 to 1 with its done flag, and both vectors are cut to 2.
    for (size_t i = 0; i < list.listeners.size(); ++i) {
        if (list.listeners[i].expired())
            continue;
        // Never moved onto itself: a weak reference moved onto itself is emptied.
        if (kept != i) {
            list.listeners[kept] = std::move(list.listeners[i]);
            list.done[kept] = list.done[i];
        }
        ++kept;
    }
    list.listeners.resize(kept);
    list.done.resize(kept);
}

} // namespace game
