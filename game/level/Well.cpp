/*
 * Keeps an amount of water that UseWater hands out in shares and a paid refill restores.
 * LoadConfig reads the capacity and the fill step and creates the bar, then SetLevel divides the
 * capacity by the level's count to get the share. Once UseWater brings the water to exactly zero,
 * OnTouch can charge the price, and StartFill begins a chain of timed steps, each ended by
 * OnFillStep, until the capacity is reached. While a step runs, m_fillAction is set and blocks
 * both planting and a second payment. The landing has to finish before any water is given.
 */
#include "game/level/Well.h"

#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/AreaProduce.h"
#include "game/level/GameScene.h"
#include "game/level/Product.h"
#include "game/level/SceneWidgets.h"
#include "game/profile/ClientShop.h"
#include "game/ui/GameWindow.h"
#include "qe/AreaObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>

namespace game {

namespace {

constexpr int32_t kOutbuildingWell = 2;
constexpr int32_t kWellType = 103;
// What is left of the water after a share is rounded away.
constexpr float kEmptyBelow = 0.01f;

} // namespace

// A record without plantings would make every share infinite or negative.
const profile::WellLevel* FindWellLevel(int32_t level)
{
    profile::CClientShop* shop = GetShopClient();
    profile::ShopBuilding* building = shop != nullptr ? shop->GetUpgradeLevels(kWellType) : nullptr;
    if (building == nullptr)
        return nullptr;
    const auto* record = dynamic_cast<const profile::WellLevel*>(profile::FindUpgradeLevel(building->levels, level));
    return record != nullptr && record->count > 0 ? record : nullptr;
}

CWell::CWell(qe::CScene& scene) : CFarmBuilding(scene)
{
    m_level = 1;
    m_maxLevel = 1;
}

// A copy keeps the water and its settings; the scene objects it was bound to are the
// original's.
CWell::CWell(const CWell& other)
    : CFarmBuilding(other), m_waterPerUse(other.m_waterPerUse), m_fillPrice(other.m_fillPrice),
      m_maxVolume(other.m_maxVolume), m_water(other.m_water), m_fillStep(other.m_fillStep)
{
}

CWell::~CWell() = default;

std::unique_ptr<qe::CSceneObject> CWell::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CWell(*this));
}

bool CWell::HitTest(const platform::POINT& point) { return m_area != nullptr && m_area->HitTest(point); }

void CWell::LoadConfig(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
    const Value config = CConfigManager::GetInstance()->GetOutbuilding(kOutbuildingWell);
    m_fallingSpeed = config["falling_speed"].AsFloat() / 1000.0f;
    // A capacity of nothing would never empty; a step of nothing would never fill.
    if (config.HasKey("max_volume") && config["max_volume"].AsFloat() > 0.0f)
        m_maxVolume = config["max_volume"].AsFloat();
    if (config.HasKey("fill_step"))
        m_fillStep = config["fill_step"].AsFloat();
    // Written as a negation so that a NaN step is caught along with zero and negatives; the well
    // then fills in one step.
    if (!(m_fillStep > 0.0f))
        m_fillStep = m_maxVolume;
    m_area = nullptr;
    if (!TryGetAreaChild(zj::res::MakeKey("area"), &m_area))
        m_area = nullptr;
    BindUpgradeWidget("upgrade_well_button");
    m_progressBar = CloneScenePrototype<CWellProgressBar>(scene, "progress_well");
    if (m_progressBar != nullptr) {
        GetScene().AddObject(m_progressBar);
        m_progressBar->SetLevel(level);
        m_progressBar->SetMaximum(static_cast<uint32_t>(std::max(m_maxVolume, 0.0f)));
        m_progressBar->SetZ(m_progressBar->GetPosition().y + config["fix_order_progress_bar"].AsFloat());
        m_progressBar->ShowMoneyIcon(false);
    }
    m_arrow = dynamic_cast<CArrowPointer*>(GetScene().GetImageObject(zj::res::MakeKey("well_arrow")));
    if (m_arrow != nullptr)
        m_arrow->SetScene(scene);
    m_maxLevel = maxLevel;
    // Comes after the capacity and the bar are in place, since the share is computed from
    // m_maxVolume and the level goes on to the bar.
    SetLevel(level);
    if (m_levelImage != nullptr)
        m_levelImage->AddFlags(kFlagHidden);
    ShowUpgradeWidget(false);
}

void CWell::SetLevel(int32_t level)
{
    m_level = level;
    const profile::WellLevel* record = FindWellLevel(level);
    if (record == nullptr)
        return;
    // With a capacity of 100 and a count of 5 a planting takes 20. The water already in the well
    // is not touched, so a level change alters only how many plantings it still gives.
    m_waterPerUse = m_maxVolume / static_cast<float>(record->count);
    m_fillPrice = record->fillPrice;
    if (m_progressBar != nullptr)
        m_progressBar->SetLevel(level);
    ShowLevel(level);
    if (m_window != nullptr)
        m_window->SetWellMoney(m_fillPrice);
}

void CWell::StartLanding()
{
    const zj::misc::CVector2 to = GetPosition();
    CGameObject::StartLanding();
    StartFall(to);
    ClearFlags(kFlagHidden);
    Lock();
    if (m_arrow != nullptr)
        m_arrow->SetZ(static_cast<float>(GetScene().GetSize().second));
    if (m_levelImage != nullptr)
        m_levelImage->ClearFlags(kFlagHidden);
}

void CWell::OnLanded()
{
    CGameObject::OnLanded();
    FinishFall();
    SetBarValue(m_water);
    if (m_progressBar != nullptr)
        m_progressBar->ClearFlags(kFlagNoTouch | kHiddenFlags);
    FireLanded();
}

bool CWell::UseWater()
{
    if (m_fillAction || !IsLanded())
        return false;
    if (m_water > 0.0f) {
        m_water -= m_waterPerUse;
        // Shares seldom divide evenly in floats: three of 33.33 out of 100 may leave a tiny rest,
        // and the other methods test for exactly zero. A share larger than the rest also ends
        // here: 10 minus 20 becomes 0, and that planting is still granted.
        if (m_water < kEmptyBelow)
            m_water = 0.0f;
        SetBarValue(m_water);
        if (m_water == 0.0f) {
            if (m_progressBar != nullptr)
                m_progressBar->ShowMoneyIcon(true);
            ShowHudMoney(true);
            if (m_gameScene != nullptr)
                m_gameScene->FireSceneEvent("well emptied");
        }
        return true;
    }
    CAreaProduce* field = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    if (field == nullptr || field->CanPlantGrass()) {
        if (m_arrow != nullptr)
            m_arrow->Show(true);
        PlaySoundOf("well_fool");
    }
    return false;
}

bool CWell::OnTouch(const platform::POINT&)
{
    // The action test matters during the first step, when the water is still zero and a second tap
    // would otherwise pay again.
    if (m_water != 0.0f || m_fillAction)
        return true;
    if (m_arrow != nullptr)
        m_arrow->Hide();
    // When the money is not spent, the arrow is already hidden, but the money icons stay and no
    // fill starts.
    if (m_gameScene == nullptr || !m_gameScene->TrySpend(m_fillPrice, GetPosition()))
        return true;
    m_gameScene->FireSceneEvent("start fill well");
    StartFill();
    PlaySoundOf("well_fill");
    ShowHudMoney(false);
    if (m_progressBar != nullptr)
        m_progressBar->ShowMoneyIcon(false);
    return true;
}

void CWell::StartFill()
{
    // Without an image the delay is 0, and a negative length is clamped before it becomes
    // unsigned.
    const int32_t length = m_levelImage != nullptr ? m_levelImage->GetAnimationLength() : 0;
    IActionListOwner* owner = GetOwner();
    m_fillAction = RunAction(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(length, 0)),
                                 owner != nullptr ? owner->GetClock() : nullptr),
        &OnFillStepFinished);
    if (m_levelImage != nullptr)
        m_levelImage->RewindAnimation();
}

void CWell::OnFillStepFinished(CActionClient* client) { static_cast<CWell*>(client)->OnFillStep(); }

void CWell::OnFillStep()
{
    m_water += m_fillStep;
    SetBarValue(m_water);
    // Cleared before StartFill stores the next one; after the last step it stays null, which lets
    // UseWater give water again.
    m_fillAction = nullptr;
    // With a capacity of 100 and a step of 30 the sums run 30, 60, 90, 120; the fourth ends the
    // chain and is cut back to 100.
    if (m_water < m_maxVolume) {
        StartFill();
        return;
    }
    m_water = m_maxVolume;
    if (m_levelImage != nullptr)
        m_levelImage->RewindAnimation();
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("well filled");
}

void CWell::FillNow()
{
    m_water = m_maxVolume;
    SetBarValue(m_water);
    // Stopped before the pointer is dropped, so that no pending step adds water to a full well.
    StopAction(m_fillAction);
    m_fillAction = nullptr;
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("well filled");
}

void CWell::ClearWater()
{
    m_water = 0.0f;
    SetBarValue(0.0f);
}

void CWell::SetBarValue(float amount)
{
    // Fractions are cut off, 33.9 being passed on as 33, and a negative amount becomes 0 before
    // the unsigned cast.
    if (m_progressBar != nullptr)
        m_progressBar->SetValue(static_cast<uint32_t>(std::max(static_cast<int32_t>(amount), 0)));
}

void CWell::ShowHudMoney(bool shown)
{
    if (m_window != nullptr)
        m_window->SetWellMoneyVisible(shown);
}

CWell* FindWell(qe::CScene* scene)
{
    return scene != nullptr ? dynamic_cast<CWell*>(scene->GetGroupObject(zj::res::MakeKey("well"))) : nullptr;
}

bool IsTouchable(const CGameObject* object) { return object != nullptr && !object->HasFlag(qe::CSceneObject::kFlagNoTouch); }

} // namespace game
