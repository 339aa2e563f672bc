#pragma once

// The helper animals: the cat carries lying products to the depot, the dog chases enemies
// and fights them, which cages them at once.
#include "game/level/Pet.h"

namespace game {

class CEnemy;
class CProduct;

class CCat : public CPet {
public:
    enum State : int32_t { kInactive = 0, kWalking = 1, kGoing = 2, kDelivering = 3 };

    explicit CCat(qe::CScene& scene);
    ~CCat() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Added slot.
    virtual bool IsActive() { return m_state != kInactive; }

    void OnLanded() override;
    void OnMoveFinished() override;
    void SetActive(bool active) override;

    virtual bool IsIdle();
    // True when the cat goes for the product.
    virtual bool StartCollecting(CProduct* product);
    virtual void OnProductGone(CProduct* product);
    virtual CProduct* GetTarget();
    int32_t GetState() const { return m_state; }

protected:
    CCat(const CCat& other);

private:
    void WalkOn();

    int32_t m_state = kInactive;
    qe::CObjectHandle m_target;
};

class CDog : public CPet {
public:
    enum State : int32_t { kInactive = 0, kPatrolling = 1, kLanding = 2, kChasing = 3, kFighting = 4 };

    explicit CDog(qe::CScene& scene);
    ~CDog() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Added slots.
    virtual bool IsInPlay() { return true; }
    virtual void OnFightFinished();

    void Update() override;
    void StartLanding() override;
    void OnLanded() override;
    void OnMoveFinished() override;
    void SetActive(bool active) override;

    virtual bool IsIdle();
    // Refused (no target taken) unless patrolling without one.
    virtual void StartChase(CEnemy* enemy);
    virtual void OnEnemyGone(CEnemy* enemy);
    virtual CEnemy* GetTarget();
    void Fight();
    void Retrack();
    void ResumePatrol();
    int32_t GetState() const { return m_state; }

protected:
    CDog(const CDog& other);

private:
    static void OnFightDone(CActionClient* client);

    int32_t m_state = kInactive;
    qe::CObjectHandle m_target;
    int32_t m_lastAim = 0;
};

} // namespace game
