#pragma once

// What a tutorial knows of the level or the map it runs on: the scene's named events
// arrive on it, its clock drives the timed and counted callbacks of triggers, it finds
// the controls and scene objects that scripts name, runs one modal wait at a time (the
// tap filter, the arrow, the notification) and offers the level operations of commands.
// It reaches the level and the map only through their ports.
#include "engine/core/Geometry.h"
#include "engine/core/RefCountedObj.h"
#include "engine/graphics/RenderTypes.h"
#include "game/app/EventDispatcher.h"
#include "game/tutorial/TutorialLevel.h"
#include "game/tutorial/TutorialMap.h"
#include "platform/os/WinTypes.h"
#include "qe/SceneObject.h"
#include "qe/actions/ActionList.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zj::gui {
class CBaseWidget;
}

namespace qe::actions {
class CAction;
}

namespace game {
class CGameScene;
class CMapWindow;
namespace ui {
class CImage;
class CWidget;
class CWindow;
} // namespace ui
} // namespace game

namespace game::tutorial {

class CContext;

// What the arrow commands ask for.
struct ArrowDescription {
    std::string target;
    // The event that ends the wait; empty: a tap on the target does.
    std::string until;
    // Empty: "tutorial_arrow_ef".
    std::string asset;
    float offsetX = 0;
    float offsetY = 0;
    bool allowFlip = false;
    bool scaleTarget = false;
};

// The one thing the player may tap during a wait: a scene object or a widget, at most
// one. A target that is gone (the object destroyed, the widget flagged removed) counts
// as none.
class CWaitTarget {
public:
    CWaitTarget(qe::CSceneObject* object, zj::gui::CBaseWidget* widget, CContext* context);

    bool IsGone() const;
    // Screen coordinates: a widget's screen position and size, an object's size around
    // its position on the screen; none gives zeros.
    zj::graphics::CRectF GetRect() const;
    // A widget in its own space, an object with the point in the scene; none: any point.
    bool HitTest(const platform::POINT& screen) const;

private:
    qe::CObjectHandle m_object;
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_widget;
    CContext* m_context;
};

class CContext : public EventDispatcher {
public:
    using Callback = std::function<void()>;

    CContext();
    // A wait still running is cleaned up as EndModal does, without its callbacks; queued
    // callbacks are dropped uncalled.
    virtual ~CContext();
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // Through the level's port, made by MakeLevelPort; a null scene binds to nothing. The
    // clock starts again at 0.
    void BindLevel(CGameScene* scene);
    void BindLevelPort(std::unique_ptr<ITutorialLevel> level);
    void BindMap(CMapWindow* map);
    void BindMapPort(std::unique_ptr<ITutorialMap> map);
    // Null off a level.
    ITutorialLevel* GetLevel() const { return m_level.get(); }
    ITutorialMap* GetMap() const { return m_map.get(); }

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

    // Controls and scene objects by the names scripts use; null when there is none.
    zj::gui::CBaseWidget* FindWidget(const std::string& name);
    qe::CSceneObject* FindSceneObject(const std::string& name);
    // A control first, else a scene object; neither: a debug line.
    void Show(const std::string& name);
    void Hide(const std::string& name);
    void Lock(const std::string& name);
    void Unlock(const std::string& name);

    // Waits. A second BeginModal during a wait only adds its callback.
    void BeginModal(const Callback& callback);
    // Clears the wait and puts back what it changed, then calls its callbacks once, in
    // order; a callback may begin the next wait.
    void EndModal();
    bool IsModal() const { return m_modal; }
    // The next wait without a target ends only on a tap inside the grass area.
    void SetTapArea() { m_tapArea = true; }
    void ShowArrow(const ArrowDescription& arrow);
    void ShowArrowLock(const ArrowDescription& arrow, const Callback& callback);
    // Ends on the level's event "enemy catched"; off a level the callback runs at once.
    void WaitForCatch(int enemyId, const Callback& callback);
    void ShowNotification(const std::string& title, const std::string& text, const std::string& hint, bool top,
        const Callback& callback);
    // The press hook installed during a wait; true swallows the press.
    bool FilterTap(const platform::POINT& point);

    // Level operations: each one port call; nothing off a level.
    void AddBoosters(int boosterId, int count);
    void AddBoosterPets(int boosterPetId, int count);
    // "pets" or "boosters"; other names nothing.
    void SetPanelCanClose(const std::string& panel, bool canClose);
    void ClosePanel(const std::string& panel);
    void CancelTutorial(const std::string& id);
    qe::CSceneObject* CreateHouse(int type, int place, int level, int maxLevel);
    qe::CSceneObject* CreatePet(int animalId);
    void LockHouse(int type, bool lock);
    void ProducePets();
    void SetCarTravelTime(int seconds);
    void SetDropCrystals(bool on);
    void SetEnemyCanEscape(bool on);
    void SetHouseTimeRemains(int type, float seconds);
    void SetPetHunger(int animalId, float fraction);
    void SetTimeRemains(int seconds);
    // The callback once the clip has played; off a level at once.
    void PlayEffect(const std::string& clip, const Callback& callback);
    // Anywhere: the window goes to the windows manager and its close calls the callback;
    // with noCountdown on a level, play resumes without the countdown.
    void ShowWindow(game::ui::CWindow* window, const Callback& callback, bool noCountdown);

private:
    void RunDueTimed();
    void FillControls();
    // A control gets the widget step; else a scene object gets its flag set or cleared.
    void ApplyToNamed(const std::string& name, void (*widgetStep)(zj::gui::CBaseWidget*), uint32_t objectFlag,
        bool set);
    void InstallHook();
    // EndModal's clean-up without the callbacks; releasePlace also gives the window its
    // press hook and input back and lets the level run again.
    void ClearWait(bool releasePlace);
    // The object found by name, as a wait target or for an arrow.
    qe::CSceneObject* FindTargetObject(const std::string& name, zj::gui::CBaseWidget*& widget);
    void PlaceArrow(const zj::graphics::CRectF& rect, const ArrowDescription& arrow);
    void StartPulse(qe::CSceneObject* object);
    // One round of the pulse, from the saved size, starting at time (0: now).
    void StartPulseRound(uint32_t time);
    void RestartFinishedPulse();
    void StopPulse();
    // The callback, called only while this context lives.
    Callback Guarded(const Callback& callback) const;
    static void ReportNotFound(const std::string& name);

    std::unique_ptr<ITutorialLevel> m_level;
    std::unique_ptr<ITutorialMap> m_map;
    std::map<std::string, zj::misc::CRefPtr<zj::gui::CBaseWidget>> m_controls;
    bool m_lazyEnemies = false;
    float m_clock = 0.0f;
    std::list<std::pair<float, Callback>> m_timed;
    std::list<std::pair<int, Callback>> m_counted;
    qe::actions::CActionList m_actions;

    // The wait.
    bool m_modal = false;
    std::vector<Callback> m_waitCallbacks;
    std::shared_ptr<CWaitTarget> m_waitTarget;
    bool m_tapArea = false;
    zj::misc::CRefPtr<game::ui::CImage> m_arrow;
    zj::misc::CRefPtr<game::ui::CWidget> m_notification;
    std::string m_untilEvent;
    std::shared_ptr<EventHandler> m_untilSubscription;
    bool m_catchMode = false;
    std::shared_ptr<EventHandler> m_catchSubscription;
    qe::CObjectHandle m_pulsing;
    CVector2 m_pulsingSize{0, 0};
    zj::misc::CRefPtr<qe::actions::CAction> m_pulse;
    uint32_t m_pulseRoundStart = 0;

    // Read by guarded callbacks: expired once the context is gone.
    std::shared_ptr<const char> m_lifetime;
};

} // namespace game::tutorial
