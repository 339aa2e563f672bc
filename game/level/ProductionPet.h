#pragma once

// The producing animals: the farm animals (kinds 1 to 3), those that can die, and the
// bee hive (kind 4).
#include "game/level/Pet.h"

namespace game {

class CProductionPet : public CPet {
public:
    explicit CProductionPet(qe::CScene& scene);
    ~CProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Produces at once.
    virtual void ProduceNow() {}

    // The goal type its presence counts towards: the entry's "goal".
    virtual int GetGoalId() const;
    // Called by the scene when the animal leaves the farm.
    virtual void LeavePlay();

protected:
    CProductionPet(const CProductionPet& other);
};

class CDeadProductionPet : public CProductionPet {
public:
    explicit CDeadProductionPet(qe::CScene& scene);
    ~CDeadProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

protected:
    CDeadProductionPet(const CDeadProductionPet& other);
};

class CBeeProductionPet : public CProductionPet {
public:
    explicit CBeeProductionPet(qe::CScene& scene);
    ~CBeeProductionPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

protected:
    CBeeProductionPet(const CBeeProductionPet& other);
};

} // namespace game
