/*
 * Changes and replays the clips held by clip widgets, and starts the landing and use effects.
 * GetWidgetClip is the gate: it answers null for a widget without a clip, and the widget functions
 * built on it then skip the clip work. PlayUseEffect puts the parts together: it rewrites the ends
 * of the path, swaps the icon, restarts the widget and returns the duration, in that order.
 * Landing effects go another way, cloning a clip object in the scene and leaving the action for
 * the caller to run.
 */
#include "game/level/WidgetAnimations.h"

#include "engine/core/Clock.h"
#include "engine/gui/BaseWidget.h"
#include "engine/gui/ClipWidget.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/level/GameObject.h"
#include "game/ui/GameWindow.h"
#include "qe/ClipObject.h"
#include "qe/Scene.h"
#include "qe/actions/PlayClipAction.h"

#include <algorithm>
#include <vector>

namespace game {

using zj::gui::CBaseWidget;
using zj::misc::CVector2;
using zj::misc::anim::CClip;
using zj::misc::anim::ClipCorners;
using zj::misc::anim::ClipKeypoint;

namespace {

constexpr uint32_t kWidgetHidden = 1;
constexpr uint32_t kWidgetDisabled = 2;

// Width and height of a quad: the spans of its x and of its y.
CVector2 Extent(const ClipCorners& corners)
{
    // Seeded with the first corner, so quads lying wholly at negative coordinates measure right
    // too. A tilted quad gives its bounding box.
    float minX = corners.points[0].x, maxX = minX, minY = corners.points[0].y, maxY = minY;
    for (const CVector2& p : corners.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {maxX - minX, maxY - minY};
}

CBaseWidget* FindChildWidget(CBaseWidget* parent, const zj::core::CKeyString& name)
{
    return parent != nullptr ? parent->FindChild(name, true).get() : nullptr;
}

// Every object rewound and paused at time 0.
void StopAtStart(CClip& clip)
{
    clip.Rewind();
    clip.Pause();
}

void Restart(CBaseWidget* widget)
{
    // Both bits are cleared here, while ShowStoppedChild clears just the hidden one.
    widget->SetFlags(widget->GetFlags() & ~(kWidgetHidden | kWidgetDisabled));
    if (CClip* clip = GetWidgetClip(widget)) {
        StopAtStart(*clip);
        clip->SetTime(0);
        clip->Resume();
    }
}

// Shows the child (the enable state kept) and stops its clip at time 0: the clip, or null
// without a child or a clip.
CClip* ShowStoppedChild(CBaseWidget* window, const zj::core::CKeyString& childName)
{
    CBaseWidget* child = FindChildWidget(window, childName);
    if (child == nullptr)
        return nullptr;
    child->SetFlags(child->GetFlags() & ~kWidgetHidden);
    CClip* clip = GetWidgetClip(child);
    if (clip != nullptr)
        StopAtStart(*clip);
    return clip;
}

// The keypoints' corners scaled per axis.
void ScaleKeypointCorners(zj::misc::anim::CClipObject& object, float rx, float ry)
{
    // The corners are edited in place below, so the object must have keypoints of its own first.
    object.DetachKeypoints();
    ClipKeypoint* keypoints = object.GetOwnKeypoints();
    const int count = object.GetKeypointCount();
    for (int i = 0; keypoints != nullptr && i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            // Each keypoint holds four corners as x, y pairs: even indices are x, odd ones y.
            keypoints[i].corners[2 * c] *= rx;
            keypoints[i].corners[2 * c + 1] *= ry;
        }
    }
}

} // namespace

CClip* GetWidgetClip(CBaseWidget* widget)
{
    auto* clipWidget = dynamic_cast<zj::gui::CClipWidget*>(widget);
    return clipWidget != nullptr ? &clipWidget->GetClip() : nullptr;
}

int32_t GetAnimDuration(const CClip& clip)
{
    const zj::misc::anim::CClipObject* longest = nullptr;
    for (const auto& object : clip.GetObjects()) {
        // Raw end times are compared; speed is applied afterwards, to the winner alone.
        if (object->IsVisible() && (longest == nullptr || object->GetEndTime() > longest->GetEndTime()))
            longest = object.get();
    }
    if (longest == nullptr)
        return 0;
    const float speed = longest->GetTimer() != nullptr ? longest->GetTimer()->speed : 1.0f;
    const int32_t end = longest->GetEndTime();
    // An end of 1000 at speed 2 gives 500, while at 0.5 it stays 1000. The test also keeps a speed
    // of 0 out of the division.
    return speed > 1.0f ? static_cast<int32_t>(static_cast<float>(end) / speed) : end;
}

int32_t GetButtonAnimDuration(CBaseWidget* widget)
{
    const CClip* clip = GetWidgetClip(widget);
    return clip != nullptr ? GetAnimDuration(*clip) : 0;
}

void SetAnimObjectImage(CClip& clip, const zj::core::CKeyString& imageId, const zj::core::CKeyString& objectName,
    bool refit)
{
    zj::misc::anim::CClipObject* object = clip.FindObject(objectName);
    if (object == nullptr)
        return;
    // Measured before the swap, because ResetCorners below replaces the box the new picture has to
    // fit.
    const CVector2 old = Extent(object->GetCorners());
    const char* type = object->GetTypeName();
    if (type == zj::misc::anim::CImageObject::kTypeName)
        static_cast<zj::misc::anim::CImageObject*>(object)->SetImage(imageId);
    else if (type == zj::misc::anim::CClipViewObject::kTypeName)
        static_cast<zj::misc::anim::CClipViewObject*>(object)->SetClip(imageId);
    else
        return;
    // Without keypoints the function stops at the swap even when a refit is asked for.
    if (!refit || object->GetKeypointCount() == 0)
        return;
    object->ResetCorners();
    const CVector2 natural = Extent(object->GetCorners());
    // A picture without a size cannot be fitted into the old box.
    if (natural.x <= 0 || natural.y <= 0 || old.x <= 0 || old.y <= 0)
        return;
    // The smaller ratio keeps the proportions and stays inside the old box: a 200 by 200 picture
    // in a 100 by 50 box gets min(0.25, 0.5), so it becomes 50 by 50.
    const float s = std::min(old.y / natural.y, old.x / natural.x);
    ClipCorners corners = object->GetCorners();
    for (CVector2& p : corners.points)
        p = {p.x * s, p.y * s};
    object->SetCorners(corners);
    const CVector2 fitted = Extent(object->GetCorners());
    // Keypoints carry corners of their own, so they take the same change: in that example x is
    // scaled by 0.5 and y by 1.
    ScaleKeypointCorners(*object, fitted.x / old.x, fitted.y / old.y);
}

void SetButtonAnimImage(CBaseWidget* widget, const zj::core::CKeyString& imageId,
    const zj::core::CKeyString& objectName, bool refit)
{
    if (CClip* clip = GetWidgetClip(widget))
        SetAnimObjectImage(*clip, imageId, objectName, refit);
}

void SetChildAnimObjectImage(CBaseWidget* dialog, const zj::core::CKeyString& childName,
    const zj::core::CKeyString& imageId)
{
    CClip* clip = GetWidgetClip(FindChildWidget(dialog, childName));
    if (clip == nullptr)
        return;
    // One name serves at two levels: the outer "object" must be a nested clip, and the picture
    // goes on the "object" inside it.
    static const zj::res::CAssetKey kObject("object");
    zj::misc::anim::CClipObject* nested = clip->FindObject(kObject);
    if (nested == nullptr || nested->GetTypeName() != zj::misc::anim::CClipViewObject::kTypeName)
        return;
    SetAnimObjectImage(static_cast<zj::misc::anim::CClipViewObject*>(nested)->GetClip(), imageId, kObject, true);
}

void RestartChildAnimation(CBaseWidget* dialog, const zj::core::CKeyString& childName)
{
    if (CBaseWidget* child = FindChildWidget(dialog, childName))
        Restart(child);
}

void RestartButtonAnimation(CBaseWidget* widget)
{
    if (widget != nullptr)
        Restart(widget);
}

void ShowChildAnimationAtStart(CBaseWidget* window, const zj::core::CKeyString& childName)
{
    if (CClip* clip = ShowStoppedChild(window, childName))
        clip->SetTime(0);
}

void ShowChildAnimationAtEnd(CBaseWidget* window, const zj::core::CKeyString& childName)
{
    CClip* clip = ShowStoppedChild(window, childName);
    if (clip == nullptr)
        return;
    // A duration of 0 leaves the clip at the start, where ShowStoppedChild put it.
    if (const int32_t end = GetAnimDuration(*clip); end != 0)
        clip->SetTime(end);
}

void SetPathEndpoints(CClip& clip, const ClipKeypoint& a, const ClipKeypoint& b,
    const zj::core::CKeyString& objectName)
{
    if (zj::misc::anim::CClipObject* object = clip.FindObject(objectName)) {
        // The whole list is replaced, so a path that had five keypoints ends up with these two.
        const ClipKeypoint both[2] = {a, b};
        object->SetKeypoints(both, 2);
    }
}

void SetAnimPathPoint(CClip& clip, int index, const ClipKeypoint& keypoint, const zj::core::CKeyString& objectName)
{
    zj::misc::anim::CClipObject* object = clip.FindObject(objectName);
    if (object == nullptr || index < 0 || index >= object->GetKeypointCount())
        return;
    // The list is copied, changed and set again as a whole, so the other keypoints go back
    // unchanged and in order.
    std::vector<ClipKeypoint> list(object->GetKeypoints(), object->GetKeypoints() + object->GetKeypointCount());
    list[static_cast<size_t>(index)] = keypoint;
    object->SetKeypoints(list.data(), static_cast<int>(list.size()));
}

void PlayHouseLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, qe::CClipObject*& effect)
{
    static const zj::res::CAssetKey kId("landing_effect_house");
    PlayLandingEffect(action, object, kId, effect);
}

void PlayPetLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, qe::CClipObject*& effect)
{
    static const zj::res::CAssetKey kId("landing_effect_pet");
    PlayLandingEffect(action, object, kId, effect);
}

void PlayLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, const zj::core::CKeyString& effectId,
    qe::CClipObject*& effect)
{
    // Cleared before any test, so an early return cannot leave the caller with the effect of an
    // earlier landing.
    action = nullptr;
    effect = nullptr;
    qe::CScene& scene = object.GetScene();
    // Looked up without the placeholder: a level without the effect shows none.
    const qe::CSceneObject* prototype = scene.FindObject(effectId);
    // The type is checked because the static_cast below would not notice another kind of object.
    if (prototype == nullptr || prototype->GetType() != qe::CSceneObject::kTypeClip)
        return;
    // The unique_ptr gives the clone up, as the scene gets it as a raw pointer; the caller's
    // effect pointer does not own it.
    auto* clone = static_cast<qe::CClipObject*>(prototype->Clone().release());
    scene.AddObject(clone);
    const CVector2 at = object.GetPosition();
    clone->SetPosition(at.x, at.y);
    clone->ClearFlags(qe::CSceneObject::kFlagHidden);
    clone->SetZ(object.GetZ() + 1.0f);
    effect = clone;
    action = new qe::actions::CPlayClipAction(clone, false, 500);
}

int32_t PlayUseBoosterEffect(CGameWindow& hud, qe::CScene& scene, int32_t boosterId, const float* point)
{
    const Value& booster = CConfigManager::GetInstance()->GetBooster(boosterId);
    return PlayUseEffect(hud, scene, zj::res::MakeKey("use_booster_ef"), zj::res::MakeKey(booster["icon_image"].AsString()),
        point);
}

int32_t PlayUsePetEffect(CGameWindow& hud, qe::CScene& scene, int32_t petId, const float* point)
{
    const Value& pet = CConfigManager::GetInstance()->GetPet(petId);
    return PlayUseEffect(hud, scene, zj::res::MakeKey("use_pet_ef"), zj::res::MakeKey(pet["icon"].AsString()), point);
}

int32_t PlayUseEffect(CGameWindow& hud, qe::CScene& scene, const zj::core::CKeyString& effectName,
    const zj::core::CKeyString& imageId, const float* point)
{
    CBaseWidget* effect = FindChildWidget(&hud, effectName);
    if (effect == nullptr || point == nullptr)
        return 0;
    effect->SetFlags(effect->GetFlags() & ~kWidgetHidden);
    const CVector2 origin = effect->GetPosition(true);
    const auto [width, height] = scene.GetSize();
    const CVector2 centre{static_cast<float>(width / 2), static_cast<float>(height / 2)};
    static const zj::res::CAssetKey kPath("path");
    static const zj::res::CAssetKey kObject("object");
    CClip* clip = GetWidgetClip(effect);
    zj::misc::anim::CClipObject* path = clip != nullptr ? clip->FindObject(kPath) : nullptr;
    // Without a path the icon is still swapped and the widget still plays.
    if (path != nullptr && path->GetKeypointCount() > 0) {
        const CVector2 back = hud.ConvertPointBack({point[0], point[1]});
        // Keypoints are relative to the widget's origin, so it is subtracted from both ends. For
        // the start this happens between the two conversions, for the end after one. If the
        // conversions changed nothing, a point of (300, 200) and an origin of (100, 50) would give
        // (200, 150).
        const CVector2 from = hud.ConvertPoint({back.x - origin.x, back.y - origin.y});
        const CVector2 to = hud.ConvertPoint(centre);
        // Copies of the first and last keypoints, so everything but x and y is kept; those between
        // are dropped by SetPathEndpoints.
        ClipKeypoint a = path->GetKeypoints()[0];
        ClipKeypoint b = path->GetKeypoints()[path->GetKeypointCount() - 1];
        a.x = from.x;
        a.y = from.y;
        b.x = to.x - origin.x;
        b.y = to.y - origin.y;
        SetPathEndpoints(*clip, a, b, kPath);
    }
    // No refit, so SetAnimObjectImage stops after swapping the picture.
    SetButtonAnimImage(effect, imageId, kObject, false);
    RestartButtonAnimation(effect);
    // Asked last, so the duration is that of the clip with its new path and picture.
    return GetButtonAnimDuration(effect);
}

} // namespace game
