#include "game/level/ProductionPet.h"

namespace game {

CProductionPet::CProductionPet(qe::CScene& scene) : CPet(scene)
{
}

CProductionPet::CProductionPet(const CProductionPet& other) = default;
CProductionPet::~CProductionPet() = default;

std::unique_ptr<qe::CSceneObject> CProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CProductionPet(*this));
}

int CProductionPet::GetGoalId() const { return m_config["goal"].AsInt(); }

void CProductionPet::LeavePlay() {}

CDeadProductionPet::CDeadProductionPet(qe::CScene& scene) : CProductionPet(scene)
{
}

CDeadProductionPet::CDeadProductionPet(const CDeadProductionPet& other) = default;
CDeadProductionPet::~CDeadProductionPet() = default;

std::unique_ptr<qe::CSceneObject> CDeadProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDeadProductionPet(*this));
}

CBeeProductionPet::CBeeProductionPet(qe::CScene& scene) : CProductionPet(scene)
{
}

CBeeProductionPet::CBeeProductionPet(const CBeeProductionPet& other) = default;
CBeeProductionPet::~CBeeProductionPet() = default;

std::unique_ptr<qe::CSceneObject> CBeeProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CBeeProductionPet(*this));
}

} // namespace game
