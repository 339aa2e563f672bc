#pragma once

// The base of every object the world map places in an area's scene: it runs its timed
// actions on its area's action list with a completion of its own per action, draws only
// while its area is on screen, and widens its hit box by the configured tap offset so that
// small map points are easy to tap.
#include "game/level/GameObject.h"
#include "qe/actions/Action.h"

#include <functional>
#include <map>

namespace qe {
class CClipObject;
class CGroupObject;
class CSceneObject;
} // namespace qe

namespace game {

class CMapSceneItem;

class CMapObject : public CBaseObject {
public:
    using Completion = std::function<void()>;

    explicit CMapObject(qe::CScene& scene);
    // Stops every action still running, so none completes into a destroyed object.
    ~CMapObject() override;

    // The box grown by misc.config "map" "tap_offset": x to the left, w to the right, y up
    // and h down; half-open on the right and bottom.
    bool HitTest(const platform::POINT& point) override;
    // Only while the owning area is shown.
    void Draw(zj::graphics::CRenderer& renderer) override;

    // Starts the action on the area's list; its completion runs once it has finished (an
    // action run again keeps the latest completion). Without an area nothing runs: null.
    qe::actions::CActionPtr RunAction(qe::actions::CAction* action, Completion completion);
    // The tap bounce: to 1.3 in 70 ms, back to 1.0 in 70 ms.
    qe::actions::CActionPtr PlayTapBounce(qe::CSceneObject* target, Completion completion);

    void SetSceneItem(CMapSceneItem* area) { m_area = area; }
    CMapSceneItem* GetSceneItem() const { return m_area; }
    size_t GetRunningActionCount() const { return m_actions.size(); }

protected:
    // A copy without an area and without running actions.
    CMapObject(const CMapObject& other);

    // The area list's callback: takes the action's completion out, then calls it.
    static void OnActionFinished(void* object, qe::actions::CAction* action);

    CMapSceneItem* m_area = nullptr;
    std::map<qe::actions::CActionPtr, Completion> m_actions;
};

// The group's clip child of that name, when there is one, shown and held at its first frame.
void ShowClipAtStart(qe::CGroupObject& group, const zj::core::CKeyString& name);
// The same, held at its last frame.
void ShowClipAtEnd(qe::CGroupObject& group, const zj::core::CKeyString& name);
// The sound of that id with its own settings.
void PlayMapSound(const zj::core::CKeyString& id);

} // namespace game
