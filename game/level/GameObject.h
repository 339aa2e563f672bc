#pragma once

// The bases of every farm and map object: depth from the vertical position, a centred box
// hit test and relative moves (CBaseObject, CGameZObject); landing from the sky, locking
// and timed actions on the level's action list (CGameObject through CActionClient).
#include "engine/res/KeyStringValue.h"
#include "qe/GroupObject.h"
#include "qe/actions/Action.h"
#include "qe/actions/ActionList.h"

#include <cstdint>
#include <deque>
#include <map>

namespace zj::core {
class CClock;
}

namespace game {

// What runs a game object's actions: the level scene's action list.
class IActionListOwner {
public:
    virtual ~IActionListOwner() = default;
    // Appends the action to the list (started when start is set); when it finishes the list
    // calls callback with user, an action asked to stop is dropped without the call. out
    // gets the action, which is also the answer.
    virtual qe::actions::CAction* AddAction(qe::actions::CActionPtr& out, qe::actions::CAction* action,
        qe::actions::ActionCallback callback, void* user, bool start) = 0;
    // The clock the owner's actions are timed on.
    virtual zj::core::CClock* GetClock() = 0;
};

// Runs actions through an owner and calls a finish function of its own for each one; the
// actions still running when it goes are asked to stop, so none calls back into it.
class CActionClient {
public:
    using FinishFunction = void (*)(CActionClient*);

    CActionClient() = default;
    // A copy has the owner but none of the running actions: their list reports them to
    // the original, and the copy going must not stop them.
    CActionClient(const CActionClient& other) : m_owner(other.m_owner) {}
    CActionClient& operator=(const CActionClient&) = delete;
    virtual ~CActionClient();

    void SetOwner(IActionListOwner* owner) { m_owner = owner; }
    IActionListOwner* GetOwner() const { return m_owner; }
    // Null without an owner (the action is not run, and released when nothing else holds
    // it). Running an action again replaces its finish function. Without start the caller
    // has started it already (at a time of its own).
    qe::actions::CActionPtr RunAction(qe::actions::CAction* action, FinishFunction finish, bool start = true);
    // The action after a delay on the owner's clock, as one sequence; null without an owner.
    qe::actions::CActionPtr RunActionAfterDelay(qe::actions::CAction* action, FinishFunction finish, uint32_t delayMs);
    // The list's callback: forgets the action, then calls its finish function.
    static void OnActionFinished(void* client, qe::actions::CAction* action);

    size_t GetRunningCount() const { return m_actions.size(); }

protected:
    // Asks the action to stop and forgets it, so that its finish function is never called.
    void StopAction(const qe::actions::CActionPtr& action);

private:
    std::map<qe::actions::CActionPtr, FinishFunction> m_actions;
    IActionListOwner* m_owner = nullptr;
};

class CBaseObject : public qe::CGroupObject {
public:
    explicit CBaseObject(qe::CScene& scene);
    ~CBaseObject() override;

    // The group update, then depth = offset + y when depth from y is on.
    void Update() override;
    // The centred box, half-open on the right and bottom; never for a hidden object.
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Every child moves by the same offset, so that the object's position (the first
    // child's, unless a class anchors it elsewhere) lands on (x, y).
    void SetPosition(float x, float y) override;
    bool OnTouch(const platform::POINT& point) override;
    bool ReservedQuery(void* argument) override;

    // Added slots.
    virtual void SetPositionPoint(const zj::misc::CVector2& point);
    virtual float ReservedFloat();
    virtual void ReservedHook(int32_t first, int32_t second);
    virtual void SetDepthFromY(bool on);
    virtual float GetDepthOffset();
    virtual void SetDepthOffset(float offset);
    // The level clock's elapsed time and last delta in ms; 0 without a level.
    virtual int32_t GetClockValue();
    virtual int32_t GetClockDelta();

    // The direct child of the id gets or loses the hidden flag; nothing without one.
    void HideChild(const zj::core::CKeyString& id);
    void ShowChild(const zj::core::CKeyString& id);

    bool IsDepthFromY() const { return m_depthFromY; }

protected:
    CBaseObject(const CBaseObject& other);

    float m_depthOffset = 0.0f;
    bool m_depthFromY = false;
};

// A base object whose depth follows its y from the start, 100 in front of it.
class CGameZObject : public CBaseObject {
public:
    explicit CGameZObject(qe::CScene& scene);
    ~CGameZObject() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

protected:
    CGameZObject(const CGameZObject& other);
};

class CGameObject : public CGameZObject, public CActionClient {
public:
    enum LandingState : int32_t { kNotLanded = 0, kFalling = 1, kLanded = 2 };

    explicit CGameObject(qe::CScene& scene);
    // Forgets the queued effects: the scene owns them (and may be going itself).
    ~CGameObject() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Added slots.
    virtual void SetPositionXY(float x, float y);
    // Falling: drawn over the field at offset + scene height, whatever its y.
    virtual void StartLanding();
    // Landed: depth from y again, and the landing sound.
    virtual void OnLanded();
    virtual void RemoveFromScene();
    virtual bool IsLanded();
    virtual void Lock();
    virtual void Unlock();

    // Removes the queued effects still alive from the scene, front to back (one still
    // waiting to be added is dropped by the scene at its next update).
    void RemoveQueuedEffects();
    // The finish function of an effect's action.
    static void OnEffectActionFinished(CActionClient* client);
    // An effect object this object has added to the scene.
    void QueueEffect(qe::CSceneObject* effect) { m_effects.emplace_back(effect); }

    int32_t GetLandingState() const { return m_landingState; }
    float GetFallingSpeed() const { return m_fallingSpeed; }
    void SetFallingSpeed(float pixelsPerMs) { m_fallingSpeed = pixelsPerMs; }
    const zj::core::CKeyString& GetLandingSound() const { return m_landingSound; }
    size_t GetQueuedEffectCount() const { return m_effects.size(); }

protected:
    CGameObject(const CGameObject& other);

    float m_fallingSpeed = 1.0f;
    zj::res::CAssetKey m_landingSound;
    // Handles: an effect the scene has dropped meanwhile reads null.
    std::deque<qe::CObjectHandle> m_effects;
    int32_t m_landingState = kNotLanded;
};

// Shown: flags 0; not shown: hidden and locked (3).
void SetObjectShown(qe::CSceneObject& object, bool shown);

} // namespace game
