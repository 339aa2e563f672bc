#include "game/level/Car.h"

namespace game {

CCar::CCar(qe::CScene& scene) : CFarmBuilding(scene)
{
}

CCar::CCar(const CCar& other) = default;
CCar::~CCar() = default;

std::unique_ptr<qe::CSceneObject> CCar::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCar(*this));
}

void CCar::Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
}

} // namespace game
