#pragma once

// What a tutorial knows of the level or the map it runs on; the scene's named events
// arrive on it, and its clock drives the timed and counted callbacks of triggers.
#include "game/app/EventDispatcher.h"
#include "qe/actions/ActionList.h"

#include <functional>
#include <list>
#include <utility>

namespace game {
class CGameScene;
class CMapWindow;
} // namespace game

namespace game::tutorial {

class CContext : public EventDispatcher {
public:
    using Callback = std::function<void()>;

    CContext() = default;
    // Queued callbacks are dropped uncalled.
    virtual ~CContext();

    // A null scene binds to nothing; the clock starts again at 0.
    void BindLevel(CGameScene* level);
    void BindMap(CMapWindow* map);
    CGameScene* GetLevel() const { return m_level; }
    CMapWindow* GetMap() const { return m_map; }

    void SetLazyEnemies(bool lazy) { m_lazyEnemies = lazy; }
    bool HasLazyEnemies() const { return m_lazyEnemies; }
    float GetClock() const { return m_clock; }

    // Runs callback at the first update whose clock reaches now + seconds; entries of
    // equal times run in the order they were queued.
    void CallAfterTime(float seconds, const Callback& callback);
    // Runs callback after that many updates (0 or less: the next one).
    void CallAfterFrames(int count, const Callback& callback);

    // Clock, due timed callbacks, counted callbacks, actions. Entries queued by a
    // callback wait for the next update.
    void Update(float seconds);

private:
    void RunDueTimed();

    CGameScene* m_level = nullptr;
    CMapWindow* m_map = nullptr;
    bool m_lazyEnemies = false;
    float m_clock = 0.0f;
    std::list<std::pair<float, Callback>> m_timed;
    std::list<std::pair<int, Callback>> m_counted;
    qe::actions::CActionList m_actions;
};

} // namespace game::tutorial
