#pragma once

// One area of the world map as its objects see it: the action list their timed actions
// run on, whether the area is on screen, and which of its missions comes first. The map
// scene builds the rest of the area on top of this.
#include "qe/actions/ActionList.h"

#include <cstdint>

namespace game {

class CMapSceneItem {
public:
    CMapSceneItem() = default;
    virtual ~CMapSceneItem() = default;
    CMapSceneItem(const CMapSceneItem&) = delete;
    CMapSceneItem& operator=(const CMapSceneItem&) = delete;

    // Starts the action at once; when it finishes, the next Update calls callback with user.
    void RunAction(qe::actions::CAction* action, qe::actions::ActionCallback callback, void* user);
    // One frame of the area's actions.
    void Update();

    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    // Whether the level is the first mission of this area.
    virtual bool IsFirstMission(int32_t level) const;

    size_t GetRunningActionCount() const { return m_actions.GetCount(); }

private:
    qe::actions::CActionList m_actions;
    bool m_shown = false;
};

} // namespace game
