#pragma once

// One area of the world map: one scene of the map level with the missions made from its
// placeholders, its map blocker, the player's avatar, friends' avatars and the levels
// blocker. It keeps the objects drawn above every area in an overlay, runs the timed
// actions of its objects, loads and opens its scene when the view asks for it and
// refreshes the missions from the player's progress.
#include "engine/core/Geometry.h"
#include "game/app/BaseScene.h"
#include "platform/os/WinTypes.h"
#include "qe/actions/ActionList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe {
class CSceneObject;
}

namespace game {

class CMapAvatarObject;
class CMapBlockerObject;
class CMapLevelsBlockerObject;
class CMapMissionObject;
class CMapObject;
class CMapScene;
class IMapSceneHost;
struct LeaderboardListener;

class CMapSceneItem : public CBaseScene {
public:
    // Where an avatar stands relative to its mission, and the levels blocker.
    static const zj::misc::CVector2 kAvatarOffset;
    static const zj::misc::CVector2 kLevelsBlockerOffset;
    // Incremental loading steps per frame.
    static constexpr int kLoadStepsPerFrame = 50;

    // The area sceneId of level, at index areaIndex of mapScene, built from its scene file.
    CMapSceneItem(IMapSceneHost* window, CMapScene* mapScene, std::shared_ptr<qe::CLevel> level,
                  const zj::core::CKeyString& sceneId, int32_t areaIndex, int32_t lastUnlockedMission);
    // Lets go of the objects it set up, which the level still owns.
    ~CMapSceneItem() override;

    // Starts the action at once; when it finishes, the next Update calls callback with user.
    void RunAction(qe::actions::CAction* action, qe::actions::ActionCallback callback, void* user);
    // Loads the scene on while it is loading; once open and shown: the actions, the pending
    // changes, the overlay's objects and the player's picture.
    void Update() override;

    // Opens at once while the map is being built, else starts loading the scene.
    void Show();
    void OpenScene();
    void RefreshMissions(const bool& animate);
    void SetupBlocker(int32_t lastUnlockedMission);
    void AttachBlocker(CMapScene* mapScene);

    void PlacePlayerAvatar(int32_t level);
    void PlaceLevelsBlocker(const int32_t& level);
    void JumpAvatarToLevel(int32_t level, int32_t ms);
    void MoveLevelsBlockerToLevel(int32_t level, int32_t ms);

    // The leaderboard listener: places the friends' avatars; true once done.
    bool AddFriendsAvatars(const bool&, const unsigned&);
    // One friend avatar at level v showing the picture at url; null when none is placed.
    CMapAvatarObject* AddFriendsAvatars(const std::string& url, int32_t level);
    void ShowFriendsAtLevel(int32_t level);

    CMapBlockerObject* GetBlocker() const;
    // Null when the area has no mission of that level.
    CMapMissionObject* FindMission(int32_t level) const;
    bool HasMission(int32_t level) const { return FindMission(level) != nullptr; }
    // Whether the level is the first mission of this area.
    virtual bool IsFirstMission(int32_t level) const;
    std::vector<CMapMissionObject*> GetMissions() const { return m_missions; }
    // (0, 0) without the mission.
    zj::misc::CVector2 GetMissionPosition(int32_t level) const;

    int32_t GetAreaIndex() const { return m_areaIndex; }
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    bool IsClosed() const { return m_closed; }
    void SetClosed(bool closed) { m_closed = closed; }
    CMapAvatarObject* GetPlayerAvatar() const { return m_playerAvatar; }
    int32_t GetAvatarLevel() const { return m_avatarLevel; }
    CMapLevelsBlockerObject* GetLevelsBlocker() const { return m_levelsBlocker; }
    const std::vector<std::pair<int32_t, CMapAvatarObject*>>& GetFriendAvatars() const { return m_pool; }
    unsigned GetUsedFriendAvatars() const { return m_usedCount; }
    size_t GetRunningActionCount() const { return m_actions.GetCount(); }

    // The object goes to the front (drawn first) or the back (drawn last) of the overlay
    // with flags 2; an object already there is moved, so it stands in the list once.
    void AddToOverlay(qe::CSceneObject* object, bool atFront);
    // Takes the object out of the overlay, flags 2.
    void RemoveFromOverlay(qe::CSceneObject* object);
    const std::vector<qe::CSceneObject*>& GetOverlay() const { return m_overlay; }
    void RenderOverlay(zj::graphics::CRenderer& renderer);
    // The first overlay object, in list order, that is hit and takes the touch.
    bool OverlayTouch(const platform::POINT& point);

protected:
    // An area without a level, a scene or a map scene: its objects' actions still run.
    CMapSceneItem();

private:
    void BuildMissions(CMapScene* mapScene);
    void AddMission(qe::CSceneObject& placeholder, qe::CSceneObject* anchor, int32_t level, CMapScene* mapScene);
    void BuildPlayerAvatar();
    void BuildLevelsBlocker(CMapScene* mapScene);
    // The clone of the prototype id as T, owned by this area and placed after the
    // placeholder group of the same id; null when either is missing.
    template <class T>
    T* CloneAfterPlaceholder(const char* id, const char* placeholderId);
    void ShowLevelsBlockerState(bool blocked, bool animate, int32_t lastUnlocked);
    void RegisterListener();
    // The scene's "mission_state" whose level is 0, or null.
    const qe::CSceneObject* FindMissionTemplate() const;
    void ReleaseFriendAvatarsFrom(unsigned first);

    int32_t m_areaIndex = 0;
    bool m_shown = false;
    bool m_closed = false;
    qe::actions::CActionList m_actions;
    IMapSceneHost* m_window = nullptr;
    CMapScene* m_mapScene = nullptr;
    std::vector<CMapMissionObject*> m_missions; // sorted by level
    CMapAvatarObject* m_playerAvatar = nullptr;
    int32_t m_avatarLevel = 0;
    CMapLevelsBlockerObject* m_levelsBlocker = nullptr;
    std::vector<qe::CSceneObject*> m_overlay;
    std::shared_ptr<LeaderboardListener> m_listener;
    std::vector<std::pair<int32_t, CMapAvatarObject*>> m_pool;
    unsigned m_usedCount = 0;
};

// Moves the object to target + offset in ms with a hop: a take-off, an arc 100 above the
// higher end, and a landing; completion runs once it has landed (at once for 0 ms). Without
// an object the completion is dropped.
void MoveWithHop(CMapObject* object, const zj::misc::CVector2& target, int32_t ms, std::function<void()> completion,
                 const zj::misc::CVector2& offset);

// The mission number of a placeholder id: the number after "mission_", or 0 when the id
// names no mission or a number outside 1..INT32_MAX.
int32_t ParseMissionNumber(const std::string& id);

} // namespace game
