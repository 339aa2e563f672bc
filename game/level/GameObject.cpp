/*
 * Gives scene objects movement as a group, depth from their y, a landing state and actions with
 * finish functions. CActionClient records each action before handing it to the owner's list; the
 * list reports back through OnActionFinished, which removes the record and calls the finish
 * function. CBaseObject recomputes depth on each update unless that is switched off, as it is
 * between StartLanding and OnLanded. CGameObject joins both sides and uses a finish function to
 * remove its queued effects from the scene.
 */
#include "game/level/GameObject.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/Clock.h"
#include "game/app/ConfigManager.h"
#include "qe/Level.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/SequenceAction.h"

namespace game {

using qe::actions::CAction;
using qe::actions::CActionPtr;

namespace {

// Null both without a level and without a clock in it; the two clock getters turn that into 0.
const zj::core::CClock* LevelClock(const qe::CSceneObject& object)
{
    const qe::CLevel* level = object.GetScene().GetLevel();
    return level != nullptr ? level->GetActionClock() : nullptr;
}

} // namespace

// ---- CActionClient

CActionClient::~CActionClient()
{
    // The list then drops them without calling back into this client.
    for (auto& entry : m_actions)
        entry.first->RequestStop();
    m_actions.clear();
}

CActionPtr CActionClient::RunAction(CAction* action, FinishFunction finish, bool start)
{
    // Held first: a new action that is not run is released here, not leaked.
    CActionPtr held(action);
    if (m_owner == nullptr || action == nullptr)
        return nullptr;
    // Recorded before the owner sees the action, so that a finish reported during AddAction would
    // already find its entry. The key also holds a reference to the action while it is recorded.
    m_actions[held] = finish;
    CActionPtr out;
    m_owner->AddAction(out, action, &CActionClient::OnActionFinished, this, start);
    return out ? out : held;
}

CActionPtr CActionClient::RunActionAfterDelay(CAction* action, FinishFunction finish, uint32_t delayMs)
{
    CActionPtr held(action);
    if (m_owner == nullptr || action == nullptr)
        return nullptr;
    // The finish function belongs to the sequence, not to the inner action. StopAction therefore
    // needs the pointer returned from here, since the inner action has no entry in the map.
    CActionPtr sequence(new qe::actions::CSequenceAction(new qe::actions::CDelayAction(delayMs, m_owner->GetClock()), action));
    return RunAction(sequence.get(), finish);
}

void CActionClient::StopAction(const CActionPtr& action)
{
    if (!action)
        return;
    action->RequestStop();
    m_actions.erase(action);
}

// The void pointer must come from a CActionClient pointer, as in RunAction. In CGameObject this
// class is the second base, so the object's own address would not convert back correctly.
void CActionClient::OnActionFinished(void* client, CAction* action)
{
    auto* self = static_cast<CActionClient*>(client);
    const auto found = self->m_actions.find(CActionPtr(action));
    // An action that was stopped has no entry left, so a late report of it is ignored.
    if (found == self->m_actions.end())
        return;
    // Copied and erased before the call, so the finish function can run the same action again
    // without its new entry being removed here.
    const FinishFunction finish = found->second;
    self->m_actions.erase(found);
    if (finish != nullptr)
        finish(self);
}

// ---- CBaseObject

CBaseObject::CBaseObject(qe::CScene& scene) : qe::CGroupObject(scene)
{
}

CBaseObject::CBaseObject(const CBaseObject& other) = default;

CBaseObject::~CBaseObject() = default;

std::unique_ptr<qe::CSceneObject> CBaseObject::Clone() const
{
    // The copy constructor is protected, so std::make_unique could not reach it. A derived class
    // needs its own Clone, or the copy would be only a CBaseObject.
    return std::unique_ptr<qe::CSceneObject>(new CBaseObject(*this));
}

void CBaseObject::Update()
{
    // The children update first, so the depth uses this update's position: offset 100 and y 250
    // give 350.
    qe::CGroupObject::Update();
    if (m_depthFromY)
        SetZ(GetDepthOffset() + GetPosition().y);
}

bool CBaseObject::HitTest(const platform::POINT& point)
{
    if (HasFlag(kFlagHidden))
        return false;
    const zj::misc::CVector2 size = GetSize();
    const zj::misc::CVector2 position = GetPosition();
    // The position is the centre: at (100, 50) with size (40, 20), whole-number points from x 80
    // to 119 and y 40 to 59 hit.
    const float left = position.x - size.x / 2;
    const float top = position.y - size.y / 2;
    const auto px = static_cast<float>(point.x);
    const auto py = static_cast<float>(point.y);
    return left <= px && px < left + size.x && top <= py && py < top + size.y;
}

void CBaseObject::SetPosition(float x, float y)
{
    // Read once before the loop, because the position may follow the first child, which the loop
    // moves. Children at x 10 and 30 with the object at 10, moved to 50, end at 50 and 70.
    const zj::misc::CVector2 from = GetPosition();
    const float dx = x - from.x;
    const float dy = y - from.y;
    for (size_t i = 0; i < GetChildCount(); ++i) {
        qe::CSceneObject* child = GetChild(i);
        const zj::misc::CVector2 at = child->GetPosition();
        child->SetPosition(at.x + dx, at.y + dy);
    }
}

bool CBaseObject::OnTouch(const platform::POINT&) { return false; }
bool CBaseObject::ReservedQuery(void*) { return false; }
void CBaseObject::SetPositionPoint(const zj::misc::CVector2& point) { SetPosition(point.x, point.y); }
float CBaseObject::ReservedFloat() { return 0.0f; }
void CBaseObject::ReservedHook(int32_t, int32_t) {}
void CBaseObject::SetDepthFromY(bool on) { m_depthFromY = on; }
float CBaseObject::GetDepthOffset() { return m_depthOffset; }
void CBaseObject::SetDepthOffset(float offset) { m_depthOffset = offset; }

int32_t CBaseObject::GetClockValue()
{
    const zj::core::CClock* clock = LevelClock(*this);
    return clock != nullptr ? clock->total : 0;
}

int32_t CBaseObject::GetClockDelta()
{
    const zj::core::CClock* clock = LevelClock(*this);
    return clock != nullptr ? clock->lastDelta : 0;
}

void CBaseObject::HideChild(const zj::core::CKeyString& id)
{
    if (qe::CSceneObject* child = FindChild(id))
        child->AddFlags(kFlagHidden);
}

void CBaseObject::ShowChild(const zj::core::CKeyString& id)
{
    if (qe::CSceneObject* child = FindChild(id))
        child->ClearFlags(kFlagHidden);
}

// ---- CGameZObject

CGameZObject::CGameZObject(qe::CScene& scene) : CBaseObject(scene)
{
    // Written directly, because a virtual setter called in a constructor would not reach a derived
    // class's override.
    m_depthFromY = true;
    m_depthOffset = 100.0f;
}

CGameZObject::CGameZObject(const CGameZObject& other) = default;

CGameZObject::~CGameZObject() = default;

std::unique_ptr<qe::CSceneObject> CGameZObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CGameZObject(*this));
}

// ---- CGameObject

CGameObject::CGameObject(qe::CScene& scene) : CGameZObject(scene)
{
    const Value& sounds = CConfigManager::GetInstance()->GetSoundSettings();
    m_landingSound = zj::res::MakeKey(sounds["house_landing"].AsString());
}

// The copy's effect queue starts empty: the effects belong to the original's scene entry.
CGameObject::CGameObject(const CGameObject& other)
    : CGameZObject(other), CActionClient(other), m_fallingSpeed(other.m_fallingSpeed),
      m_landingSound(other.m_landingSound), m_landingState(other.m_landingState)
{
}

CGameObject::~CGameObject() = default;

std::unique_ptr<qe::CSceneObject> CGameObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CGameObject(*this));
}

void CGameObject::SetPositionXY(float x, float y) { SetPosition(x, y); }

void CGameObject::StartLanding()
{
    // Switched off first, or the next Update would replace the fixed depth set below. With offset
    // 100 and scene height 768 that depth is 868, above an object of equal offset at any y under
    // 768.
    SetDepthFromY(false);
    m_landingState = kFalling;
    SetZ(GetDepthOffset() + static_cast<float>(GetScene().GetSize().second));
}

void CGameObject::OnLanded()
{
    m_landingState = kLanded;
    // The depth itself changes at the next Update, not here.
    SetDepthFromY(true);
    using zj::sound::CBaseAudioManager;
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        constexpr int kKeep = CBaseAudioManager::kKeepTypeValue;
        audio->Play(m_landingSound, kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

void CGameObject::RemoveFromScene() { GetScene().RemoveObject(this); }
bool CGameObject::IsLanded() { return m_landingState == kLanded; }
void CGameObject::Lock() { AddFlags(kFlagNoTouch); }
void CGameObject::Unlock() { ClearFlags(kFlagNoTouch); }

void CGameObject::RemoveQueuedEffects()
{
    qe::CScene& scene = GetScene();
    while (!m_effects.empty()) {
        qe::CSceneObject* effect = m_effects.front().Get();
        // Taken off the queue before the removal, so each handle is handled once, even when its
        // effect is already gone.
        m_effects.pop_front();
        if (effect != nullptr)
            scene.RemoveObject(effect);
    }
}

void CGameObject::OnEffectActionFinished(CActionClient* client)
{
    // The cast is valid only when the client is a CGameObject. The whole queue goes, not just the
    // effect whose action finished.
    static_cast<CGameObject*>(client)->RemoveQueuedEffects();
}

void SetObjectShown(qe::CSceneObject& object, bool shown)
{
    // SetFlags replaces the whole set, so showing an object also undoes an earlier Lock, unlike
    // ShowChild, which clears only the hidden flag.
    object.SetFlags(shown ? 0u : qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden);
}

} // namespace game
