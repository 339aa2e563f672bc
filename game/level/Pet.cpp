/*
 * Drives a pet from its landing through its walks to its flight off the scene, with engine actions
 * whose finish callbacks start the next step. StartLanding leads through DropIn to OnLanded; walks
 * start from WalkTo, ResumeWalking or SetActive; FlyAway ends in RemoveFromScene. m_action holds
 * the running fall or walk, and m_picture the child image last chosen for display. The factories
 * at the end clone a prototype, set its scene, load its config and add it to the scene, in that
 * order.
 */
#include "game/level/Pet.h"

#include "engine/core/BaseAudioManager.h"
#include "game/level/AreaProduce.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/RandomRange.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/MoveAction2.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/RotateAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "game/app/ConfigManager.h"
#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/HelperPets.h"
#include "game/level/ProductionPet.h"
#include "qe/Scene.h"

namespace game {

using qe::actions::CAction;
using zj::misc::CVector2;

namespace {

// This kind does not go on random walks and is shown with an alpha of 127.
constexpr int32_t kHiveId = 4;
// When no try finds a clear path, the last point drawn is used all the same.
constexpr int32_t kWalkTries = 15;

// Suffixes of the walking pictures by direction index.
const char* const kDirectionSuffixes[8] = {"_up", "_down", "_left", "_right", "_up_left", "_up_right", "_down_left",
    "_down_right"};

const Value& PetsSettings() { return CConfigManager::GetInstance()->GetPetsSettings(); }

zj::res::CAssetKey PetLandingSound()
{
    return zj::res::MakeKey(CConfigManager::GetInstance()->GetSoundSettings()["pet_landing"].AsString());
}

int32_t PlaySound(const zj::core::CKeyString& id)
{
    using zj::sound::CBaseAudioManager;
    CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr)
        return 0;
    constexpr int kKeep = CBaseAudioManager::kKeepTypeValue;
    return audio->Play(id, kKeep, kKeep, kKeep, kKeep, kKeep);
}

} // namespace

CPet::CPet(qe::CScene& scene) : CGameObject(scene)
{
    m_landingSound = PetLandingSound();
}

// The copy has none of the original's actions or picture: its children are its own.
CPet::CPet(const CPet& other)
    : CGameObject(other), m_gameScene(other.m_gameScene), m_config(other.m_config), m_walkSpeed(other.m_walkSpeed),
      m_direction(other.m_direction), m_animationFactor(other.m_animationFactor), m_landFast(other.m_landFast),
      m_attackable(other.m_attackable), m_protected(other.m_protected), m_fallAcceleration(other.m_fallAcceleration)
{
    m_landingSound = PetLandingSound();
}

// Ends a stored fall or walk first, because its finish callback casts the client back to CPet.
CPet::~CPet() { StopAction(); }

std::unique_ptr<qe::CSceneObject> CPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CPet(*this));
}

int32_t CPet::GetId() const { return ReadConfigId(); }

void CPet::LoadConfig(const Value& config)
{
    // Stored before anything else, since GetBaseSpeed reads m_config. The attack flag is
    // overwritten too, so protection that is to keep a pet from being attacked must be set after
    // this call.
    m_config = config;
    m_attackable = m_config["attack"].AsBool();
    m_walkSpeed = GetBaseSpeed();
    const Value& settings = PetsSettings();
    // A missing key leaves the current value in place.
    if (settings.HasKey("fall_speed"))
        m_fallingSpeed = settings["fall_speed"].AsFloat();
    if (settings.HasKey("fall_acceleration"))
        m_fallAcceleration = settings["fall_acceleration"].AsFloat();
}

void CPet::SetScene(CGameScene* scene)
{
    m_gameScene = scene;
    SetOwner(scene);
}

bool CPet::IsAttackable() { return m_attackable; }

int32_t CPet::PlayConfigSound(const char* key) const
{
    const std::string id = m_config[key].AsString();
    // A config without this sound is normal and gives 0, as does a game without an audio manager.
    return id.empty() ? 0 : PlaySound(zj::res::MakeKey(id));
}

// ---- Pictures

qe::CImageObject* CPet::GetNamedPicture(const char* suffix) const
{
    // The qualified GetId is the scene object's key; CPet's own GetId would give the numeric kind.
    // A key "cow" with "_shadow" looks for the child "cow_shadow".
    const std::string name = std::string(zj::res::KeyText(qe::CSceneObject::GetId())) + suffix;
    return GetImageChild(zj::res::MakeKey(name));
}

qe::CImageObject* CPet::GetDirectionPicture(int32_t index) const
{
    // The mask keeps any index inside the table of eight: 9 reads entry 1, and -1 reads entry 7.
    return GetNamedPicture(kDirectionSuffixes[static_cast<size_t>(index) & 7u]);
}

void CPet::HidePicture(qe::CImageObject* picture)
{
    if (picture != nullptr)
        picture->AddFlags(kFlagHidden);
}

void CPet::ShowPicture(const char* suffix) { SetPicture(GetNamedPicture(suffix)); }

void CPet::SetPicture(qe::CImageObject* picture)
{
    // The old picture is hidden before the new one is shown, so passing the current picture again
    // leaves it visible. Null leaves no picture in view.
    if (m_picture != nullptr)
        m_picture->AddFlags(kFlagHidden);
    m_picture = picture;
    if (m_picture != nullptr)
        m_picture->ClearFlags(kFlagHidden);
    ApplyTint();
}

float CPet::GetDepthOffset()
{
    const float base = CGameObject::GetDepthOffset();
    // Half the picture's height is added, so an 80 high picture raises the offset by 40.
    return m_picture != nullptr ? base + m_picture->GetSize().y / 2 : base;
}

void CPet::ApplyTint()
{
    // Colours only the picture now in use, which is why SetPicture and WalkTo call this again
    // after a change. Only kinds 1 to 4 are tinted.
    const int32_t id = GetId();
    if (m_picture == nullptr || !m_protected || id < 1 || id > kHiveId)
        return;
    zj::graphics::CColor color(0xFFFF0000u);
    if (id == kHiveId)
        color.a = 127;
    m_picture->SetColor(color);
}

void CPet::SetProtected(bool on)
{
    m_protected = on;
    if (!on)
        return;
    m_attackable = false;
    ApplyTint();
}

// ---- Landing

CVector2 CPet::GetLandingPoint()
{
    // Without a scene or a produce area the pet lands where it already is.
    CAreaProduce* area = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    return area != nullptr ? area->GetRandomPoint() : GetPosition();
}

CVector2 CPet::GetHighLandingPoint()
{
    CAreaProduce* area = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    return area != nullptr ? area->GetRandomPointAboveBottom() : GetPosition();
}

void CPet::LandFast()
{
    m_landFast = true;
    StartLanding();
}

// Places the shadow at the landing point and lets it grow from half to full size; OnShadowGrown
// then goes on to DropIn. A fast landing, or a missing shadow picture, skips the growth and calls
// DropIn directly.
void CPet::StartLanding()
{
    const CVector2 point = IsHive() ? GetHighLandingPoint() : GetLandingPoint();
    // A level without the animal's pictures (and placeholder) lands it where it stands.
    qe::CImageObject* shadow = GetNamedPicture("_shadow");
    SetPicture(shadow);
    ClearFlags(kFlagHidden);
    if (shadow != nullptr) {
        // Whole coordinates only: a point at 120.7 puts the shadow at 120.
        shadow->SetPosition(std::trunc(point.x), std::trunc(point.y));
        // Depth follows the shadow's y plus half its height: y 300 and height 40 give 320.
        SetZ(shadow->GetPosition().y + shadow->GetSize().y / 2);
    }
    if (m_gameScene != nullptr)
        m_gameScene->OnPetLandingStarted(this);
    PlayConfigSound("fall_sound");
    if (m_landFast || shadow == nullptr) {
        DropIn();
        return;
    }
    // A negative time would turn into a huge one in the unsigned cast below, so it is raised to 0.
    const int32_t growMs = std::max(PetsSettings()["shadow_grow_time"].AsInt(), 0);
    RunAction(new qe::actions::CScaleAction(shadow, 0.5f, 1.0f, static_cast<uint32_t>(growMs)), &OnShadowGrown);
}

void CPet::OnShadowGrown(CActionClient* client) { static_cast<CPet*>(client)->DropIn(); }

void CPet::DropIn()
{
    // Qualified on purpose: the plain name would enter StartLanding of this class again, which
    // leads back here.
    CGameObject::StartLanding();
    qe::CImageObject* shadowPicture = GetNamedPicture("_shadow");
    qe::CImageObject* picture = GetNamedPicture("_pic");
    // With either picture missing there is nothing to animate, so the landing completes at once
    // and its callbacks to the scene still run.
    if (shadowPicture == nullptr || picture == nullptr) {
        OnLanded();
        return;
    }
    const CVector2 shadow = shadowPicture->GetPosition();
    const float height = picture->GetSize().y;
    const CVector2 target{shadow.x, shadow.y - height / 4};
    // The fall starts at minus the picture's height, straight over the target. With a height of 80
    // and the shadow at y 300 it runs from -80 to 280.
    const CVector2 from{target.x, -height};
    picture->SetPosition(from.x, from.y);
    picture->ClearFlags(kFlagHidden);
    RunStored(new qe::actions::CMoveAction2(picture, from, target, m_fallingSpeed, m_fallAcceleration),
        &OnFallFinished);
}

void CPet::OnFallFinished(CActionClient* client) { static_cast<CPet*>(client)->OnLanded(); }

// Completes the landing in a fixed order: the scene hears that the fall is done, the pictures and
// the position are settled, and only then come OnPetLanded and the base class. A walk begun from
// OnPetLanded thus starts at the landing point.
void CPet::OnLanded()
{
    StopAction();
    if (m_gameScene != nullptr)
        m_gameScene->OnPetLandingDone(this);
    qe::CImageObject* picture = GetNamedPicture("_pic");
    if (IsHive()) {
        SetPicture(picture);
        if (picture != nullptr) {
            // Only the alpha changes, so a tint that SetPicture has just applied keeps its colour.
            zj::graphics::CColor color = picture->GetColor();
            color.a = 127;
            picture->SetColor(color);
        }
    } else {
        // Other pets are left with no picture here; WalkTo shows the one for their direction.
        SetPicture(nullptr);
        HidePicture(GetNamedPicture("_shadow"));
        HidePicture(picture);
    }
    // Every picture stands where the falling one came down.
    if (picture != nullptr) {
        const CVector2 landed = picture->GetPosition();
        qe::CGroupObject::SetPosition(landed.x, landed.y);
    }
    if (m_gameScene != nullptr)
        m_gameScene->OnPetLanded(this);
    CGameObject::OnLanded();
    PlayLandingEffect();
}

void CPet::PlayLandingEffect()
{
    qe::actions::CActionPtr action;
    qe::CClipObject* effect = nullptr;
    PlayPetLandingEffect(action, *this, effect);
    // No effect object means that the action is not run either.
    if (effect == nullptr)
        return;
    QueueEffect(effect);
    RunAction(action.get(), &CGameObject::OnEffectActionFinished);
}

// ---- Walking

int32_t CPet::GetDirectionTo(const CVector2& point) const
{
    const CVector2 from = GetPosition();
    const double dx = point.x - from.x;
    const double dy = point.y - from.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Standing on the point has no direction and would divide by zero below, so the last direction
    // is kept.
    if (!(d > 0.0))
        return m_direction;
    // acos gives only 0 to pi and cannot tell up from down, so the sign of dy decides between the
    // pairs; y grows downwards. The limits are about 1, 3, 5 and 7 eighths of pi. A step of (10,
    // -10) has theta 0.785 and lies above, giving 5, "_up_right".
    const double theta = std::acos(dx / d);
    const bool above = point.y < from.y;
    if (theta < 0.3926875)
        return 3;
    if (theta < 1.1780625)
        return above ? 5 : 7;
    if (theta < 1.9634375)
        return above ? 0 : 1;
    if (theta < 2.7488125)
        return above ? 4 : 6;
    return 2;
}

void CPet::WalkTo(const CVector2& point)
{
    // A pet on its way out accepts no new walk, which would compete with the flight for its
    // position.
    if (m_flyingAway)
        return;
    if (m_picture != nullptr) {
        m_picture->AddFlags(kFlagHidden);
        // The outgoing picture goes back to normal speed, as only the picture in use carries
        // m_animationFactor.
        m_picture->SetAnimationSpeed(1.0f);
    }
    m_direction = GetDirectionTo(point);
    m_picture = GetDirectionPicture(m_direction);
    if (m_picture != nullptr) {
        m_picture->ClearFlags(kFlagHidden);
        m_picture->SetAnimationSpeed(m_animationFactor);
        m_picture->SetPaused(false);
    }
    ApplyTint();
    StopAction();
    RunStored(new qe::actions::CMoveAction2(this, point, m_walkSpeed, 0.0f), &OnWalkFinished);
    // Set after RunStored, which clears the flag; SetSpeed relies on it and on m_walkTarget to
    // restart the walk.
    m_walking = true;
    m_walkTarget = point;
}

void CPet::OnWalkFinished(CActionClient* client) { static_cast<CPet*>(client)->OnMoveFinished(); }

// Only clears the finished walk and picks no next target.
void CPet::OnMoveFinished() { StopAction(); }

void CPet::WalkToRandomPoint()
{
    CAreaProduce* area = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    if (area == nullptr)
        return;
    const CVector2 from = GetPosition();
    const float height = GetSize().y;
    CVector2 target = from;
    for (int32_t attempt = 0; attempt < kWalkTries; ++attempt) {
        target = area->GetRandomPoint();
        // Four points on the way are tested, the last one a quarter of the pet's height below the
        // target. From (100, 100) to (200, 140) with height 40 the step is (25, 12.5), and the
        // probes are (125, 112), (150, 125), (175, 137) and (200, 150).
        const CVector2 step{(target.x - from.x) / 4, (target.y + height / 4 - from.y) / 4};
        bool inside = true;
        for (int k = 1; k <= 4 && inside; ++k) {
            const platform::POINT probe{static_cast<int32_t>(from.x + step.x * static_cast<float>(k)),
                static_cast<int32_t>(from.y + step.y * static_cast<float>(k))};
            inside = area->HitTest(probe);
        }
        if (inside)
            break;
    }
    WalkTo(target);
}

void CPet::ResumeWalking()
{
    if (!IsHive())
        WalkToRandomPoint();
}

// The config holds thousandths: 120 gives 0.12.
float CPet::GetBaseSpeed() const { return static_cast<float>(m_config["speed"].AsInt()) / 1000.0f; }

void CPet::SetSpeed(float speed)
{
    m_walkSpeed = speed;
    // A pet that stands or falls only stores the speed, and its next walk uses it.
    if (!m_walking || !m_action)
        return;
    // The walk starts anew from here, to the same target, with the same completion.
    const CVector2 target = m_walkTarget;
    // The target was copied first because a completion run by this stop could begin another walk
    // and overwrite m_walkTarget.
    StopAction();
    RunStored(new qe::actions::CMoveAction2(this, target, m_walkSpeed, 0.0f), &OnWalkFinished);
    m_walking = true;
    m_walkTarget = target;
}

// Keeps the action in m_action, where StopAction can end it. The shadow's growth, the landing
// effect and the flight away are started with RunAction alone, so StopAction does not touch them.
// Callers stop the previous action first, as m_action is simply replaced.
void CPet::RunStored(CAction* action, FinishFunction finish)
{
    m_walking = false;
    m_action = RunAction(action, finish);
}

void CPet::StopAction()
{
    m_walking = false;
    if (!m_action)
        return;
    // Moved out first: a completion run from here must find no running action.
    const qe::actions::CActionPtr action = std::move(m_action);
    m_action = nullptr;
    CActionClient::StopAction(action);
}

void CPet::SetActive(bool active)
{
    // Switching on starts a new random walk; it does not resume the one that was stopped.
    if (!active)
        StopAction();
    else if (!IsHive())
        WalkToRandomPoint();
}

// ---- Leaving

void CPet::FlyAway()
{
    m_attackable = false;
    // Set before the walk is stopped, so that a completion run by the stop cannot start another
    // through WalkTo.
    m_flyingAway = true;
    SetActive(false);
    SetDepthFromY(false);
    ShowPicture("_pic");
    // The scene is told at take-off, not when the animation ends; the later call from
    // RemoveFromScene then does nothing.
    ReportRemoved();
    PlayConfigSound("flyout_sound");

    const int32_t width = GetScene().GetSize().first;
    const int32_t half = width / 2;
    const int32_t across = RandomInRange(width / 6, width / 4);
    // A pet right of the middle flies further right, any other to the left. On a scene 960 wide
    // the middle is 480 and the offset is drawn from 160 to 240, so it ends between 640 and 720 or
    // between 240 and 320.
    const float xt = static_cast<float>(GetPosition().x > static_cast<float>(half) ? half + across : half - across);
    const float yt = 100.0f - static_cast<float>(RandomInRange(50, 75));

    const int32_t total = std::max(PetsSettings()["attacked_anim_time"].AsInt(), 0);
    const auto halfMs = static_cast<int32_t>(static_cast<float>(total) * 0.5f);
    // No time to move in: no acceleration either.
    const float square = 2.0f * static_cast<float>(halfMs) * static_cast<float>(halfMs);
    const CVector2 from = GetPosition();
    // From y 400 with a total of 1000 ms, each half lasts 500, square is 500000 and rise is 300 /
    // 500000 = 0.0006.
    const float rise = square > 0.0f ? (from.y - 100.0f) / square : 0.0f;
    const float sink = square > 0.0f ? (100.0f - yt) / square : 0.0f;
    const CVector2 top{xt, yt};
    // First up to the peak, then down to y 100 at the same x, each taking half of the time.
    auto* moves = new qe::actions::CSequenceAction(
        new qe::actions::CMoveAction(this, from, top, static_cast<uint32_t>(halfMs), 0.0f, rise),
        new qe::actions::CMoveAction(this, top, CVector2{xt, 100.0f}, static_cast<uint32_t>(halfMs), 0.0f, sink));
    const auto ms = static_cast<uint32_t>(total);
    // Shrinking and spinning last the whole time alongside the two moves; the pet leaves the scene
    // when the group finishes.
    RunAction(new qe::actions::CParallelAction(new qe::actions::CScaleAction(this, 0.01f, ms),
                  new qe::actions::CRotateAction(this, 1600, ms), moves),
        &OnFlownAway);
}

void CPet::OnFlownAway(CActionClient* client) { static_cast<CPet*>(client)->Remove(); }

void CPet::Remove() { RemoveFromScene(); }

void CPet::RemoveFromScene()
{
    // Reported while the pet is still on the scene, before the base class takes it off.
    ReportRemoved();
    CGameObject::RemoveFromScene();
}

void CPet::ReportRemoved()
{
    if (m_removalReported || m_gameScene == nullptr)
        return;
    // Marked before the call, so a removal triggered from inside OnPetRemoved does not report the
    // pet twice.
    m_removalReported = true;
    m_gameScene->OnPetRemoved(this);
}

namespace {

// The four steps every factory shares; the hook runs between SetScene and LoadConfig.
template <class T, class Hook>
T* CreatePet(CGameScene* scene, int id, Hook hook)
{
    const Value& config = CConfigManager::GetInstance()->GetPet(id);
    T* pet = CloneScenePrototype<T>(scene, config["game"].AsString());
    // Without a prototype nothing has been set up yet, and the caller gets null.
    if (pet == nullptr)
        return nullptr;
    pet->SetScene(scene);
    hook(*pet);
    pet->LoadConfig(config);
    // Added last, so the scene receives a pet that already has its game scene, ability and config.
    scene->GetScene()->AddObject(pet);
    return pet;
}

template <class T>
T* CreatePet(CGameScene* scene, int id)
{
    return CreatePet<T>(scene, id, [](T&) {});
}

} // namespace

CProductionPet* CreateProductionAnimal(CGameScene* scene, int id) { return CreatePet<CProductionPet>(scene, id); }
CBeeProductionPet* CreateBees(CGameScene* scene, int id) { return CreatePet<CBeeProductionPet>(scene, id); }
// The ids from here on are the kinds that the tests on pets compare, so a changed id must be
// changed there as well.
CCat* CreateCat(CGameScene* scene) { return CreatePet<CCat>(scene, 5); }
CDog* CreateDog(CGameScene* scene) { return CreatePet<CDog>(scene, 6); }
CBear* CreateBear(CGameScene* scene) { return CreatePet<CBear>(scene, 7); }
CFerret* CreateFerret(CGameScene* scene) { return CreatePet<CFerret>(scene, 8); }

CLimitedBear* CreateLimitedBear(CGameScene* scene)
{
    // Kinds 9 and 10 share one class and differ in config entry and ability flag. The flag is set
    // in the hook, so it is already in place when LoadConfig runs.
    return CreatePet<CLimitedBear>(scene, 9, [](CLimitedBear& bear) { bear.SetAbility(true); });
}

CLimitedBear* CreatePassiveLimitedBear(CGameScene* scene)
{
    return CreatePet<CLimitedBear>(scene, 10, [](CLimitedBear& bear) { bear.SetAbility(false); });
}

CLimitedFerret* CreateLimitedFerret(CGameScene* scene)
{
    // The ferret pair works the same way, with 11 for the ability on and 12 for off.
    return CreatePet<CLimitedFerret>(scene, 11, [](CLimitedFerret& ferret) { ferret.SetAbility(true); });
}

CLimitedFerret* CreatePassiveLimitedFerret(CGameScene* scene)
{
    return CreatePet<CLimitedFerret>(scene, 12, [](CLimitedFerret& ferret) { ferret.SetAbility(false); });
}

} // namespace game
