/*
 * Takes a vehicle from its hidden setup through the fall to its parked place. SetUpTransport reads
 * the configuration and prepares the image and the trip bar out of sight, StartLanding shows the
 * vehicle and starts the fall, and OnLanded parks it. m_state ties these together: the dialog
 * event and both upgrade steps need kParked.
 */
#include "game/level/Transport.h"

#include "engine/core/Clock.h"
#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "game/level/SceneWidgets.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

namespace game {

CTransport::CTransport(qe::CScene& scene, int32_t transportId, int32_t dialogEvent, bool lockedWhileFalling)
    : CFarmBuilding(scene), m_transportId(transportId), m_dialogEvent(dialogEvent),
      m_lockedWhileFalling(lockedWhileFalling)
{
}

// State, home and trip bar are not copied, so the copy begins with state 0 and no bar until it
// gets its own SetUpTransport.
CTransport::CTransport(const CTransport& other)
    : CFarmBuilding(other), m_config(other.m_config), m_transportId(other.m_transportId),
      m_dialogEvent(other.m_dialogEvent), m_lockedWhileFalling(other.m_lockedWhileFalling)
{
}

CTransport::~CTransport() = default;

void CTransport::SetUpTransport(const char* upgradeWidget, int32_t level)
{
    m_config = CConfigManager::GetInstance()->GetTransport(m_transportId);
    // The configured number is scaled down by 1000, so 500 is kept as 0.5.
    m_fallingSpeed = m_config["falling_speed"].AsFloat() / 1000.0f;
    BindUpgradeWidget(upgradeWidget);
    SetLevel(level);
    // Hidden only after SetLevel, which shows the image of the level; StartLanding clears the flag
    // again.
    if (m_levelImage != nullptr)
        m_levelImage->AddFlags(kFlagHidden);
    ShowUpgradeWidget(false);
    m_progressBar = CloneScenePrototype<CSceneProgressBar>(&GetScene(), "progress_transport");
    // Without the prototype the vehicle works with no bar, and StartProgress and HideProgress then
    // do nothing.
    if (m_progressBar == nullptr)
        return;
    const Value& at = m_config["progress_bar_pos"];
    m_progressBar->SetPosition(at["x"].AsFloat(), at["y"].AsFloat());
    m_progressBar->SetZ(kOverlayDepth);
    m_progressBar->AddFlags(kFlagHidden);
    GetScene().AddObject(m_progressBar);
}

void CTransport::StartProgress(uint32_t maximum)
{
    if (m_progressBar == nullptr)
        return;
    m_progressBar->SetMaximum(maximum);
    m_progressBar->SetValue(0);
    m_progressBar->ClearFlags(kFlagHidden);
}

void CTransport::HideProgress()
{
    if (m_progressBar != nullptr)
        m_progressBar->AddFlags(kFlagHidden);
}

int32_t CTransport::Now() const
{
    const zj::core::CClock* clock = m_gameScene != nullptr ? m_gameScene->GetClock() : nullptr;
    return clock != nullptr ? clock->total : 0;
}

void CTransport::StartLanding()
{
    // Read before the base class starts its landing, so the fall ends where the vehicle was
    // placed, whatever that call does to the position.
    const zj::misc::CVector2 home = GetPosition();
    CGameObject::StartLanding();
    m_state = kFalling;
    StartFall(home);
    ClearFlags(kFlagHidden | kFlagNoTouch);
    if (m_lockedWhileFalling)
        Lock();
    if (m_levelImage != nullptr)
        m_levelImage->ClearFlags(kFlagHidden);
}

void CTransport::OnLanded()
{
    CGameObject::OnLanded();
    FinishFall();
    // Set before FireLanded, so that whatever reacts to the landing already finds the vehicle
    // parked.
    m_state = kParked;
    FireLanded();
}

bool CTransport::OnTouch(const platform::POINT&)
{
    if (m_gameScene == nullptr || m_gameScene->GetGameWindow() == nullptr)
        return false;
    // A falling or travelling vehicle still takes the tap but sends no event.
    if (m_state == kParked)
        m_gameScene->SendEvent(m_dialogEvent);
    return true;
}

void CTransport::Upgrade()
{
    if (m_state == kParked)
        CFarmBuilding::Upgrade();
}

void CTransport::ApplyUpgrade()
{
    // Tested here as well as in Upgrade, since ApplyUpgrade can be called directly.
    if (m_state == kParked)
        CFarmBuilding::ApplyUpgrade();
}

} // namespace game
