#pragma once

// The enemies: bears strike animals, ferrets steal lying products; the player cages them
// with taps, a caged one goes into the depot on a tap or breaks out and runs off; the
// limited kinds may be denied their ability and run off by themselves after a while.
#include "game/app/DtTimer.h"
#include "game/level/Pet.h"

namespace game {

class CArrowPointer;
class CCage;
class CProduct;

class CEnemy : public CPet {
public:
    enum State : int32_t {
        kInactive = 0,
        kWalking = 1,
        kBearWalking = 2,
        kCageBuilding = 3,
        kCaged = 4,
        kCageBreaking = 5,
        kToDepot = 6,
        kRunningAway = 7,
        kStealing = 8
    };

    explicit CEnemy(qe::CScene& scene);
    ~CEnemy() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Added slots.
    // Caught in a cage at once (the cage made first when there is none).
    virtual void Cage();
    // Let out of a cage that fell apart.
    virtual void ReleaseFromCage();
    virtual void RunAway();
    virtual void OnRunAwayFinished();
    virtual void OnStoredInDepot();
    virtual bool IsActive();

    // Base overrides.
    void Update() override;
    bool OnTouch(const platform::POINT& point) override;
    void OnLanded() override;
    void RemoveFromScene() override;
    void LoadConfig(const Value& config) override;
    void OnMoveFinished() override;
    zj::misc::CVector2 GetLandingPoint() override;
    void SetActive(bool active) override;

    // A dog may chase it.
    virtual bool IsCatchable();
    // The cage-all booster has an effect on it.
    virtual bool IsCageable();
    // Animals nearer than this are struck.
    virtual int GetSafeRadius();
    // False keeps a caged enemy in its cage.
    void SetCanEscape(bool on) { m_canEscape = on; }
    void StartCageBreaking();
    // Off as a product into the depot; false when the depot has no room.
    bool StoreInDepot();

    int32_t GetState() const { return m_state; }
    CCage* GetCage() const;
    int32_t GetBreakingSound() const { return m_breakingSound; }
    bool IsBearKind() const;

protected:
    CEnemy(const CEnemy& other);

    int32_t Now() { return GetClockValue(); }
    // The walking state of the kind: 2 for bears, 1 for ferrets.
    int32_t WalkingState() const { return IsBearKind() ? kBearWalking : kWalking; }
    // The scene's new cage for this enemy, unless it has one.
    void EnsureCage();
    void DropCage();
    void StopBreakingSound();
    // The picture's animation speed for a walk at that speed (1 without a base speed).
    float FactorFor(float speed) const;

    int32_t m_state = kInactive;
    int32_t m_lastScream = 0;
    // A handle: a cage the scene dropped first reads null.
    qe::CObjectHandle m_cage;
    int32_t m_safeRadius = 0;
    bool m_canEscape = true;
    CArrowPointer* m_arrow = nullptr;
    int32_t m_breakingSound = -1;
    int32_t m_breakingStart = 0;
    int32_t m_breakingDuration = 0;
    int32_t m_cagedTime = 0;
    int32_t m_holdDuration = 0;

private:
    static void OnRunAwayDone(CActionClient* client);
    static void OnStoreDone(CActionClient* client);
};

class CBear : public CEnemy {
public:
    explicit CBear(qe::CScene& scene);
    ~CBear() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool CanAttack();
    // The enemy's update, then the cooldown runs down with the level timer.
    void Update() override;
    virtual void Attack();
    virtual void SetAttackCooldown(int ms) { m_attackCooldown = ms; }
    int GetAttackCooldown() const { return m_attackCooldown; }

protected:
    CBear(const CBear& other);

    int32_t m_attackCooldown = 0;
};

class CFerret : public CEnemy {
public:
    explicit CFerret(qe::CScene& scene);
    ~CFerret() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    virtual bool CanSteal();
    virtual void OnLookAroundFinished();
    void OnMoveFinished() override;
    void ReleaseFromCage() override;

    // True when the ferret goes for the product.
    virtual bool StartStealing(CProduct* product);
    virtual void OnProductGone(CProduct* product);
    virtual void DropTarget();
    virtual CProduct* GetTarget();
    void LookAround();
    void StopStealing();
    const qe::actions::CActionPtr& GetLookAction() const { return m_lookAction; }

protected:
    CFerret(const CFerret& other);

private:
    static void OnLookDone(CActionClient* client);
    void DropLookAction();

    qe::CObjectHandle m_target;
    qe::actions::CActionPtr m_lookAction;
};

// The run-away timer of the limited kinds, on the level clock, and their "symbol".
class CRunAwayTimer {
public:
    // Shows the symbol; RunAway once "runaway_time" has passed.
    void Start(CEnemy& enemy);
    // False while going into the depot or running already; else the symbol is hidden.
    static bool MayRunAway(CEnemy& enemy);
    void Update() { m_timer.Update(); }
    void Stop() { m_timer.SetStopped(true); }

private:
    helpers::CCustomDtTimer m_timer{0};
};

class CLimitedBear : public CBear {
public:
    explicit CLimitedBear(qe::CScene& scene);
    ~CLimitedBear() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void Update() override;
    void OnLanded() override;
    void RunAway() override;
    bool CanAttack() override;

    // Whether this bear may attack at all.
    void SetAbility(bool able) { m_ability = able; }
    bool GetAbility() const { return m_ability; }

protected:
    CLimitedBear(const CLimitedBear& other);

    bool m_ability = true;
    CRunAwayTimer m_runAway;
};

class CLimitedFerret : public CFerret {
public:
    explicit CLimitedFerret(qe::CScene& scene);
    ~CLimitedFerret() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void Update() override;
    void OnLanded() override;
    void RunAway() override;
    bool CanSteal() override;

    // Whether this ferret may steal at all.
    void SetAbility(bool able) { m_ability = able; }
    bool GetAbility() const { return m_ability; }

protected:
    CLimitedFerret(const CLimitedFerret& other);

    bool m_ability = true;
    CRunAwayTimer m_runAway;
};

} // namespace game
