#pragma once

// What an upgradeable farm building offers the upgrade controls: its level, the level's
// limit, the price of the next level and the purchase; and the helpers that keep the
// purchase's contract the same for every building.
#include "engine/core/Geometry.h"

#include <cstdint>
#include <functional>

namespace game {

class CGameScene;

class CUpgrade {
public:
    virtual ~CUpgrade() = default;
    // Spends the price through the level scene; on success the next level.
    virtual void Upgrade() = 0;
    // Goal 35 counts one, and the owner moves to the next level.
    virtual void ApplyUpgrade() = 0;
    // The next level's price; 0 at the limit or before the first level.
    virtual int32_t GetUpgradePrice() const = 0;
    virtual int32_t GetLevel() const = 0;
    virtual int32_t GetMaxLevel() const = 0;
};

// Upgrade: the price spent at the point, then ApplyUpgrade. At or past the limit nothing
// is spent nor applied, as the price there is 0 and would pass for free.
void UpgradeThroughScene(CUpgrade& upgrade, CGameScene& scene, const zj::misc::CVector2& at);
// ApplyUpgrade: goal 35 + 1 and setLevel(level + 1); nothing at or past the limit.
void ApplyUpgradeThroughScene(CUpgrade& upgrade, CGameScene& scene, const std::function<void(int)>& setLevel);
// The shop's "price" of level + 1 of the building type while 0 < level < maxLevel; else 0.
int32_t GetShopUpgradePrice(int32_t buildingType, int32_t level, int32_t maxLevel);
// The sound settings' "upgrade_button_click" of the upgrade controls.
void PlayUpgradeClick();

} // namespace game
