#pragma once

// Reaching into the animation sets of widgets (the clips of clip widgets: other widgets
// have none, so the clip part of these functions does nothing on them), and the two level
// effects built on them: the dust under a landing house or pet, and the icon that flies
// when a booster or a service pet is used.
#include "engine/core/KeyString.h"
#include "engine/misc/anim/ClipData.h"
#include "qe/actions/Action.h"

#include <cstdint>

namespace zj::gui {
class CBaseWidget;
}
namespace zj::misc::anim {
class CClip;
}
namespace qe {
class CClipObject;
class CScene;
} // namespace qe

namespace game {

class CGameObject;
class CGameWindow;

// The clip of a clip widget; null for any other widget or null.
zj::misc::anim::CClip* GetWidgetClip(zj::gui::CBaseWidget* widget);

// The latest end among the visible objects, over that object's play speed when it is
// above 1; 0 for an empty clip.
int32_t GetAnimDuration(const zj::misc::anim::CClip& clip);
int32_t GetButtonAnimDuration(zj::gui::CBaseWidget* widget);
// The object's image (an image object) or clip (a clip object); with refit the new picture
// is scaled into the old box and the keypoints' corners follow.
void SetAnimObjectImage(zj::misc::anim::CClip& clip, const zj::core::CKeyString& imageId,
    const zj::core::CKeyString& objectName, bool refit);
void SetButtonAnimImage(zj::gui::CBaseWidget* widget, const zj::core::CKeyString& imageId,
    const zj::core::CKeyString& objectName, bool refit);
// In the child's clip, the nested clip "object" gets the image on its own "object".
void SetChildAnimObjectImage(zj::gui::CBaseWidget* dialog, const zj::core::CKeyString& childName,
    const zj::core::CKeyString& imageId);
// Shown and enabled; the clip stopped at time 0, then played.
void RestartChildAnimation(zj::gui::CBaseWidget* dialog, const zj::core::CKeyString& childName);
void RestartButtonAnimation(zj::gui::CBaseWidget* widget);
// Shown (the enable state kept); the clip stopped at its start, or at its end.
void ShowChildAnimationAtStart(zj::gui::CBaseWidget* window, const zj::core::CKeyString& childName);
void ShowChildAnimationAtEnd(zj::gui::CBaseWidget* window, const zj::core::CKeyString& childName);
// The object's keypoints become a then b.
void SetPathEndpoints(zj::misc::anim::CClip& clip, const zj::misc::anim::ClipKeypoint& a,
    const zj::misc::anim::ClipKeypoint& b, const zj::core::CKeyString& objectName);
// The keypoint at index is replaced; an index out of the list changes nothing.
void SetAnimPathPoint(zj::misc::anim::CClip& clip, int index, const zj::misc::anim::ClipKeypoint& keypoint,
    const zj::core::CKeyString& objectName);

// The scene's clip "landing_effect_house" or "landing_effect_pet" through PlayLandingEffect.
void PlayHouseLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, qe::CClipObject*& effect);
void PlayPetLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, qe::CClipObject*& effect);
// A clone of the scene's clip object effectId, added over the object at its position, and
// a 500 ms play of it for the caller to run. Without such a clip object both stay null.
void PlayLandingEffect(qe::actions::CActionPtr& action, CGameObject& object, const zj::core::CKeyString& effectId,
    qe::CClipObject*& effect);

// The booster's "icon_image" or the pet's "icon" flown by the HUD's "use_booster_ef" or
// "use_pet_ef"; the answer is the flight's duration in ms.
int32_t PlayUseBoosterEffect(CGameWindow& hud, qe::CScene& scene, int32_t boosterId, const float* point);
int32_t PlayUsePetEffect(CGameWindow& hud, qe::CScene& scene, int32_t petId, const float* point);
// The HUD's effect widget flies imageId from the scene point to the scene's centre.
int32_t PlayUseEffect(CGameWindow& hud, qe::CScene& scene, const zj::core::CKeyString& effectName,
    const zj::core::CKeyString& imageId, const float* point);

} // namespace game
