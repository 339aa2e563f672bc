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

void CAreaProduce::PlantGrass(const zj::misc::CVector2&, bool) { ++m_planted; }

zj::misc::CVector2 CAreaProduce::GetCenter()
{
    const zj::graphics::CRectF rect = GetRect();
    return {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
}

} // namespace game
