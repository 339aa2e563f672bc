#pragma once

// The producing animals: the farm animals (kinds 1 to 3), which get hungry, eat grass and
// can die, and the bee hive (kind 4), which is tapped for its product.
#include "engine/graphics/Image.h"
#include "game/level/Pet.h"
#include "game/profile/ShopRecords.h"

namespace game {

class CPetFood;

class CProductionPet : public CPet {
public:
    explicit CProductionPet(qe::CScene& scene);
    ~CProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // The base, then the period of the level record; locked until it lands.
    void LoadConfig(const Value& config) override;
    void OnLanded() override;
    // Grass first under the grass priority, then enemies and the hive, then the well or
    // the field while running, else it runs; always taken.
    bool OnTouch(const platform::POINT& point) override;

    // Added slots.
    virtual bool IsInPlay() { return m_inPlay; }
    // Runs from the tap, unless it runs already.
    virtual void Startle();
    virtual void OnStartled();

    // The next product in 75 % to 125 % of the period, scaled by the level's multiplier.
    void ScheduleNextProduction();
    // Due in the next frame.
    virtual void ProduceNow();
    int GetProductId() const;
    // The goal type its presence counts towards: the entry's "goal".
    virtual int GetGoalId() const;
    // Called by the scene when the animal leaves the farm.
    virtual void LeavePlay();
    bool IsStartled() const { return m_startled; }
    // Once: a playing hungry sound is not started again.
    void StartHungrySound();
    void StopHungrySound();

    // The shop's record of the kind at the player's level; false (and zeros) without one.
    bool FindLevelRecord(profile::AnimalLevel& out) const;
    int32_t GetNextProduction() const { return m_nextProduction; }
    int32_t GetProductionPeriod() const { return m_productionPeriod; }
    int32_t GetHungrySoundHandle() const { return m_hungrySound; }

protected:
    CProductionPet(const CProductionPet& other);

    // Without a period nothing is ever due.
    bool IsProductionDue() const { return m_productionPeriod > 0 && m_nextProduction < GetNow(); }
    // The product at the point, lying at once, and the next one scheduled.
    void Produce(const zj::misc::CVector2& point);
    int32_t GetNow() const { return const_cast<CProductionPet*>(this)->GetClockValue(); }

    int32_t m_lastUpdate = 0;
    int32_t m_nextProduction = 0;
    int32_t m_hungrySound = -1;
    bool m_inPlay = false;
    bool m_startled = false;
    int32_t m_productionPeriod = 0;
};

class CDeadProductionPet : public CProductionPet {
public:
    enum EatState : int32_t { kRoaming = 0, kGoingToGrass = 1, kEating = 2, kStartled = 3, kDead = 4 };

    explicit CDeadProductionPet(qe::CScene& scene);
    // No completion of its eating or dying runs later, and its sounds stop.
    ~CDeadProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Production, then hunger and grass.
    void Update() override;
    // The hunger bar under it while in play.
    void Draw(zj::graphics::CRenderer& renderer) override;
    // The food figures of the level record, the bite and the death sound of the entry.
    void LoadConfig(const Value& config) override;
    void OnMoveFinished() override;
    // Not while dead or hungry.
    void Startle() override;
    // Runs at twice its speed until it next eats itself full.
    void OnStartled() override;

    // Added slots.
    virtual void OnDeathFinished();
    virtual void OnBiteFinished();

    // The nearer edge of the tuft, at least at y 550; the right one on equal distances.
    zj::misc::CVector2 GetEatPoint(const CPetFood& tuft, const qe::CImageObject* picture) const;
    // Both bar images centred under the current picture, bottom-aligned with it.
    void UpdateHungerBar();
    void SetHungerFraction(float fraction) { m_food = m_foodMaximum * fraction; }

    int32_t GetEatState() const { return m_eatState; }
    float GetFood() const { return m_food; }
    float GetFoodMaximum() const { return m_foodMaximum; }
    bool IsHungry() const { return m_hungry; }
    CPetFood* GetGrassTarget() const;

protected:
    CDeadProductionPet(const CDeadProductionPet& other);

private:
    static void OnBiteThunk(CActionClient* client);
    static void OnDeathThunk(CActionClient* client);
    void UpdateHunger(int32_t elapsed);
    // False when the animal has no grass to go to any more (and roams again).
    bool UpdateGoingToGrass();
    void LookForGrass();
    void GoToGrass(CPetFood* tuft);
    void Bite();
    void StopEating();
    void Die();
    void StopEatAction();
    CPetFood* FindNearestGrass() const;
    bool HasGrass(const CPetFood* tuft) const;

    int32_t m_grassPerBite = 0;
    zj::res::CAssetKey m_deathSound;
    int32_t m_eatState = kRoaming;
    qe::CObjectHandle m_grassTarget;
    qe::actions::CActionPtr m_eatAction;
    zj::graphics::CImage m_bar;
    zj::graphics::CImage m_barBack;
    bool m_hungry = false;
    float m_food = 0.0f;
    float m_foodMaximum = 0.0f;
    float m_hungerThreshold = 0.0f;
    float m_hungerRate = 0.0f;
};

class CBeeProductionPet : public CProductionPet {
public:
    explicit CBeeProductionPet(qe::CScene& scene);
    ~CBeeProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // The ready icon over the hive while its product waits; its clock runs while frozen.
    void Update() override;
    // Refused until ready; then the product 50 below the hive.
    bool OnTouch(const platform::POINT& point) override;
    // It only waits for the next product.
    void Startle() override { ScheduleNextProduction(); }

    qe::CImageObject* GetReadyIcon() const { return m_readyIcon; }

protected:
    CBeeProductionPet(const CBeeProductionPet& other);

private:
    qe::CImageObject* m_readyIcon = nullptr;
};

} // namespace game
