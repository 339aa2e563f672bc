#include "game/level/AreaProduce.h"

namespace game {

CAreaProduce::CAreaProduce(qe::CScene& scene) : qe::CAreaObject(scene)
{
}

CAreaProduce::CAreaProduce(const CAreaProduce& other) = default;
CAreaProduce::~CAreaProduce() = default;

std::unique_ptr<qe::CSceneObject> CAreaProduce::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CAreaProduce(*this));
}

zj::misc::CVector2 CAreaProduce::GetRandomPoint() { return GetPosition(); }

} // namespace game
