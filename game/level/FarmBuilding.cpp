#include "game/level/FarmBuilding.h"

#include "game/level/GameScene.h"

namespace game {

CFarmBuilding::CFarmBuilding(qe::CScene& scene) : CGameObject(scene)
{
}

CFarmBuilding::CFarmBuilding(const CFarmBuilding& other) = default;
CFarmBuilding::~CFarmBuilding() = default;

void CFarmBuilding::StartLanding()
{
    CGameObject::StartLanding();
    OnLanded();
    if (m_gameScene != nullptr)
        m_gameScene->OnObjectLanded();
}

void CFarmBuilding::Keep(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    m_window = window;
    m_gameScene = scene;
    m_level = level;
    m_maxLevel = maxLevel;
    SetOwner(scene);
}

void CFarmBuilding::Upgrade()
{
    if (m_gameScene != nullptr)
        UpgradeThroughScene(*this, *m_gameScene, GetPosition());
}

void CFarmBuilding::ApplyUpgrade()
{
    if (m_gameScene != nullptr)
        ApplyUpgradeThroughScene(*this, *m_gameScene, [this](int level) { m_level = level; });
}

int32_t CFarmBuilding::GetUpgradePrice() const { return GetShopUpgradePrice(GetUpgradeType(), m_level, m_maxLevel); }

} // namespace game
