#pragma once

// What the world map asks of the window that shows it: a tapped mission, a tapped map
// blocker, and an area that started or finished loading. The map window implements it;
// the map scene and its areas only call it.
#include <cstdint>

namespace game {

class IMapSceneHost {
public:
    virtual ~IMapSceneHost() = default;

    // A mission was tapped: its level and the area's number (area index + 1).
    virtual void OnMissionSelected(int32_t missionId, int32_t areaNumber) = 0;
    // A map blocker was tapped; comingSoon for the blocker of the last area.
    virtual void OpenBlocker(bool comingSoon, int32_t areaIndex) = 0;
    // An area started loading: dragging pauses and the wait window shows.
    virtual void ShowBusy() = 0;
    // The area has opened: the wait window closes and dragging resumes.
    virtual void HideBusy() = 0;
};

} // namespace game
