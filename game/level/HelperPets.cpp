/*
 * Moves two helper animals through small state machines on top of CPet, whose walking, landing and
 * actions they reuse. The cat leaves its walk for a product, takes it when the move ends and walks
 * on. The dog leaves its patrol for an enemy, corrects its course from Update and fights once it
 * is near enough; a timed action then brings it back. Both hold their quarry in m_target and
 * accept a new one only while walking about with that handle empty, so the end of an errand has to
 * reset it.
 */
#include "game/level/HelperPets.h"

#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/Product.h"
#include "qe/ImageObject.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kFightDepth = 10000.0f;

// The picture's animation speed for a walk at that speed (1 without a base speed).
float FactorFor(const CPet& pet, float speed)
{
    // Keeps the steps in proportion to the pace: a base speed of 0.05 and a speed of 0.15 give 3.
    // The check avoids a division by zero.
    const float base = pet.GetBaseSpeed();
    return base > 0.0f ? speed / base : 1.0f;
}

// Back to the own pace, walking on.
void WalkAtBaseSpeed(CPet& pet)
{
    pet.StopAction();
    pet.SetSpeed(pet.GetBaseSpeed());
    pet.SetAnimationFactor(1.0f);
    pet.ResumeWalking();
}

// Stopped, the shown picture held.
void Freeze(CPet& pet)
{
    pet.StopAction();
    if (qe::CImageObject* picture = pet.GetPicture())
        picture->SetPaused(true);
}

// Off to the point at the speed in units per second of the entry's key.
void HurryTo(CPet& pet, const char* speedKey, const zj::misc::CVector2& point)
{
    const float speed = pet.GetConfig()[speedKey].AsFloat() / 1000.0f;
    pet.SetSpeed(speed);
    pet.SetAnimationFactor(FactorFor(pet, speed));
    pet.WalkTo(point);
}

} // namespace

// ---- Cat

CCat::CCat(qe::CScene& scene) : CPet(scene)
{
}

// Only the CPet part is copied; state and target take their default initialisers, so a clone
// starts inactive and without a quarry.
CCat::CCat(const CCat& other) : CPet(other) {}
CCat::~CCat() = default;

std::unique_ptr<qe::CSceneObject> CCat::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCat(*this));
}

bool CCat::IsIdle() { return m_state == kWalking && !m_target; }
CProduct* CCat::GetTarget() { return m_target.GetAs<CProduct>(); }

void CCat::WalkOn()
{
    m_state = kWalking;
    WalkAtBaseSpeed(*this);
}

void CCat::OnLanded()
{
    CPet::OnLanded();
    WalkOn();
}

bool CCat::StartCollecting(CProduct* product)
{
    if (m_target || product == nullptr || m_state != kWalking)
        return false;
    StopAction();
    m_target = qe::CObjectHandle(product);
    m_state = kGoing;
    HurryTo(*this, "collect_speed", product->GetPosition());
    return true;
}

void CCat::OnMoveFinished()
{
    StopAction();
    if (m_state == kWalking) {
        ResumeWalking();
        return;
    }
    if (m_state != kGoing)
        return;
    PlayConfigSound("collect_sound");
    m_state = kDelivering;
    if (CProduct* product = GetTarget()) {
        // The handle is emptied before Take(), so a call of OnProductGone for this product in the
        // meantime finds no match and does not restart the walk.
        m_target.Reset();
        // A full depot leaves it lying where it is.
        product->Take();
    }
    // Also covers an arrival where the product no longer exists; a handle left set would make
    // StartCollecting refuse from then on.
    m_target.Reset();
    WalkOn();
}

void CCat::OnProductGone(CProduct* product)
{
    if (product == nullptr || GetTarget() != product)
        return;
    m_target.Reset();
    WalkOn();
}

void CCat::SetActive(bool active)
{
    if (active) {
        WalkOn();
        return;
    }
    m_state = kInactive;
    Freeze(*this);
}

// ---- Dog

CDog::CDog(qe::CScene& scene) : CPet(scene)
{
}

CDog::CDog(const CDog& other) : CPet(other) {}
CDog::~CDog() = default;

std::unique_ptr<qe::CSceneObject> CDog::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDog(*this));
}

bool CDog::IsIdle() { return m_state == kPatrolling && !m_target; }
CEnemy* CDog::GetTarget() { return m_target.GetAs<CEnemy>(); }

void CDog::StartLanding()
{
    m_state = kLanding;
    CPet::StartLanding();
}

void CDog::OnLanded()
{
    CPet::OnLanded();
    ResumePatrol();
}

void CDog::OnMoveFinished()
{
    // Between re-aims a dog at a stale point of its enemy wanders on at its pace.
    StopAction();
    ResumeWalking();
}

void CDog::StartChase(CEnemy* enemy)
{
    if (m_target || enemy == nullptr || m_state != kPatrolling)
        return;
    StopAction();
    m_target = qe::CObjectHandle(enemy);
    m_state = kChasing;
    // Counts the setting-off as an aim, so the first correction waits a full retrack_time.
    m_lastAim = GetClockValue();
    PlayConfigSound("bay_sound");
    HurryTo(*this, "attack_speed", enemy->GetPosition());
}

void CDog::Update()
{
    CPet::Update();
    if (!IsInPlay() || m_state != kChasing)
        return;
    CEnemy* enemy = GetTarget();
    if (enemy == nullptr || !enemy->IsCatchable()) {
        m_target.Reset();
        ResumePatrol();
        return;
    }
    const zj::misc::CVector2 from = GetPosition();
    const zj::misc::CVector2 to = enemy->GetPosition();
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    // The distance must be strictly below the radius: with a radius of 40, an enemy 30 across and
    // 20 down is about 36 away and the fight starts.
    if (static_cast<float>(m_config["attack_radius"].AsInt()) > distance) {
        Fight();
        return;
    }
    const int32_t now = GetClockValue();
    // Configured in seconds: 0.5 becomes 500 ms, so after an aim at 2000 the next one comes in the
    // first update later than 2500.
    const auto retrack = static_cast<int32_t>(m_config["retrack_time"].AsFloat() * 1000.0f);
    if (now > retrack + m_lastAim) {
        m_lastAim = now;
        Retrack();
    }
}

void CDog::Retrack()
{
    CEnemy* enemy = GetTarget();
    if (enemy == nullptr)
        return;
    StopAction();
    WalkTo(enemy->GetPosition());
}

void CDog::Fight()
{
    CEnemy* enemy = GetTarget();
    if (enemy == nullptr)
        return;
    StopAction();
    SetDepthFromY(false);
    SetZ(GetZ() + kFightDepth);
    m_state = kFighting;
    const zj::misc::CVector2 at = enemy->GetPosition();
    SetPosition(at.x, at.y);
    ShowPicture("_battle");
    if (m_picture != nullptr) {
        m_picture->SetPaused(false);
        m_picture->RewindAnimation();
    }
    PlayConfigSound("fight_sound");
    // The fight lasts one run of the picture's animation, or 0 ms without a picture. A negative
    // length is raised to 0, as the unsigned cast would turn it into a wait of weeks.
    const int32_t length = m_picture != nullptr ? std::max(m_picture->GetAnimationLength(), 0) : 0;
    RunAction(new qe::actions::CDelayAction(static_cast<uint32_t>(length),
                  m_gameScene != nullptr ? m_gameScene->GetClock() : nullptr),
        &OnFightDone);
    enemy->Cage();
}

void CDog::OnFightDone(CActionClient* client) { static_cast<CDog*>(client)->OnFightFinished(); }

void CDog::OnFightFinished()
{
    m_target.Reset();
    ResumePatrol();
}

// Leaves m_target alone: whoever ends a chase or a fight resets it first, or the patrolling dog
// would not count as idle.
void CDog::ResumePatrol()
{
    SetDepthFromY(true);
    m_state = kPatrolling;
    WalkAtBaseSpeed(*this);
}

void CDog::OnEnemyGone(CEnemy* enemy)
{
    if (enemy == nullptr || !m_target || GetTarget() != enemy)
        return;
    m_target.Reset();
    ResumePatrol();
}

void CDog::SetActive(bool active)
{
    if (active) {
        ResumePatrol();
        return;
    }
    m_state = kInactive;
    Freeze(*this);
}

} // namespace game
