/*
 * Keeps a count of cage parts that taps raise and time lowers, and slows the enemy by it.
 * CreateCage clones a scene prototype, takes its figures from the shop, queues it in the scene and
 * attaches it to the enemy. After that the count changes only in AddTaps, which Update also calls
 * with -1 when the crash time has run out. The enemy is held by a handle and has to be tested for
 * null at each use.
 */
#include "game/level/Cage.h"

#include "engine/core/Clock.h"
#include "game/app/GameAccessors.h"
#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/ObjectKinds.h"
#include "game/profile/ClientShop.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <algorithm>

namespace game {

namespace {

constexpr int32_t kHunterBear = 1;
constexpr int32_t kHunterFerret = 2;

// Seconds of a server record in ms, never below 0.
int32_t Milliseconds(float seconds) { return static_cast<int32_t>(std::max(seconds, 0.0f) * 1000.0f); }

} // namespace

CCage::CCage(qe::CScene& scene) : CGameObject(scene)
{
}

// A copy is attached to nothing: its image is bound by Attach.
CCage::CCage(const CCage& other)
    : CGameObject(other), m_hunterLevel(other.m_hunterLevel), m_partsNeeded(other.m_partsNeeded),
      m_crashTimePerPart(other.m_crashTimePerPart), m_holdTime(other.m_holdTime), m_crashAllTime(other.m_crashAllTime)
{
}

CCage::~CCage() = default;

// The copy takes over the level's figures but starts idle, with no parts, enemy or clock.
std::unique_ptr<qe::CSceneObject> CCage::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCage(*this));
}

CCage* CCage::CreateCage(CGameScene* scene, CPet* object, zj::core::CClock* clock)
{
    if (scene == nullptr || scene->GetScene() == nullptr)
        return nullptr;
    const bool bear = IsBear(object);
    auto* enemy = dynamic_cast<CEnemy*>(object);
    // Both tests come before the cloning, so no prototype is copied for an object that cannot be
    // caged.
    if (enemy == nullptr || (!bear && !IsFerret(object)))
        return nullptr;
    CCage* cage = CloneScenePrototype<CCage>(scene, bear ? "cage_bear" : "cage_ferret");
    if (cage == nullptr)
        return nullptr;
    cage->LoadHunterLevel(bear ? kHunterBear : kHunterFerret);
    scene->GetScene()->AddObjectBefore(cage, enemy);
    cage->Attach(enemy, clock);
    return cage;
}

// A missing shop or hunter changes nothing. When the hunter is there but has no record for its
// level, m_hunterLevel is set and the other figures stay as they were.
void CCage::LoadHunterLevel(int32_t kind)
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopHunter* hunter = shop != nullptr ? shop->FindHunter(kind) : nullptr;
    if (hunter == nullptr)
        return;
    m_hunterLevel = hunter->level;
    const auto record = std::find_if(hunter->levels.begin(), hunter->levels.end(),
        [this](const profile::HunterLevel& level) { return level.level == m_hunterLevel; });
    if (record == hunter->levels.end())
        return;
    // Server figures: at least one part, so that a cage is never full before a tap.
    m_partsNeeded = std::max(record->countParts, 1);
    m_crashTimePerPart = Milliseconds(record->timeCrashPart);
    m_crashAllTime = Milliseconds(record->timeCrashAll);
    m_holdTime = Milliseconds(record->holdTime);
}

void CCage::Attach(CEnemy* enemy, zj::core::CClock* clock)
{
    m_enemy = qe::CObjectHandle(enemy);
    m_clock = clock;
    m_cageImage = GetImageChild(zj::res::MakeKey("cage_build01"));
    if (m_cageImage != nullptr) {
        m_cageImage->ClearFlags(kHiddenFlags);
        // The image is paused because its frame stands for the number of parts and must not play
        // on by itself.
        m_cageImage->SetPaused(true);
        m_cageImage->SetFrame(0);
    }
}

CEnemy* CCage::GetEnemy() const { return m_enemy.GetAs<CEnemy>(); }

int32_t CCage::Now() const { return m_clock != nullptr ? m_clock->total : 0; }

void CCage::AddTaps(int32_t n)
{
    // Its enemy gone (removed in this very frame, say), the cage has nothing to hold.
    CEnemy* enemy = GetEnemy();
    if (enemy == nullptr)
        return;
    // The first tap starts the loss timer, which gives the player one full crash time; later taps
    // leave the timer alone.
    if (m_state == kIdle) {
        m_lastCrash = Now();
        m_state = kBuilding;
        if (m_cageImage != nullptr)
            m_cageImage->SetFrame(0);
    }
    m_parts += n;
    // The share of parts still missing becomes the enemy's speed: with 5 needed, 2 parts give 0.6,
    // a full cage gives 0 and an empty one gives 1, the full speed again.
    const float slowdown = m_parts < m_partsNeeded
        ? static_cast<float>(m_partsNeeded - m_parts) / static_cast<float>(m_partsNeeded) : 0.0f;
    enemy->SetSpeedFactor(slowdown);
    if (m_parts <= 0) {
        m_state = kIdle;
        m_parts = 0;
        if (m_cageImage != nullptr)
            m_cageImage->SetFrame(0);
        enemy->ReleaseFromCage();
    } else if (m_parts >= m_partsNeeded) {
        enemy->Cage();
    } else if (m_cageImage != nullptr) {
        // The first part shows frame 0, so with 5 needed, parts 1 to 4 show frames 0 to 3.
        m_cageImage->SetFrame(static_cast<uint32_t>(m_parts - 1));
    }
}

void CCage::Update()
{
    CGameObject::Update();
    if (m_state != kBuilding || m_clock == nullptr)
        return;
    const int32_t now = Now();
    // At most one part goes per update, and the timer restarts from now: with a crash time of 1000
    // and a last loss at 5000, an update at 7600 takes one part and the next falls due at 8600.
    if (now >= m_lastCrash + m_crashTimePerPart) {
        m_lastCrash = now;
        AddTaps(-1);
    }
}

void CCage::SetPosition(float x, float y) { qe::CGroupObject::SetPosition(x, y); }

void CCage::RemoveFromScene()
{
    // With the handle empty, a late AddTaps returns at once and leaves the enemy alone.
    m_enemy.Reset();
    CGameObject::RemoveFromScene();
}

} // namespace game
