#include "game/level/Well.h"

namespace game {

CWell::CWell(qe::CScene& scene) : CFarmBuilding(scene)
{
}

CWell::CWell(const CWell& other) = default;
CWell::~CWell() = default;

std::unique_ptr<qe::CSceneObject> CWell::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CWell(*this));
}

void CWell::LoadConfig(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
}

} // namespace game
