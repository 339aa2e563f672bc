/*
 * Drives an enemy through its states, from landing to being stored in the depot or running off the
 * screen. Landing starts the walk, taps build a cage, and Cage turns the enemy into a caged
 * picture with a hold time. From there a tap sends it to the depot, while Update watches the clock
 * and moves it on to breaking and then to RunAway. Ferrets add a target handle and a pause to look
 * around, bears an attack cooldown, and the limited kinds a second timer that leads to the same
 * RunAway. Most methods test m_state first, so state changes must come before the calls that
 * depend on them.
 */
#include "game/level/Enemy.h"

#include "engine/core/BaseAudioManager.h"
#include "game/app/ConfigManager.h"
#include "game/level/AreaProduce.h"
#include "game/level/Cage.h"
#include "game/level/Depot.h"
#include "game/level/GameScene.h"
#include "game/level/ObjectKinds.h"
#include "game/level/Product.h"
#include "game/level/SceneWidgets.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientLevels.h"
#include "platform/crt/Rand.h"
#include "game/profile/RandomRange.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/RotateAction.h"
#include "qe/actions/ScaleAction.h"

#include <algorithm>

namespace game {

using zj::misc::CVector2;
using zj::sound::CBaseAudioManager;

namespace {

// The object id whose cage Update places kCageLift higher than the enemy's own position; other ids
// get the cage at the same y.
constexpr int32_t kPlainBear = 7;
constexpr float kCageLift = 25.0f;
constexpr float kDepotScale = 0.4f;
constexpr int32_t kDepotRotation = 60;
constexpr float kBreakingVolume = 0.5f;

// A duration of the configuration in ms; one below 0 counts as 0.
uint32_t Duration(const Value& config, const char* key)
{
    // The clamp has to come before the cast: -1 turned straight into uint32_t would be a duration
    // of 4294967295 ms.
    return static_cast<uint32_t>(std::max(config[key].AsInt(), 0));
}

zj::res::CAssetKey SoundSetting(const char* key)
{
    return zj::res::MakeKey(CConfigManager::GetInstance()->GetSoundSettings()[key].AsString());
}

} // namespace

CEnemy::CEnemy(qe::CScene& scene) : CPet(scene)
{
}

// The copy has no cage, arrow binding or breaking sound of its own yet.
CEnemy::CEnemy(const CEnemy& other)
    : CPet(other), m_safeRadius(other.m_safeRadius), m_canEscape(other.m_canEscape)
{
}

CEnemy::~CEnemy()
{
    // The audio manager plays the sound on its own, so it would outlast the enemy if it were not
    // stopped here. The cage handle is merely let go; taking the cage off the scene is the work of
    // RemoveFromScene.
    StopBreakingSound();
    m_cage.Reset();
}

std::unique_ptr<qe::CSceneObject> CEnemy::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CEnemy(*this));
}

CCage* CEnemy::GetCage() const { return m_cage.GetAs<CCage>(); }
bool CEnemy::IsBearKind() const { return game::IsBearKind(GetId()); }
bool CEnemy::IsActive() { return m_state != kInactive; }
bool CEnemy::IsCatchable() { return m_state == kWalking || m_state == kBearWalking || m_state == kStealing; }

// Unlike IsCatchable, this accepts a cage under construction, so that the second and later taps of
// OnTouch still reach the cage.
bool CEnemy::IsCageable()
{
    return m_state == kWalking || m_state == kBearWalking || m_state == kCageBuilding || m_state == kStealing;
}

int CEnemy::GetSafeRadius() { return m_safeRadius; }

float CEnemy::FactorFor(float speed) const
{
    // A walk at 0.06 with a base speed of 0.03 gives 2, so the legs move twice as fast as at the
    // normal pace.
    const float base = GetBaseSpeed();
    return base > 0.0f ? speed / base : 1.0f;
}

void CEnemy::LoadConfig(const Value& config)
{
    // The base goes first, because the lines below read m_config and not the argument.
    CPet::LoadConfig(config);
    m_safeRadius = m_config["safe_radius"].AsInt();
    qe::CImageObject* arrow = nullptr;
    if (m_gameScene != nullptr && m_gameScene->GetScene() != nullptr)
        m_gameScene->GetScene()->TryGetImageObject(zj::res::MakeKey("enemy_arrow"), &arrow);
    // Without a level scene, or when the image found is of another type, this ends as null, and
    // the users of m_arrow test for that. The level scene therefore has to be set before the
    // configuration is loaded.
    m_arrow = dynamic_cast<CArrowPointer*>(arrow);
    if (m_arrow != nullptr)
        m_arrow->SetScene(m_gameScene);
}

CVector2 CEnemy::GetLandingPoint()
{
    const Value& positions = m_config["fall_positions"];
    const int count = positions.Size();
    if (count <= 0)
        return {0, 0};
    // Bounded by the list's own count, whatever the draw.
    const int index = std::clamp(RandomInRange(0, count), 0, count - 1);
    // With four positions the valid indexes are 0 to 3, so a draw of 4 is pulled back to 3.
    const Value& point = positions[index];
    return {static_cast<float>(point["x"].AsInt()), static_cast<float>(point["y"].AsInt())};
}

void CEnemy::OnLanded()
{
    CPet::OnLanded();
    Unlock();
    // The state is set before the walk resumes, so that the walk starts in the state of its kind.
    m_state = WalkingState();
    ResumeWalking();
    if (m_arrow != nullptr)
        m_arrow->SetZ(static_cast<float>(GetScene().GetSize().second));
    // Dated back by one full interval so that a bear may scream in its first active Update:
    // landing at 10000 with an interval of 4000 stores 6000, and 10000 >= 6000 + 4000 already
    // holds.
    m_lastScream = Now() - m_config["scream_time"].AsInt();
}

void CEnemy::Update()
{
    CPet::Update();
    if (!IsActive())
        return;
    const int32_t now = Now();
    // Ferrets do not pass this test, since their walking state is kWalking. The next interval
    // counts from now, so a long gap between updates gives one scream and not a series.
    if (m_state == kBearWalking && now >= m_lastScream + m_config["scream_time"].AsInt()) {
        m_lastScream = now;
        PlayConfigSound("scream_sound");
    }
    const CVector2 at = GetPosition();
    if (CCage* cage = GetCage()) {
        // The cage is an object of its own and does not follow the enemy by itself, so its place
        // and depth are renewed here, one step in front.
        cage->SetPosition(at.x, GetId() == kPlainBear ? at.y - kCageLift : at.y);
        cage->SetZ(GetZ() + 1);
    }
    if (m_arrow != nullptr && !m_arrow->HasFlag(kFlagHidden)) {
        const CVector2 size = m_arrow->GetSize();
        m_arrow->SetPosition(at.x + size.x / 4, at.y + size.y / 4);
    }
    // The hold time runs from Cage and the breaking time from StartCageBreaking. Caged at 5000
    // with a hold of 3000, the enemy begins to break out in the first Update at 8000 or later. The
    // else leaves RunAway to a later Update, even with a breaking time of 0. With m_canEscape
    // false the enemy stays caged until something else changes its state.
    if (m_state == kCaged && m_canEscape && now >= m_cagedTime + m_holdDuration)
        StartCageBreaking();
    else if (m_state == kCageBreaking && now >= m_breakingStart + m_breakingDuration)
        RunAway();
}

bool CEnemy::OnTouch(const platform::POINT& point)
{
    // With grass priority on, the produce area gets the tap first, and the enemy sees it when the
    // area declines.
    if (m_gameScene != nullptr && m_gameScene->GetGrassPriority() && m_gameScene->GetAreaProduce() != nullptr &&
        m_gameScene->GetAreaProduce()->OnTouch(point))
        return true;
    if (IsCageable()) {
        EnsureCage();
        // Set before the tap is added, so that a state change made while AddTaps runs is not
        // overwritten. The cage is fetched again because EnsureCage can leave none.
        m_state = kCageBuilding;
        if (CCage* cage = GetCage())
            cage->AddTaps(1);
        PlayConfigSound("cage_sound");
        return true;
    }
    if (m_state != kCaged && m_state != kCageBreaking)
        return false;
    // When the depot refuses, the tap is passed on to the well or the grass under it; it counts as
    // handled in both cases.
    if (!StoreInDepot() && m_gameScene != nullptr)
        m_gameScene->TouchWellOrGrass(point);
    if (m_arrow != nullptr && !m_arrow->HasFlag(kFlagHidden))
        m_arrow->Hide();
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("enemy catched");
    return true;
}

void CEnemy::EnsureCage()
{
    if (GetCage() != nullptr || m_gameScene == nullptr)
        return;
    m_cage = qe::CObjectHandle(CCage::CreateCage(m_gameScene, this, m_gameScene->GetClock()));
}

void CEnemy::DropCage()
{
    // Removed from the scene first: resetting the handle alone would lose the way to a cage still
    // standing there.
    if (CCage* cage = GetCage())
        cage->RemoveFromScene();
    m_cage.Reset();
}

void CEnemy::StopBreakingSound()
{
    // An id of -1 means that no breaking sound is held. It is restored even without an audio
    // manager, so StartCageBreaking can start a new sound later.
    if (m_breakingSound == -1)
        return;
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Stop(m_breakingSound, 0);
    m_breakingSound = -1;
}

void CEnemy::Cage()
{
    // An enemy already breaking out passes this test: its sound stops, and the hold time starts
    // over.
    if (m_state == kCaged || m_state == kToDepot || m_state == kRunningAway)
        return;
    EnsureCage();
    // The cage object is needed here for its two durations, even if it was made a moment ago. They
    // must be read before DropCage takes it away; from then on the "_caged" picture stands for it.
    if (CCage* cage = GetCage()) {
        m_breakingDuration = cage->GetCrashAllTime();
        m_holdDuration = cage->GetHoldTime();
    }
    DropCage();
    StopBreakingSound();
    m_cagedTime = Now();
    StopAction();
    m_state = kCaged;
    ShowPicture("_caged");
    if (m_picture != nullptr) {
        // Frozen on its first frame while the enemy is held; StartCageBreaking lets the same
        // picture run.
        m_picture->SetPaused(true);
        m_picture->SetFrame(0);
    }
    PlayConfigSound("cage_final_sound");
}

void CEnemy::StartCageBreaking()
{
    m_state = kCageBreaking;
    CBaseAudioManager* audio = zj::sound::GetAudioManager();
    // The id is kept in m_breakingSound, as StopBreakingSound needs it to end the sound; testing
    // for -1 first avoids losing an id still in use.
    if (m_breakingSound == -1 && audio != nullptr) {
        const zj::res::CAssetKey sound = SoundSetting("cage_breaking");
        audio->SetTypeVolume(sound, kBreakingVolume);
        constexpr int kKeep = CBaseAudioManager::kKeepTypeValue;
        m_breakingSound = audio->PlayInGroup(sound, zj::res::MakeKey("game"), kKeep, kKeep, kKeep, -1, kKeep);
    }
    m_breakingStart = Now();
    if (qe::CImageObject* caged = GetNamedPicture("_caged"))
        caged->SetPaused(false);
}

// Reached from Update after the breaking time and, for the limited kinds, also from their timer,
// so the cage, the action and the sound may each be present or absent.
void CEnemy::RunAway()
{
    m_state = kRunningAway;
    DropCage();
    StopAction();
    StopBreakingSound();
    PlayConfigSound("runaway_sound");
    const CVector2 at = GetPosition();
    const int32_t width = GetScene().GetSize().first;
    // The enemy leaves by the nearer side at its own height, ending 100 beyond the edge. On a
    // scene 1000 wide, x = 400 leads to -100 and x = 600 to 1100.
    const CVector2 target{at.x <= static_cast<float>(width) / 2 ? -100.0f : static_cast<float>(width) + 100.0f, at.y};
    SetPicture(GetDirectionPicture(GetDirectionTo(target)));
    // Without a picture there is nothing to move and no action to report an end, so the run is
    // finished at once; otherwise the enemy would stay on the scene.
    if (m_picture == nullptr) {
        OnRunAwayFinished();
        return;
    }
    m_picture->SetPaused(false);
    // The picture does the moving, while the enemy's own position stays where it was.
    RunAction(new qe::actions::CMoveAction(m_picture, m_picture->GetPosition(), target,
                  Duration(m_config, "runaway_speed")),
        &OnRunAwayDone);
}

// The cast holds because RunAway starts its action on the enemy itself, which is the client handed
// back here.
void CEnemy::OnRunAwayDone(CActionClient* client) { static_cast<CEnemy*>(client)->OnRunAwayFinished(); }

void CEnemy::OnRunAwayFinished()
{
    HidePicture(m_picture);
    RemoveFromScene();
}

bool CEnemy::StoreInDepot()
{
    CDepot* depot = m_gameScene != nullptr ? m_gameScene->GetDepot() : nullptr;
    // StoreGoods changes the depot, so it stands last in the chain: an enemy already on its way is
    // not stored twice. The goods are booked now, before the flight, and the arrival is reported
    // by OnStoredInDepot.
    const bool stored = depot != nullptr && m_state != kToDepot &&
        depot->StoreGoods(m_config["product"].AsInt(), m_config["goal"].AsInt(), 1) > 0;
    if (!stored) {
        if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
            constexpr int kKeep = CBaseAudioManager::kKeepTypeValue;
            audio->Play(SoundSetting("action_fail"), kKeep, kKeep, kKeep, kKeep, kKeep);
        }
        return false;
    }
    if (m_picture != nullptr)
        m_picture->SetPaused(true);
    // From here on Cage does nothing, Update no longer starts a breakout, and the limited kinds'
    // timer is refused by MayRunAway.
    m_state = kToDepot;
    StopBreakingSound();
    PlayConfigSound("store_sound");
    const uint32_t ms = Duration(m_config, "depot_time");
    StopAction();
    // The three parts share one duration, so the enemy reaches the depot just as it finishes
    // shrinking and turning.
    RunStored(new qe::actions::CParallelAction(new qe::actions::CMoveAction(this, depot->GetPosition(), ms),
                  new qe::actions::CScaleAction(this, kDepotScale, ms),
                  new qe::actions::CRotateAction(this, kDepotRotation, ms)),
        &OnStoreDone);
    return true;
}

void CEnemy::OnStoreDone(CActionClient* client) { static_cast<CEnemy*>(client)->OnStoredInDepot(); }

void CEnemy::OnStoredInDepot()
{
    if (CDepot* depot = m_gameScene != nullptr ? m_gameScene->GetDepot() : nullptr)
        depot->OnProductArrived(m_config["product"].AsInt());
    RemoveFromScene();
}

void CEnemy::ReleaseFromCage()
{
    StopAction();
    // Activation brings the state back from the cage to the walk of its kind and starts moving
    // again.
    SetActive(true);
    DropCage();
}

void CEnemy::RemoveFromScene()
{
    // The cage and the sound live outside the enemy, so they are cleared before the base takes the
    // enemy itself away.
    StopAction();
    DropCage();
    StopBreakingSound();
    CPet::RemoveFromScene();
}

void CEnemy::SetActive(bool active)
{
    // Switching on leads to the walking state whatever the state was before. Switching off stops
    // the action and freezes the picture, and Update then does no more than the base's part.
    if (active) {
        m_state = WalkingState();
        ResumeWalking();
        return;
    }
    StopAction();
    if (m_picture != nullptr)
        m_picture->SetPaused(true);
    m_state = kInactive;
}

void CEnemy::OnMoveFinished()
{
    StopAction();
    ResumeWalking();
}

// ---- Bears

CBear::CBear(qe::CScene& scene) : CEnemy(scene)
{
}

CBear::CBear(const CBear& other) : CEnemy(other), m_attackCooldown(other.m_attackCooldown) {}
CBear::~CBear() = default;

std::unique_ptr<qe::CSceneObject> CBear::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CBear(*this));
}

bool CBear::CanAttack() { return m_state == kBearWalking && m_attackCooldown == 0; }

// Does not ask CanAttack itself; the caller has to. Without a levels client the cooldown is 0, so
// the bear may strike again at once.
void CBear::Attack()
{
    PlayConfigSound("activate_sound");
    profile::CClientLevels* levels = GetLevelsClient();
    m_attackCooldown = levels != nullptr ? std::max(levels->GetBearAttackTimeout(), 0) : 0;
}

void CBear::Update()
{
    CEnemy::Update();
    const int32_t delta = m_gameScene != nullptr ? m_gameScene->GetTimer().GetDelta() : 0;
    // Both clamps serve the == 0 test in CanAttack: a cooldown of 30 with a delta of 50 ends at 0
    // and not at -20, and a negative delta cannot lengthen it.
    m_attackCooldown = std::max(m_attackCooldown - std::max(delta, 0), 0);
}

// ---- Ferrets

CFerret::CFerret(qe::CScene& scene) : CEnemy(scene)
{
}

// The copy has no target or look of its own yet.
CFerret::CFerret(const CFerret& other) : CEnemy(other) {}

// A look still pending holds a callback to this ferret, so it is stopped before the ferret goes.
CFerret::~CFerret() { DropLookAction(); }

std::unique_ptr<qe::CSceneObject> CFerret::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CFerret(*this));
}

bool CFerret::CanSteal()
{
    // By the values of State, 0 to 3 and 8 pass while 4 to 7, from caged to running away, are
    // refused. Reordering the enum would change this test.
    return !m_target && (m_state < kCaged || m_state > kRunningAway);
}

CProduct* CFerret::GetTarget() { return m_target.GetAs<CProduct>(); }

void CFerret::DropLookAction()
{
    if (!m_lookAction)
        return;
    // The member is emptied before the stop, so code that runs during the stop finds no look
    // action left, and the local copy keeps the action alive until then.
    const qe::actions::CActionPtr look = std::move(m_lookAction);
    m_lookAction = nullptr;
    CActionClient::StopAction(look);
}

bool CFerret::StartStealing(CProduct* product)
{
    // CanSteal is virtual, so a limited ferret without its ability is turned away here too.
    if (product == nullptr || !CanSteal())
        return false;
    StopAction();
    DropLookAction();
    m_state = kStealing;
    m_target = qe::CObjectHandle(product);
    // The setting is a thousand times the unit of the walk: 60 becomes 0.06, and with a base speed
    // of 0.03 the animation factor is 2.
    const float speed = m_config["stealing_speed"].AsFloat() / 1000.0f;
    SetSpeed(speed);
    SetAnimationFactor(FactorFor(speed));
    WalkTo(product->GetPosition());
    return true;
}

void CFerret::OnMoveFinished()
{
    StopAction();
    // The end of an ordinary walk leads to a look around. The end of a stealing walk takes the
    // product if it still exists, and goes back to walking either way.
    if (m_state != kStealing) {
        LookAround();
        return;
    }
    if (CProduct* product = GetTarget()) {
        PlayConfigSound("steal_sound");
        // Forgotten first: the scene's word that the product is gone finds nothing to stop.
        m_target.Reset();
        product->Steal();
    }
    StopStealing();
}

void CFerret::LookAround()
{
    // A ferret whose cage is being built stays where it is, with no new look and no new walk.
    if (m_state == kCageBuilding)
        return;
    StopAction();
    SetSpeed(GetBaseSpeed());
    SetAnimationFactor(1.0f);
    const int32_t direction = GetDirection();
    // Directions 3, 5 and 7 look right, 0 and 1 draw a side at random, and the others look left. A
    // second draw picks one of two looks for that side.
    bool right = direction == 3 || direction == 5 || direction == 7;
    if (direction == 0 || direction == 1)
        right = (platform::crt::rand() & 1) != 0;
    const bool first = (platform::crt::rand() & 1) != 0;
    const char* suffix = right ? (first ? "_look1_right" : "_look2_right") : (first ? "_look1_left" : "_look2_left");
    ShowPicture(suffix);
    DropLookAction();
    // The pause lasts as long as the animation. With no picture, or a negative length, it is 0 and
    // the ferret walks on without waiting.
    const int32_t length = m_picture != nullptr ? std::max(m_picture->GetAnimationLength(), 0) : 0;
    m_lookAction = RunAction(new qe::actions::CDelayAction(static_cast<uint32_t>(length),
                                 m_gameScene != nullptr ? m_gameScene->GetClock() : nullptr),
        &OnLookDone);
    if (m_picture != nullptr) {
        m_picture->SetPaused(false);
        m_picture->RewindAnimation();
    }
}

void CFerret::OnLookDone(CActionClient* client) { static_cast<CFerret*>(client)->OnLookAroundFinished(); }

void CFerret::OnLookAroundFinished()
{
    // The action has just ended by itself, so it is forgotten and not stopped. If the ferret was
    // caged during the look, the state test keeps it from walking off.
    m_lookAction = nullptr;
    if (m_state == kStealing || m_state == kWalking)
        ResumeWalking();
}

void CFerret::StopStealing()
{
    // A ferret caged on its way to the product is no longer stealing, and without this test it
    // would start walking again inside the cage.
    if (m_state != kStealing)
        return;
    m_state = kWalking;
    DropLookAction();
    StopAction();
    SetSpeed(GetBaseSpeed());
    SetAnimationFactor(1.0f);
    ResumeWalking();
}

void CFerret::OnProductGone(CProduct* product)
{
    // The null test matters: a ferret without a target has a null GetTarget, which would otherwise
    // match a null product.
    if (product == nullptr || GetTarget() != product)
        return;
    m_target.Reset();
    StopStealing();
}

void CFerret::DropTarget()
{
    m_target.Reset();
    StopStealing();
}

void CFerret::ReleaseFromCage()
{
    // Cleared before the ferret walks again, because CanSteal refuses as long as a target is held.
    m_target.Reset();
    CEnemy::ReleaseFromCage();
}

// ---- The limited kinds

void CRunAwayTimer::Start(CEnemy& enemy)
{
    enemy.ShowChild(zj::res::MakeKey("symbol"));
    m_timer.SetTimeSource(enemy.GetGameScene() != nullptr ? enemy.GetGameScene()->GetClock() : nullptr);
    m_timer.SetDuration(enemy.GetConfig()["runaway_time"].AsInt());
    // The callback keeps a reference to the enemy, so the enemy must outlive the timer or stop it;
    // the limited kinds hold the timer as a member and stop it in their destructors. The call is
    // virtual and lands in their own RunAway.
    m_timer.SetCallback([&enemy] { enemy.RunAway(); });
    m_timer.Restart();
}

bool CRunAwayTimer::MayRunAway(CEnemy& enemy)
{
    // The breakout and the timer can both ask for the run. The first one sets kRunningAway, so the
    // second is refused here.
    const int32_t state = enemy.GetState();
    if (state == CEnemy::kToDepot || state == CEnemy::kRunningAway)
        return false;
    enemy.HideChild(zj::res::MakeKey("symbol"));
    return true;
}

CLimitedBear::CLimitedBear(qe::CScene& scene) : CBear(scene)
{
}

// The flag comes with the copy; the timer starts with the landing.
CLimitedBear::CLimitedBear(const CLimitedBear& other) : CBear(other), m_ability(other.m_ability) {}
CLimitedBear::~CLimitedBear() { m_runAway.Stop(); }

std::unique_ptr<qe::CSceneObject> CLimitedBear::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CLimitedBear(*this));
}

void CLimitedBear::Update()
{
    CBear::Update();
    // The timer is polled from here, after the enemy's own update; if that update has already
    // begun the run, the timer's call changes nothing.
    m_runAway.Update();
}

void CLimitedBear::OnLanded()
{
    CBear::OnLanded();
    m_runAway.Start(*this);
}

void CLimitedBear::RunAway()
{
    if (CRunAwayTimer::MayRunAway(*this))
        CBear::RunAway();
}

bool CLimitedBear::CanAttack() { return m_ability && CBear::CanAttack(); }

CLimitedFerret::CLimitedFerret(qe::CScene& scene) : CFerret(scene)
{
}

CLimitedFerret::CLimitedFerret(const CLimitedFerret& other) : CFerret(other), m_ability(other.m_ability) {}
CLimitedFerret::~CLimitedFerret() { m_runAway.Stop(); }

std::unique_ptr<qe::CSceneObject> CLimitedFerret::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CLimitedFerret(*this));
}

void CLimitedFerret::Update()
{
    CFerret::Update();
    m_runAway.Update();
}

void CLimitedFerret::OnLanded()
{
    CFerret::OnLanded();
    m_runAway.Start(*this);
}

void CLimitedFerret::RunAway()
{
    // The same gate as for the limited bear, so the run starts once whether the cage or the timer
    // led to it.
    if (CRunAwayTimer::MayRunAway(*this))
        CFerret::RunAway();
}

bool CLimitedFerret::CanSteal() { return m_ability && CFerret::CanSteal(); }

} // namespace game
