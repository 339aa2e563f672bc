#pragma once

// The world map: the map level of the scene engine, one area per scene of map.config
// "scenes" (index 0 at the bottom), the content packages loaded for it, and what spans
// areas: opening the areas the view shows and closing those that left the screen, the
// unlock of a map blocker with the content package two areas ahead, the player avatar's
// hop from level to level (also across two areas) and the taps, which go to the window.
#include "engine/res/HeldPackages.h"
#include "game/app/EventReceiver.h"
#include "game/map/MapSceneHost.h"
#include "game/map/MapSceneItem.h"
#include "qe/SavableState.h"

#include <memory>
#include <vector>

namespace qe {
class CLevel;
}

namespace game {

class Value;
class CMapMissionObject;

namespace api {
class IProgressPlugin;
}

class CMapScene : public qe::CSavableState {
public:
    using Areas = std::vector<std::unique_ptr<CMapSceneItem>>;

    // Builds the level and the areas of map.config "config".
    explicit CMapScene(IMapSceneHost* window);
    ~CMapScene() override;
    CMapScene(const CMapScene&) = delete;
    CMapScene& operator=(const CMapScene&) = delete;

    bool ReservedQuery() override { return false; }
    // The level's scripts and one loading step of each activated scene.
    virtual void Update();

    // The area became visible: shown and made ready, then the areas outside the shown
    // run are closed.
    void ShowScene(unsigned index);
    void HideScene(unsigned index);

    // "unlock_map_scene" {"scene_id"}: the content package, then the blocker's opening.
    void OnSceneUnlocked(const Value& event);
    // The blocker of area index has opened: the avatar hops to the last unlocked level.
    void OnBlockerOpened(int index);
    void MoveAvatarToLevel(int level);

    void OnMissionTapped(const CMapSceneItem* area, const CMapMissionObject* mission);
    void OnBlockerTapped(const CMapSceneItem* area);
    void OnLevelsBlockerTapped(const CMapSceneItem* area);
    void RefreshArea(int index, bool animate);

    const Areas& GetAreas() const { return m_areas; }
    void SetConstructing(bool constructing) { m_constructing = constructing; }
    bool IsConstructing() const { return m_constructing; }
    const std::shared_ptr<qe::CLevel>& GetLevel() const { return m_level; }

private:
    // The package of the area two above index ready: true to go on with the unlock,
    // false when a download was started and its completion runs the unlock again.
    bool PrepareAreaPackage(api::IProgressPlugin& progress, const Value& event, int index);
    // A download was refused or did not register the package: the unlock goes on without it.
    void GiveUpPackage(const char* id);
    void StopWaiting();
    // The first area holding the level, or null.
    CMapSceneItem* FindAreaOf(int level) const;

    IMapSceneHost* m_window;
    Areas m_areas;
    std::shared_ptr<qe::CLevel> m_level;
    CEventReceiver m_receiver;
    bool m_downloadInProgress = false;
    zj::res::CHolderList m_packages;
    bool m_constructing = false;
    // One download per unlock: the completion's pass does not start another.
    bool m_downloadRetried = false;
    // Download completions reach the map scene only while it lives.
    std::shared_ptr<CMapScene*> m_self;
};

} // namespace game
