/*
 * Sends the car away with the price of its goods and pays that money when it returns. Send fixes
 * the trip's length and the drives' durations; Update then advances two counters, m_elapsed for
 * the whole trip and m_phaseTime for the current drive, lets StepPhase change the phase and has
 * PlaceOnTrip turn it into a position. Each trip ends in OnBack, whether it runs out, is finished
 * early or has no length. Send does nothing without a game scene.
 */
#include "game/level/Car.h"

#include "engine/core/Clock.h"
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/SceneWidgets.h"
#include "game/ui/GameWindow.h"
#include "game/ui/Widget.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <algorithm>

namespace game {

namespace {

constexpr int32_t kTransportCar = 1;
constexpr int32_t kGoalTrips = 36;
constexpr int32_t kCarDialogEvent = 3;
constexpr int32_t kDriveMs = 2000;

// Half of a short span for each drive; never 0, which the drives divide by.
int32_t HalfDrive(int32_t span) { return std::max(span / 2, 1); }

} // namespace

CCar::CCar(qe::CScene& scene) : CTransport(scene, kTransportCar, kCarDialogEvent, true)
{
}

CCar::CCar(const CCar& other) : CTransport(other)
{
}

CCar::~CCar() = default;

std::unique_ptr<qe::CSceneObject> CCar::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCar(*this));
}

CCar* CCar::FindCar(qe::CScene* scene)
{
    return scene != nullptr ? dynamic_cast<CCar*>(scene->GetGroupObject(zj::res::MakeKey("car"))) : nullptr;
}

void CCar::Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
    m_moneyWidget = window != nullptr ? window->FindChild(zj::res::MakeKey("car_money"), true).get() : nullptr;
    SetUpTransport("upgrade_car_button", level);
    // The arrow stays null when the scene has no such image or it is of another type, so each use
    // tests it.
    m_arrow = dynamic_cast<CArrowPointer*>(GetScene().GetImageObject(zj::res::MakeKey("car_arrow")));
    if (m_arrow != nullptr) {
        m_arrow->SetScene(scene);
        m_arrow->SetZ(kOverlayDepth);
    }
}

void CCar::Send(int32_t money)
{
    if (m_gameScene == nullptr)
        return;
    m_state = kOnTrip;
    ShowUpgradeWidget(false);
    // The goal counts the trip at departure, while the money is added only in OnBack.
    m_gameScene->UpdateGoal(kGoalTrips, 1);
    m_gameScene->CheckFinish();
    const std::shared_ptr<CLevelModel>& model = m_gameScene->GetLevelModel();
    const auto length = static_cast<int32_t>((model ? model->GetCarTripTime(m_level) : 0.0f) * 1000.0f);
    m_tripLength = static_cast<float>(length);
    m_elapsed = 0;
    m_phaseTime = 0;
    m_phase = kDrivingAway;
    m_money = money;
    // The place the car leaves from is kept for the whole trip: both drives are measured from it
    // and the car is put back on it.
    m_home = GetPosition();
    // A trip of no length would never end, and the goods are already gone: the car is
    // back at once with their money.
    if (length <= 0) {
        OnBack();
        return;
    }
    // A trip under 4000 ms is split between the two drives: 3000 gives 1500 each with no time
    // away, while 10000 gives 2000 each and 6000 away.
    m_awayDuration = m_backDuration = length < 2 * kDriveMs ? HalfDrive(length) : kDriveMs;
    StartProgress(static_cast<uint32_t>(length));
    // Inside this if, money is the widget and hides the parameter, so the sum is read from
    // m_money.
    if (auto* money = dynamic_cast<ui::CWidget*>(m_moneyWidget))
        money->SetChildNumber("car_cost", m_money, true);
    if (m_moneyWidget != nullptr)
        m_moneyWidget->SetFlags(m_moneyWidget->GetFlags() & ~zj::gui::CBaseWidget::kHidden);
    PlayConfigSound(m_config["out_sound"]);
}

void CCar::Update()
{
    CFarmBuilding::Update();
    if (m_state != kOnTrip || m_gameScene == nullptr)
        return;
    const zj::core::CClock* clock = m_gameScene->GetClock();
    const int32_t dt = clock != nullptr ? clock->lastDelta : 0;
    // A freeze stops the trip's time but not the drives: a car already moving goes on to the end
    // of its drive, and one that is away stays there longer.
    if (!m_gameScene->IsFrozen())
        m_elapsed += dt;
    if (m_phase != kAway)
        m_phaseTime += dt;
    // Limited to the trip's length, so that a long frame cannot push the progress bar past its
    // maximum.
    m_elapsed = std::min(m_elapsed, static_cast<int32_t>(m_tripLength));
    if (m_progressBar != nullptr)
        m_progressBar->SetValue(static_cast<uint32_t>(std::max(m_elapsed, 0)));
    StepPhase();
    PlaceOnTrip();
}

void CCar::StepPhase()
{
    // The drive back starts early enough to end with the trip: at 8000 for a trip of 10000 with a
    // drive of 2000. The phase time is set to 0 there because it still holds the time of the first
    // drive.
    if (m_phase == kAway && static_cast<float>(m_elapsed) >= m_tripLength - static_cast<float>(m_backDuration)) {
        m_phase = kDrivingBack;
        m_phaseTime = 0;
    } else if (m_phase == kDrivingAway && m_phaseTime >= m_awayDuration) {
        m_phase = kAway;
    }
}

void CCar::PlaceOnTrip()
{
    const zj::misc::CVector2 size = GetSize();
    // A point out of sight, one car width left of home and one car height below the window: home
    // (300, 500), size 100 x 80 and a window height of 768 give (200, 848).
    const zj::misc::CVector2 away{m_home.x - size.x, GetWindowHeight() + size.y};
    const auto along = [&](float share) {
        SetPosition(m_home.x + (away.x - m_home.x) * share, m_home.y + (away.y - m_home.y) * share);
    };
    if (m_phase == kDrivingAway) {
        along(static_cast<float>(m_phaseTime) / static_cast<float>(m_awayDuration));
    } else if (m_phase == kAway) {
        SetPosition(away.x, away.y);
    } else if (m_phaseTime < m_backDuration && static_cast<float>(m_elapsed) < m_tripLength) {
        // The share falls from 1 to 0, which runs the first drive's path backwards.
        along(1.0f - static_cast<float>(m_phaseTime) / static_cast<float>(m_backDuration));
    } else {
        // Reached when either the drive or the trip has run out. The exact home comes before
        // OnBack, which gives the car's position to the coins.
        SetPosition(m_home.x, m_home.y);
        OnBack();
    }
}

void CCar::OnBack()
{
    // Parked first: from here on Update and FinishTripNow leave the trip alone, so its money is
    // paid once.
    m_state = kParked;
    if (m_moneyWidget != nullptr)
        m_moneyWidget->AddFlags(zj::gui::CBaseWidget::kHidden);
    if (m_gameScene != nullptr)
        m_gameScene->AddMoneyWithCoins(m_money, GetPosition());
    m_money = 0;
    PlayConfigSound(m_config["came_sound"]);
    HideProgress();
    if (m_levelImage != nullptr)
        m_levelImage->SetPaused(false);
    if (m_level < m_maxLevel)
        ShowUpgradeWidget(true);
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("car is back");
}

void CCar::FinishTripNow()
{
    if (m_state != kOnTrip)
        return;
    SetPosition(m_home.x, m_home.y);
    OnBack();
}

// Asking for more time than is left lengthens the trip, asking for less moves the elapsed time
// forward. At 4000 of 10000, 9 seconds make the length 13000, and 2 seconds make the elapsed time
// 8000.
void CCar::SetRemainingTripTime(float seconds)
{
    const auto remaining = static_cast<int32_t>(seconds * 1000.0f);
    if (m_tripLength < static_cast<float>(remaining + m_elapsed)) {
        m_tripLength = static_cast<float>(remaining + m_elapsed);
        if (m_progressBar != nullptr)
            m_progressBar->SetMaximum(static_cast<uint32_t>(std::max(static_cast<int32_t>(m_tripLength), 0)));
    } else {
        m_elapsed = static_cast<int32_t>(m_tripLength) - remaining;
        if (m_progressBar != nullptr)
            m_progressBar->SetValue(static_cast<uint32_t>(std::max(m_elapsed, 0)));
    }
    // The drives divide by their durations: never below 1 ms.
    if (m_phase == kDrivingAway) {
        // The remaining time has to hold both drives, so 2000 ms left with drives of 2000 cuts
        // each to 1000.
        if (remaining < m_awayDuration + m_backDuration)
            m_awayDuration = m_backDuration = HalfDrive(remaining);
    } else if (m_phase == kAway) {
        // A drive back as long as the time left makes StepPhase start it on the next update.
        if (remaining < m_backDuration)
            m_backDuration = std::max(remaining, 1);
    } else {
        m_backDuration = std::max(remaining, 1);
    }
}

void CCar::ShowArrow()
{
    if (m_arrow != nullptr)
        m_arrow->Show(true);
}

} // namespace game
