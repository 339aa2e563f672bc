/*
 * Turns the player's record of one level into what its map point shows. Refresh places the point,
 * then UpdateFromProfile works out state and stars and hands them to ApplyState, which switches
 * the children and starts the unlock and star animations. The level-start snapshot links separate
 * refreshes: it remembers levels seen closed, so that their opening is animated once, and the
 * stars held before a mission, so that just the new ones are played. Delayed steps and the tap
 * bounce run through the base class's RunAction, which needs the area to be set.
 */
#include "game/map/MapMissionObject.h"

#include "engine/core/Log.h"
#include "engine/misc/anim/TextObject.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/map/MapSceneItem.h"
#include "game/profile/ClientLevels.h"
#include "game/ui/LevelStartSnapshot.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include <string>

namespace game {

namespace {

using zj::res::MakeKey;

// Despite the name, setting these flags hides an object and takes it out of touch; clearing them
// shows it.
constexpr uint32_t kShownFlags = qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden;
constexpr uint32_t kNewStarDelayMs = 500;
constexpr uint32_t kUnlockDelayMs = 500;
constexpr zj::graphics::CColor kNumberColor(0xFFFFFFFFu);
constexpr zj::graphics::CColor kNumberInRangeColor(0xFFFFFF15u);

void PlayClip(qe::CGroupObject& group, const char* name)
{
    qe::CClipObject* clip = nullptr;
    if (group.TryGetClipChild(MakeKey(name), &clip) && clip != nullptr)
        clip->PlayFromStart();
}

std::string StarName(int32_t index, bool blue)
{
    return "star_" + std::to_string(index) + (blue ? "_blue" : "");
}

} // namespace

CMapMissionObject::CMapMissionObject(qe::CScene& scene) : CMapObject(scene)
{
}

// A fresh mission on the prototype's children: the area gives it its level and callback.
CMapMissionObject::CMapMissionObject(const CMapMissionObject& other)
    : CMapObject(other), m_stars(-1), m_starsBefore(-1), m_close(GetImageChild(MakeKey("close")))
{
}

CMapMissionObject::~CMapMissionObject() = default;

std::unique_ptr<qe::CSceneObject> CMapMissionObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CMapMissionObject(*this));
}

void CMapMissionObject::SetPosition(float x, float y)
{
    CBaseObject::SetPosition(x, y);
}

zj::misc::CVector2 CMapMissionObject::GetPosition() const
{
    return m_close != nullptr ? m_close->GetPosition() : zj::misc::CVector2{0, 0};
}

zj::misc::CVector2 CMapMissionObject::GetSize() const
{
    return m_close != nullptr ? m_close->GetSize() : zj::misc::CVector2{0, 0};
}

// The level is stored even when the scene has no "level_path" group. With the group there but no
// image for this level, m_path becomes null and ApplyPath does nothing.
void CMapMissionObject::SetLevel(int32_t level)
{
    m_level = level;
    qe::CGroupObject* paths = nullptr;
    if (!GetScene().TryGetGroupObject(MakeKey("level_path"), &paths) || paths == nullptr)
        return;
    qe::CImageObject* path = nullptr;
    m_path = paths->TryGetImageChild(MakeKey("path_" + std::to_string(level)), &path) ? path : nullptr;
}

void CMapMissionObject::Refresh(const qe::CSceneObject* templ, const bool& behind, const int& avatarLevel)
{
    // Position first: CopyClipLayout measures from where "close" now stands.
    SetPosition(m_storedPosition.x, m_storedPosition.y);
    if (templ != nullptr)
        CopyClipLayout(*templ);
    UpdateFromProfile();
    if (behind && avatarLevel == m_level)
        SetFlags(kShownFlags);
    else
        ClearFlags(kShownFlags);
    ShowNumber();
    ShowPromo();
}

// Each clip keeps the offset from "close" that it has in the template: with the template's "close"
// at (100, 50) and a clip at (110, 30), a mission at (300, 200) gets that clip at (310, 180).
// Children that are not clips, or have no namesake in the template, stay where they are.
void CMapMissionObject::CopyClipLayout(const qe::CSceneObject& templ)
{
    const auto* group = dynamic_cast<const qe::CGroupObject*>(&templ);
    const qe::CSceneObject* anchor = group != nullptr ? group->FindChild(MakeKey("close")) : nullptr;
    if (anchor == nullptr)
        return;
    const zj::misc::CVector2 origin = anchor->GetPosition();
    const zj::misc::CVector2 position = GetPosition();
    for (size_t i = 0; i < GetChildCount(); ++i) {
        qe::CSceneObject* child = GetChild(i);
        if (child->GetType() != kTypeClip)
            continue;
        const qe::CSceneObject* model = group->FindChild(child->GetId());
        if (model == nullptr)
            continue;
        const zj::misc::CVector2 at = model->GetPosition();
        child->SetPosition(position.x + (at.x - origin.x), position.y + (at.y - origin.y));
    }
}

// A level without a record counts as closed with 0 stars. An open record with 0 stars makes the
// mission current, one with stars makes it open, and a closed record overrides both. Without the
// levels section the earlier state stays and nothing is applied.
void CMapMissionObject::UpdateFromProfile()
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (levels == nullptr)
        return;
    const profile::LevelInfo* record = levels->FindLevel(m_level);
    const int32_t stars = record != nullptr ? record->stars : 0;
    const bool unlocked = record != nullptr && record->open;
    const LevelStartSnapshot& snapshot = GetLevelStartSnapshot();
    // The snapshot speaks for one mission only; for the others before equals now, so no star is
    // animated. With 2 stars now and 1 before, the first star stands finished, the second is
    // played and the third stays at its first frame.
    const int32_t before = snapshot.missionId == m_level ? snapshot.starsBefore : stars;
    const profile::LevelInfo* last = levels->GetLastUnlockedLevel();
    // True just while the last unlocked level lies outside the current range, that is, the player
    // has not got into it yet. Without such a level, -1 is asked instead.
    const bool inRange =
        levels->IsInCurrentRange(m_level) && !levels->IsInCurrentRange(last != nullptr ? last->missionId : -1);
    int32_t shown = 0;
    int32_t state = kCurrent;
    if (stars >= 0) {
        shown = std::min(stars, kStarSlots);
        state = stars == 0 ? kCurrent : (unlocked ? kOpen : kClosed);
    }
    m_stars = unlocked ? shown : 0;
    m_starsBefore = before;
    m_inBlockerRange = inRange;
    m_state = unlocked ? state : kClosed;
    m_starSlots = kStarSlots;
    ApplyState();
}

void CMapMissionObject::ApplyState()
{
    if (m_state == kClosed) {
        // Noted on every pass in the closed state; ApplyUnlock looks for this mark once the
        // mission has become current.
        GetLevelStartSnapshot().AddPendingUnlock(m_level);
        ShowChild(MakeKey("close"));
        for (const char* name : {"new", "open", "current"})
            HideChild(MakeKey(name));
    } else if (m_state == kCurrent) {
        HideChild(MakeKey("close"));
        HideChild(MakeKey("open"));
        ApplyUnlock();
    } else if (m_state == kOpen) {
        ShowChild(MakeKey(m_inBlockerRange ? "open_in_blocker" : "open"));
        HideChild(MakeKey(m_inBlockerRange ? "open" : "open_in_blocker"));
        for (const char* name : {"new", "close", "current"})
            HideChild(MakeKey(name));
    }
    qe::CClipObject* number = nullptr;
    if (TryGetClipChild(MakeKey("number"), &number) && number != nullptr)
        number->SetColor(m_inBlockerRange ? kNumberInRangeColor : kNumberColor);
    ApplyStars();
    ApplyPath();
}

// Without a pending mark "current" is shown at once. With one, "new" waits 500 ms at its first
// frame, plays through and then gives way to "current".
void CMapMissionObject::ApplyUnlock()
{
    LevelStartSnapshot& snapshot = GetLevelStartSnapshot();
    if (!snapshot.HasPendingUnlock(m_level)) {
        ShowChild(MakeKey("current"));
        HideChild(MakeKey("new"));
        return;
    }
    // Removed before the animation starts, so a later refresh does not play the unlock again.
    snapshot.RemovePendingUnlock(m_level);
    ShowClipAtStart(*this, MakeKey("new"));
    HideChild(MakeKey("current"));
    RunAction(new qe::actions::CDelayAction(kUnlockDelayMs), [this] {
        qe::CClipObject* unlock = nullptr;
        if (!TryGetClipChild(MakeKey("new"), &unlock) || unlock == nullptr)
            return;
        unlock->PlayFromStart();
        // A negative duration would turn into a huge unsigned delay and "new" would not give way,
        // hence the floor of 0.
        const auto length = static_cast<uint32_t>(std::max(unlock->GetDuration(), 0));
        RunAction(new qe::actions::CDelayAction(length), [this] {
            HideChild(MakeKey("new"));
            ShowChild(MakeKey("current"));
            PlayClip(*this, "current");
        });
    });
}

// Each slot has a plain and a blue clip; the one that does not match the blocker range is hidden,
// and in the closed state both are. The order of the tests matters: a star held before must be
// caught first, or it would be played again as new.
void CMapMissionObject::ApplyStars()
{
    for (int32_t i = 1; i <= m_starSlots; ++i) {
        for (const bool blue : {false, true}) {
            const zj::res::CAssetKey name = MakeKey(StarName(i, blue));
            if (m_state == kClosed || m_inBlockerRange != blue)
                HideChild(name);
            else if (i <= m_starsBefore)
                ShowClipAtEnd(*this, name);
            else if (i <= m_stars)
                PlayNewStar(name);
            else
                ShowClipAtStart(*this, name);
        }
    }
}

void CMapMissionObject::PlayNewStar(const zj::core::CKeyString& name)
{
    ShowClipAtStart(*this, name);
    // The delayed step outlives this call, while name refers to the caller's loop variable, so the
    // lambda captures a key of its own.
    const zj::res::CAssetKey id = zj::res::MakeKey(zj::res::KeyText(name));
    RunAction(new qe::actions::CDelayAction(kNewStarDelayMs), [this, id] {
        qe::CClipObject* star = nullptr;
        if (TryGetClipChild(id, &star) && star != nullptr)
            star->PlayFromStart();
        // Sent even when the star's clip is missing, so listeners hear of each new star.
        SendEvent(MakeEvent("update_stars_count"));
    });
}

void CMapMissionObject::ApplyPath()
{
    if (m_path == nullptr)
        return;
    // With the map blocker switched off, the path to the first mission of an area stays hidden
    // even when that mission is reachable.
    const bool firstOfArea = m_area != nullptr && m_area->IsFirstMission(m_level);
    if (m_state != kClosed && (profile::IsMapBlockerEnabled() || !firstOfArea))
        m_path->ClearFlags(kShownFlags);
    else
        m_path->AddFlags(kShownFlags);
}

void CMapMissionObject::ShowNumber()
{
    qe::CClipObject* number = GetClipChild(MakeKey("number"));
    if (number == nullptr)
        return;
    auto* text = dynamic_cast<zj::misc::anim::CTextObject*>(number->GetClip().FindObject(MakeKey("text")));
    if (text == nullptr)
        return;
    const std::string digits = std::to_string(m_level);
    // The characters can be widened one by one because a printed integer is plain ASCII.
    text->SetTextId(std::u16string(digits.begin(), digits.end()));
}

// Both pictures are hidden first, so each early return below leaves the mission without a promo.
// They come back only for a level beyond the last unlocked one whose record has a promo id: with
// level 20 unlocked last, level 20 gets none and level 21 may.
void CMapMissionObject::ShowPromo()
{
    qe::CImageObject* image = GetImageChild(MakeKey("promo_image"));
    qe::CImageObject* bubble = GetImageChild(MakeKey("promo_bubble"));
    for (qe::CImageObject* object : {image, bubble}) {
        if (object != nullptr)
            object->AddFlags(kShownFlags);
    }
    const profile::CClientLevels* levels = GetLevelsClient();
    if (levels == nullptr)
        return;
    const profile::LevelInfo* last = levels->GetLastUnlockedLevel();
    if (last != nullptr && last->missionId >= m_level)
        return;
    const profile::LevelInfo* record = levels->FindLevel(m_level);
    if (record == nullptr || record->promoId.empty())
        return;
    // A cut id would name another picture: one that does not fit a key is no promo.
    zj::res::CAssetKey key;
    if (record->promoId.size() >= key.GetCapacity()) {
        zj::core::GetLog().Write("map", 2, "CMapMissionObject: promo id of %zu bytes refused", record->promoId.size());
        return;
    }
    key = MakeKey(record->promoId);
    if (image != nullptr)
        image->SetImageId(key);
    for (qe::CImageObject* object : {image, bubble}) {
        if (object != nullptr)
            object->ClearFlags(kShownFlags);
    }
    m_promoShown = true;
}

// The tap is taken in each state, and a closed mission bounces too, with its own sound. The target
// is picked by state alone.
bool CMapMissionObject::OnTouch(const platform::POINT& /*point*/)
{
    const char* name = m_state == kCurrent ? "current" : (m_state == kOpen ? "open" : "close");
    qe::CSceneObject* target = FindChild(MakeKey(name));
    if (m_tapAction)
        return true;
    const Value& sounds = CConfigManager::GetInstance()->GetSoundSettings();
    PlayMapSound(MakeKey(sounds[m_state != kClosed ? "start_mission" : "click_close_mission"].AsString()));
    m_tapAction = PlayTapBounce(target, [this] { OnTapBounceEnd(); });
    return true;
}

void CMapMissionObject::OnTapBounceEnd()
{
    // Cleared before the callback, which may then start or query a bounce afresh.
    m_tapAction = nullptr;
    if (m_state != kClosed && m_tapCallback)
        m_tapCallback(m_area, this);
}

} // namespace game
