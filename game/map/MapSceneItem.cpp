/*
 * Builds and runs one map area: placeholders from the scene file are hidden or used as anchors for
 * prototype clones, which the scene owns while the area keeps bare pointers. Show starts the
 * loading, Update carries it on frame by frame and opens the scene, and opening refreshes missions
 * and friends. From then on Update runs actions and overlay objects while the area is shown. The
 * overlay list sets both drawing and touch order, so the order of insertions matters. Lookups by
 * level rely on the mission list staying sorted, and friend avatars are recycled through a pool
 * whose used entries come first.
 */
#include "game/map/MapSceneItem.h"

#include "engine/core/Log.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Social.h"
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapLevelsBlockerObject.h"
#include "game/map/MapMissionObject.h"
#include "game/map/MapScene.h"
#include "game/profile/ClientLevels.h"
#include "game/social/SocialManager.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/Scene.h"
#include "qe/actions/MoveAction2.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace game {

namespace {

using zj::misc::CVector2;
using zj::res::MakeKey;

// Hiding an object from the player takes both flags. AddToOverlay sets kFlagHidden alone, because
// the area itself still draws overlay objects and offers them touches.
constexpr uint32_t kHideFlags = qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden;
constexpr const char* kAddFriends = "CMapSceneItem::AddFriendsAvatars";

// Not the player: the list holds no entry of the player, or user is someone else.
bool IsOtherThanPlayer(const CSocialManager& social, const CSocialManager::SocialInfoList& list,
                       const CSocialManager::SocialInfo& user)
{
    const CSocialManager::SocialInfoPtr own = social.FindPlayerEntry(list);
    return own == nullptr || user.IsOtherUser(*own);
}

// The caller picks the fallback: RefreshMissions passes 0, which matches no mission because parsed
// numbers start at 1.
int32_t LastUnlockedMissionOr(int32_t none)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels != nullptr ? levels->GetLastUnlockedLevel() : nullptr;
    return last != nullptr ? last->missionId : none;
}

// Accepts null, so the result of a child lookup can be passed in unchecked; HideChildObject does
// the same.
void ShowChildObject(qe::CSceneObject* child)
{
    if (child != nullptr)
        child->ClearFlags(kHideFlags);
}

void HideChildObject(qe::CSceneObject* child)
{
    if (child != nullptr)
        child->SetFlags(kHideFlags);
}

void PlayChildFromStart(qe::CSceneObject* child)
{
    // The cast gives null for a missing child as well as for one that is not a clip, and both are
    // skipped.
    if (auto* clip = dynamic_cast<qe::CClipObject*>(child))
        clip->PlayFromStart();
}

} // namespace

// Added to the mission's position: for a mission at 300, 500 an avatar stands at 294, 327, and
// with the offset below the levels blocker stands at 350, 520.
const CVector2 CMapSceneItem::kAvatarOffset{-6, -173};
const CVector2 CMapSceneItem::kLevelsBlockerOffset{50, 20};

// Returns 0 for no mission. "mission_12" gives 12 and so does "mission_12b", since parsing stops
// at the first character that is not a digit; "mission_" and "mission_0" give 0.
int32_t ParseMissionNumber(const std::string& id)
{
    static constexpr size_t kNumberAt = 8; // after "mission_"
    if (id.find("mission_") == std::string::npos || id.size() <= kNumberAt)
        return 0;
    const char* text = id.c_str() + kNumberAt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    // Out of range, or a number no area could hold: no mission.
    if (end == text || errno == ERANGE || number < 1 || number > INT32_MAX)
        return 0;
    return static_cast<int32_t>(number);
}

CMapSceneItem::CMapSceneItem() = default;

// The order counts: SetupBlocker may place the player avatar, which needs both the missions and
// the avatar clone. The listener is registered last, when the area is complete. Without a scene
// the area stays empty.
CMapSceneItem::CMapSceneItem(IMapSceneHost* window, CMapScene* mapScene, std::shared_ptr<qe::CLevel> level,
                             const zj::core::CKeyString& sceneId, int32_t areaIndex, int32_t lastUnlockedMission)
    : CBaseScene(std::move(level), sceneId, false), m_areaIndex(areaIndex), m_window(window), m_mapScene(mapScene)
{
    if (GetScene() == nullptr)
        return;
    BuildMissions(mapScene);
    AttachBlocker(mapScene);
    qe::CGroupObject* path = nullptr;
    if (GetScene()->TryGetGroupObject(MakeKey("path_to_level"), &path) && path != nullptr)
        path->AddFlags(kHideFlags);
    BuildPlayerAvatar();
    BuildLevelsBlocker(mapScene);
    SetupBlocker(lastUnlockedMission);
    GetScene()->ApplyPendingChanges();
    RegisterListener();
}

CMapSceneItem::~CMapSceneItem()
{
    // The listener's function captures this, so the area lets go of it before taking the rest
    // apart.
    m_listener.reset();
    // The level may outlive this area: its objects must not reach back into it.
    for (CMapMissionObject* mission : m_missions) {
        mission->SetSceneItem(nullptr);
        mission->SetTapCallback({});
    }
    for (const auto& entry : m_pool)
        entry.second->SetSceneItem(nullptr);
    if (CMapBlockerObject* blocker = GetBlocker()) {
        blocker->SetSceneItem(nullptr);
        blocker->SetTapCallback({});
    }
    if (m_playerAvatar != nullptr)
        m_playerAvatar->SetSceneItem(nullptr);
    if (m_levelsBlocker != nullptr) {
        m_levelsBlocker->SetSceneItem(nullptr);
        m_levelsBlocker->SetTapCallback({});
    }
}

// Children whose id holds no mission number are left as they are. The clones are added to the
// scene behind the group, not into it, so the walk by index is not disturbed.
void CMapSceneItem::BuildMissions(CMapScene* mapScene)
{
    qe::CGroupObject* group = nullptr;
    if (!GetScene()->TryGetGroupObject(MakeKey("missions"), &group) || group == nullptr)
        return;
    for (size_t i = 0; i < group->GetChildCount(); ++i) {
        qe::CSceneObject* child = group->GetChild(i);
        const int32_t level = ParseMissionNumber(child->GetId().GetText());
        if (level != 0)
            AddMission(*child, group, level, mapScene);
    }
}

// The placeholder supplies just the position; it stays in the group, hidden. A prototype of
// another type is dropped with its unique_ptr, and no mission is added for that level.
void CMapSceneItem::AddMission(qe::CSceneObject& placeholder, qe::CSceneObject* anchor, int32_t level,
                               CMapScene* mapScene)
{
    placeholder.AddFlags(kHideFlags);
    std::unique_ptr<qe::CSceneObject> clone = GetScene()->ClonePrototype(MakeKey("mission_state"));
    auto* mission = dynamic_cast<CMapMissionObject*>(clone.get());
    if (mission == nullptr)
        return;
    mission->SetSceneItem(this);
    mission->SetStoredPosition(placeholder.GetPosition());
    mission->ClearFlags(kHideFlags);
    mission->SetLevel(level);
    // Ownership passes to the scene here. The pointer kept in m_missions is a plain reference to
    // the object and must not be deleted.
    GetScene()->AddObjectAfter(clone.release(), anchor);
    m_missions.push_back(mission);
    // Sorted after each insertion because FindMission searches by level and other code takes front
    // and back as the lowest and highest level. The stable sort keeps duplicates in file order.
    std::stable_sort(m_missions.begin(), m_missions.end(),
        [](const CMapMissionObject* a, const CMapMissionObject* b) { return a->GetLevel() < b->GetLevel(); });
    if (mapScene != nullptr)
        mission->SetTapCallback([mapScene](const CMapSceneItem* area, const CMapMissionObject* tapped) {
            mapScene->OnMissionTapped(area, tapped);
        });
}

void CMapSceneItem::AttachBlocker(CMapScene* mapScene)
{
    CMapBlockerObject* blocker = GetBlocker();
    if (blocker == nullptr)
        return;
    // Added before any mission, so the blocker is drawn beneath them and is the first to be
    // offered a touch.
    AddToOverlay(blocker, false);
    blocker->SetSceneItem(this);
    if (mapScene != nullptr)
        blocker->SetTapCallback([mapScene, this] { mapScene->OnBlockerTapped(this); });
}

// The placeholder serves as the anchor for the clone's place in the scene's object order. Null
// means that the area goes without the object, so later uses of the stored pointer test it.
template <class T>
T* CMapSceneItem::CloneAfterPlaceholder(const char* id, const char* placeholderId)
{
    qe::CGroupObject* placeholder = GetScene()->GetGroupObject(MakeKey(placeholderId));
    std::unique_ptr<qe::CSceneObject> clone = GetScene()->ClonePrototype(MakeKey(id));
    auto* object = dynamic_cast<T*>(clone.get());
    // Only a clone the scene takes is kept: the scene owns it from then on.
    if (placeholder == nullptr || object == nullptr)
        return nullptr;
    object->SetSceneItem(this);
    GetScene()->AddObjectAfter(clone.release(), placeholder);
    return object;
}

void CMapSceneItem::BuildPlayerAvatar()
{
    m_playerAvatar = CloneAfterPlaceholder<CMapAvatarObject>("avatar", "avatar");
}

void CMapSceneItem::BuildLevelsBlocker(CMapScene* mapScene)
{
    m_levelsBlocker = CloneAfterPlaceholder<CMapLevelsBlockerObject>("levels_blocker", "levels_blocker");
    if (m_levelsBlocker != nullptr && mapScene != nullptr)
        m_levelsBlocker->SetTapCallback([mapScene, this] { mapScene->OnLevelsBlockerTapped(this); });
}

void CMapSceneItem::RegisterListener()
{
    // The application is tested first, so the social manager is not asked for without one.
    CSocialManager* social = GetGameApplication() != nullptr ? GetSocialManager() : nullptr;
    if (social == nullptr)
        return;
    m_listener = std::make_shared<LeaderboardListener>();
    m_listener->function = [this](const bool& level, const unsigned& index) { return AddFriendsAvatars(level, index); };
    social->AddLeaderboardListener(m_listener);
}

// Decides two things: whether the area is closed, which depends on the blocker of the area below,
// and how its own blocker looks. Area 2 is closed while the blocker of area 1 is unopened; area 0
// has none below and cannot be closed this way. The states are set with a duration of 0 and no
// completion.
void CMapSceneItem::SetupBlocker(int32_t lastUnlockedMission)
{
    CMapBlockerObject* blocker = GetBlocker();
    const auto setState = [blocker](int32_t state) {
        if (blocker != nullptr)
            blocker->SetState(state, 0, {});
    };
    const profile::CClientLevels* levels = GetLevelsClient();
    if (!profile::IsMapBlockerEnabled()) {
        m_closed = false;
        setState(CMapBlockerObject::Disabled);
    } else if (m_areaIndex != 0 && levels != nullptr && levels->FindBlocker(m_areaIndex - 1) != nullptr &&
               !levels->FindBlocker(m_areaIndex - 1)->opened) {
        m_closed = true;
        setState(CMapBlockerObject::Close);
    } else {
        m_closed = false;
        const profile::CClientLevels::BlockerInfo* own = levels != nullptr ? levels->FindBlocker(m_areaIndex) : nullptr;
        const profile::LevelInfo* last = levels != nullptr ? levels->GetLastUnlockedLevel() : nullptr;
        if (own == nullptr)
            setState(CMapBlockerObject::Close);
        else if (own->opened)
            setState(CMapBlockerObject::Open);
        else if (lastUnlockedMission == own->missionId && last != nullptr && last->stars >= 1)
            setState(CMapBlockerObject::Available);
        else
            setState(CMapBlockerObject::Close);
    }
    // The test matters: for a level outside this area PlacePlayerAvatar removes the avatar object,
    // and a later hop into this area still needs it.
    if (HasMission(lastUnlockedMission))
        PlacePlayerAvatar(lastUnlockedMission);
}

void CMapSceneItem::Show()
{
    qe::CScene* scene = GetScene();
    if (scene == nullptr || scene->IsOpen())
        return;
    // While the map is being constructed the area opens at once, without the loading steps that
    // Update would spread over frames.
    if (m_mapScene != nullptr && m_mapScene->IsConstructing()) {
        OpenScene();
        return;
    }
    // Starts the loading that Update carries on. A scene already active is skipped, so ShowBusy is
    // not repeated for it, and one already loaded is opened by the next Update.
    if (!scene->IsLoaded() && !scene->IsActive()) {
        scene->SetActive(true);
        if (m_window != nullptr)
            m_window->ShowBusy();
    }
}

// Open must come before the friends are added, because AddFriendsAvatars turns back while the
// scene is closed. Its two arguments are unused and serve to pick the overload.
void CMapSceneItem::OpenScene()
{
    qe::CScene* scene = GetScene();
    if (scene == nullptr)
        return;
    scene->SetActive(false);
    scene->Open();
    scene->SetSkipFlaggedObjects(true);
    RefreshMissions(false);
    const api::ISocial* social = GetSocial();
    if (social != nullptr && social->IsLoggedIn())
        AddFriendsAvatars(false, 0u);
}

void CMapSceneItem::RunAction(qe::actions::CAction* action, qe::actions::ActionCallback callback, void* user)
{
    m_actions.Add(action, callback, user, true);
}

// Loading goes on even when the area is not shown; actions and overlay updates wait until it is.
void CMapSceneItem::Update()
{
    qe::CScene* scene = GetScene();
    if (scene != nullptr && !scene->IsOpen()) {
        if (scene->IsActive() && !scene->IsLoaded()) {
            // Always the full count: the loading of an area is paced by frames.
            for (int step = 0; step < kLoadStepsPerFrame; ++step)
                scene->LoadNextObjects();
        }
        // Tested again after the steps, so the area opens in the same frame in which its last
        // objects were loaded.
        if (!scene->IsLoaded())
            return;
        OpenScene();
        if (m_window != nullptr)
            m_window->HideBusy();
    }
    if (!m_shown)
        return;
    m_actions.Update();
    if (scene == nullptr)
        return;
    // Comes after the actions, whose completions may have added or removed scene objects.
    scene->ApplyPendingChanges();
    // Updates may change the overlay; a copy keeps the walk valid.
    const std::vector<qe::CSceneObject*> overlay = m_overlay;
    for (qe::CSceneObject* object : overlay)
        object->Update();
    CSocialManager* social = GetSocialManager();
    // Tried again in each shown frame until the avatar is initialised, since the player's data may
    // arrive long after the area was built.
    if (m_playerAvatar != nullptr && !m_playerAvatar->IsInitialised() && social != nullptr &&
        social->GetPlayerInfo()->IsGameInstalled()) {
        const std::string& url = social->GetPlayerInfo()->GetProfileImageUrl();
        DebugPrint("%s %s", "Player avatar was created", url.c_str());
        m_playerAvatar->Ini(url);
    }
}

// Tells the prototype from its clones by level 0, as AddMission gives each clone a level of at
// least 1.
const qe::CSceneObject* CMapSceneItem::FindMissionTemplate() const
{
    const qe::CScene* scene = GetScene();
    for (size_t i = 0; scene != nullptr && i < scene->GetObjectCount(); ++i) {
        const auto* mission = dynamic_cast<const CMapMissionObject*>(scene->GetObject(i));
        if (mission != nullptr && mission->GetLevel() == 0 && std::string(mission->GetId().GetText()) == "mission_state")
            return mission;
    }
    return nullptr;
}

void CMapSceneItem::RefreshMissions(const bool& animate)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (levels == nullptr)
        return;
    const qe::CSceneObject* templ = FindMissionTemplate();
    const int32_t lastUnlocked = LastUnlockedMissionOr(0);
    const bool blocked = levels->IsBehindLockedBlocker(lastUnlocked);
    const int32_t topLevel = m_missions.empty() ? 0 : m_missions.back()->GetLevel();
    for (CMapMissionObject* mission : m_missions) {
        mission->Refresh(templ, blocked, m_avatarLevel);
        // Puts the top four missions into the overlay: with 20 as the highest level these are 17
        // to 20. The last unlocked one stays out while a levels blocker holds it.
        if (mission->GetLevel() > topLevel - 4 && (mission->GetLevel() != lastUnlocked || !blocked))
            AddToOverlay(mission, false);
    }
    const int32_t avatarLevel = m_avatarLevel;
    if (avatarLevel == 0 || !HasMission(avatarLevel))
        return;
    // Reset so that PlacePlayerAvatar sees a changed level and positions the avatar again; with
    // the same level it would leave it where it is. The avatar and then the levels blocker join
    // the overlay after the missions and so are drawn above them.
    m_avatarLevel = 0;
    PlacePlayerAvatar(avatarLevel);
    PlaceLevelsBlocker(avatarLevel);
    if (m_levelsBlocker != nullptr)
        ShowLevelsBlockerState(blocked, animate, lastUnlocked);
}

// Needs a levels blocker, which RefreshMissions tests before the call. All three parts are hidden
// first, so a part shown by an earlier call does not remain beside the new one.
void CMapSceneItem::ShowLevelsBlockerState(bool blocked, bool animate, int32_t lastUnlocked)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    m_levelsBlocker->ClearFlags(kHideFlags);
    qe::CSceneObject* close = m_levelsBlocker->FindChild(MakeKey("close"));
    qe::CSceneObject* unlock = m_levelsBlocker->FindChild(MakeKey("unlock"));
    qe::CSceneObject* disappearing = m_levelsBlocker->FindChild(MakeKey("disappearing"));
    HideChildObject(close);
    HideChildObject(unlock);
    HideChildObject(disappearing);
    if (!blocked) {
        if (animate)
            ShowChildObject(disappearing);
        PlayChildFromStart(disappearing);
        return;
    }
    // The requirement is looked up under the mission before the last unlocked one, the same key
    // the tap handler uses, so look and tap agree. With 3 of 5 reached the close part shows, with
    // 5 of 5 the unlock part.
    const bool met = levels != nullptr &&
        levels->GetBlockerCurrent(lastUnlocked - 1) >= levels->GetBlockerRequirement(lastUnlocked - 1);
    if (animate)
        ShowChildObject(disappearing);
    else
        ShowChildObject(met ? unlock : close);
}

// Gives the area the player's avatar at that level, or takes it away for good when the level lies
// elsewhere. After a hop between areas the same call therefore places the avatar in one and
// removes it from the other.
void CMapSceneItem::PlacePlayerAvatar(int32_t level)
{
    CSocialManager* social = GetSocialManager();
    if (social == nullptr || m_playerAvatar == nullptr)
        return;
    if (!HasMission(level)) {
        // Taken out of the overlay first, so the list keeps no pointer to an object the scene has
        // let go.
        RemoveFromOverlay(m_playerAvatar);
        GetScene()->RemoveObject(m_playerAvatar);
        m_playerAvatar = nullptr;
        return;
    }
    m_playerAvatar->SetMultiFrame(false);
    // Adding it again moves it to the end of the overlay, above what was added earlier.
    AddToOverlay(m_playerAvatar, false);
    // A repeated call for the same level refreshes frame and order but does not move the avatar.
    if (level != m_avatarLevel) {
        m_avatarLevel = level;
        JumpAvatarToLevel(level, 0);
    }
    const CSocialManager::SocialInfoList& friends = social->GetFriends();
    for (const CSocialManager::SocialInfoPtr& entry : friends) {
        // One friend at the player's level is enough for the multi frame, so the search ends at
        // the first.
        if (CSocialManager::GetLeaderboardValue(friends, *entry) == m_avatarLevel &&
            IsOtherThanPlayer(*social, friends, *entry)) {
            m_playerAvatar->SetMultiFrame(true);
            break;
        }
    }
    // A friend avatar standing where the player now stands gives its entry back.
    const auto found = std::find_if(m_pool.begin(), m_pool.end(), [level](const auto& e) { return e.first == level; });
    if (found == m_pool.end())
        return;
    // Worked out before the erase, which invalidates the iterator. The entry goes to the back so
    // that used ones stay together at the front: levels 12, 15, 18 with three used and the player
    // at 15 become 12, 18, -1 with two used.
    const bool used = static_cast<unsigned>(found - m_pool.begin()) < m_usedCount;
    auto entry = *found;
    m_pool.erase(found);
    RemoveFromOverlay(entry.second);
    entry.second->SetFlags(kHideFlags);
    m_pool.emplace_back(-1, entry.second);
    if (used)
        --m_usedCount;
}

void CMapSceneItem::PlaceLevelsBlocker(const int32_t& level)
{
    if (m_levelsBlocker == nullptr)
        return;
    if (HasMission(level)) {
        AddToOverlay(m_levelsBlocker, false);
        MoveLevelsBlockerToLevel(level, 0);
        return;
    }
    RemoveFromOverlay(m_levelsBlocker);
    GetScene()->RemoveObject(m_levelsBlocker);
    m_levelsBlocker = nullptr;
}

// A duration of 0 puts the avatar there at once. A missing avatar needs no test here, as
// MoveWithHop ignores a null object.
void CMapSceneItem::JumpAvatarToLevel(int32_t level, int32_t ms)
{
    if (HasMission(level))
        MoveWithHop(m_playerAvatar, GetMissionPosition(level), ms, {}, kAvatarOffset);
}

void CMapSceneItem::MoveLevelsBlockerToLevel(int32_t level, int32_t ms)
{
    if (!HasMission(level) || m_levelsBlocker == nullptr)
        return;
    const CVector2 at = GetMissionPosition(level);
    // The offset is already part of the target, so the hop gets none of its own.
    MoveWithHop(m_levelsBlocker, {at.x + kLevelsBlockerOffset.x, at.y + kLevelsBlockerOffset.y}, ms, {}, {0, 0});
    m_levelsBlocker->UpdateProgressText(level);
}

bool CMapSceneItem::AddFriendsAvatars(const bool&, const unsigned&)
{
    // Nothing is lost by skipping a closed scene: OpenScene runs this pass itself once the area
    // opens and the player is logged in.
    if (GetScene() == nullptr || !GetScene()->IsOpen())
        return true;
    CSocialManager* social = GetSocialManager();
    const api::ISocial* network = GetSocial();
    if (GetProfile() == nullptr || social == nullptr || network == nullptr || !network->IsLoggedIn())
        return false;
    if (m_playerAvatar != nullptr)
        m_playerAvatar->SetMultiFrame(false);
    // Frees the whole pool for this pass without touching the objects, so existing avatars are
    // taken over before new ones are cloned.
    m_usedCount = 0;
    if (m_missions.empty())
        return false;
    const int32_t first = m_missions.front()->GetLevel();
    const int32_t last = m_missions.back()->GetLevel();
    // A copy, so the walk does not depend on the manager's own list staying unchanged.
    const CSocialManager::SocialInfoList friends = social->GetFriends();
    DebugPrint("%s Leaderboard size: %d", kAddFriends, static_cast<int>(friends.size()));
    const CSocialManager::SocialInfoPtr player = social->GetPlayerInfo();
    for (const CSocialManager::SocialInfoPtr& entry : friends) {
        if (player != nullptr && entry->IsSameUser(*player))
            continue;
        int32_t value = CSocialManager::GetLeaderboardValue(friends, *entry);
        // A friend without a result counts as standing at level 1.
        if (value == 0)
            value = 1;
        DebugPrint("%s: %d >= %d && %d <= %d", kAddFriends, value, first, value, last);
        if (value < first || value > last)
            continue;
        // The player's avatar stands for friends at the same level: it switches to the multi frame
        // and they get no avatar of their own.
        if (value == m_avatarLevel) {
            if (m_playerAvatar != nullptr)
                m_playerAvatar->SetMultiFrame(true);
            continue;
        }
        // Searches just the entries used in this pass. Those behind them may still carry the same
        // level from the pass before.
        const auto used = m_pool.begin() + m_usedCount;
        const auto placed = std::find_if(m_pool.begin(), used, [value](const auto& e) { return e.first == value; });
        if (placed != used)
            placed->second->SetMultiFrame(true);
        else
            AddFriendsAvatars(social->GetAvatarUrl(*entry), value);
    }
    // Hides the avatars that this pass did not need, for instance when friends have moved on to
    // another area.
    ReleaseFriendAvatarsFrom(m_usedCount);
    if (CMapBlockerObject* blocker = GetBlocker()) {
        // Back to the front of the list, so the blocker is drawn beneath the avatars and gets
        // touches before them.
        RemoveFromOverlay(blocker);
        AddToOverlay(blocker, true);
    }
    return true;
}

void CMapSceneItem::ReleaseFriendAvatarsFrom(unsigned first)
{
    for (size_t i = first; i < m_pool.size(); ++i) {
        RemoveFromOverlay(m_pool[i].second);
        m_pool[i].second->SetFlags(kHideFlags | qe::CSceneObject::kFlagNoTouch);
        // No mission has level -1, so a released entry cannot match a search by level.
        m_pool[i].first = -1;
    }
    m_usedCount = static_cast<unsigned>(m_pool.size());
}

// Takes the first unused pool entry or, when all are in use, clones a new one: with two of three
// used the third is reused, with three used a fourth is made.
CMapAvatarObject* CMapSceneItem::AddFriendsAvatars(const std::string& url, int32_t level)
{
    qe::CScene* scene = GetScene();
    qe::CGroupObject* placeholder = scene != nullptr ? scene->GetGroupObject(MakeKey("avatar")) : nullptr;
    if (placeholder == nullptr)
        return nullptr;
    const CMapMissionObject* mission = FindMission(level);
    // No friend avatar is placed on a mission that shows its promo.
    if (mission != nullptr && mission->IsPromoShown())
        return nullptr;
    CMapAvatarObject* avatar = nullptr;
    if (m_usedCount < m_pool.size()) {
        m_pool[m_usedCount].first = level;
        avatar = m_pool[m_usedCount].second;
        RemoveFromOverlay(avatar);
    } else {
        std::unique_ptr<qe::CSceneObject> clone = scene->ClonePrototype(MakeKey("avatar_friend"));
        avatar = dynamic_cast<CMapAvatarObject*>(clone.get());
        if (avatar != nullptr) {
            avatar->SetSceneItem(this);
            DebugPrint("%s %s", kAddFriends, "Avatar was created");
            scene->AddObjectAfter(clone.release(), placeholder);
            m_pool.emplace_back(level, avatar);
        }
    }
    ++m_usedCount;
    if (avatar == nullptr)
        return nullptr;
    AddToOverlay(avatar, false);
    avatar->Ini(url);
    const CVector2 at = GetMissionPosition(level);
    // The same offset as the player's avatar, so both kinds stand at the same spot of a mission.
    avatar->SetPosition(at.x + kAvatarOffset.x, at.y + kAvatarOffset.y);
    avatar->ClearFlags(kHideFlags);
    avatar->SetMultiFrame(false);
    placeholder->AddFlags(kHideFlags);
    return avatar;
}

// Called before the player's avatar leaves a level, where friends were shown merely by its multi
// frame. The first friend gets an avatar, a second switches that one to the multi frame, and
// further ones would change nothing, so the loop stops.
void CMapSceneItem::ShowFriendsAtLevel(int32_t level)
{
    CSocialManager* social = GetGameApplication() != nullptr ? GetSocialManager() : nullptr;
    if (social == nullptr)
        return;
    const CSocialManager::SocialInfoList friends = social->GetFriends();
    CMapAvatarObject* placed = nullptr;
    for (const CSocialManager::SocialInfoPtr& entry : friends) {
        if (CSocialManager::GetLeaderboardValue(friends, *entry) != level || !IsOtherThanPlayer(*social, friends, *entry))
            continue;
        if (placed != nullptr) {
            placed->SetMultiFrame(true);
            break;
        }
        placed = AddFriendsAvatars(social->GetAvatarUrl(*entry), level);
    }
    if (m_playerAvatar != nullptr) {
        m_playerAvatar->SetMultiFrame(false);
        // Added again behind the new friend avatar, so the player's avatar is drawn above it as it
        // leaves.
        RemoveFromOverlay(m_playerAvatar);
        AddToOverlay(m_playerAvatar, false);
    }
}

// Looked up by id at each call, and null when the scene has no blocker, so callers test the
// result.
CMapBlockerObject* CMapSceneItem::GetBlocker() const
{
    return GetScene() != nullptr ? dynamic_cast<CMapBlockerObject*>(GetScene()->FindObject(MakeKey("blocker")))
                                 : nullptr;
}

CMapMissionObject* CMapSceneItem::FindMission(int32_t level) const
{
    if (m_missions.empty())
        return nullptr;
    // Consecutive numbers put level n at n - first; a gap or a duplicate in the scene file
    // does not, so the guess is checked and the list searched otherwise.
    const int64_t index = static_cast<int64_t>(level) - m_missions.front()->GetLevel();
    // With missions 21 to 40, level 25 is expected at index 4. The subtraction is done in 64 bits,
    // so an extreme level cannot overflow it.
    if (index >= 0 && index < static_cast<int64_t>(m_missions.size()) &&
        m_missions[static_cast<size_t>(index)]->GetLevel() == level)
        return m_missions[static_cast<size_t>(index)];
    const auto found = std::lower_bound(m_missions.begin(), m_missions.end(), level,
        [](const CMapMissionObject* mission, int32_t wanted) { return mission->GetLevel() < wanted; });
    return found != m_missions.end() && (*found)->GetLevel() == level ? *found : nullptr;
}

bool CMapSceneItem::IsFirstMission(int32_t level) const
{
    return !m_missions.empty() && m_missions.front()->GetLevel() == level;
}

// A missing level gives 0, 0, which cannot be told from a real position, so callers that are
// unsure check HasMission first.
CVector2 CMapSceneItem::GetMissionPosition(int32_t level) const
{
    const CMapMissionObject* mission = FindMission(level);
    return mission != nullptr ? mission->GetPosition() : CVector2{0, 0};
}

// An object is listed at most once; adding it again moves it. The front is drawn first and so lies
// lowest. The hidden flag does not take it off the screen, because RenderOverlay draws it from
// this list.
void CMapSceneItem::AddToOverlay(qe::CSceneObject* object, bool atFront)
{
    if (object == nullptr)
        return;
    m_overlay.erase(std::remove(m_overlay.begin(), m_overlay.end(), object), m_overlay.end());
    if (atFront)
        m_overlay.insert(m_overlay.begin(), object);
    else
        m_overlay.push_back(object);
    object->SetFlags(qe::CSceneObject::kFlagHidden);
}

// The object stays hidden after leaving the list, so it has to be added again or have its flag
// cleared to be seen.
void CMapSceneItem::RemoveFromOverlay(qe::CSceneObject* object)
{
    if (object == nullptr)
        return;
    m_overlay.erase(std::remove(m_overlay.begin(), m_overlay.end(), object), m_overlay.end());
    object->SetFlags(qe::CSceneObject::kFlagHidden);
}

void CMapSceneItem::RenderOverlay(zj::graphics::CRenderer& renderer)
{
    for (qe::CSceneObject* object : m_overlay)
        object->Render(renderer);
}

bool CMapSceneItem::OverlayTouch(const platform::POINT& point)
{
    // A copy, since a tap handler may change the overlay during the walk. The walk goes from the
    // front, and the first object that is hit and takes the touch ends it.
    const std::vector<qe::CSceneObject*> overlay = m_overlay;
    for (qe::CSceneObject* object : overlay) {
        if (object->HitTest(point) && object->OnTouch(point))
            return true;
    }
    return false;
}

// Moves an object in a dip, an arc of four legs and a landing. A null object ends the call without
// running the completion, and with no duration the object is placed and the completion runs before
// the return.
void MoveWithHop(CMapObject* object, const CVector2& target, int32_t ms, std::function<void()> completion,
                 const CVector2& offset)
{
    using namespace qe::actions;
    if (object == nullptr)
        return;
    const CVector2 end{target.x + offset.x, target.y + offset.y};
    if (ms <= 0) {
        object->SetPosition(end.x, end.y);
        if (completion)
            completion();
        return;
    }
    constexpr float kLift = 40.0f;
    constexpr float kApexAbove = 100.0f;
    constexpr float kArcAcceleration = 0.00003f;
    const CVector2 start = object->GetPosition();
    const float dx = end.x - start.x;
    // The y axis points down, so the smaller y is the higher end: from y 500 to y 300 the apex is
    // at 200.
    const float apex = std::min(start.y, end.y) - kApexAbove;
    const CVector2 lifted{start.x, start.y + kLift};
    // From 100, 500 to 300, 300 the arc passes 150, 275, then 200, 200 and 250, 225, and comes
    // down at 300, 340, which is 40 below the target.
    const CVector2 p1{start.x + dx * 0.25f, start.y + (apex - start.y) * 0.75f};
    const CVector2 p2{start.x + dx * 0.5f, apex};
    const CVector2 p3{start.x + dx * 0.75f, apex + (end.y - apex) * 0.25f};
    const CVector2 landing{end.x, end.y + kLift};
    const auto d = static_cast<uint32_t>(ms);
    // The dip and the landing take a tenth each and the four legs a fifth each: 1000 ms splits
    // into 100, four times 200, and 100. Integer division drops remainders, so 1005 ms plays as
    // 1004.
    const uint32_t t1 = d / 10;
    const uint32_t t2 = (2 * d) / 10;
    CAction* takeOff = new CParallelAction(new CScaleAction(object, 1.0f, 0.9f, t1),
                                           new CMoveAction2(object, start, lifted, t1, 0.0f));
    CAction* arc = new CSequenceAction(new CMoveAction2(object, lifted, p1, t2, kArcAcceleration),
                                       new CMoveAction2(object, p1, p2, t2, kArcAcceleration),
                                       new CSequenceAction(new CMoveAction2(object, p2, p3, t2, kArcAcceleration),
                                                           new CMoveAction2(object, p3, landing, t2, kArcAcceleration)));
    // Undoes the take-off: the object rises from the landing point to the target and grows from
    // 0.9 back to full size.
    CAction* land = new CParallelAction(new CMoveAction2(object, landing, end, t1, 0.0f),
                                        new CScaleAction(object, 0.9f, 1.0f, t1));
    // The actions run on the list of the object's area, so the object needs a scene item for the
    // hop to play.
    object->RunAction(new CSequenceAction(takeOff, arc, land), std::move(completion));
}

} // namespace game
