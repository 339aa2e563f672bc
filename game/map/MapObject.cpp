/*
 * Gives map objects their hit area, their drawing condition and a way to run timed actions with a
 * completion. The actions run in the area, not here; m_actions maps each one to its completion,
 * and OnActionFinished, called with the object as user pointer, looks it up, removes it and runs
 * it. The free functions hold a clip at one of its ends or play a map sound for the derived
 * objects.
 */
#include "game/map/MapObject.h"

#include "engine/core/BaseAudioManager.h"
#include "game/app/ConfigManager.h"
#include "game/map/MapSceneItem.h"
#include "qe/ClipObject.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>

namespace game {

namespace {

constexpr float kBounceScale = 1.3f;
constexpr uint32_t kBounceHalfMs = 70;

// The clip child held at time 0 with its play flag clear and shown; null without one.
qe::CClipObject* HoldClip(qe::CGroupObject& group, const zj::core::CKeyString& name)
{
    qe::CClipObject* clip = nullptr;
    if (!group.TryGetClipChild(name, &clip) || clip == nullptr)
        return nullptr;
    clip->ClearFlags(qe::CSceneObject::kFlagHidden);
    clip->RewindToStart();
    // The clip's one-time positioning of its first update would move a held frame back
    // to 0; with the play flag clear that update does nothing else.
    clip->Update();
    clip->GetClip().SeekTime(0);
    return clip;
}

} // namespace

CMapObject::CMapObject(qe::CScene& scene) : CBaseObject(scene)
{
}

CMapObject::CMapObject(const CMapObject& other) : CBaseObject(other)
{
}

// The area was given this object as the user pointer of its actions, so those still listed are
// asked to stop before the object goes.
CMapObject::~CMapObject()
{
    for (const auto& entry : m_actions)
        entry.first->RequestStop();
    m_actions.clear();
}

// GetPosition is taken as the centre, and the configured offsets widen each side on its own: x and
// y push out left and top, w and h right and bottom. With centre 100, width 40, x 5 and w 10, a
// tap hits from 75 up to, but not including, 130. Without the config nothing is hit.
bool CMapObject::HitTest(const platform::POINT& point)
{
    CConfigManager* config = CConfigManager::GetInstance();
    if (config == nullptr)
        return false;
    const Value& offset = config->GetMiscSettings()["map"]["tap_offset"];
    const auto dx = static_cast<float>(offset["x"].AsInt());
    const auto dy = static_cast<float>(offset["y"].AsInt());
    const auto dw = static_cast<float>(offset["w"].AsInt());
    const auto dh = static_cast<float>(offset["h"].AsInt());
    const zj::misc::CVector2 centre = GetPosition();
    const zj::misc::CVector2 size = GetSize();
    // The min and max keep the edges in order when a size is negative.
    const float left = std::min(centre.x - size.x / 2, centre.x + size.x / 2);
    const float right = std::max(centre.x - size.x / 2, centre.x + size.x / 2);
    const float top = std::min(centre.y - size.y / 2, centre.y + size.y / 2);
    const float bottom = std::max(centre.y - size.y / 2, centre.y + size.y / 2);
    const auto px = static_cast<float>(point.x);
    const auto py = static_cast<float>(point.y);
    return left - dx <= px && px < right + dw && top - dy <= py && py < bottom + dh;
}

// An object without an area is not drawn at all.
void CMapObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (m_area != nullptr && m_area->IsShown())
        CBaseObject::Draw(renderer);
}

qe::actions::CActionPtr CMapObject::RunAction(qe::actions::CAction* action, Completion completion)
{
    // Held first: an action that is not run is released here.
    qe::actions::CActionPtr held(action);
    if (m_area == nullptr || action == nullptr)
        return nullptr;
    // Listed before the area runs it, so an end reported at once would still find its completion.
    // The key also keeps a hold on the action until it has finished. With no area the result is
    // null and the completion is not called.
    m_actions[held] = std::move(completion);
    m_area->RunAction(action, &CMapObject::OnActionFinished, this);
    return held;
}

void CMapObject::OnActionFinished(void* object, qe::actions::CAction* action)
{
    auto* self = static_cast<CMapObject*>(object);
    const auto found = self->m_actions.find(qe::actions::CActionPtr(action));
    if (found == self->m_actions.end())
        return;
    // Moved out and erased before the call, because the completion may run another action and so
    // change the map, as the mission's unlock steps do.
    const Completion completion = std::move(found->second);
    self->m_actions.erase(found);
    if (completion)
        completion();
}

// Grows the target to 1.3 and back, 70 ms each way, so the completion comes after about 140 ms.
qe::actions::CActionPtr CMapObject::PlayTapBounce(qe::CSceneObject* target, Completion completion)
{
    // Both halves are sized from the target as it stands now, so the second starts where
    // the first ends.
    auto* grow = new qe::actions::CScaleAction(target, 1.0f, kBounceScale, kBounceHalfMs);
    auto* shrink = new qe::actions::CScaleAction(target, kBounceScale, 1.0f, kBounceHalfMs);
    return RunAction(new qe::actions::CSequenceAction(grow, shrink), std::move(completion));
}

void ShowClipAtStart(qe::CGroupObject& group, const zj::core::CKeyString& name)
{
    HoldClip(group, name);
}

void ShowClipAtEnd(qe::CGroupObject& group, const zj::core::CKeyString& name)
{
    qe::CClipObject* clip = HoldClip(group, name);
    if (clip == nullptr)
        return;
    // A clip with no length stays held at time 0.
    const int32_t duration = clip->GetDuration();
    if (duration > 0)
        clip->GetClip().SetTime(duration);
}

void PlayMapSound(const zj::core::CKeyString& id)
{
    using zj::sound::CBaseAudioManager;
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        // One value is passed for all five settings, leaving them to the sound's type; without an
        // audio manager the call is silent.
        constexpr int kKeep = CBaseAudioManager::kKeepTypeValue;
        audio->Play(id, kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

} // namespace game
