#pragma once

// What the transports, the depot and the well share: the screen and the level scene they
// were set up with, their upgrade level and its maximum, and a landing the scene counts.
#include "game/level/GameObject.h"

#include <cstdint>

namespace game {

class CGameScene;
class CGameWindow;

class CFarmBuilding : public CGameObject {
public:
    explicit CFarmBuilding(qe::CScene& scene);
    ~CFarmBuilding() override;

    // Falls and lands in one step, then the scene counts one landed object.
    void StartLanding() override;

    CGameWindow* GetGameWindow() const { return m_window; }
    CGameScene* GetGameScene() const { return m_gameScene; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetMaxLevel() const { return m_maxLevel; }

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
