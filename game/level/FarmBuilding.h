#pragma once

// What the transports, the depot, the well and the houses share: the screen and the level
// scene they were set up with, their upgrade level and its maximum, its purchase, and a
// landing the scene counts.
#include "game/app/Value.h"
#include "game/level/GameObject.h"
#include "game/level/Upgrade.h"

#include <cstdint>

namespace qe {
class CImageObject;
}

namespace game {

class CGameScene;
class CGameWindow;
class CUpgradeWidget;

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
    // Goal 35 and SetLevel(level + 1), below the maximum level.
    void ApplyUpgrade() override;
    // The level alone here; the buildings with level images show the level's own.
    virtual void SetLevel(int32_t level) { m_level = level; }
    int32_t GetUpgradePrice() const override;
    int32_t GetLevel() const override { return m_level; }
    int32_t GetMaxLevel() const override { return m_maxLevel; }
    // The shop's building type of the upgrade records.
    virtual int32_t GetUpgradeType() const = 0;

protected:
    CFarmBuilding(const CFarmBuilding& other);
    // Keeps the arguments; the scene also runs the object's actions.
    void Keep(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

    // The level, its image (the previous one hidden and locked, the child "<id>_0<level>"
    // shown and unlocked) and the upgrade widget bound again for it.
    void ShowLevel(int32_t level);
    // The HUD's typed child of the name (null when missing), bound to this building.
    void BindUpgradeWidget(const char* name);
    // Shown and enabled, or hidden and disabled; nothing without a widget.
    void ShowUpgradeWidget(bool shown);
    // The landing fall from (x, -height) to the point, speeding up by 0.005 px per ms^2;
    // its end calls OnLanded.
    void StartFall(const zj::misc::CVector2& to);
    // The landing's end shared by the transports and the depot: the scene counts it, the
    // widget is shown below the maximum level, the depth follows y again below the
    // building's height, unlocked.
    void FinishFall();
    // "house landed" with the shop type.
    void FireLanded();
    // The game window's height; 0 without a window or once it is flagged removed.
    float GetWindowHeight() const;

    CGameWindow* m_window = nullptr;
    CGameScene* m_gameScene = nullptr;
    int32_t m_level = 0;
    int32_t m_maxLevel = 0;
    qe::CImageObject* m_levelImage = nullptr;
    CUpgradeWidget* m_upgradeWidget = nullptr;

private:
    static void OnFallFinished(CActionClient* client);
};

// The sound of that id with the default play parameters; nothing for an empty id.
void PlayFarmSound(const std::string& id);
// The sound named by a configuration member.
inline void PlayConfigSound(const Value& id) { PlayFarmSound(id.AsString()); }

} // namespace game
