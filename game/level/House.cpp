#include "game/level/House.h"

#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "qe/Scene.h"

namespace game {

CHouse::CHouse(qe::CScene& scene) : CFarmBuilding(scene)
{
}

CHouse::CHouse(const CHouse& other) = default;
CHouse::~CHouse() = default;

std::unique_ptr<qe::CSceneObject> CHouse::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CHouse(*this));
}

void CHouse::LoadConfig(int32_t type, const Value& config, CGameWindow* window, CGameScene* scene, int32_t slot,
    int32_t level, int32_t maxLevel)
{
    m_type = type;
    m_config = config;
    m_slot = slot;
    Keep(window, scene, level, maxLevel);
}

CHouse* CreateHouse(qe::CScene& sceneObjects, CGameWindow* window, CGameScene* scene, int32_t type, int32_t slot,
    int32_t level, int32_t maxLevel)
{
    const Value& config = CConfigManager::GetInstance()->GetHouse(type);
    CHouse* house = CloneScenePrototype<CHouse>(&sceneObjects, config["game"].AsString());
    if (house == nullptr)
        return nullptr;
    house->LoadConfig(type, config, window, scene, slot, level, maxLevel);
    sceneObjects.AddObject(house);
    return house;
}

} // namespace game
