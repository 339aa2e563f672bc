#pragma once

// What the transports, the depot, the well and the houses share: the screen and the level
// scene they were set up with, their upgrade level and its maximum, its purchase, and a
// landing the scene counts.
#include "game/level/GameObject.h"
#include "game/level/Upgrade.h"

#include <cstdint>

namespace game {

class CGameScene;
class CGameWindow;

class CFarmBuilding : public CGameObject, public CUpgrade {
public:
    explicit CFarmBuilding(qe::CScene& scene);
    ~CFarmBuilding() override;

    // Falls and lands in one step, then the scene counts one landed object.
    void StartLanding() override;

    CGameWindow* GetGameWindow() const { return m_window; }
    CGameScene* GetGameScene() const { return m_gameScene; }
    // The upgrade through the level scene at the building's position, priced by the
    // shop's records of its type.
    void Upgrade() override;
    void ApplyUpgrade() override;
    int32_t GetUpgradePrice() const override;
    int32_t GetLevel() const override { return m_level; }
    int32_t GetMaxLevel() const override { return m_maxLevel; }
    // The shop's building type of the upgrade records.
    virtual int32_t GetUpgradeType() const = 0;

protected:
    CFarmBuilding(const CFarmBuilding& other);
    // Keeps the arguments; the scene also runs the object's actions.
    void Keep(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

    CGameWindow* m_window = nullptr;
    CGameScene* m_gameScene = nullptr;
    int32_t m_level = 0;
    int32_t m_maxLevel = 0;
};

} // namespace game
