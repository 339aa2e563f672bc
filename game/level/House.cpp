/*
 * Runs a production building from an empty glade with a plate, through its landing, to repeated
 * cycles that turn depot goods into products. SetLevel switches between glade and built house and
 * loads the level's record, which supplies inputs, outputs and time. A tap passes through OnTouch
 * to TakeInputs, which debits the depot and starts the flights; when their delay ends
 * StartProduction begins, Update adds clock time to m_elapsed, and FinishCycle throws the products
 * out and returns to idle. m_state decides which of these steps may happen. LoadConfig has to run
 * before the rest, since positions, record and limits come from it.
 */
#include "game/level/House.h"

#include "engine/core/Clock.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/level/AreaProduce.h"
#include "game/level/Depot.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/Product.h"
#include "game/level/SceneWidgets.h"
#include "game/level/SinusMoveAction.h"
#include "game/level/UpgradeButton.h"
#include "game/level/UpgradeWidget.h"
#include "game/ui/AntiCheatWindow.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/profile/RandomRange.h"
#include "game/ui/GameWindow.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/MoveAction2.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace game {

using zj::misc::CVector2;

namespace {

constexpr float kFallAcceleration = 0.005f;
constexpr uint32_t kObjectHiddenAndLocked = qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden;
constexpr int32_t kThrowMs = 600;
constexpr int32_t kThrowStep = 15;
constexpr int32_t kIconShrinkMs = 200;
constexpr uint32_t kBumpMs = 70;
// Slots up to this number stand on the left: their plate and picture are mirrored and they use the
// left variant of the doubling clip.
constexpr int32_t kLeftSlots = 3;

// Seconds of configuration or server data as whole ms, saturated to the 32-bit range
// (NaN as 0), since a float outside it has no integer conversion.
int64_t ToMs(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    // NaN is the one value unequal to itself. It has to be caught here because std::clamp would
    // hand it through to the integer cast. Otherwise 2.5 s gives 2500, and a million hours stops
    // at 2147483647.
    if (!(ms == ms))
        return 0;
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(std::clamp(ms, kLow, kHigh));
}

void RemoveWhenFinished(CActionClient* client) { static_cast<CGameObject*>(client)->RemoveFromScene(); }

// The throw's end: the product becomes a lying one.
void ProducedWhenFinished(CActionClient* client) { static_cast<CProduct*>(client)->OnProduced(); }

CVector2 PointOf(const Value& element) { return ReadPoint(element["pos"]); }

} // namespace

CVector2 ReadPoint(const Value& point) { return {point["x"].AsFloat(), point["y"].AsFloat()}; }

// The first match wins if an id occurs twice. Without a match the result is an empty Value, not an
// error, so callers go on reading fields from it.
Value FindElementById(const Value& array, int32_t id)
{
    for (const Value& element : array.AsList()) {
        if (element["id"].AsInt() == id)
            return element;
    }
    return Value();
}

// Returns a copy, so a house does not depend on the shop's data staying in place. A missing shop,
// building or level, or a record of another type, yields a default record; that is why users of
// the result test its inputs and outputs for being empty.
profile::HouseLevel GetHouseLevelRecord(int32_t type, int32_t level)
{
    profile::CClientShop* shop = GetShopClient();
    profile::ShopBuilding* building = shop != nullptr ? shop->GetUpgradeLevels(type) : nullptr;
    const profile::UpgradeLevel* found =
        building != nullptr ? profile::FindUpgradeLevel(building->levels, level) : nullptr;
    if (const auto* record = dynamic_cast<const profile::HouseLevel*>(found))
        return *record;
    return profile::HouseLevel();
}

CHouse::CHouse(qe::CScene& scene) : CFarmBuilding(scene)
{
}

// What LoadConfig binds in the scene and the HUD belongs to the original.
CHouse::CHouse(const CHouse& other)
    : CFarmBuilding(other), m_type(other.m_type), m_config(other.m_config), m_slot(other.m_slot)
{
}

CHouse::~CHouse() = default;

std::unique_ptr<qe::CSceneObject> CHouse::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CHouse(*this));
}

void CHouse::LoadConfig(int32_t type, const Value& config, CGameWindow* window, CGameScene* scene, int32_t slot,
    int32_t level, int32_t maxLevel)
{
    // Keep comes first because SetLevel relies on the scene and the maximum level. The level
    // passed here is 0; the real one is set by SetLevel at the end.
    Keep(window, scene, 0, maxLevel);
    m_type = type;
    if (level > maxLevel)
        DebugPrint("CHouse::LoadConfig");
    m_config = config;
    m_slot = slot;
    // Configured in thousandths: 500 becomes 0.5, the starting speed handed to the plate's fall.
    m_fallingSpeed = static_cast<float>(m_config["falling_speed"].AsInt()) / 1000.0f;
    m_progressBar = CloneScenePrototype<CSceneProgressBar>(&GetScene(), "progress_house");
    if (m_progressBar != nullptr) {
        m_progressBar->AddFlags(qe::CSceneObject::kFlagHidden);
        GetScene().AddObject(m_progressBar);
    }
    // Last on purpose: SetLevel reads m_config and m_slot for the positions and places the
    // progress bar, so these must be ready. A level above the maximum is cut down, so 5 with a
    // maximum of 3 starts at 3.
    SetLevel(std::min(level, maxLevel));
}

// The glade belongs to the slot and comes from the settings shared by the houses, while the built
// position comes from the house type's own configuration.
Value CHouse::GetGlade() const
{
    return FindElementById(CConfigManager::GetInstance()->GetHousesSettings()["glade"], m_slot);
}

CVector2 CHouse::GetBuiltPosition() const { return PointOf(FindElementById(m_config["positions"], m_slot)); }

void CHouse::SetLevel(int32_t level)
{
    m_level = level;
    if (level == 1 && m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("house built");
    // The previous level's picture is a different child object, so it has to be hidden before
    // m_levelImage moves on to the next one, or both would show.
    if (m_levelImage != nullptr)
        m_levelImage->AddFlags(kObjectHiddenAndLocked);
    if (m_plate != nullptr) {
        GetScene().RemoveObject(m_plate);
        m_plate = nullptr;
    }
    if (level <= 0) {
        m_state = kGlade;
        const CVector2 at = PointOf(GetGlade());
        // An unbuilt house has no record of its own yet, so the plate advertises the first product
        // that level 1 will make.
        const profile::HouseLevel first = GetHouseLevelRecord(m_type, 1);
        if (!first.outputs.empty() && m_gameScene != nullptr) {
            const Value& product = CConfigManager::GetInstance()->GetProduct(first.outputs.front().first);
            m_plate = CreateUpgradePlate(m_gameScene, this, product["icon"].AsString());
        }
        if (m_plate != nullptr) {
            m_plate->SetPosition(at.x, at.y);
            m_plate->SetFlipped(m_slot <= kLeftSlots);
        }
        SetPosition(at.x, at.y);
        SetProgress(0);
        // CreateUpgradeButton shows the widget it binds, so it is hidden again right after;
        // OnBoardLanded brings it back once the plate is down.
        CreateUpgradeButton();
        ShowUpgradeWidget(false);
        return;
    }
    // Replaced before the price, the picture and the state are dealt with. From here on
    // GetTotalTime and the next batch follow the new level, even if a cycle is already running.
    m_record = GetHouseLevelRecord(m_type, level);
    const CVector2 at = GetBuiltPosition();
    SetPosition(at.x, at.y);
    // Level 2 looks for the child "level_02". A missing picture is tolerated, which is why
    // m_levelImage is tested wherever it is used.
    m_levelImage = GetImageChild(zj::res::MakeKey("level_0" + std::to_string(level)));
    if (m_levelImage != nullptr) {
        m_levelImage->AddFlags(kObjectHiddenAndLocked);
        if (m_slot >= 1 && m_slot <= kLeftSlots)
            m_levelImage->SetFlipBits(m_levelImage->GetFlipBits() | qe::CImageObject::kFlipH);
    }
    if (m_progressBar != nullptr) {
        const CVector2 bar = ReadPoint(GetGlade()["progress_bar_pos"]);
        m_progressBar->SetPosition(bar.x, bar.y);
        m_progressBar->SetZ(static_cast<float>(GetScene().GetSize().second));
    }
    if (m_upgradeWidget == nullptr) {
        CreateUpgradeButton();
        ShowUpgradeWidget(false);
    } else if (GetUpgradePrice() != 0) {
        m_upgradeWidget->SetUpgrade(this, m_gameScene);
    }
    // The step from glade to built house is shown as a fall; later upgrades change the picture in
    // place.
    if (m_state == kGlade)
        StartLanding();
    if (GetUpgradePrice() == 0)
        ShowUpgradeWidget(false);
    // A running cycle survives the upgrade, so only the picture is revealed. New and landing
    // houses are left out as well: OnLanded makes them idle, and doing it here would end the
    // landing state too early.
    if (m_state == kProducing) {
        if (m_levelImage != nullptr)
            m_levelImage->ClearFlags(kObjectHiddenAndLocked);
    } else if (m_state != kNew && m_state != kLanding) {
        SetIdle();
    }
}

void CHouse::SetIdle()
{
    m_state = kIdle;
    if (m_levelImage == nullptr)
        return;
    m_levelImage->ClearFlags(kObjectHiddenAndLocked);
    m_levelImage->SetPaused(true);
    m_levelImage->SetFrame(0);
    m_levelImage->SetAnimationSpeed(1.0f);
}

void CHouse::CreateUpgradeButton()
{
    char name[48];
    // The widget is found by slot, not by house type: slot 4 binds "upgrade_house_button_4".
    std::snprintf(name, sizeof name, "upgrade_house_button_%d", static_cast<int>(m_slot));
    BindUpgradeWidget(name);
    ShowUpgradeWidget(true);
}

void CHouse::ShowButtonUnlessLocked()
{
    if (m_upgradeWidget == nullptr)
        return;
    // The disabled bit goes in either case, but the hidden bit is cleared only for an unlocked
    // house, so a locked one keeps whatever visibility its widget had.
    uint32_t flags = m_upgradeWidget->GetFlags() & ~zj::gui::CBaseWidget::kDisabled;
    if (!IsLockedHouse())
        flags &= ~zj::gui::CBaseWidget::kHidden;
    m_upgradeWidget->SetFlags(flags);
}

void CHouse::StartLanding()
{
    CGameObject::StartLanding();
    m_state = kLanding;
    // Two different falls: a built house falls itself through StartFall, whereas for a glade only
    // the plate moves and the house object stays at its place.
    if (m_level >= 1) {
        const CVector2 to = GetBuiltPosition();
        SetPosition(to.x, to.y);
        if (m_levelImage != nullptr) {
            m_levelImage->SetPaused(true);
            m_levelImage->SetFrame(0);
            m_levelImage->SetFlags((m_levelImage->GetFlags() & ~qe::CSceneObject::kFlagHidden) |
                qe::CSceneObject::kFlagNoTouch);
        }
        StartFall(to);
        return;
    }
    const CVector2 to = PointOf(GetGlade());
    // With no plate there is nothing to animate, so the landing is completed at once; the scene
    // still gets its OnObjectLanded and listeners their landed event.
    if (m_plate == nullptr) {
        OnBoardLanded();
        return;
    }
    m_plate->SetFlags((m_plate->GetFlags() & ~qe::CSceneObject::kFlagHidden) | qe::CSceneObject::kFlagNoTouch);
    // Starts one plate height above zero: a plate 80 high begins at y = -80, straight over its
    // target.
    const CVector2 from{to.x, -m_plate->GetSize().y};
    m_plate->SetPosition(from.x, from.y);
    RunAction(new qe::actions::CMoveAction2(m_plate, from, to, m_fallingSpeed, kFallAcceleration),
        &OnBoardFallFinished);
}

void CHouse::OnBoardFallFinished(CActionClient* client) { static_cast<CHouse*>(client)->OnBoardLanded(); }

void CHouse::OnBoardLanded()
{
    if (m_gameScene != nullptr)
        m_gameScene->OnObjectLanded();
    m_state = kGlade;
    const std::string sound = CConfigManager::GetInstance()->GetSoundSettings()["house_board_landing"].AsString();
    DebugPrint("Try play sound %s", sound.c_str());
    PlayFarmSound(sound);
    // StartLanding made the plate untouchable for the fall. A locked house keeps it that way until
    // Unlock clears the flag.
    if (m_plate != nullptr && !IsLockedHouse())
        m_plate->ClearFlags(qe::CSceneObject::kFlagNoTouch);
    ShowButtonUnlessLocked();
    FireLanded();
}

void CHouse::OnLanded()
{
    CGameObject::OnLanded();
    if (m_gameScene != nullptr)
        m_gameScene->OnObjectLanded();
    SetIdle();
    if (m_level >= m_maxLevel)
        ShowUpgradeWidget(false);
    else
        ShowButtonUnlessLocked();
    // Progress above zero before landing means a cycle set earlier, for instance by
    // SetTimeRemaining. It continues from there without taking inputs again, since StartProduction
    // does not reset m_elapsed.
    if (m_elapsed > 0)
        StartProduction();
    qe::actions::CActionPtr action;
    qe::CClipObject* effect = nullptr;
    PlayHouseLandingEffect(action, *this, effect);
    if (effect != nullptr && action) {
        QueueEffect(effect);
        RunAction(action.get(), &CGameObject::OnEffectActionFinished);
    }
    FireLanded();
}

bool CHouse::OnTouch(const platform::POINT& point)
{
    if (m_level <= 0)
        return false;
    // With grass priority on, the area under the house gets the tap first, and if it accepts, the
    // house neither clicks nor takes goods.
    if (m_gameScene != nullptr && m_gameScene->GetGrassPriority() && m_gameScene->GetAreaProduce() != nullptr &&
        m_gameScene->GetAreaProduce()->OnTouch(point))
        return true;
    PlaySoundOf("house_click");
    if (!TakeInputs())
        return false;
    // Fired when the goods are taken, not when kProducing begins; that follows once the flights
    // are over.
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("start production", Value(static_cast<int>(m_type)));
    if (m_levelImage != nullptr) {
        // Swells to 1.3 and back, 70 ms each way. Nothing waits for it, hence no callback.
        RunAction(new qe::actions::CSequenceAction(new qe::actions::CScaleAction(m_levelImage, 1.3f, kBumpMs),
                      new qe::actions::CScaleAction(m_levelImage, 1.0f, kBumpMs)),
            nullptr);
    }
    return true;
}

bool CHouse::TakeInputs()
{
    if (m_state == kProducing) {
        PlaySoundOf("action_fail");
        return false;
    }
    // Landing, being unbuilt or having goods already on the way refuses silently; only a producing
    // house or a lack of goods plays the fail sound.
    if (m_state != kIdle || m_record.inputs.empty() || m_gameScene == nullptr)
        return false;
    CDepot* depot = m_gameScene->GetDepot();
    const auto inputs = static_cast<int32_t>(m_record.inputs.size());
    // Starts from the first input's count and is lowered to the scarcest stock: a count of 5 with
    // stocks of 3 and 4 gives a batch of 3, and 3 of each input are taken.
    int32_t batch = m_record.inputs.front().second;
    for (int32_t i = 0; i < inputs; ++i) {
        const int32_t product = m_record.inputs[static_cast<size_t>(i)].first;
        const int32_t stock = depot != nullptr ? depot->GetCount(product) : 0;
        // The loop goes on after a missing input, so one tap shows an icon for each product that
        // is lacking. Without a depot all stocks count as 0.
        if (stock <= 0)
            ShowMissingInput(product, i, inputs);
        batch = std::min(batch, stock);
    }
    // A level "count" of 0 or below from the server takes nothing; never a negative take.
    if (batch <= 0) {
        PlaySoundOf("action_fail");
        return false;
    }
    SetProgress(0);
    m_state = kTakingInputs;
    m_batch = batch;
    StartFlights(batch);
    return true;
}

void CHouse::ShowMissingInput(int32_t productId, int32_t index, int32_t inputs)
{
    const CVector2 at = GetPosition();
    // A single icon is centred above the house; two stand at x - 50 and x + 50.
    const CVector2 icon{inputs > 1 ? at.x - 50.0f + 100.0f * static_cast<float>(index) : at.x, at.y - 50.0f};
    CProduct* product = m_gameScene->CreateProduct(productId, icon);
    if (product == nullptr)
        return;
    // The product is merely a sign here: it is locked and leaves the scene when its scaling ends.
    product->Lock();
    product->RunAction(new qe::actions::CScaleAction(product, 2.0f, 1.0f, kIconShrinkMs), &RemoveWhenFinished);
}

void CHouse::StartFlights(int32_t batch)
{
    const Value& effect = CConfigManager::GetInstance()->GetHousesSettings()["get_item_from_depot_effect"];
    const auto group = static_cast<int32_t>(ToMs(effect["product_group_delay"].AsFloat()));
    const auto unit = static_cast<int32_t>(ToMs(effect["product_delay"].AsFloat()));
    const auto fly = static_cast<int32_t>(ToMs(effect["fly_time"].AsFloat()));
    const auto amplitude = static_cast<uint32_t>(std::max(effect["amplitude"].AsInt(), 0));
    const auto period = static_cast<uint32_t>(std::max(effect["frequency"].AsInt(), 0));
    const int32_t offset = effect["offset"].AsInt();
    CDepot* depot = m_gameScene->GetDepot();
    const CVector2 source = depot != nullptr ? depot->GetPosition() : CVector2{0, 0};
    const CVector2 house = GetPosition();
    const CVector2 target{house.x, house.y + 10.0f};
    const auto inputs = static_cast<int32_t>(m_record.inputs.size());
    // Example with unit 100, group 300, fly 500, two inputs and a batch of 2: the first input's
    // units leave at 400 and 500 ms, the second's at 700 and 800, and the last arrives at 1300.
    int64_t delay = static_cast<int64_t>(unit) + group;
    for (int32_t i = 0; i < inputs; ++i) {
        const int32_t product = m_record.inputs[static_cast<size_t>(i)].first;
        // Integer division sets the spread: with an offset of 40, three inputs start at -40, 0 and
        // 40 from the depot, two at -40 and 0.
        const CVector2 start{source.x + static_cast<float>((i - inputs / 2) * offset), source.y};
        for (int32_t j = 0; j < batch; ++j) {
            CProduct* flying = m_gameScene->CreateProduct(product, start);
            if (flying == nullptr)
                continue;
            flying->AddFlags(kObjectHiddenAndLocked);
            auto* move = new CSinusMoveAction(flying, start, target, amplitude, period,
                static_cast<uint32_t>(std::max(fly, 0)), m_gameScene->GetClock());
            const int64_t at = delay + static_cast<int64_t>(j) * unit;
            flying->RunActionAfterDelay(move, &RemoveWhenFinished, static_cast<uint32_t>(std::max<int64_t>(at, 0)));
        }
        // The stock is debited by the whole batch at the tap, not on arrival. The flying products
        // are only for show, so one that could not be created changes nothing in the count.
        if (depot != nullptr)
            depot->TakeGoods(product, batch);
        delay += group;
    }
    // Production starts when the last unit has arrived: batch x P + n x G + F after the tap.
    const int64_t start = static_cast<int64_t>(batch) * unit + static_cast<int64_t>(inputs) * group + fly;
    // For the numbers above this is 200 + 600 + 500 = 1300 ms. The lower bound keeps negative
    // delays from making the wait shorter than one flight, the upper one keeps it within 32 bits.
    const auto wait = static_cast<uint32_t>(std::clamp<int64_t>(start, std::max(fly, 0), INT32_MAX));
    RunAction(new qe::actions::CDelayAction(wait, m_gameScene->GetClock()), &OnInputsArrived);
}

void CHouse::OnInputsArrived(CActionClient* client) { static_cast<CHouse*>(client)->StartProduction(); }

int32_t CHouse::Now() const
{
    const zj::core::CClock* clock = m_gameScene != nullptr ? m_gameScene->GetClock() : nullptr;
    return clock != nullptr ? clock->total : 0;
}

void CHouse::StartProduction()
{
    m_state = kProducing;
    if (m_levelImage != nullptr) {
        m_levelImage->SetAnimationSpeed(1.0f);
        m_levelImage->SetPaused(false);
    }
    // Makes the first Update count from this moment rather than from the last time the clock was
    // noted.
    m_lastClock = Now();
    if (m_progressBar != nullptr) {
        m_progressBar->SetMaximum(static_cast<uint32_t>(GetTotalTime()));
        m_progressBar->ClearFlags(qe::CSceneObject::kFlagHidden);
    }
    PlayConfigSound(m_config["activate_sound"]);
}

int32_t CHouse::GetTotalTime() const
{
    // The multiplier is a percentage: 12 s at 150 last 18000 ms. Without a level model it stays 0,
    // so the total is 0 and a started cycle ends in the next Update.
    int64_t multiplier = 0;
    if (m_gameScene != nullptr && m_gameScene->GetLevelModel())
        multiplier = m_gameScene->GetLevelModel()->GetMultiplier();
    // 64-bit: server times and multipliers may overflow 32 bits or be negative, and a
    // negative total would never be reached by the unsigned elapsed time.
    const int64_t total = ToMs(m_record.productTime) * multiplier / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}

void CHouse::SetProgress(uint32_t ms)
{
    // Never beyond the total, so lowering the total and setting the progress again cannot leave
    // the bar overfull.
    m_elapsed = std::min(ms, static_cast<uint32_t>(GetTotalTime()));
    if (m_progressBar != nullptr)
        m_progressBar->SetValue(m_elapsed);
}

// Only fills the progress. Products are thrown by the next Update, and only if the house is
// producing.
void CHouse::FinishProduction() { SetProgress(static_cast<uint32_t>(GetTotalTime())); }

void CHouse::SetTimeRemaining(float seconds)
{
    m_lastClock = Now();
    // With a total of 10000 ms, 4 s remaining means 6000 elapsed. More time than the total gives
    // 0, a negative remainder the full total.
    const int64_t elapsed = static_cast<int64_t>(GetTotalTime()) - ToMs(seconds);
    SetProgress(static_cast<uint32_t>(std::clamp<int64_t>(elapsed, 0, INT32_MAX)));
}

void CHouse::Update()
{
    if (m_gameScene == nullptr)
        return;
    CFarmBuilding::Update();
    const int32_t now = Now();
    if (m_state != kProducing)
        return;
    if (!m_gameScene->AreGoalsComplete() && !m_gameScene->IsFrozen()) {
        // A clock that has gone backwards counts as no time passed. The sum is formed in 64 bits
        // and capped, so it cannot wrap to a small value.
        const int64_t passed = std::max<int64_t>(static_cast<int64_t>(now) - m_lastClock, 0);
        SetProgress(static_cast<uint32_t>(std::min<int64_t>(m_elapsed + passed, UINT32_MAX)));
    }
    // Moved on even while progress is held by a freeze or by completed goals, so the held time is
    // not added in one leap afterwards.
    m_lastClock = now;
    if (m_elapsed >= static_cast<uint32_t>(GetTotalTime()))
        FinishCycle();
}

// Update has already returned if there is no scene, so m_gameScene is used here without a test.
void CHouse::FinishCycle()
{
    SetProgress(0);
    if (m_progressBar != nullptr)
        m_progressBar->AddFlags(qe::CSceneObject::kFlagHidden);
    int32_t count = m_batch;
    const profile::CClientLevels* levels = GetLevelsClient();
    if (levels != nullptr && levels->RollProductionX2()) {
        // The bonus doubles what is thrown, not what was taken: a batch of 3 yields 6 products.
        // m_batch itself stays as it was.
        count = 2 * m_batch;
        ShowDoubleEffect();
    }
    if (!m_record.outputs.empty()) {
        for (int32_t k = 0; k < count; ++k)
            ThrowProduct(k);
    }
    m_gameScene->MaybeDropBonusItem();
    // Idle before the event goes out, so a listener that looks at the house finds it ready for the
    // next tap.
    SetIdle();
    if (!m_record.outputs.empty())
        m_gameScene->FireSceneEvent("product produced", Value(static_cast<int>(m_record.outputs.front().first)));
}

void CHouse::ThrowProduct(int32_t k)
{
    const Value& settings = CConfigManager::GetInstance()->GetHousesSettings();
    const float r = RandomInRangeF(settings["range_for_place_products_from"].AsFloat(),
        settings["range_for_place_products_to"].AsFloat());
    const std::pair<int32_t, int32_t> size = GetScene().GetSize();
    // The aim is the scene's middle, shifted vertically by the random r: a scene of 1000 by 800
    // and r = 50 give (500, 450). From a house at (200, 50) that is 500 away in direction (0.6,
    // 0.8).
    const CVector2 aim{static_cast<float>(size.first / 2), r + static_cast<float>(size.second / 2)};
    const CVector2 from = GetPosition();
    const CVector2 towards{aim.x - from.x, aim.y - from.y};
    const float length = std::sqrt(towards.x * towards.x + towards.y * towards.y);
    // A house standing on the aim point has no direction: straight down, never NaN.
    const CVector2 direction = length < 0.001f ? CVector2{0, 1} : CVector2{towards.x / length, towards.y / length};
    const float s = RandomInRangeF(length * settings["product_dist_koeff_from"].AsFloat(),
        length * settings["product_dist_koeff_to"].AsFloat());
    const float halfWidth = m_levelImage != nullptr ? m_levelImage->GetSize().x / 2.0f : 0.0f;
    // Half the picture's width is added so that products clear the house, and k spaces out a
    // batch. With s = 150, a half width of 60 and k = 2 the distance is 240, which lands the
    // example above at (344, 242).
    const float distance = static_cast<float>(static_cast<int32_t>(s + halfWidth) + kThrowStep * k);
    CProduct* product = m_gameScene->CreateProduct(m_record.outputs.front().first, from);
    if (product == nullptr)
        return;
    // Locked for the flight; OnProduced is called when the move ends.
    product->Lock();
    const CVector2 to{from.x + direction.x * distance, from.y + direction.y * distance};
    product->RunAction(new qe::actions::CMoveAction(product, from, to, static_cast<uint32_t>(kThrowMs)),
        &ProducedWhenFinished);
}

void CHouse::ShowDoubleEffect()
{
    const bool left = m_slot <= kLeftSlots;
    // The clip is created and placed at the first doubling and then kept, so later ones only play
    // it again from the start.
    if (m_doubleEffect == nullptr) {
        m_doubleEffect = CloneScenePrototype<qe::CClipObject>(&GetScene(), left ? "clip_x2_left" : "clip_x2_right");
        if (m_doubleEffect == nullptr)
            return;
        m_doubleEffect->SetZ(GetZ() + 1.0f);
        GetScene().AddObject(m_doubleEffect);
        m_doubleEffect->ClearFlags(qe::CSceneObject::kFlagHidden);
        const Value& offsets = CConfigManager::GetInstance()->GetHousesSettings()["house_x2_effect_offset"];
        const CVector2 offset = ReadPoint(offsets[left ? "left" : "right"]);
        const CVector2 at = GetPosition();
        m_doubleEffect->SetPosition(at.x + offset.x, at.y + offset.y);
    }
    m_doubleEffect->PlayFromStart();
}

int32_t CHouse::GetUpgradePrice() const
{
    // 0 doubles as the sign for "no further upgrade", and SetLevel hides the widget on it.
    if (m_level >= m_maxLevel)
        return 0;
    return GetHouseLevelRecord(m_type, m_level + 1).price;
}

void CHouse::Upgrade()
{
    if (m_gameScene != nullptr)
        UpgradeThroughScene(*this, *m_gameScene, PointOf(GetGlade()));
}

void CHouse::ApplyUpgrade()
{
    if (m_gameScene == nullptr || m_level >= m_maxLevel)
        return;
    // The platform's anti-cheat check: it calls back when it finds the state inconsistent.
    if (CGameApplication* application = GetGameApplication())
        application->RequestPlatformAction([] { OfferAntiCheatWindow(true); });
    // The helper receives the level change as a callback. It captures this, so it may only be
    // called while the house exists.
    ApplyUpgradeThroughScene(*this, *m_gameScene, [this](int level) { SetLevel(level); });
    PlaySoundOf("upgrade_house");
}

void CHouse::Lock()
{
    CGameObject::Lock();
    // Plate and upgrade widget are objects of their own with their own flags, so the lock is
    // passed on to them; Unlock has to mirror this.
    if (m_plate != nullptr)
        m_plate->AddFlags(qe::CSceneObject::kFlagNoTouch);
    if (m_upgradeWidget != nullptr)
        m_upgradeWidget->AddFlags(zj::gui::CBaseWidget::kDisabled);
}

void CHouse::Unlock()
{
    CGameObject::Unlock();
    if (m_plate != nullptr)
        m_plate->ClearFlags(qe::CSceneObject::kFlagNoTouch);
    if (m_upgradeWidget != nullptr)
        m_upgradeWidget->SetFlags(m_upgradeWidget->GetFlags() & ~zj::gui::CBaseWidget::kDisabled);
}

bool CHouse::HitTest(const platform::POINT& point)
{
    // On an empty glade the upgrade button counts as part of the house. Its position is converted
    // back from the window first, then subtracted: a point at (420, 310) and a button at (400,
    // 300) test (20, 10) against the widget.
    if (m_level == 0 && m_gameScene != nullptr && m_window != nullptr && m_upgradeWidget != nullptr) {
        const CVector2 at = m_window->ConvertPointBack(m_upgradeWidget->GetPosition(true));
        const platform::POINT relative{static_cast<int32_t>(static_cast<float>(point.x) - at.x),
            static_cast<int32_t>(static_cast<float>(point.y) - at.y)};
        if (m_upgradeWidget->HitTest(relative))
            return true;
    }
    return CFarmBuilding::HitTest(point);
}

void CHouse::Draw(zj::graphics::CRenderer& renderer)
{
    CFarmBuilding::Draw(renderer);
    // The second pass draws with normal blending. The three pushes are undone in reverse order, so
    // what is drawn next finds the renderer's state unchanged.
    renderer.PushTransform();
    renderer.PushBlendMode();
    renderer.PushColor();
    renderer.SetBlendMode(zj::graphics::BlendNormal);
    CFarmBuilding::Draw(renderer);
    renderer.PopColor();
    renderer.PopBlendMode();
    renderer.PopTransform();
}

CHouse* CreateHouse(qe::CScene& sceneObjects, CGameWindow* window, CGameScene* scene, int32_t type, int32_t slot,
    int32_t level, int32_t maxLevel)
{
    const Value& config = CConfigManager::GetInstance()->GetHouse(type);
    // The configuration's "game" entry names the prototype to clone. If there is none, the caller
    // gets null and nothing has been added to the scene.
    CHouse* house = CloneScenePrototype<CHouse>(&sceneObjects, config["game"].AsString());
    if (house == nullptr)
        return nullptr;
    house->LoadConfig(type, config, window, scene, slot, level, maxLevel);
    sceneObjects.AddObject(house);
    return house;
}

} // namespace game
