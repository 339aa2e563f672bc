/*
 * Runs the scoring, goals and bonuses of a tournament game. Goal progress reaches AddGoalValue,
 * which turns it into score and adds it to the per-type counters; RefreshGoals copies those
 * counters to the goals when the panel changes. Claiming a complete goal pays its grade, sends an
 * event for the goods it costs and lets the next target of the list take its place. During play,
 * seconds, money and goods leave as events, while score is added directly through AddScoreClamped.
 * OnLose must run before ShowLoseResult, which hands the window the result OnLose stored.
 */
#include "game/tournament/TournamentLevelModel.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/PromoPlugin.h"
#include "game/level/Aim.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/ShopLevels.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/TournamentFinishGameWindow.h"
#include "game/tournament/TournamentInfo.h"

#include <algorithm>
#include <climits>

namespace game {

namespace {

// The roulette bonuses the level uses.
enum Bonus : int32_t {
    // The values are the slot types looked up through GetSlotValue, so they can't be renumbered
    // here alone.
    kStartScore = 1,
    kStartTime = 2,
    kTransportTime = 3,
    kStartMoney = 4,
    kProductScore = 5,
    kTargetSeconds = 6,
    kTargetScore = 7,
    kMinuteSeconds = 9,
    kMinuteMoney = 10,
    kMinuteScore = 11,
    kExtraPetsFive = 12,
    kExtraPetsSix = 13,
};

constexpr int32_t kMoneyGoal = 1;
// Products are types 6 to 27, but only 6 to 25 earn score on progress; 26 and 27 are still given
// up when their target is claimed.
constexpr int32_t kFirstProductGoal = 6;
constexpr int32_t kLastScoredProductGoal = 25;
constexpr int32_t kLastProductGoal = 27;
constexpr int32_t kMinuteMs = 60 * 1000;
// The finish window asks again for the run's friends and global leaderboards.
constexpr int32_t kFriendsBoard = 2;
constexpr int32_t kGlobalBoard = 3;
// A claimed target's panel holds this many goals at most.
constexpr int kPanelGoals = 3;

// Relies on car, airplane, depot and well having consecutive values in CClientShop. The 64-bit
// parameter takes both the unsigned and the signed type of the callers without changing the value.
bool IsSpecialBuilding(int64_t type)
{
    return type >= profile::CClientShop::kCar && type <= profile::CClientShop::kWell;
}

// The list still belongs to the shop. Null means no shop, no such building, or a type outside 32
// bits, which the cast would otherwise turn into another building's number.
const std::vector<std::unique_ptr<profile::UpgradeLevel>>* ShopLevelsOf(int64_t buildingType)
{
    if (buildingType < INT32_MIN || buildingType > INT32_MAX)
        return nullptr;
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopBuilding* building = shop ? shop->GetUpgradeLevels(static_cast<int32_t>(buildingType)) : nullptr;
    return building ? &building->levels : nullptr;
}

int32_t LevelOf(const profile::UpgradeLevel* level)
{
    return level ? level->level : 0;
}

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Each step tolerates a null from the one before, so without a running tournament all these
// pointers stay null and the other methods test them. m_levelInfo is only a plain view of what
// m_level owns.
CTournamentLevelModel::CTournamentLevelModel()
{
    m_sceneName = zj::res::MakeKey("Game_Tournament");
    const profile::CClientTournament* section = GetTournamentClient();
    m_current = section ? section->GetCurrentTournament() : nullptr;
    m_tournament = m_current ? m_current->GetTournament() : nullptr;
    m_level = m_tournament ? m_tournament->GetLevel() : nullptr;
    m_levelInfo = m_level.get();
}

CTournamentLevelModel::~CTournamentLevelModel() = default;

int32_t CTournamentLevelModel::Bonus(int32_t type) const
{
    return m_current ? m_current->GetSlotValue(type) : 0;
}

int32_t CTournamentLevelModel::GetCounter(int32_t goalType) const
{
    return IsFollowedType(goalType) ? m_counters[static_cast<size_t>(goalType)] : 0;
}

void CTournamentLevelModel::Start()
{
    CLevelModel::Start();
    // Summed in 64 bits and then clamped, so two large server numbers can't overflow.
    m_money = ClampToInt(static_cast<int64_t>(m_levelInfo ? m_levelInfo->startMoney : 0) + Bonus(kStartMoney));
    // Each call places at most one target, so the panel starts with fewer than three when the list
    // has too few that can be played yet.
    for (int i = 0; i < kPanelGoals; ++i)
        AddNextTarget();
    m_title = u"$212";
    if (zj::res::GetStringsFactory()) {
        m_buttons.push_back(MakeBriefingButton("finish", u"$43", "blue_back", 0));
        m_buttons.push_back(MakeBriefingButton("play", u"$1272", "green_back", 1));
    }
    AddScoreClamped(Bonus(kStartScore));
    if (m_levelInfo)
        m_pets = m_levelInfo->pets;
    if (m_current) {
        for (const tournament::TournamentSlot& slot : m_current->GetSlots()) {
            // A slot of the first type with value 2 appends 5, 5 to the level's own pets. The max
            // with 0 matters because a negative value cast to size_t would ask for a huge count.
            if (slot.type == kExtraPetsFive || slot.type == kExtraPetsSix)
                m_pets.insert(m_pets.end(), static_cast<size_t>(std::max(0, Bonus(slot.type))),
                    slot.type == kExtraPetsFive ? 5 : 6);
        }
    }
    // Set last, so goal progress reported while Start is still running fills the counters but
    // earns no score.
    m_started = true;
}

float CTournamentLevelModel::GetLevelDuration() const
{
    return static_cast<float>(static_cast<int64_t>(m_levelInfo ? m_levelInfo->startTime : 0) + Bonus(kStartTime));
}

void CTournamentLevelModel::CollectResources(CPackageIdSet& packages, CPackageIdSet& animationSets)
{
    GetGameScenePackages(packages, animationSets);
}

int CTournamentLevelModel::GetLevelUpgrade(uint32_t buildingType) const
{
    if (!IsSpecialBuilding(buildingType))
        return 0;
    const auto* levels = ShopLevelsOf(buildingType);
    return levels ? LevelOf(profile::GetMinUpgradeLevel(*levels)) : 0;
}

int CTournamentLevelModel::GetPlayerUpgrade(int buildingType) const
{
    if (!IsSpecialBuilding(buildingType))
        return 0;
    const auto* levels = ShopLevelsOf(buildingType);
    return levels ? LevelOf(profile::GetMaxUpgradeLevel(*levels)) : 0;
}

// The level comes from the tournament's house entry, while playerLevel is the highest level in the
// shop's list. A house whose type has no shop levels is left out.
void CTournamentLevelModel::GetStartBuildings(std::list<StartBuilding>& out) const
{
    if (!m_levelInfo || !GetShopClient())
        return;
    for (const profile::LevelInfo::House& house : m_levelInfo->houses) {
        const auto* levels = ShopLevelsOf(house.type);
        if (!levels)
            continue;
        StartBuilding building;
        building.type = house.type;
        building.level = house.upgrade;
        building.position = house.position;
        building.playerLevel = LevelOf(profile::GetMaxUpgradeLevel(*levels));
        out.push_back(building);
    }
}

void CTournamentLevelModel::AddPlayTime(int ms)
{
    CLevelModel::AddPlayTime(ms);
    const profile::CClientTournament* section = GetTournamentClient();
    // Clearing the flag before sending makes the end event go out once, though the time left is
    // tested on every call.
    if (section && m_tournamentRunning && section->GetTimeLeft() == 0) {
        m_tournamentRunning = false;
        SendEvent(kEventTournamentOver);
    }
    // Whole minutes played: 125000 ms gives 2, so the bonuses are paid if the last count was 1.
    // The first minute pays nothing until it is over, as m_lastMinute starts at 0.
    const int32_t minutes = std::max(0, m_playTime) / kMinuteMs;
    if (minutes == m_lastMinute)
        return;
    m_lastMinute = minutes;
    if (const int32_t seconds = Bonus(kMinuteSeconds); seconds > 0)
        SendEvent(kEventAddSeconds, Value(seconds));
    if (const int32_t money = Bonus(kMinuteMoney); money != 0)
        SendEvent(kEventAddMoney, Value(money));
    AddScoreClamped(Bonus(kMinuteScore));
}

// Updates the goals on the panel first, then the score, then the counter. Types outside the
// counters' range stop before the array is indexed.
void CTournamentLevelModel::AddGoalValue(int goalType, int amount)
{
    bool done = false;
    for (LevelGoal& goal : m_goals) {
        if (goal.GetTypeId() != goalType)
            continue;
        goal.AddValue(amount);
        done = done || goal.IsComplete();
    }
    for (LevelGoal& goal : m_goals)
        goal.ClearChanged();
    if (!IsFollowedType(goalType))
        return;
    if (m_started)
        AddScoreClamped(GetProgressScore(goalType, amount));
    int32_t& counter = m_counters[static_cast<size_t>(goalType)];
    counter = ClampToInt(static_cast<int64_t>(counter) + amount);
    // Sent last, so a handler that claims the target at once finds the score and the counter
    // already up to date.
    if (done)
        SendEvent(kEventGoalCompleted);
}

// Money pays by amount: 250 coins at a moneyScore of 2 give 500. A product pays its entry's scores
// times the multiplier for each call, whatever the amount: 10 scores with a bonus of 3 give 30.
int64_t CTournamentLevelModel::GetProgressScore(int32_t goalType, int amount) const
{
    if (!m_levelInfo)
        return 0;
    if (goalType == kMoneyGoal)
        return static_cast<int64_t>(amount) * m_levelInfo->moneyScore;
    if (goalType < kFirstProductGoal || goalType > kLastScoredProductGoal)
        return 0;
    const int32_t product = TournamentAimCode(goalType);
    // Bonus is 0 without such a slot, and a factor of 0 would wipe out the product score.
    const int32_t multiplier = std::max(1, Bonus(kProductScore));
    for (const profile::LevelInfo::ProductScore& entry : m_levelInfo->productScores) {
        if (entry.dictId == product)
            return static_cast<int64_t>(entry.scores) * multiplier;
    }
    return 0;
}

// Lowers the counter along with the goals, so that the next RefreshGoals doesn't bring the old
// value back. Score already earned is kept.
void CTournamentLevelModel::SubtractGoalValue(int goalType, int amount)
{
    for (LevelGoal& goal : m_goals) {
        if (goal.GetTypeId() == goalType)
            goal.SubtractValue(amount, true);
    }
    for (LevelGoal& goal : m_goals)
        goal.ClearChanged();
    if (!IsFollowedType(goalType))
        return;
    int32_t& counter = m_counters[static_cast<size_t>(goalType)];
    counter = ClampToInt(static_cast<int64_t>(counter) - amount);
}

float CTournamentLevelModel::GetCarTripTime(int carLevel) const
{
    return CLevelModel::GetCarTripTime(carLevel) - static_cast<float>(Bonus(kTransportTime));
}

float CTournamentLevelModel::GetAirplaneFlightTime(int airplaneLevel) const
{
    return CLevelModel::GetAirplaneFlightTime(airplaneLevel) - static_cast<float>(Bonus(kTransportTime));
}

void CTournamentLevelModel::OfferMoreTime(ui::CWindow*, std::function<void(int)> onBought,
                                          std::function<void()> onFinish)
{
    const profile::CClientTournament* section = GetTournamentClient();
    // The number of purchases is also the index of the next offer: after one purchase, slot 1 is
    // offered.
    const profile::CClientTournament::TimeSlot* offer = section ? section->GetSlot(m_timePurchases) : nullptr;
    const auto& make = GetGameHooks().makeBuyTournamentLevelTimeWindow;
    CWindowsManager* windows = GetWindowsManager();
    if (!offer || !make || !windows)
        return;
    // The window may outlive the model, so the callback holds it weakly and counts the purchase
    // only if it still exists. The downcast is sound because the pointer comes from this very
    // object.
    const std::weak_ptr<CLevelModel> weak = weak_from_this();
    auto bought = [weak, onBought = std::move(onBought)](int32_t seconds) {
        if (const std::shared_ptr<CLevelModel> model = weak.lock())
            ++static_cast<CTournamentLevelModel&>(*model).m_timePurchases;
        // The screen may give no callback: the purchase still counts.
        if (onBought)
            onBought(seconds);
    };
    windows->EnqueueWindow(make(*offer, std::move(onFinish), std::move(bought)));
}

// The result stays null when OnLose found no tournament section, and the window is then given that
// null.
void CTournamentLevelModel::ShowLoseResult(ui::CWindow*)
{
    if (m_current) {
        GetTournamentLeaderboards().Invalidate(m_current->GetId(), kFriendsBoard);
        GetTournamentLeaderboards().Invalidate(m_current->GetId(), kGlobalBoard);
    }
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(new CTournamentFinishGameWindow(m_score, m_result));
}

void CTournamentLevelModel::Pause(ui::CWindow* owner)
{
    Notify(2, Value());
    CLevelModel::Pause(owner);
}

void CTournamentLevelModel::OnLevelLeft()
{
    Notify(4, Value(m_levelInfo ? m_levelInfo->missionId : 0));
}

void CTournamentLevelModel::OnLose()
{
    SetFinished();
    m_scoreClosed = true;
    // Play time is sent in whole seconds, so 61999 ms counts as 61, and a negative time counts as
    // 0.
    if (profile::CClientTournament* section = GetTournamentClient())
        m_result = section->SubmitScore(m_score, std::max(0, m_playTime) / 1000);
}

const zj::core::CKeyString& CTournamentLevelModel::GetFailEffectId() const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const zj::res::CAssetKey effect = zj::res::MakeKey("tournament_fail_ef");
    return effect;
}

ui::CWidget* CTournamentLevelModel::CreateGoalWidget(const LevelGoal& goal)
{
    return CreateTournamentAim(&goal, GetAimGradeName(goal));
}

bool CTournamentLevelModel::OnGoalClicked(const LevelGoal& goal)
{
    // The goal lives in the vector the claim changes.
    const int32_t targetId = goal.index;
    return CompleteTarget(targetId);
}

void CTournamentLevelModel::GetBoosterIds(std::vector<int>& out) const
{
    out = {1, 3, 5, 6, 2, 4};
}

// Takes the first target in list order that is neither claimed, nor on the panel, nor barred by
// its conditions. It adds one at most and leaves the panel alone when none fits.
void CTournamentLevelModel::AddNextTarget()
{
    if (!m_tournament)
        return;
    for (const profile::TournamentTarget& target : m_tournament->GetTargets()) {
        if (IsUsed(target.id) || IsOnPanel(target.id) || !CanUseTarget(target))
            continue;
        LevelGoal goal(target.id, target.goalType, target.goalValue, target.type);
        // Keeps the panel sorted by goal type, a new goal going before its equals: types 1, 8, 20
        // with another 8 become 1, new 8, old 8, 20.
        const auto at = std::find_if(m_goals.begin(), m_goals.end(),
            [&](const LevelGoal& placed) { return placed.GetTypeId() >= goal.GetTypeId(); });
        m_goals.insert(at, std::move(goal));
        RefreshGoals();
        return;
    }
}

// A target needing 3 and 4 waits until both are claimed. One that excludes 5 is barred for the
// rest of the game once 5 is claimed, since claimed ids are not removed.
bool CTournamentLevelModel::CanUseTarget(const profile::TournamentTarget& target) const
{
    // A goal type no counter follows could never be reached nor paid for.
    if (!IsFollowedType(target.goalType))
        return false;
    for (int32_t excluded : target.needNotTargetIds) {
        if (IsUsed(excluded))
            return false;
    }
    for (int32_t needed : target.needTargetIds) {
        if (!IsUsed(needed))
            return false;
    }
    return true;
}

// Counters run from the start of the game, so a target placed late begins with earlier progress:
// with 12 already counted for its type, it starts at 12 and not at 0.
void CTournamentLevelModel::RefreshGoals()
{
    for (LevelGoal& goal : m_goals)
        goal.SetValue(GetCounter(goal.GetTypeId()));
}

// Only sends the request; the counters aren't changed here. Goals that are neither money nor
// products cost nothing.
void CTournamentLevelModel::ConsumeTargetGoods(const LevelGoal& goal)
{
    const int32_t type = goal.GetTypeId();
    if (type == kMoneyGoal) {
        SendEvent(kEventSpendMoney, Value(goal.GetTarget()));
    } else if (type >= kFirstProductGoal && type <= kLastProductGoal) {
        Value products(Value::ValueTypeObject);
        products["type"] = Value(TournamentAimCode(type));
        products["count"] = Value(goal.GetTarget());
        SendEvent(kEventSpendProducts, products);
    }
}

bool CTournamentLevelModel::CompleteTarget(int32_t targetId)
{
    const auto goal = std::find_if(
        m_goals.begin(), m_goals.end(), [targetId](const LevelGoal& placed) { return placed.index == targetId; });
    if (goal == m_goals.end() || !goal->IsComplete())
        return false;
    // Recorded before AddNextTarget runs, so this target isn't picked again and those that need it
    // can take its place.
    m_usedTargets.push_back(targetId);
    if (m_levelInfo) {
        for (const profile::LevelInfo::TimeIncrement& grade : m_levelInfo->timeIncrements) {
            // extra holds the target's type, which picks the grade; the first match is the one
            // paid. A grade of 20 seconds with a bonus of 5 sends 25.
            if (grade.key != goal->extra)
                continue;
            const int32_t seconds = ClampToInt(static_cast<int64_t>(Bonus(kTargetSeconds)) + grade.time);
            if (seconds > 0)
                SendEvent(kEventAddSeconds, Value(seconds));
            AddScoreClamped(static_cast<int64_t>(Bonus(kTargetScore)) + grade.scores);
            break;
        }
    }
    // Must come before the erase, which invalidates the goal iterator. The refresh at the end then
    // picks up counter changes made while the events were handled.
    ConsumeTargetGoods(*goal);
    m_goals.erase(goal);
    AddNextTarget();
    RefreshGoals();
    return true;
}

std::string CTournamentLevelModel::GetAimGradeName(const LevelGoal& goal) const
{
    if (!m_current || !m_tournament || !m_tournament->GetLevel())
        return std::string();
    // A grade outside 1 to 4 gives an empty name, the same as having no tournament.
    switch (goal.extra) {
    case 1:
        return "gold_goal";
    case 2:
        return "silver_goal";
    case 3:
        return "bronze_goal";
    case 4:
        return "simple_goal";
    default:
        return std::string();
    }
}

// Limits the gain to the room left below INT32_MAX: at a score of 2147483547, a delta of 500 adds
// only 100.
void CTournamentLevelModel::AddScoreClamped(int64_t delta)
{
    const int64_t room = static_cast<int64_t>(INT32_MAX) - m_score;
    const int clamped = static_cast<int>(std::min(delta, room));
    AddScore(clamped);
}

bool CTournamentLevelModel::IsOnPanel(int32_t targetId) const
{
    return std::any_of(
        m_goals.begin(), m_goals.end(), [targetId](const LevelGoal& goal) { return goal.index == targetId; });
}

bool CTournamentLevelModel::IsUsed(int32_t targetId) const
{
    return std::find(m_usedTargets.begin(), m_usedTargets.end(), targetId) != m_usedTargets.end();
}

void CTournamentLevelModel::Notify(int32_t kind, const Value& value)
{
    CGameApplication* application = GetGameApplication();
    if (api::IPromoPlugin* promo = application ? application->GetPromoPlugin() : nullptr)
        promo->Notify(kind, value);
}

} // namespace game
