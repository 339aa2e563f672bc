#include "game/level/Pet.h"

namespace game {

CPet::CPet(qe::CScene& scene) : CGameObject(scene)
{
}

CPet::CPet(const CPet& other) = default;

CPet::~CPet() = default;

std::unique_ptr<qe::CSceneObject> CPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CPet(*this));
}

int32_t CPet::GetId() const { return ReadConfigId(); }

void CPet::LoadConfig(const Value& config) { m_config = config; }

} // namespace game
