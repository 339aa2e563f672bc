/*
 * Holds the rules and running state of a level. CLevelModel keeps money, score, play time and the
 * discount; CMissionLevelModel adds goals, stars and the reporting of the result. Its constructor
 * looks up the level record, and Start then fills money, goals, title and buttons from it. During
 * play, reports go through AddGoalValue and SubtractGoalValue, and OnWin or OnLose passes the
 * outcome to the profile. Start appends goals and buttons without clearing, so a second call on
 * the same model would double them.
 */
#include "game/level/LevelModel.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/Log.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/Constants.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/WaitingHandler.h"
#include "game/app/api/ProgressPlugin.h"
#include "game/app/api/PromoPlugin.h"
#include "game/level/Aim.h"
#include "game/level/LevelStatisticsProxy.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/social/SocialManager.h"
#include "game/tutorial/TutorialRegistry.h"
#include "game/ui/BuyLevelTimeWindow.h"
#include "game/ui/GameFinishWindow.h"
#include "game/ui/GamePauseWindow.h"
#include "platform/crt/Rand.h"

#include <algorithm>
#include <cfloat>
#include <string>

namespace game {

namespace {

// The car, airplane, depot and well.
bool IsSpecialBuilding(int64_t type)
{
    // Relies on the shop's constants from kCar to kWell being consecutive. The 64-bit parameter
    // takes both signed and unsigned building types without changing their value.
    return type >= profile::CClientShop::kCar && type <= profile::CClientShop::kWell;
}

// The sound of the pause button, looked up once per process.
const zj::core::CKeyString& PauseSound()
{
    // The lookup runs at the first call and its result is kept. If the configuration does not
    // exist at that moment, the fallback key stays for the rest of the process.
    static const zj::res::CAssetKey sound = [] {
        const CConfigManager* config = CConfigManager::GetInstance();
        return zj::res::MakeKey(config ? config->GetSoundSettings()["pause_button_sound"].AsString() : std::string());
    }();
    return sound;
}

// A window made for the model, set up and shown modally on the owner.
template <class Window>
void ShowModelWindow(ui::CWindow* owner, std::shared_ptr<CLevelModel> model)
{
    if (!owner || !model)
        return;
    // The local reference keeps the window alive through Setup until the owner has been given it.
    const zj::misc::CRefPtr<Window> window(new Window(std::move(model)));
    window->Setup();
    owner->ShowModal(zj::gui::CWindowPtr(window.get()));
}

// The title text with its first "%d" replaced by the mission id, as text.
std::u16string FormatTitle(std::u16string text, int32_t missionId)
{
    const size_t at = text.find(u"%d");
    if (at == std::u16string::npos)
        return text;
    const std::string digits = std::to_string(missionId);
    // The 2 is the length of "%d". Digits are ASCII, so widening them one by one gives valid
    // UTF-16: "Level %d" with mission 12 becomes "Level 12".
    return text.replace(at, 2, std::u16string(digits.begin(), digits.end()));
}

} // namespace

BriefingButton MakeBriefingButton(const char* name, const char16_t* text, const char* background, int32_t highlighted)
{
    BriefingButton button;
    button.name = zj::res::MakeKey(name);
    button.text = text;
    button.background = background;
    button.highlighted = highlighted;
    return button;
}

// ---- CLevelModel

CLevelModel::CLevelModel() : m_statistics(std::make_shared<CLevelStatisticsProxy>()) {}

CLevelModel::~CLevelModel() = default;

// CMissionLevelModel::Start makes this roll itself and does not call here, so a step added to this
// method would not reach missions.
void CLevelModel::Start()
{
    RollBoosterDiscount();
}

int CLevelModel::GetLevelUpgrade(uint32_t buildingType) const
{
    // The level's own list decides first, even when it says 0. A car listed with upgrade 0 gives 0
    // although the player owns level 3; a car not listed gives the player's 3, and an unlisted
    // ordinary building gives 0.
    if (m_levelInfo) {
        for (const profile::LevelInfo::House& house : m_levelInfo->houses)
            if (static_cast<uint32_t>(house.type) == buildingType)
                return house.upgrade;
    }
    return IsSpecialBuilding(buildingType) ? GetPlayerUpgrade(static_cast<int>(buildingType)) : 0;
}

int CLevelModel::GetPlayerUpgrade(int buildingType) const
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopBuilding* building = shop ? shop->GetUpgradeLevels(buildingType) : nullptr;
    return building ? building->level : 0;
}

void CLevelModel::AddPlayTime(int ms)
{
    m_playTime += ms;
}

void CLevelModel::AddMoney(int delta)
{
    m_money += delta;
    // A shortfall is dropped, not owed: 30 with a delta of -50 becomes 0, and a following 10 makes
    // 10.
    if (m_money < 0)
        m_money = 0;
}

void CLevelModel::SetFinished()
{
    m_finished = true;
}

bool CLevelModel::IsFinished() const
{
    return m_finished;
}

float CLevelModel::GetCarTripTime(int carLevel) const
{
    return GetTransportTime(profile::CClientShop::kCar, carLevel);
}

float CLevelModel::GetAirplaneFlightTime(int airplaneLevel) const
{
    return GetTransportTime(profile::CClientShop::kAirplane, airplaneLevel);
}

float CLevelModel::GetTransportTime(int32_t buildingType, int level) const
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopBuilding* building = shop ? shop->GetUpgradeLevels(buildingType) : nullptr;
    if (!building)
        return 0.0f;
    // FindUpgradeLevel yields the common level type, while the speed sits in the transport one.
    // The cast gives null for a missing level as well as for a record of another type, and both
    // end in 0.
    const auto* record = dynamic_cast<const profile::TransportLevel*>(profile::FindUpgradeLevel(building->levels, level));
    if (!record)
        return 0.0f;
    // The speed acts as a percentage of the level's multiplier: multiplier 4 and speed 150 give
    // 6.0. Without a level record the multiplier is 0, and so is the time.
    return static_cast<float>(static_cast<float>(GetMultiplier()) * record->speed / 100.0);
}

void CLevelModel::Pause(ui::CWindow* owner)
{
    const zj::core::CKeyString& sound = PauseSound();
    if (owner)
        owner->SetMusicActive(false);
    constexpr int32_t keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Play(sound, keep, keep, keep, keep, keep);
    ShowModelWindow<CGamePauseWindow>(owner, SharedForWindow("the pause window"));
}

bool CLevelModel::OnGoalClicked(const LevelGoal&)
{
    return false;
}

bool CLevelModel::AnnouncesGoals() const
{
    return false;
}

TutorialList& CLevelModel::GetAvailableTutorials(TutorialList& out)
{
    out.clear();
    return out;
}

void CLevelModel::RollBoosterDiscount()
{
    // A discount that is already set is kept, so calling this again does not roll anew. The
    // negated comparison also turns away a chance that is not a number.
    if (m_discount || !m_levelInfo || !(m_levelInfo->boosterDiscountChance > FLT_EPSILON))
        return;
    const int roll = platform::crt::rand();
    // The remainder gives steps of 0.0001. With a chance of 0.25, remainders 0 to 2499 pass and
    // those from 2500 fail; a chance of 1 passes for each roll.
    if (!(m_levelInfo->boosterDiscountChance > static_cast<float>(roll % 10000) / 10000.0f))
        return;
    profile::CClientShop* shop = GetShopClient();
    if (!shop)
        return;
    std::vector<LevelDiscount> candidates;
    for (int32_t id : m_levelInfo->accelerators) {
        const profile::ShopBooster* booster = shop->FindBooster(id);
        // Items the player already owns, and ids the shop does not know, are no candidates.
        if (booster && booster->count == 0)
            candidates.push_back({LevelDiscount::kBooster, id, m_levelInfo->boosterDiscountValue});
    }
    for (int32_t id : m_levelInfo->animals) {
        const profile::ShopAnimal* animal = shop->FindAnimal(id);
        if (animal && animal->count == 0)
            candidates.push_back({LevelDiscount::kServicePet, id, m_levelInfo->boosterDiscountValue});
    }
    // Has to precede the draw, since a remainder by a size of zero is undefined.
    if (candidates.empty())
        return;
    SetDiscount(candidates[static_cast<size_t>(platform::crt::rand()) % candidates.size()]);
}

void CLevelModel::AddScore(const int& delta)
{
    // Losses are ignored here, so the score does not fall through this method, and no event is
    // sent for a report that changes nothing.
    if (m_scoreClosed || delta <= 0)
        return;
    m_score += delta;
    if (m_score < 0)
        m_score = 0;
    SendEvent(kEventScoreChanged);
}

int CLevelModel::GetMultiplier() const
{
    return m_levelInfo ? m_levelInfo->multiplier : 0;
}

int CLevelModel::GetStartGrass() const
{
    return m_levelInfo ? m_levelInfo->startGrass : 0;
}

std::vector<int> CLevelModel::GetBuildingPositions() const
{
    std::vector<int> positions;
    if (m_levelInfo)
        for (const profile::LevelInfo::House& house : m_levelInfo->houses)
            positions.push_back(house.position);
    return positions;
}

std::shared_ptr<CLevelModel> CLevelModel::SharedForWindow(const char* what)
{
    // The lock gives null when no shared_ptr owns the model, where shared_from_this would throw.
    // ShowModelWindow accepts that null and opens nothing.
    std::shared_ptr<CLevelModel> shared = weak_from_this().lock();
    if (!shared)
        zj::core::GetLog().Write("game", 2, "CLevelModel: no owner for %s", what);
    return shared;
}

// ---- CMissionLevelModel

CMissionLevelModel::CMissionLevelModel(int32_t missionId) : m_missionId(missionId)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    m_levelInfo = levels ? levels->FindLevel(missionId) : nullptr;
    const int32_t area = m_levelInfo ? m_levelInfo->areaId : 0;
    // The zero is a fixed part of the name, not padding: area 3 gives "Game_03" and area 10 gives
    // "Game_010". Without a level record the area is 0.
    m_sceneName = zj::res::MakeKey("Game_0" + std::to_string(area));
    if (m_levelInfo) {
        // Copied at construction, so it still tells the stars from before this play after OnWin
        // has sent a new result.
        m_starsBefore = m_levelInfo->stars;
        m_starTimes = m_levelInfo->starTimes;
    }
    if (missionId == 1)
        m_startState = "initial";
}

CMissionLevelModel::~CMissionLevelModel() = default;

void CMissionLevelModel::Start()
{
    RollBoosterDiscount();
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::CClientLevels::LevelsBlockerInfo* range = levels ? levels->FindBlockerRange(m_missionId) : nullptr;
    // Remembers whether the mission's range was still locked when the level began.
    // CanGoToNextLevel falls back on this at the end, whatever has been unlocked since.
    m_blockerFlagClear = range && !range->unlocked;
    m_money = m_levelInfo ? m_levelInfo->startMoney : 0;
    m_statistics->Init(m_missionId);
    if (m_missionId != 1) {
        CSocialManager* social = GetSocialManager();
        m_initialPlace = social ? social->GetPlayerPlace(m_missionId, 3) : 0;
        DebugPrint("Initial player place: %d", m_initialPlace);
    }
    if (m_levelInfo) {
        int index = 1;
        for (const profile::LevelInfo::Goal& goal : m_levelInfo->goals)
            m_goals.emplace_back(index++, goal.type, goal.val, 0);
    }
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    // Money, statistics and goals are set up by now, so without the strings factory the level
    // lacks just its title and buttons.
    if (!strings)
        return;
    m_title = FormatTitle(strings->ExpandStringRefs(u"$1067"), m_missionId);
    m_buttons.push_back(MakeBriefingButton("finish", u"$43", "blue_back", 0));
    m_buttons.push_back(MakeBriefingButton("play", u"$1272", "green_back", 1));
}

float CMissionLevelModel::GetLevelDuration() const
{
    return static_cast<float>(GetMaxStarTime(m_starTimes));
}

void CMissionLevelModel::CollectResources(CPackageIdSet& packages, CPackageIdSet& animationSets)
{
    CollectLevelPackages(m_levelInfo, packages, animationSets);
}

bool CMissionLevelModel::HasAirplane() const
{
    return m_levelInfo && !m_levelInfo->planeProductIds.empty();
}

bool CMissionLevelModel::IsAnimalAvailable(int animalType) const
{
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels ? levels->GetLastUnlockedLevel() : nullptr;
    profile::CClientShop* shop = GetShopClient();
    if (!last || !shop)
        return false;
    const profile::AnimalLevel* first = shop->FindAnimalLevel(animalType, 1);
    // The last unlocked mission itself does not count yet: with mission 6 unlocked last, an animal
    // allowed from level 5 is available and one from level 6 is not.
    return first && first->allowLevel <= last->missionId - 1;
}

void CMissionLevelModel::GetStartBuildings(std::list<StartBuilding>& out) const
{
    if (!m_levelInfo)
        return;
    for (const profile::LevelInfo::House& house : m_levelInfo->houses) {
        StartBuilding building;
        building.type = house.type;
        building.position = house.position;
        building.playerLevel = GetPlayerUpgrade(house.type);
        // A nonzero upgrade is used as a switch here, not as a level: the building starts at the
        // player's own level. With 0, a car starts at level 1 and an ordinary building at 0,
        // whatever the player owns.
        if (house.upgrade != 0)
            building.level = building.playerLevel;
        else
            building.level = IsSpecialBuilding(house.type) ? 1 : 0;
        out.push_back(building);
    }
}

const std::vector<int>& CMissionLevelModel::GetPetIds() const
{
    // Static, because the method returns a reference that must stay valid after the call.
    static const std::vector<int> none;
    return m_levelInfo ? m_levelInfo->pets : none;
}

void CMissionLevelModel::CollectDiamond()
{
    if (profile::CClientInfo* info = GetInfoClient())
        info->CollectMissionDiamonds(m_missionId);
}

void CMissionLevelModel::AddGoalValue(int goalType, int amount)
{
    // A goal without a configuration has type 0 and never matches.
    if (goalType <= 0)
        return;
    // Flags are cleared first, so that the HUD's refresh after the report sees which goals
    // it moved.
    for (LevelGoal& goal : m_goals)
        goal.ClearChanged();
    bool completed = false;
    for (LevelGoal& goal : m_goals) {
        if (goal.GetTypeId() != goalType)
            continue;
        const bool before = goal.IsComplete();
        goal.AddValue(amount);
        // Compares with the state before the report, so a goal finished earlier does not count
        // again. A limit cannot count either, as AddValue may break it but does not restore it.
        // The event goes out once, after the loop, when all matching goals are up to date.
        completed = completed || (goal.IsComplete() && !before);
    }
    if (completed)
        SendEvent(kEventGoalCompleted);
}

void CMissionLevelModel::SubtractGoalValue(int goalType, int amount)
{
    // Lets through types 1 to 5 and 37. An ignored report returns before the flags are cleared, so
    // marks from the previous one remain.
    if (amount == 0 || goalType <= 0 || (goalType > 5 && goalType != 37))
        return;
    for (LevelGoal& goal : m_goals)
        goal.ClearChanged();
    for (LevelGoal& goal : m_goals) {
        // A finished goal to reach is left out and so keeps its result, while limits are lowered
        // even when broken. Just type 1 is re-evaluated; for type 37 the value falls but a broken
        // limit stays broken.
        if (goal.GetTypeId() == goalType && (!goal.IsReachGoal() || !goal.IsComplete()))
            goal.SubtractValue(amount, goalType == 1);
    }
}

bool CMissionLevelModel::AreGoalsComplete() const
{
    // Limits count as complete until they break, and a level without goals counts as complete from
    // the start.
    return std::all_of(m_goals.begin(), m_goals.end(), [](const LevelGoal& goal) { return goal.IsComplete(); });
}

bool CMissionLevelModel::HasOpenSpecialGoal() const
{
    return std::any_of(m_goals.begin(), m_goals.end(), [](const LevelGoal& goal) {
        const int type = goal.GetTypeId();
        // Leaves types 28 to 31, 33, 34, 36 and 37. For the limits among them, such as 28, "open"
        // means broken; the others are open until reached.
        const bool special = type >= 28 && type <= 37 && type != 32 && type != 35;
        return special && !goal.IsComplete();
    });
}

void CMissionLevelModel::OfferMoreTime(ui::CWindow* owner, std::function<void(int)> onBought,
                                       std::function<void()> onFinish)
{
    if (!owner)
        return;
    const int32_t maxTime = GetMaxStarTime(m_starTimes);
    // The window gets the time between the slowest star limit and those for two and three stars:
    // limits of 300, 240 and 180 give 60 and 120. It takes the finish callback before the bought
    // one, the reverse of this method's order.
    const zj::misc::CRefPtr<CBuyLevelTimeWindow> window(
        new CBuyLevelTimeWindow(m_missionId, maxTime - GetStarTimeForStars(2), maxTime - GetStarTimeForStars(3),
                                std::move(onFinish), std::move(onBought)));
    owner->ShowModal(zj::gui::CWindowPtr(window.get()));
}

void CMissionLevelModel::ShowWinResult(ui::CWindow* owner)
{
    if (!m_firstLevel) {
        ShowModelWindow<CGameFinishWindow>(owner, SharedForWindow("the result window"));
        return;
    }
    // No upgrade announcement after the tutorial mission.
    if (profile::CClientShop* shop = GetShopClient())
        shop->ClearNewUpgrades();
    CGameApplication* application = GetGameApplication();
    api::IProgressPlugin* progress = GetProgressPlugin();
    const std::shared_ptr<CWaitingHandler> waiting = application ? application->GetWaitingHandler() : nullptr;
    // Both are needed for the download with its waiting display; if either is missing, the scene
    // switches at once below.
    if (progress && waiting) {
        waiting->OnStart(owner);
        // Held weakly so that the pending download does not keep the handler alive. The callback
        // captures neither the model nor the owner, so it may run after both are gone.
        const std::weak_ptr<CWaitingHandler> handler = waiting;
        progress->DownloadPackages(GetMapScenePackages(), [handler] {
            if (const std::shared_ptr<CWaitingHandler> shown = handler.lock())
                shown->OnCancel(nullptr);
            if (CSceneManager* scenes = GetSceneManager())
                scenes->SwitchToScene(CSceneManager::kSceneMap, Value());
        });
        // The callback makes the switch once the download reports back; falling through would
        // switch before that.
        return;
    }
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(CSceneManager::kSceneMap, Value());
}

void CMissionLevelModel::ShowLoseResult(ui::CWindow* owner)
{
    ShowModelWindow<CGameFinishWindow>(owner, SharedForWindow("the result window"));
    // The loss is reported here with 0 stars, whereas OnLose just counts the attempt. A win is
    // reported in OnWin.
    m_statistics->ReportStageStatistics(0);
}

void CMissionLevelModel::Pause(ui::CWindow* owner)
{
    NotifyPromo(1, Value());
    CLevelModel::Pause(owner);
}

void CMissionLevelModel::OnLevelLeft()
{
    NotifyPromo(3, Value(m_missionId));
}

void CMissionLevelModel::OnWin(int remainingMs)
{
    m_won = true;
    m_remainingAtWin = remainingMs;
    // The level timer's sum of running time: bought seconds are time played, not saved.
    const int32_t elapsed = m_playTime;
    // Milliseconds are cut to whole seconds, so 59999 counts as 59. A negative time is caught
    // first, as the unsigned cast would turn it into a huge one.
    m_stars = elapsed < 0 ? 0 : GetStarsForTime(m_starTimes, static_cast<uint32_t>(elapsed / 1000));
    int32_t reportTime = elapsed;
    // The first mission gives three stars however long it took, and reports the three-star limit
    // as its time: 90 seconds become 90000.
    if (m_missionId == 1) {
        m_stars = 3;
        reportTime = GetStarTimeForStars(3) * 1000;
    }
    reportTime = std::max(reportTime, 0);
    if (profile::CClientShop* shop = GetShopClient())
        shop->UnlockUpgradesForLevel(m_missionId);
    if (profile::CClientInfo* info = GetInfoClient())
        info->GrantOneLife();
    if (CSocialManager* social = GetSocialManager())
        social->SubmitLevelScore(m_missionId, reportTime);
    if (profile::CClientLevels* levels = GetLevelsClient())
        levels->SetMissionResult(m_missionId, m_stars, reportTime);
    m_statistics->ReportStageStatistics(m_stars);
}

void CMissionLevelModel::OnLose()
{
    m_won = false;
    if (profile::CClientLevels* levels = GetLevelsClient())
        levels->IncrementMissionAttempts(m_missionId);
}

const zj::core::CKeyString& CMissionLevelModel::GetFailEffectId() const
{
    return g_fail_effect_key;
}

ui::CWidget* CMissionLevelModel::CreateGoalWidget(const LevelGoal& goal)
{
    return CreateMissionAim(&goal);
}

void CMissionLevelModel::GetBoosterIds(std::vector<int>& out) const
{
    // Replaces what the caller's list held, with an empty list when there is no level record.
    out = m_levelInfo ? m_levelInfo->accelerators : std::vector<int>();
}

TutorialList& CMissionLevelModel::GetAvailableTutorials(TutorialList& out)
{
    out = tutorial::CTutorialRegistry::GetInstance().GetAvailableTutorials(*this);
    return out;
}

bool CMissionLevelModel::CanGoToNextLevel() const
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (!levels)
        return false;
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopBuilding* car = shop ? shop->GetUpgradeLevels(profile::CClientShop::kCar) : nullptr;
    // Checked before the rules on blocker ranges and outranks them: with the car at level 1 and
    // its second level allowed from 7, winning mission 6 answers false.
    if (car && car->level == 1) {
        const profile::UpgradeLevel* second = profile::FindUpgradeLevel(car->levels, 2);
        if (second && second->allowLevel == m_missionId + 1)
            return false;
    }
    const profile::LevelInfo* last = levels->GetLastUnlockedLevel();
    if (!last)
        return true;
    const int32_t rangeEnd = levels->GetBlockerRangeEnd(m_missionId);
    // With a range ending at 20, a last unlocked mission of 20 passes, as 19 is below 20, while 21
    // does not and goes on to the checks below.
    if (static_cast<uint32_t>(last->missionId - 1) < static_cast<uint32_t>(rangeEnd))
        return true;
    const profile::CClientLevels::LevelsBlockerInfo* range = levels->FindBlockerRange(m_missionId);
    // For the last mission of a range, the range's present state counts, so one unlocked during
    // play opens the way.
    if (rangeEnd == m_missionId && range && range->unlocked)
        return true;
    return !m_blockerFlagClear;
}

void CMissionLevelModel::NotifyPromo(int32_t kind, const Value& value)
{
    CGameApplication* application = GetGameApplication();
    // Without an application or plugin the notice is dropped silently, so callers need no check of
    // their own.
    if (api::IPromoPlugin* promo = application ? application->GetPromoPlugin() : nullptr)
        promo->Notify(kind, value);
}

} // namespace game
