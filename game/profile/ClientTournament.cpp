/*
 * Keeps the player's current tournament run, the tournament dictionaries and the reward of a
 * finished run, and sends the commands that change them. Profile and state answers go through
 * ReadTournament, which replaces the run and the pending reward. Update then requests a
 * leaderboard for each unclaimed reward type; once they are received, TakeNextReward builds a
 * reward and ClaimReward grants it. A game goes from RollRoulette and UpgradeSlot through
 * StartLevel to SubmitScore. Paid actions check what they can first, then call PayCrystals, and
 * only after that change the run and queue their command.
 */
#include "game/profile/ClientTournament.h"

#include "engine/core/Log.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Social.h"
#include "game/app/api/Statistics.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/LevelInfo.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/profile/TournamentRewards.h"
#include "game/social/SocialManager.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentResult.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace game::profile {

namespace {

constexpr const char* kRouletteChannel = "roulette_check";

// A price or a length from the server: a negative one would credit or run backwards.
int32_t NotNegative(const Value& value)
{
    return std::max(0, value.AsInt());
}

// The positive part of a 64-bit difference.
int64_t Remaining(int64_t end, int64_t now)
{
    return end > now ? end - now : 0;
}

// A server time as the records keep it.
int32_t StoredTime(int64_t time)
{
    // Clamped before the cast, so 2147483648 is kept as 2147483647 and does not turn negative.
    return static_cast<int32_t>(std::clamp<int64_t>(time, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

CClientTournament::CClientTournament(CProtocol* protocol) : CClientBase(protocol) {}

CClientTournament::~CClientTournament() = default;

void CClientTournament::Update()
{
    // Tried on each Update until the dictionaries are there; LoadDictionaries clears the mark.
    if (m_dictionariesPending)
        LoadDictionaries();
    if (!m_rewardArrived)
        return;
    // The friends leaderboard is asked for with the friends' game ids (see RequestLeaderboard), so
    // the requests wait until the friends' data is ready. The mark stays set meanwhile and the
    // next Update tries again.
    const CSocialManager* manager = GetSocialManager();
    if (!manager || !manager->IsFriendsInfoReady())
        return;
    // One round of requests per reward read.
    m_rewardArrived = false;
    for (const int32_t type : m_unclaimed)
        GetTournamentLeaderboards().Request(m_reward.historyId, type);
}

void CClientTournament::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    switch (command) {
    case 2:
        ReadTournament(answer["tournament"]);
        m_promoShown = answer["flags"]["tournament_promo_show"].AsInt() != 0;
        break;
    case kStateCommand:
        // The state carries the tournament's members at its top level.
        ReadTournament(answer);
        break;
    case kLeaderboardCommand:
        // The answer must be stored before UpdateUnclaimedState, which asks the store what has
        // been received.
        GetTournamentLeaderboards().ApplyAnswer(answer, requestData["reward_type"].AsInt());
        if (m_reward.historyId != 0 && !m_unclaimed.empty())
            UpdateUnclaimedState();
        break;
    default:
        break;
    }
}

void CClientTournament::Reset()
{
    ClearDictionaries();
    m_haveTournament = false;
    m_current.reset();
    m_promoShown = false;
    m_hasUnclaimed = false;
    // A time of 0 lets the next CheckState ask the server at once instead of waiting for the poll
    // interval.
    m_lastStateRequest = 0;
    m_dictionariesPending = true;
    GetTournamentLeaderboards().Clear();
}

// Replaces the run and the reward as a whole: an answer without a tournament drops the current
// run, and one without a reward drops the pending one together with its unclaimed types.
void CClientTournament::ReadTournament(const Value& tournament)
{
    m_haveTournament = tournament["have_tournament"].AsBool();
    m_current.reset();
    if (m_haveTournament) {
        // A new object instead of a reload in place, so a holder of the old shared pointer keeps
        // the old run unchanged.
        m_current = std::make_shared<tournament::CCurrentTournamentData>();
        m_current->Load(tournament);
        // Sent for each answer that has a tournament, also when it describes the run already
        // known.
        SendEvent(MakeEvent("new tournament available"));
    }
    m_reward = {};
    m_unclaimed.clear();
    m_rewardArrived = false;
    m_hasUnclaimed = false;
    const Value& reward = tournament["tournament_reward"];
    if (reward.AsMap().empty())
        return;
    const int32_t historyId = reward["id"].AsInt();
    // History id 0 stands for no reward; ProcessResponse and TakeNextReward test for the same
    // value.
    if (historyId == 0)
        return;
    m_reward = {historyId, reward["type"].AsInt()};
    // The run's scores are final now: what the store holds of it is out of date.
    GetTournamentLeaderboards().MarkStale(historyId);
    // Only marks the work: the leaderboards are requested by Update, which can wait for the
    // friends' data.
    m_rewardArrived = true;
    for (const Value& type : reward["unclaimed"].AsList())
        m_unclaimed.push_back(type.AsInt());
}

void CClientTournament::UpdateUnclaimedState()
{
    const CTournamentLeaderboards& store = GetTournamentLeaderboards();
    // The empty test is needed because all_of is true for an empty list. One type whose
    // leaderboard is still missing keeps the flag down.
    m_hasUnclaimed = !m_unclaimed.empty()
                     && std::all_of(m_unclaimed.begin(), m_unclaimed.end(), [&](int32_t type) {
                            return store.IsReceived(m_reward.historyId, type);
                        });
}

// ---- queries ----

std::shared_ptr<tournament::CTournamentInfo> CClientTournament::FindTournament(int32_t id) const
{
    const auto found = m_tournaments.find(id);
    return found == m_tournaments.end() ? nullptr : found->second;
}

bool CClientTournament::IsAvailable() const
{
    const api::ISocial* social = GetSocial();
    if (!social || !social->IsLoggedIn())
        return false;
    int32_t reached = 0;
    const CClientLevels* levels = GetLevelsClient();
    // The last unlocked level counts only when it has a star. With level 20 unlocked and no star
    // the player has reached 19, which misses a start level of 20; one star makes it 20 and the
    // tournament opens. Without level data reached stays 0.
    if (const LevelInfo* last = levels ? levels->GetLastUnlockedLevel() : nullptr)
        reached = last->stars > 0 ? last->missionId : last->missionId - 1;
    return reached >= m_startLevel;
}

bool CClientTournament::CanPlay() const
{
    if (!HasRun())
        return false;
    const int64_t lastPlay = m_current->GetLastPlayTime();
    // A last play time of 0 means there is no delay to wait for; PlayNow sets it to buy the delay
    // off. Otherwise, with a last play at 1000 and a delay of 300, play is refused at 1300 and
    // allowed from 1301.
    return lastPlay == 0 || GetServerTime() > lastPlay + m_startDelay;
}

int64_t CClientTournament::GetTimeLeft() const
{
    if (!HasRun())
        return 0;
    // Widened before adding, so a late start plus the length cannot overflow. A start at 1000 with
    // a length of 600 leaves 100 at 1500 and 0 from 1600 on.
    return Remaining(static_cast<int64_t>(m_current->GetStartTime()) + m_tournamentTime, GetServerTime());
}

int64_t CClientTournament::GetStartDelayLeft() const
{
    if (!HasRun())
        return 0;
    return Remaining(static_cast<int64_t>(m_current->GetLastPlayTime()) + m_startDelay, GetServerTime());
}

int64_t CClientTournament::GetTimeToNextTournament() const
{
    return HasRun() ? Remaining(GetNextTournamentTime(), GetServerTime()) : 0;
}

// Reads m_current without a check, so callers must make sure of a run first. A start at 1000, a
// length of 600 and an m_delayPlusTen of 130 give 1730.
int64_t CClientTournament::GetNextTournamentTime() const
{
    return static_cast<int64_t>(m_current->GetStartTime()) + m_tournamentTime + m_delayPlusTen;
}

const CClientTournament::TimeSlot* CClientTournament::GetSlot(int32_t index) const
{
    if (m_timeSlots.empty())
        return nullptr;
    // Index 0 stands for id 1. The sum is 64-bit so that the largest index does not overflow.
    const int64_t id = static_cast<int64_t>(index) + 1;
    for (const TimeSlot& slot : m_timeSlots) {
        if (slot.id == id)
            return &slot;
    }
    // An id without an offer gets the last one, which has the highest id because LoadTimeSlots
    // sorts them. With ids 1 to 3, index 1 gives id 2 and index 7 gives id 3.
    return &m_timeSlots.back();
}

// The pointer leads into m_roulette and is dead after the next ClearDictionaries. The same holds
// for FindRouletteLevel and GetSlot with their own data.
const CClientTournament::RouletteEntry* CClientTournament::FindRouletteEntry(int32_t id) const
{
    for (const RouletteEntry& entry : m_roulette) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const CClientTournament::RouletteLevel* CClientTournament::FindRouletteLevel(int32_t id, int32_t level) const
{
    const RouletteEntry* entry = FindRouletteEntry(id);
    if (!entry)
        return nullptr;
    for (const RouletteLevel& record : entry->levels) {
        if (record.level == level)
            return &record;
    }
    return nullptr;
}

bool CClientTournament::IsScoresCacheExpired(int32_t storedAt) const
{
    // The last second still counts as fresh: stored at 1000 with a lifetime of 60, scores expire
    // at 1061.
    return GetServerTime() > static_cast<int64_t>(storedAt) + m_scoresCacheLifetime;
}

// ---- state and rewards ----

bool CClientTournament::RequestState()
{
    // Noted before the send and whatever its outcome, so that a failing request is also held to
    // CheckState's poll interval.
    m_lastStateRequest = GetServerTime();
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    return SendCommand(kStateCommand, data);
}

// Meant to be called repeatedly. During a run, and in the pause after it, nothing is sent until
// the next tournament is due; without a run the server is asked at intervals.
void CClientTournament::CheckState()
{
    const int64_t now = GetServerTime();
    if (HasRun()) {
        if (now <= GetNextTournamentTime())
            return;
        // The finished run is dropped before asking, so the next call takes the branch below and
        // waits out the interval instead of sending again.
        m_haveTournament = false;
        m_current.reset();
        RequestState();
        return;
    }
    if (m_lastStateRequest != 0 && now <= m_lastStateRequest + kStatePollInterval)
        return;
    RequestState();
}

bool CClientTournament::RequestLeaderboard(int32_t historyId, int32_t rewardType, int32_t type)
{
    Value data(Value::ValueTypeObject);
    data["id"] = historyId;
    data["type"] = type;
    data["reward_type"] = rewardType;
    data["user_id"] = GetUserId();
    // Only this type carries a friends array; without a social manager it is sent empty.
    if (rewardType == kFriendsRewardType) {
        Value friends(Value::ValueTypeArray);
        if (CSocialManager* manager = GetSocialManager()) {
            for (const auto& friendInfo : manager->GetFriendsWithSupportedDevice())
                friends[friends.Size()] = friendInfo->GetGameId();
        }
        data["friends"] = friends;
    }
    return SendCommand(kLeaderboardCommand, data);
}

// Builds the next reward that can be shown, or null. It grants nothing and leaves the type in
// m_unclaimed for ClaimReward. With types 1, 2 and 3 unclaimed, where 1 has no leaderboard yet, 2
// earns nothing and 3 earns a reward, 1 is passed over, 2 is dismissed and 3 is returned.
std::shared_ptr<tournament::CRewardBunch> CClientTournament::TakeNextReward()
{
    if (m_reward.historyId == 0)
        return nullptr;
    const tournament::TournamentResult result(m_reward);
    // Without its tournament nothing could be earned: dismissing now would lose the reward
    // to dictionaries that have not come yet.
    if (!result.tournament)
        return nullptr;
    const CTournamentLeaderboards& store = GetTournamentLeaderboards();
    for (auto type = m_unclaimed.begin(); type != m_unclaimed.end();) {
        if (!store.IsReceived(m_reward.historyId, *type)) {
            ++type;
            continue;
        }
        std::shared_ptr<tournament::CRewardBunch> bunch = TournamentRewards::GetInstance().MakeRewardBunch(result, *type);
        if (bunch)
            return bunch;
        // The type earned nothing, yet the server is told with zero results so that it can close
        // it too.
        Value data(Value::ValueTypeObject);
        data["friends_left_behind"] = 0;
        data["place"] = 0;
        data["type"] = *type;
        data["tournament_history_id"] = m_reward.historyId;
        SendDeferred(kRewardCommand, data, 0);
        // erase returns the following element, which keeps the loop valid while the list shrinks.
        type = m_unclaimed.erase(type);
        m_hasUnclaimed = !m_unclaimed.empty();
    }
    return nullptr;
}

// Accepts a bunch only while its kind is still unclaimed, so claiming the same bunch twice, or one
// from before a new answer without that type, does nothing.
void CClientTournament::ClaimReward(const std::shared_ptr<tournament::CRewardBunch>& bunch)
{
    if (!bunch)
        return;
    const int32_t type = bunch->GetKind();
    if (std::find(m_unclaimed.begin(), m_unclaimed.end(), type) == m_unclaimed.end())
        return;
    // Removed before granting, so a repeated claim of this type stops at the check above.
    m_unclaimed.remove(type);
    bunch->GrantAll();
    Value data(Value::ValueTypeObject);
    bunch->WriteResult(data);
    // Set after WriteResult, so these two values win over anything it may have written under the
    // same keys.
    data["tournament_history_id"] = m_reward.historyId;
    data["type"] = type;
    SendDeferred(kRewardCommand, data, 0);
    m_hasUnclaimed = !m_unclaimed.empty();
}

// False leaves m_dictionariesPending set, and Update tries again.
bool CClientTournament::LoadDictionaries()
{
    const Value* found = GetDictionaryObject();
    if (!found)
        return false;
    m_dictionariesPending = false;
    ReadDictionaries(*found);
    return true;
}

void CClientTournament::ReadDictionaries(const Value& dictionaries)
{
    // Only the dictionary data is replaced: a tournament answer may have come first.
    ClearDictionaries();
    LoadRoulette(dictionaries["tournaments_roulette"]);
    LoadConstants(dictionaries["constants"]);
    LoadTournaments(dictionaries);
    LoadTimeSlots(dictionaries["tournaments_time"]);
    // The tournament objects were just rebuilt, so a run that came earlier has to be linked to its
    // new one. Runs refer to them by type, and an undescribed type gives null.
    if (m_current)
        m_current->SetTournament(FindTournament(m_current->GetType()));
}

// Zeroes the constants as well, because LoadConstants writes only those that have a row. The run
// and the reward are not touched.
void CClientTournament::ClearDictionaries()
{
    m_roulette.clear();
    m_timeSlots.clear();
    m_tournaments.clear();
    m_rouletteReal = 0;
    m_tournamentTime = 0;
    m_delayPlusTen = 0;
    m_startDelay = 0;
    m_startReal = 0;
    m_scoresCacheLifetime = 0;
    m_startLevel = 0;
}

void CClientTournament::LoadRoulette(const Value& rows)
{
    // Rows of one id gather in its entry, entries in the order their ids first appear.
    std::unordered_map<int32_t, RouletteEntry*> byId;
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        // byId keeps addresses of elements of m_roulette, so that container must not move its
        // elements when it grows.
        RouletteEntry*& entry = byId[id];
        // Rows with ids 5, 7, 5 give two entries: 5 with two levels, then 7 with one. The chance
        // is taken from the first row of an id and ignored in later ones.
        if (!entry)
            entry = &m_roulette.emplace_back(RouletteEntry{id, row["chance"].AsInt(), {}});
        entry->levels.push_back({row["level"].AsInt(), NotNegative(row["real"]), row["value"].AsInt()});
    }
}

// Rows with an unknown key are ignored, and of two rows with the same key the last one counts.
void CClientTournament::LoadConstants(const Value& rows)
{
    const std::pair<const char*, int32_t*> constants[] = {
        {"tournament_roulette_real", &m_rouletteReal},
        {"tournament_time", &m_tournamentTime},
        {"tournament_delay", &m_delayPlusTen},
        {"tournament_start_delay", &m_startDelay},
        {"tournament_start_real", &m_startReal},
        {"tournament_scores_cache_lifetime", &m_scoresCacheLifetime},
        {"tournament_start_level", &m_startLevel},
    };
    for (const Value& row : rows.AsList()) {
        const std::string& key = row["key"].AsString();
        for (const auto& [name, target] : constants) {
            if (key == name)
                *target = NotNegative(row["value"]);
        }
    }
    // Added after the loop, since a row assigns its value and would wipe the margin out. It is
    // added on every call, so the value has to be cleared before the constants are read again.
    m_delayPlusTen = SaturatedSum(m_delayPlusTen, kDelayMargin);
}

void CClientTournament::LoadTournaments(const Value& dictionaries)
{
    for (const Value& row : dictionaries["tournaments"].AsList()) {
        auto tournament = std::make_shared<tournament::CTournamentInfo>(row);
        // std::move is only a cast here: the pointer is moved by the assignment itself, after
        // GetId has been read. A repeated id replaces the earlier tournament.
        m_tournaments[tournament->GetId()] = std::move(tournament);
    }
    // Rows of a tournament the dictionaries do not describe have nowhere to go.
    for (const Value& row : dictionaries["tournaments_targets"].AsList()) {
        if (const auto tournament = FindTournament(row["tournament_id"].AsInt()))
            tournament->AddTarget(row);
    }
    for (const Value& row : dictionaries["tournaments_prizes"].AsList()) {
        if (const auto tournament = FindTournament(row["tournament_id"].AsInt()))
            tournament->AddReward(row);
    }
}

void CClientTournament::LoadTimeSlots(const Value& rows)
{
    for (const Value& row : rows.AsList())
        m_timeSlots.push_back({row["id"].AsInt(), NotNegative(row["keys"]), NotNegative(row["time"])});
    // std::list::sort is stable: offers of one id keep their order.
    m_timeSlots.sort([](const TimeSlot& a, const TimeSlot& b) { return a.id < b.id; });
}

// ---- actions ----

bool CClientTournament::HasRouletteChance() const
{
    return std::any_of(m_roulette.begin(), m_roulette.end(), [](const RouletteEntry& entry) { return entry.chance > 0; });
}

// Charges the price and tells the statistics how it splits into bought and game crystals. False
// means nothing may be delivered, so callers stop before they change the run or queue a command.
bool CClientTournament::PayCrystals(int32_t price, const StatisticsReport& report) const
{
    CClientInfo* info = GetInfoClient();
    if (!info)
        return false;
    int32_t bought = 0;
    int32_t game = 0;
    // The split depends on the balance, so it is taken before spending. When there is no split or
    // no statistics, only the report is skipped; SpendCurrency alone decides the result.
    if (info->SplitDiamondCost(price, bought, game)) {
        if (api::IStatistics* statistics = GetStatistics())
            report(*statistics, bought, game);
    }
    return info->SpendCurrency(CClientInfo::kDiamonds, price, true);
}

std::shared_ptr<tournament::CRewardBunch> CClientTournament::SubmitScore(int32_t score, int32_t duration)
{
    if (!HasRun())
        return nullptr;
    // Added before the result is built, so that the checkpoint reward is judged with this game's
    // score included.
    m_current->AddGameScore(score);
    const tournament::TournamentResult result(*m_current);
    std::shared_ptr<tournament::CRewardBunch> bunch =
        TournamentRewards::GetInstance().MakeRewardBunch(result, kCheckpointRewardType);
    Value data(Value::ValueTypeObject);
    // A checkpoint reward is granted here at once and reported within the score command; it never
    // passes through m_unclaimed. The returned bunch is already paid out, so a caller must not
    // grant it again.
    if (bunch) {
        bunch->GrantAll();
        bunch->WriteResult(data);
    }
    m_current->ResetSlots();
    data["id"] = m_current->GetId();
    data["score"] = score;
    data["duration"] = duration;
    data["user_id"] = GetUserId();
    // The new score changes the standings, so the stored leaderboards of this run are out of date.
    GetTournamentLeaderboards().MarkStale(m_current->GetId());
    SendCommand(kScoreCommand, data);
    return bunch;
}

bool CClientTournament::RollRoulette()
{
    // With nothing to draw, a paid roll would take the crystals for no slot.
    if (!HasRun() || !HasRouletteChance())
        return false;
    // The first roll, with no slots yet, is free; any further one costs m_rouletteReal. Read
    // before Roll fills the slots, because the command reports it.
    const bool free = m_current->GetSlots().empty();
    if (!free && !PayCrystals(m_rouletteReal, [](api::IStatistics& statistics, int32_t bought, int32_t game) {
            statistics.OnEventRespin(bought, game);
        }))
        return false;
    m_current->Roll();
    Value slots(Value::ValueTypeArray);
    for (const tournament::TournamentSlot& slot : m_current->GetSlots())
        slots[slots.Size()] = slot.type;
    Value data(Value::ValueTypeObject);
    data["slots"] = slots;
    data["id"] = m_current->GetId();
    data["free"] = free;
    return SendDeferred(kRollCommand, data, 0);
}

bool CClientTournament::UpgradeSlot(int32_t index)
{
    if (!HasRun() || index < 0 || static_cast<size_t>(index) >= m_current->GetSlots().size())
        return false;
    // A copy, because UpgradeSlot below changes the run's slot while its old type is still needed
    // for the command.
    const tournament::TournamentSlot slot = m_current->GetSlots()[static_cast<size_t>(index)];
    // The level test keeps the addition below from overflowing.
    if (!FindRouletteEntry(slot.type) || slot.level == std::numeric_limits<int32_t>::max())
        return false;
    const int32_t next = slot.level + 1;
    // The price is that of the level to be reached: a slot at level 1 pays the record of level 2.
    // Without such a record the slot is at its top and nothing is charged.
    const RouletteLevel* record = FindRouletteLevel(slot.type, next);
    if (!record)
        return false;
    const std::string statisticsId = GetRouletteStatisticsId(slot.type);
    if (!PayCrystals(record->real, [&](api::IStatistics& statistics, int32_t bought, int32_t game) {
            statistics.OnEventUpgrade(statisticsId, next, bought, game);
        }))
        return false;
    m_current->UpgradeSlot(index);
    Value data(Value::ValueTypeObject);
    data["pos"] = index;
    data["dict_id"] = slot.type;
    data["level"] = next;
    zj::core::GetLog().Write(kRouletteChannel, 1,
                             "CClientTournament::UpgradeSlot. Tournament id: %d, slots info: %s. Command data: %s",
                             m_current->GetId(), m_current->DescribeSlots().c_str(), data.ToString().c_str());
    return SendDeferred(kUpgradeSlotCommand, data, 0);
}

bool CClientTournament::PlayNow()
{
    if (!HasRun())
        return false;
    // There is no delay to buy off, so this succeeds without a charge or a command.
    if (m_current->GetLastPlayTime() == 0)
        return true;
    if (!PayCrystals(m_startReal, [](api::IStatistics& statistics, int32_t bought, int32_t game) {
            statistics.OnEventGame(bought, game);
        }))
        return false;
    // CanPlay reads 0 as ready at once.
    m_current->SetLastPlayTime(0);
    Value data(Value::ValueTypeObject);
    data["id"] = m_current->GetId();
    return SendDeferred(kPlayNowCommand, data, 0);
}

bool CClientTournament::StartLevel(const CLevelModel& level)
{
    if (!HasRun() || m_current->GetSlots().empty())
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = m_current->GetId();
    data["type"] = m_current->GetType();
    if (const LevelDiscount* discount = level.GetDiscount())
        discount->WriteTo(data);
    // The delay starts only once the command is queued, so a failed send does not cost the player
    // the wait.
    if (!SendDeferred(kStartLevelCommand, data, 0))
        return false;
    m_current->SetLastPlayTime(StoredTime(GetServerTime()));
    return true;
}

bool CClientTournament::BuyLevelTime(const TimeSlot& slot)
{
    const int32_t id = slot.id;
    // The offer's keys field is its price in crystals, charged like the other tournament prices.
    // The id is captured by value.
    if (!PayCrystals(slot.keys, [id](api::IStatistics& statistics, int32_t bought, int32_t game) {
            statistics.OnEventTimeStep(id, bought, game);
        }))
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = id;
    return SendDeferred(kBuyTimeCommand, data, 0);
}

// Each mark changes only after its command was queued, so a failed send can be repeated later.
// Other kinds are ignored.
void CClientTournament::SendTournamentSeen(int kind)
{
    if (kind == kSeenTournament) {
        if (!HasRun())
            return;
        Value data(Value::ValueTypeObject);
        data["id"] = m_current->GetId();
        if (SendDeferred(kSeenCommand, data, 0))
            m_current->SetNew(false);
    } else if (kind == kSeenPromo) {
        if (SendDeferred(kPromoSeenCommand, Value(Value::ValueTypeObject), 0))
            m_promoShown = true;
    }
}

// Gives an empty string when there is no configuration manager.
std::string GetRouletteStatisticsId(int32_t rouletteId)
{
    const CConfigManager* config = CConfigManager::GetInstance();
    return config ? config->GetTournamentBonus(rouletteId)["statistics_id"].AsString() : std::string();
}

} // namespace game::profile
