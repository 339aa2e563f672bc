#include "game/level/Airplane.h"

namespace game {

CAirplane::CAirplane(qe::CScene& scene) : CFarmBuilding(scene)
{
}

CAirplane::CAirplane(const CAirplane& other) = default;
CAirplane::~CAirplane() = default;

std::unique_ptr<qe::CSceneObject> CAirplane::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CAirplane(*this));
}

void CAirplane::Setup(CGameScene* scene, int32_t level, int32_t maxLevel) { Keep(nullptr, scene, level, maxLevel); }

} // namespace game
