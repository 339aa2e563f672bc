/*
 * Runs the life of a dropped crystal: it pulses on the ground, blinks as a warning and vanishes,
 * or flies off when touched. CreateDropItem adds a clone to the scene and Init starts the pulse
 * and, if asked, the wait before the warning. From there finished actions drive it: Pulse restarts
 * itself, the wait leads to StartWarning and the blink to Expire, while Take can cut in with the
 * flight. Pulse, blink and flight share m_currentAction, so the one running is stopped before the
 * next begins.
 */
#include "game/level/DropItem.h"

#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "game/level/Product.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>

namespace game {

namespace {

constexpr uint32_t kPulseStepMs = 250;
constexpr uint32_t kPulseRestMs = 2000;
constexpr float kPulseAlpha = 0.8f;
constexpr float kPulseScale = 1.5f;
constexpr uint32_t kFlightMs = 100;

const Value& Settings() { return CConfigManager::GetInstance()->GetProductsSettings(); }

} // namespace

CDropItem::CDropItem(qe::CScene& scene) : CGameObject(scene)
{
}

// A copy shares nothing that runs, nor the child the original bound.
CDropItem::CDropItem(const CDropItem& other)
    : CGameObject(other), m_gameScene(other.m_gameScene), m_tapRadius(other.m_tapRadius),
      m_fadeSeconds(other.m_fadeSeconds)
{
}

CDropItem::~CDropItem() = default;

std::unique_ptr<qe::CSceneObject> CDropItem::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDropItem(*this));
}

bool CDropItem::HitTest(const platform::POINT& point) { return HitsTapSquare(*this, point, static_cast<float>(m_tapRadius)); }
bool CDropItem::OnTouch(const platform::POINT&) { return Take(); }
float CDropItem::GetDepthOffset() { return m_depthOffset + GetSize().y * 0.5f; }

void CDropItem::Init(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds)
{
    // Set first, because the pulse and the fade's wait below take their clock from the owner.
    SetOwner(scene);
    m_gameScene = scene;
    m_fadeSeconds = fadeSeconds;
    m_object = FindChild(zj::res::MakeKey("object"));
    SetPosition(point.x, point.y);
    SetFlags(0);
    if (m_object != nullptr) {
        m_object->SetFlags(0);
        // The depth is the lower edge of the picture, so an item further down the screen gets a
        // larger z.
        SetZ(m_object->GetPosition().y + m_object->GetSize().y * 0.5f);
        m_baseSize = m_object->GetSize();
    }
    if (Settings().HasKey("tap_radius"))
        m_tapRadius = Settings()["tap_radius"].AsInt();
    // The type check is what allows the static_cast.
    if (m_object != nullptr && m_object->GetType() == kTypeClip)
        static_cast<qe::CClipObject*>(m_object)->PlayFromStart();
    qe::CImageObject* fx = nullptr;
    if (TryGetImageChild(zj::res::MakeKey("fx"), &fx) && fx != nullptr) {
        fx->SetFlags(0);
        fx->SetPaused(true);
        fx->SetFrame(0);
        fx->SetPaused(false);
    }
    Pulse();
    // A fade time of 0 starts no wait, so the item lies there until it is taken.
    if (fadeSeconds != 0.0f) {
        // The warning is part of the fade time: 20 seconds with a warning of 5 wait 15000 ms. A
        // wait below one second is dropped and the blinking starts at once.
        const float wait = fadeSeconds - static_cast<float>(Settings()["warning_time"].AsInt());
        const uint32_t ms = wait < 1.0f ? 0u : qe::actions::DurationFromMilliseconds(wait * 1000.0);
        IActionListOwner* owner = GetOwner();
        m_fadeAction = RunAction(new qe::actions::CDelayAction(ms, owner != nullptr ? owner->GetClock() : nullptr),
            &OnFadeFinished);
    }
    PlaySoundOf("crystal_landing");
    if (scene != nullptr)
        scene->AddDropItem(this);
}

// Stops the blink as well when that is what m_currentAction holds, which StopRunning relies on.
void CDropItem::StopPulse()
{
    StopAction(m_currentAction);
    m_currentAction = nullptr;
    StopAction(m_pulseAlpha);
    m_pulseAlpha = nullptr;
}

void CDropItem::Pulse()
{
    StopPulse();
    if (m_object == nullptr)
        return;
    IActionListOwner* owner = GetOwner();
    zj::core::CClock* clock = owner != nullptr ? owner->GetClock() : nullptr;
    // This sequence has no callback: it lasts 250 + 250 + 2000 = 2500 ms like the scale sequence
    // below, whose end alone starts the next cycle for both.
    m_pulseAlpha = RunAction(new qe::actions::CSequenceAction(new qe::actions::CAlphaAction(m_object, 1.0f, kPulseAlpha, kPulseStepMs),
                  new qe::actions::CAlphaAction(m_object, kPulseAlpha, 1.0f, kPulseStepMs),
                  new qe::actions::CDelayAction(kPulseRestMs, clock)),
        nullptr);
    // From the size at Init: the last cycle left the object 1.5 times as large, and a
    // base taken from it would grow the crystal every cycle.
    m_object->SetSize(m_baseSize.x, m_baseSize.y);
    m_currentAction = RunAction(
        new qe::actions::CSequenceAction(new qe::actions::CScaleAction(m_object, kPulseScale, 1.0f, kPulseStepMs),
            new qe::actions::CScaleAction(m_object, 1.0f, kPulseScale, kPulseStepMs),
            new qe::actions::CDelayAction(kPulseRestMs, clock)),
        &OnPulseFinished);
}

void CDropItem::OnPulseFinished(CActionClient* client) { static_cast<CDropItem*>(client)->Pulse(); }
void CDropItem::OnFadeFinished(CActionClient* client)
{
    auto* item = static_cast<CDropItem*>(client);
    // The wait is over, so its handle is dropped and StopRunning will not try to stop it later.
    item->m_fadeAction = nullptr;
    item->StartWarning();
}

void CDropItem::StartWarning()
{
    // A pulse left running would end during the blink, and its callback would call Pulse, which
    // stops whatever m_currentAction holds.
    StopPulse();
    if (m_object != nullptr)
        m_currentAction = RunAction(MakeWarningBlink(m_object, SecondsToMs(Settings()["warning_time"])), &OnWarningFinished);
}

void CDropItem::OnWarningFinished(CActionClient* client) { static_cast<CDropItem*>(client)->Expire(); }

void CDropItem::Expire()
{
    if (m_gameScene != nullptr)
        m_gameScene->RemoveDropItem(this);
    RemoveFromScene();
}

bool CDropItem::Take()
{
    Lock();
    // Has to come before the flight starts: it ends the pulse, the blink and the wait, and leaves
    // m_currentAction empty for the test at the end.
    StopRunning();
    const zj::misc::CVector2 target = m_gameScene != nullptr ? m_gameScene->CollectDiamondDrop() : GetPosition();
    if (m_object != nullptr) {
        // The pulse or the blink may have been stopped halfway through a fade, so full alpha is
        // restored for the flight.
        m_object->SetAlpha(1.0f);
        m_currentAction = RunAction(
            new qe::actions::CMoveAction(m_object, m_object->GetPosition(), target, kFlightMs), &OnFlightFinished);
    }
    PlaySoundOf("product_take");
    // The item leaves the scene's list when its flight starts, not when it ends; the object itself
    // stays until OnFlightFinished.
    if (m_gameScene != nullptr)
        m_gameScene->RemoveDropItem(this);
    // Empty here means that no flight began, for example without an "object" child. No callback
    // would come then, so the item goes at once.
    if (!m_currentAction)
        RemoveFromScene();
    return true;
}

void CDropItem::OnFlightFinished(CActionClient* client) { static_cast<CDropItem*>(client)->RemoveFromScene(); }

// The fade's wait stops too, so that a taken item never starts blinking in flight.
void CDropItem::StopRunning()
{
    StopPulse();
    StopAction(m_fadeAction);
    m_fadeAction = nullptr;
}

void CDropItem::RemoveFromScene()
{
    if (m_removed)
        return;
    // Set before the rest, so that a second call, from whichever path, returns at the check above.
    m_removed = true;
    StopRunning();
    AddFlags(kFlagHidden);
    CGameObject::RemoveFromScene();
}

CDropItem* CreateDropItem(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds)
{
    CDropItem* item = CloneScenePrototype<CDropItem>(scene, "drop_item");
    if (item != nullptr) {
        // Added to the scene before Init, which starts actions and enters the item in the game
        // scene's list.
        scene->GetScene()->AddObject(item);
        item->Init(scene, point, fadeSeconds);
    }
    return item;
}

} // namespace game
