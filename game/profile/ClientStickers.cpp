/*
 * Builds the sticker album from the configuration and lays the server's data over it. LoadConfig
 * creates the groups and stickers, ReadDictionaries gives them chance and score, and ApplyProfile
 * sets the player's counts; the last two find stickers by id, so the configuration has to be
 * loaded first. Update retries the dictionaries until they are there and announces the
 * leaderboards once both answers are in. The methods here that touch a sticker's changed mark are
 * followed by UpdateChangedFlag, which recomputes the flag for the whole album.
 */
#include "game/profile/ClientStickers.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/api/Server.h"
#include "game/profile/ClientInfo.h"
#include "game/social/SocialManager.h"
#include "platform/crt/Rand.h"

namespace game::profile {
namespace {

constexpr int kProfileCommand = 2;

// The configuration id that a server sticker id names.
int32_t ConfigStickerId(const Value& serverId)
{
    // Server id 8 names configuration sticker 7. Both the dictionary and the profile readers go
    // through this, or chances and counts would land on the neighbouring sticker.
    return serverId.AsInt() - 1;
}

bool IsArray(const Value& value)
{
    return value.GetType() == Value::ValueTypeArray;
}

} // namespace

CClientStickers::LeaderboardInfo ReadStickerLeaderboard(const Value& entry)
{
    CClientStickers::LeaderboardInfo info;
    info.userId = entry["user_id"].AsInt();
    info.score = entry["score"].AsInt();
    info.position = entry["position"].AsInt();
    info.socialId = entry["social_id"].AsString();
    info.nick = entry["nick"].AsString();
    return info;
}

CClientStickers::CClientStickers(CProtocol* protocol) : CClientBase(protocol)
{
    LoadConfig();
}

CClientStickers::~CClientStickers()
{
    ClearAlbum();
}

// The two maps hold raw pointers into m_ownedGroups, so they must be emptied together with it. The
// leaderboard lists are left alone, and so is m_dictionaryNeeded, which Reset sets itself.
void CClientStickers::ClearAlbum()
{
    m_stickers.clear();
    m_groups.clear();
    m_ownedGroups.clear();
    m_promoShown = false;
    m_someChanged = false;
    m_flags = 0;
    m_globalReceived = false;
    m_friendsReceived = false;
    m_totalChance = 0;
}

void CClientStickers::Reset()
{
    // LoadConfig makes new stickers with chance and score 0, so a later Update has to read the
    // dictionary again.
    m_dictionaryNeeded = true;
    ClearAlbum();
    LoadConfig();
}

void CClientStickers::LoadConfig()
{
    const Value& config = GetProjectConfig("stickers.config");
    for (const Value& entry : config["groups"].AsList()) {
        auto group = std::make_unique<StickerGroup>();
        group->id = entry["id"].AsInt();
        group->title = entry["title"].AsString();
        for (const Value& stickerEntry : entry["stickers"].AsList()) {
            auto sticker = std::make_unique<Sticker>();
            sticker->id = stickerEntry["id"].AsInt();
            const std::string& image = stickerEntry["image"].AsString();
            sticker->image.AssignN(zj::core::CKeyString::kNarrow, image.data(), image.size());
            // The group lives behind a unique_ptr, so this address stays valid when ownership
            // moves into m_ownedGroups below.
            sticker->group = group.get();
            group->stickers.push_back(std::move(sticker));
        }
        m_groups[group->id] = group.get();
        // With a repeated sticker id the last one read wins the lookup; the earlier one stays
        // alive in its group's list.
        for (const std::unique_ptr<Sticker>& sticker : group->stickers)
            m_stickers[sticker->id] = sticker.get();
        m_ownedGroups.push_back(std::move(group));
    }
}

void CClientStickers::LoadDictionaries()
{
    const Value* dictionaries = GetDictionaryObject();
    if (!dictionaries)
        return;
    // Cleared only once the object is there; until then each Update asks again.
    m_dictionaryNeeded = false;
    ReadDictionaries(*dictionaries);
}

void CClientStickers::ReadDictionaries(const Value& dictionaries)
{
    // Summed anew, so a second reading does not double the total RollSticker draws from. Entries
    // of unknown stickers add nothing to it, since no sticker could win their share.
    m_totalChance = 0;
    for (const Value& entry : dictionaries["stickers"].AsList()) {
        Sticker* sticker = FindSticker(ConfigStickerId(entry["id"]));
        if (!sticker)
            continue;
        sticker->chance = entry["chance"].AsInt();
        sticker->score = entry["score"].AsInt();
        m_totalChance = SaturatedSum(m_totalChance, sticker->chance);
    }
}

void CClientStickers::Update()
{
    if (m_dictionaryNeeded)
        LoadDictionaries();
    if (m_globalReceived && m_friendsReceived) {
        // Both marks drop before the event goes out, so one pair of answers gives one event.
        m_globalReceived = false;
        m_friendsReceived = false;
        Value event = MakeEvent("stickers_leaderboard_updated");
        EventParam(event, "success") = true;
        SendEvent(event);
    }
}

void CClientStickers::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    if (command == kProfileCommand) {
        ApplyProfile(answer);
        UpdateChangedFlag();
        return;
    }
    if (command != kLeaderboardCommand)
        return;
    // The list to fill is taken from the request, not from the answer.
    const bool friends = requestData["is_friends"].AsBool();
    Leaderboard& list = friends ? m_friendsLeaderboard : m_globalLeaderboard;
    // Entries are shared pointers: whoever still holds an old one keeps it alive after the refill.
    list.clear();
    for (const Value& entry : answer["list"].AsList())
        list.push_back(std::make_shared<LeaderboardInfo>(ReadStickerLeaderboard(entry)));
    (friends ? m_friendsReceived : m_globalReceived) = true;
}

// A merge, not a replacement: each of the three parts is applied only when it has the expected
// type, and stickers or groups the answer does not name keep their values. The caller refreshes
// m_someChanged afterwards.
void CClientStickers::ApplyProfile(const Value& answer)
{
    if (IsArray(answer["stickers"])) {
        for (const Value& entry : answer["stickers"].AsList()) {
            Sticker* sticker = FindSticker(ConfigStickerId(entry["sticker_id"]));
            if (!sticker)
                continue;
            sticker->count = entry["count"].AsInt();
            sticker->changed = entry["changed"].AsBool();
        }
    }
    const Value& flags = answer["flags"];
    if (flags.GetType() == Value::ValueTypeObject)
        m_promoShown = flags["stickers_promo_show"].AsBool();
    if (IsArray(answer["stickers_groups"])) {
        for (const Value& entry : answer["stickers_groups"].AsList()) {
            if (StickerGroup* group = FindGroup(entry["group_id"].AsInt()))
                group->flag = entry["flag"].AsBool();
        }
    }
}

CClientStickers::Sticker* CClientStickers::FindSticker(int32_t id)
{
    const auto found = m_stickers.find(id);
    return found == m_stickers.end() ? nullptr : found->second;
}

CClientStickers::StickerGroup* CClientStickers::FindGroup(int32_t id)
{
    const auto found = m_groups.find(id);
    return found == m_groups.end() ? nullptr : found->second;
}

int32_t CClientStickers::GetTotalScore() const
{
    int32_t total = 0;
    // The product is taken in 64 bits: 50000 stickers of score 50000 make 2500000000, beyond an
    // int32_t.
    for (const auto& [id, sticker] : m_stickers)
        total = SaturatedSum(total, static_cast<int64_t>(sticker->count) * sticker->score);
    return total;
}

// Each sticker wins exactly its chance out of the total: the first whose running sum of
// chances passes the draw's remainder.
int32_t CClientStickers::RollSticker() const
{
    // Keeps the modulo below from dividing by zero; the total is 0 until the dictionary has been
    // read.
    if (m_totalChance <= 0)
        return -1;
    const int32_t remainder = platform::crt::rand() % m_totalChance;
    int64_t runningSum = 0;
    // The map runs in ascending id order. With chances 5, 0 and 3 the total is 8: remainders 0 to
    // 4 give the first sticker, 5 to 7 the third, and the second is skipped.
    for (const auto& [id, sticker] : m_stickers) {
        if (sticker->chance <= 0)
            continue;
        runningSum += sticker->chance;
        if (runningSum > remainder)
            return id;
    }
    return -1;
}

// Changes only the local count and sends no command; an unknown id is ignored.
void CClientStickers::AddStickers(int32_t id, int32_t count)
{
    Sticker* sticker = FindSticker(id);
    if (!sticker)
        return;
    sticker->count = SaturatedSum(sticker->count, count);
    sticker->changed = true;
    UpdateChangedFlag();
}

void CClientStickers::MarkGroupSeen(int32_t groupId)
{
    StickerGroup* group = FindGroup(groupId);
    if (!group)
        return;
    for (const std::unique_ptr<Sticker>& sticker : group->stickers)
        sticker->changed = false;
    // Recomputed rather than cleared, because a sticker of another group may still be marked.
    UpdateChangedFlag();
}

void CClientStickers::UpdateChangedFlag()
{
    m_someChanged = false;
    for (const auto& [id, sticker] : m_stickers) {
        if (sticker->changed) {
            m_someChanged = true;
            return;
        }
    }
}

// Runs on each call of the two const getters. The hook has to write through GlobalLeaderboard and
// FriendsLeaderboard: calling the const getters from it would lead straight back here.
void CClientStickers::FillFakeRatingWithCheats()
{
    CClientInfo* info = GetInfoClient();
    const auto& fill = GetGameHooks().fillFakeStickersLeaderboard;
    if (info && info->IsCheatsEnabled() && fill)
        fill();
}

const CClientStickers::Leaderboard& CClientStickers::GetGlobalLeaderboard()
{
    FillFakeRatingWithCheats();
    return m_globalLeaderboard;
}

const CClientStickers::Leaderboard& CClientStickers::GetFriendsLeaderboard()
{
    FillFakeRatingWithCheats();
    return m_friendsLeaderboard;
}

bool CClientStickers::RequestGlobalLeaderboard(int32_t limit)
{
    return SendLeaderboardRequest(false, limit);
}

bool CClientStickers::RequestFriendsLeaderboard(int32_t limit)
{
    return SendLeaderboardRequest(true, limit);
}

bool CClientStickers::SendLeaderboardRequest(bool friends, int32_t limit)
{
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    Value friendIds(Value::ValueTypeArray);
    if (friends) {
        if (CSocialManager* manager = GetSocialManager()) {
            for (const auto& friendInfo : manager->GetFriendsWithSupportedDevice()) {
                // Leaves out friends without the game and those whose game id is 0. Writing at
                // index Size() appends.
                if (friendInfo->IsGameInstalled() && friendInfo->GetGameId() != 0)
                    friendIds[friendIds.Size()] = friendInfo->GetGameId();
            }
        }
    }
    data["friend_ids"] = friendIds;
    data["offset"] = 0;
    data["is_friends"] = friends;
    // The whole list is asked for by leaving the key out, not by sending -1.
    if (limit != -1)
        data["limit"] = limit;
    // The other list's answer must come again before the two are announced together.
    (friends ? m_globalReceived : m_friendsReceived) = false;
    return SendCommand(kLeaderboardCommand, data);
}

} // namespace game::profile
