/*
 * Joins two sources into one picture of the map: dictionaries give the levels and ranges, and the
 * profile answer then lays the player's stars, times, keys and range states over them. The
 * dictionaries must be read first, since results for unknown ids are skipped. Which levels are
 * open is derived from stars and friend-key blockers, either at once after a profile answer or in
 * the next Update when a change has set the dirty flag. Player actions look up their entry, queue
 * a deferred command and adjust the local copy, so the game need not wait for an answer.
 */
#include "game/profile/ClientLevels.h"

#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Server.h"
#include "game/app/api/Statistics.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientSocial.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::profile {
namespace {

// Toward zero, limited to the 32-bit range (a dictionary may hold anything).
int32_t Truncate(double value)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined, so it
    // is caught first.
    if (std::isnan(value))
        return 0;
    // The limits are applied while the value is still a double, because an out-of-range conversion
    // is undefined too. 3e9 becomes 2147483647, and -2.7 becomes -2.
    value = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                       static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(value);
}

} // namespace

bool IsMapBlockerEnabled()
{
    const Value& settings = GetProjectConfig("misc.config")["config"]["map_blocker_settings"];
    const std::string network = GetSocialNetworkName();
    // An entry for the network decides by itself, even when it says off; the default counts only
    // when the network has no name or no entry.
    if (!network.empty() && settings.HasKey(network))
        return settings[network]["enabled"].AsBool();
    return settings["default"]["enabled"].AsBool();
}

CClientLevels::CClientLevels(CProtocol* protocol) : CClientBase(protocol)
{
    // Reset raises m_dictionariesNeeded, which its member initializer leaves false, so the first
    // Update tries to load the dictionaries.
    Reset();
}

CClientLevels::~CClientLevels() = default;

void CClientLevels::Reset()
{
    m_dictionariesNeeded = true;
    m_unlocksDirty = false;
    m_levels.clear();
    m_blockers.clear();
    m_levelsBlockers.clear();
    m_attempts.clear();
    m_firstMissionOfHouse.clear();
    m_firstMissionOfAccelerator.clear();
    m_firstMissionOfBoosterPet.clear();
    m_dropCrystalFadeTime = 0;
    m_suggestHouseUpgradeThreshold = 0;
    m_bearAttackTimeout = 0;
}

void CClientLevels::Update()
{
    // Dictionaries come before unlocks because RecomputeUnlocks walks the levels that they create.
    if (m_dictionariesNeeded)
        LoadDictionaries();
    if (m_unlocksDirty)
        RecomputeUnlocks();
}

void CClientLevels::LoadDictionaries()
{
    api::IServer* server = GetServer();
    if (!server)
        return;
    ReadDictionaries(server->GetDictionaries());
}

bool CClientLevels::ReadDictionaries(const Value& dictionaries)
{
    if (dictionaries.GetType() != Value::ValueTypeObject)
        return false;
    // Lowered only after the type check, so an unusable value leaves the flag up and Update tries
    // again.
    m_dictionariesNeeded = false;
    // Zero marks an entry that no mission has claimed yet; SetFirst relies on this to recognise
    // free entries.
    m_firstMissionOfHouse.assign(kHouseTableSize, 0);
    m_firstMissionOfAccelerator.assign(kAcceleratorTableSize, 0);
    m_firstMissionOfBoosterPet.assign(kBoosterPetTableSize, 0);
    // The level entries are rebuilt from the descriptions, so pointers from FindLevel or
    // GetLastUnlockedLevel must not be kept across this call.
    m_levels.clear();
    ReadMissions(dictionaries["missions"]);
    ReadConstants(dictionaries["constants"]);
    ReadLevelsBlockers(dictionaries["levels_blocker_info"]);
    return true;
}

// The first mission to claim an entry keeps it, in the order of the server's list, not by lowest
// id. If missions 5 and 9 arrive in that order and both name house 12, entry 12 stays 5.
void CClientLevels::SetFirst(std::vector<int32_t>& table, int64_t index, int32_t missionId)
{
    // Ids come from the server: only those inside the table write.
    if (index >= 0 && index < static_cast<int64_t>(table.size()) && table[index] == 0)
        table[index] = missionId;
}

void CClientLevels::ReadMissions(const Value& missions)
{
    for (const Value& row : missions.AsList()) {
        LevelInfo info;
        ReadMissionLevelInfo(row, info);
        const int32_t id = info.missionId;
        for (const LevelInfo::House& house : info.houses)
            SetFirst(m_firstMissionOfHouse, house.type, id);
        // The airplane has no house type of its own in this loop, so a mission with any plane
        // product claims the reserved entry instead.
        if (!info.planeProductIds.empty())
            SetFirst(m_firstMissionOfHouse, kAirplaneEntry, id);
        for (int32_t accelerator : info.accelerators)
            SetFirst(m_firstMissionOfAccelerator, accelerator, id);
        for (int32_t animal : info.animals) {
            const int boosterPet = PetIdToBoosterPetId(animal);
            // Booster pet ids index the table directly, so entry 0 of its four stays unused.
            if (boosterPet >= 1 && boosterPet <= 3)
                SetFirst(m_firstMissionOfBoosterPet, boosterPet, id);
        }
        // The move comes last because the loops above still read the lists in info. A repeated
        // mission id replaces the earlier description.
        m_levels[id] = std::move(info);
    }
}

void CClientLevels::ReadConstants(const Value& constants)
{
    for (const Value& constant : constants.AsList()) {
        const std::string& key = constant["key"].AsString();
        const Value& value = constant["value"];
        // The dictionary gives this in ten-thousandths: 2500 is stored as 0.25, the scale that
        // RollProductionX2 compares with. Keys not named in this chain are ignored.
        if (key == "production_x2_probability")
            m_productionX2Probability = value.AsFloat() / 10000.0f;
        else if (key == "drop_crystal_fade_time")
            m_dropCrystalFadeTime = Truncate(value.AsFloat());
        else if (key == "blocker_key_cost")
            m_blockerKeyCost = value.AsInt();
        else if (key == "suggest_house_upgrade_threshold")
            m_suggestHouseUpgradeThreshold = value.AsInt();
        else if (key == "bear_attack_timeout")
            m_bearAttackTimeout = Truncate(value.AsFloat() * 1000.0f);
    }
}

void CClientLevels::ReadLevelsBlockers(const Value& ranges)
{
    if (ranges.GetType() != Value::ValueTypeArray)
        return;
    for (const Value& row : ranges.AsList()) {
        LevelsBlockerInfo range;
        range.id = row["id"].AsInt();
        range.begin = row["begin"].AsInt();
        range.end = row["end"].AsInt();
        range.requirements = row["requirements"].AsInt();
        range.unlock = row["unlock"].AsInt();
        // emplace leaves an existing entry alone, so the first row with a given id wins. The
        // progress fields keep their defaults until ReadRangeStates fills them.
        m_levelsBlockers.emplace(range.id, range);
    }
}

void CClientLevels::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    if (command != CClientInfo::kProfileCommand)
        return;
    ReadResults(answer["levels"]);
    ReadBlockers(answer["blockers"]);
    ReadRangeStates(answer["levels_blocker_info"]);
    // Runs last because it needs both the new stars and the new blocker states. Calling it here
    // rather than setting the dirty flag makes the open levels current when this method returns.
    RecomputeUnlocks();
}

void CClientLevels::ReadResults(const Value& levels)
{
    // Parallel arrays, walked together (a list element is not reached by index cheaply).
    const Value::List& stars = levels["stars"].AsList();
    const Value::List& times = levels["bestTime"].AsList();
    auto star = stars.begin();
    auto time = times.begin();
    for (const Value& id : levels["ids"].AsList()) {
        // An id without a description is passed over, but the star and time iterators below still
        // advance. With ids 1, 999, 2 and stars 3, 1, 2, level 2 gets its own 2 even if 999 is
        // unknown.
        const auto found = m_levels.find(id.AsInt());
        if (found != m_levels.end()) {
            found->second.stars = star != stars.end() ? star->AsInt() : 0;
            found->second.bestTime = time != times.end() ? time->AsInt() : 0;
            // RecomputeUnlocks only ever opens levels, so the old state has to be cleared here for
            // a listed level to become closed again.
            found->second.open = false;
        }
        if (star != stars.end())
            ++star;
        if (time != times.end())
            ++time;
    }
}

void CClientLevels::ReadBlockers(const Value& blockers)
{
    m_blockers.clear();
    const bool enabled = IsMapBlockerEnabled();
    for (int index = 0; index < static_cast<int>(kBlockerMissions.size()); ++index) {
        BlockerInfo blocker;
        // Starts open and is closed by the first unfilled slot. With the blockers switched off
        // there are no slots, so each one stays open and holds nothing back.
        blocker.opened = true;
        blocker.missionId = kBlockerMissions[index];
        if (enabled) {
            const Value& friends = blockers[index];
            for (int slot = 0; slot < kSlotsPerBlocker; ++slot) {
                const Value& element = friends[slot];
                KeySlot key;
                key.userId = element["user_id"].AsInt();
                // A slot counts as filled only if it is an object that is not locked; a missing or
                // null element is therefore an empty slot.
                key.filled = element.GetType() == Value::ValueTypeObject && !element["locked"].AsBool();
                blocker.opened = blocker.opened && key.filled;
                blocker.keySlots.push_back(key);
            }
        }
        m_blockers[index] = std::move(blocker);
    }
}

void CClientLevels::ReadRangeStates(const Value& ranges)
{
    if (ranges.GetType() != Value::ValueTypeArray)
        return;
    for (const Value& row : ranges.AsList()) {
        const auto found = m_levelsBlockers.find(row["id"].AsInt());
        // Ranges are created from the dictionaries alone; a state for an unknown id has no limits
        // to go with and is dropped.
        if (found == m_levelsBlockers.end())
            continue;
        found->second.current = row["current"].AsInt();
        found->second.unlocked = row["unlocked"].AsBool();
    }
}

// Opens levels in two passes: first those with stars of their own and level 1, then those whose
// parent has stars and no closed friend-key blocker. The second pass tests the parent's stars, not
// its open flag, so the order of the map does not matter and one pass is enough. The star ranges
// play no part here.
void CClientLevels::RecomputeUnlocks()
{
    m_unlocksDirty = false;
    for (auto& [id, level] : m_levels) {
        if (level.stars > 0 || id == 1)
            level.open = true;
    }
    for (auto& [id, level] : m_levels) {
        const LevelInfo* parent = FindLevel(level.parentMissionId);
        if (!parent || parent->stars <= 0)
            continue;
        bool closed = false;
        // A blocker stands between its mission and that mission's children. With the blocker at 56
        // closed, a child of 56 stays closed despite stars on 56, unless the child already has
        // stars itself.
        for (const auto& [index, blocker] : m_blockers)
            closed = closed || (blocker.missionId == parent->missionId && !blocker.opened);
        if (!closed)
            level.open = true;
    }
}

const LevelInfo* CClientLevels::FindLevel(int32_t missionId) const
{
    const auto found = m_levels.find(missionId);
    return found != m_levels.end() ? &found->second : nullptr;
}

const LevelInfo* CClientLevels::GetLastUnlockedLevel() const
{
    // The map is sorted by id, so walking it backwards finds the highest open id, even if lower
    // levels are still closed.
    for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
        if (level->second.open)
            return &level->second;
    }
    return nullptr;
}

const CClientLevels::BlockerInfo* CClientLevels::FindBlocker(int32_t index) const
{
    const auto found = m_blockers.find(index);
    return found != m_blockers.end() ? &found->second : nullptr;
}

const CClientLevels::LevelsBlockerInfo* CClientLevels::FindBlockerRange(int32_t level) const
{
    // Ranges are keyed by their own id, not by level, hence the scan. Both ends are inclusive, and
    // where ranges overlap the one with the lowest id is returned.
    for (const auto& [id, range] : m_levelsBlockers) {
        if (range.begin <= level && level <= range.end)
            return &range;
    }
    return nullptr;
}

CClientLevels::LevelsBlockerInfo* CClientLevels::FindRange(int32_t level)
{
    // Dropping const is allowed because this non-const method reaches entries of its own non-const
    // map; it spares a second copy of the search.
    return const_cast<LevelsBlockerInfo*>(FindBlockerRange(level));
}

int32_t CClientLevels::GetBlockerRangeStart(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level);
    // Zero here and in the four getters below means that no range contains the level, but a stored
    // zero looks the same. Use FindBlockerRange where the difference matters.
    return range ? range->begin : 0;
}

int32_t CClientLevels::GetBlockerRangeEnd(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level);
    return range ? range->end : 0;
}

int32_t CClientLevels::GetBlockerRequirement(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level);
    return range ? range->requirements : 0;
}

int32_t CClientLevels::GetBlockerUnlockPrice(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level);
    return range ? range->unlock : 0;
}

int32_t CClientLevels::GetBlockerCurrent(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level);
    return range ? range->current : 0;
}

bool CClientLevels::IsBehindLockedBlocker(int32_t level) const
{
    const LevelsBlockerInfo* range = FindBlockerRange(level - 1);
    // For a closed range 1..20, level 21 looks up 20, finds end 20 and matches; level 20 finds the
    // same range but 21 is not 20. The sum is 64-bit so that an end at the 32-bit maximum cannot
    // overflow.
    return range && static_cast<int64_t>(range->end) + 1 == level && !range->unlocked;
}

bool CClientLevels::IsInCurrentRange(int32_t level) const
{
    const LevelInfo* last = GetLastUnlockedLevel();
    if (!last)
        return false;
    const int32_t lastId = last->missionId;
    // The last open level may already lie just past a closed range. If it is 21 and range 1..20 is
    // closed, the current range is still 1..20, so 15 is inside and 25 is not. Once that range is
    // unlocked, the range containing 21 is used.
    const LevelsBlockerInfo* range =
        IsBehindLockedBlocker(lastId) ? FindBlockerRange(lastId - 1) : FindBlockerRange(lastId);
    return range && range->begin <= level && level <= range->end;
}

int32_t CClientLevels::TableEntry(const std::vector<int32_t>& table, int32_t index)
{
    // Zero covers an index outside the table, an entry without a mission, and the empty tables
    // left by Reset.
    return index >= 0 && index < static_cast<int32_t>(table.size()) ? table[index] : 0;
}

int32_t CClientLevels::GetFirstMissionOfHouse(int32_t type) const
{
    return TableEntry(m_firstMissionOfHouse, type);
}

int32_t CClientLevels::GetFirstMissionOfAccelerator(int32_t id) const
{
    return TableEntry(m_firstMissionOfAccelerator, id);
}

int32_t CClientLevels::GetFirstMissionOfBoosterPet(int32_t boosterPetId) const
{
    return TableEntry(m_firstMissionOfBoosterPet, boosterPetId);
}

bool CClientLevels::ShouldSuggestHouseUpgrade(int32_t missionId) const
{
    // A threshold of zero switches the suggestion off; without that test it would hold for
    // missions with no attempts at all.
    return m_suggestHouseUpgradeThreshold != 0 && GetMissionAttempts(missionId) >= m_suggestHouseUpgradeThreshold;
}

int32_t CClientLevels::GetMissionAttempts(int32_t missionId) const
{
    const auto found = m_attempts.find(missionId);
    return found != m_attempts.end() ? found->second : 0;
}

bool CClientLevels::RollProductionX2() const
{
    // Written as a negated comparison so that NaN also ends here. No random number is drawn in
    // that case, which leaves the generator's sequence untouched.
    if (!(m_productionX2Probability > 0.0f))
        return false;
    const double r = (platform::crt::rand() % 10000) / 10000.0;
    // The comparison is strict: at 0.25 a draw of 2499 gives 0.2499 and succeeds, while 2500
    // fails, so a quarter of the remainders win.
    return m_productionX2Probability > r;
}

bool CClientLevels::StartMission(const CMissionLevelModel& level)
{
    Value data(Value::ValueTypeObject);
    data["mission_id"] = level.GetMissionId();
    if (const LevelDiscount* discount = level.GetDiscount())
        discount->WriteTo(data);
    return SendDeferred(kStartMissionCommand, data, 0);
}

Value CClientLevels::UpgradeHouses() const
{
    Value houses(Value::ValueTypeArray);
    const CClientShop* shop = GetShopClient();
    if (!shop)
        return houses;
    for (const NewUpgrade& upgrade : shop->GetNewUpgrades()) {
        Value entry(Value::ValueTypeObject);
        int32_t buildingType = 0;
        int32_t dictId = 0;
        // An upgrade without a server counterpart still gets an entry, holding just its level.
        if (GetServerBuildingItem(upgrade.type, buildingType, dictId)) {
            entry["building_type"] = buildingType;
            entry["dict_id"] = dictId;
        }
        entry["level"] = upgrade.level;
        houses[houses.Size()] = std::move(entry);
    }
    return houses;
}

void CClientLevels::SetMissionResult(int32_t missionId, int32_t stars, int32_t bestTime)
{
    CClientInfo* info = GetInfoClient();
    if (!info || !GetLastUnlockedLevel())
        return;
    const auto found = m_levels.find(missionId);
    if (found == m_levels.end())
        return;
    LevelInfo& level = found->second;
    // Only a rise over what is stored counts, so a replay never credits the same stars
    // twice, and a faster replay with fewer stars never lowers them.
    const int32_t rise = stars - level.stars;
    // A stored time of zero or less means no time yet, so the first result always counts as
    // faster.
    const bool fasterTime = level.bestTime <= 0 || level.bestTime > bestTime;
    // Stars and time improve independently. With 1 star and time 80 stored, a run of 3 stars in 95
    // credits 2 stars and keeps 80; the command then carries 3 and 80, a pair that no single run
    // produced.
    if (rise > 0) {
        info->AddCurrency(CClientInfo::kStars, rise, false);
        // Passing false means that reaching the requirement here does not open the range by
        // itself.
        AddCurrent(missionId, rise, false);
        level.stars = stars;
    }
    if (fasterTime)
        level.bestTime = bestTime;
    if (rise <= 0 && !fasterTime)
        return;
    Value data(Value::ValueTypeObject);
    data["mission_id"] = missionId;
    data["stars"] = level.stars;
    data["bestTime"] = level.bestTime;
    const CClientShop* shop = GetShopClient();
    if (shop && shop->HasNewUpgrades())
        data["upgrade_houses"] = UpgradeHouses();
    SendDeferred(kMissionResultCommand, data, 0);
    // The recomputation waits for the next Update; until then the open flags still show the state
    // before this result.
    m_unlocksDirty = true;
}

void CClientLevels::AddCurrent(int32_t level, int32_t delta, bool automaticUnlock)
{
    LevelsBlockerInfo* range = FindRange(level);
    if (!range)
        return;
    Value data(Value::ValueTypeObject);
    data["id"] = range->id;
    data["delta"] = delta;
    // The command is queued before the local count changes, so a failure leaves the count as it
    // was. The server receives the increase, not the new total.
    if (!SendDeferred(kAddCurrentCommand, data, 0))
        return;
    range->current = SaturatedSum(range->current, delta);
    DebugPrint("%s : info->current = %d; info->requirements = %d; _automaticUnlock = %s", "CClientLevels::AddCurrent",
               range->current, range->requirements, automaticUnlock ? "true" : "false");
    // Once open, a range is not unlocked again.
    if (automaticUnlock && !range->unlocked && range->current >= range->requirements)
        BuyBlockerUnlock(level, false, 0);
}

bool CClientLevels::BuyBlockerUnlock(int32_t level, bool pay, int32_t statisticsArgument)
{
    CClientInfo* info = GetInfoClient();
    LevelsBlockerInfo* range = FindRange(level);
    if (!info || !range)
        return false;
    // An open range is never paid for twice.
    if (pay && range->unlocked)
        return true;
    bool ok = true;
    if (pay) {
        int32_t purchasedPart = 0;
        int32_t gamePart = 0;
        // The split into purchased and game diamonds is taken before SpendCurrency runs, while the
        // balance still includes the price.
        if (info->SplitDiamondCost(range->unlock, purchasedPart, gamePart)) {
            if (api::IStatistics* statistics = GetStatistics())
                statistics->OnMapUnlock(statisticsArgument, range->id, purchasedPart, gamePart);
        }
        ok = info->SpendCurrency(CClientInfo::kDiamonds, range->unlock, true);
    }
    if (!ok)
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = range->id;
    // Despite its key, this is a flag for a paid unlock, not the number of diamonds.
    data["price"] = pay ? 1 : 0;
    if (!SendDeferred(kUnlockRangeCommand, data, 0))
        return false;
    range->unlocked = true;
    return true;
}

bool CClientLevels::BuyBlocker(int32_t index)
{
    CClientInfo* info = GetInfoClient();
    const auto found = m_blockers.find(index);
    if (!info || found == m_blockers.end())
        return false;
    BlockerInfo& blocker = found->second;
    // Keys already given by friends are not charged for: with one of three slots filled and a key
    // cost of 5, the price is 10. Without slots it is 0.
    const int64_t unfilled = std::count_if(blocker.keySlots.begin(), blocker.keySlots.end(),
                                           [](const KeySlot& slot) { return !slot.filled; });
    // The product is formed in 64 bits and capped before narrowing, so a huge key cost from the
    // server cannot wrap to a negative price.
    const int32_t cost = static_cast<int32_t>(
        std::min<int64_t>(unfilled * m_blockerKeyCost, std::numeric_limits<int32_t>::max()));
    int32_t purchasedPart = 0;
    int32_t gamePart = 0;
    if (info->SplitDiamondCost(cost, purchasedPart, gamePart)) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnMapUnlock(index, 0, purchasedPart, gamePart);
    }
    if (!info->SpendCurrency(CClientInfo::kDiamonds, cost, true))
        return false;
    Value data(Value::ValueTypeObject);
    data["blocker_id"] = index;
    const bool queued = SendDeferred(kBuyBlockerCommand, data, 0);
    if (queued) {
        blocker.opened = true;
        // The slots are filled along with the opened flag so that later calls count no missing
        // keys and AddBlockerKey finds no free slot.
        for (KeySlot& slot : blocker.keySlots)
            slot.filled = true;
        if (CClientSocial* social = GetSocialClient())
            social->ClearBlockerHelpers();
        Value event = MakeEvent("unlock_map_scene");
        EventParam(event, "scene_id") = index;
        SendEvent(event);
    }
    m_unlocksDirty = true;
    return queued;
}

// Changes local state and sends no command; AddOwnBlockerKey queues one before calling it. The
// result says whether the blocker is complete, not whether this key was used.
bool CClientLevels::AddBlockerKey(int32_t index, int32_t userId)
{
    const auto found = m_blockers.find(index);
    if (found == m_blockers.end())
        return false;
    BlockerInfo& blocker = found->second;
    bool filledNow = false;
    for (KeySlot& slot : blocker.keySlots) {
        if (!slot.filled) {
            slot.userId = userId;
            slot.filled = true;
            filledNow = true;
            break;
        }
    }
    const bool complete = std::all_of(blocker.keySlots.begin(), blocker.keySlots.end(),
                                      [](const KeySlot& slot) { return slot.filled; });
    // Both tests are needed for the event to go out once. The third key of three opens the blocker
    // and sends it; a fourth call finds no free slot and returns true silently. A blocker without
    // slots also counts as complete, since all_of holds for an empty list.
    if (filledNow && complete) {
        blocker.opened = true;
        m_unlocksDirty = true;
        Value event = MakeEvent("unlock_map_scene");
        EventParam(event, "scene_id") = index;
        SendEvent(event);
    }
    return complete;
}

bool CClientLevels::AddOwnBlockerKey(int32_t index)
{
    Value data(Value::ValueTypeObject);
    data["blocker_id"] = index;
    if (!SendDeferred(kOwnBlockerKeyCommand, data, 0))
        return false;
    // False can mean that the command was not queued or that keys are still missing, so it is not
    // a plain failure signal.
    return AddBlockerKey(index, -1);
}

int32_t CClientLevels::IncrementMissionAttempts(int32_t missionId)
{
    // Indexing creates a missing count at zero, so the first call for a mission returns 1.
    return ++m_attempts[missionId];
}

void CClientLevels::ForgetMissionAttempts(int32_t missionId)
{
    // Erasing an absent id does nothing, and GetMissionAttempts reads a forgotten mission as 0.
    m_attempts.erase(missionId);
}

} // namespace game::profile
