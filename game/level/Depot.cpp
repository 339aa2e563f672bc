#include "game/level/Depot.h"

namespace game {

CDepot::CDepot(qe::CScene& scene) : CFarmBuilding(scene)
{
}

CDepot::CDepot(const CDepot& other) = default;
CDepot::~CDepot() = default;

std::unique_ptr<qe::CSceneObject> CDepot::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDepot(*this));
}

void CDepot::Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
}

bool CDepot::CanStore(int32_t, int32_t) { return false; }
void CDepot::OnProductArrived(int32_t) {}
void CDepot::TakeGoods(int32_t, int32_t) {}

} // namespace game
