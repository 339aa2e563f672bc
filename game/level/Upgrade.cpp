/*
 * Splits an upgrade into payment and level change. UpgradeThroughScene spends the price and calls
 * the building's ApplyUpgrade, for which ApplyUpgradeThroughScene counts the goal and sets the new
 * level. Both check the limit themselves, so either can be called alone.
 */
#include "game/level/Upgrade.h"

#include "game/app/GameAccessors.h"
#include "game/level/GameScene.h"
#include "game/profile/ClientShop.h"

namespace game {

namespace {

constexpr int32_t kGoalUpgrades = 35;

bool AtLimit(const CUpgrade& upgrade) { return upgrade.GetLevel() >= upgrade.GetMaxLevel(); }

} // namespace

void UpgradeThroughScene(CUpgrade& upgrade, CGameScene& scene, const zj::misc::CVector2& at)
{
    if (AtLimit(upgrade))
        return;
    // A refused payment leaves the level and the goal untouched.
    if (scene.TrySpend(upgrade.GetUpgradePrice(), at))
        upgrade.ApplyUpgrade();
}

void ApplyUpgradeThroughScene(CUpgrade& upgrade, CGameScene& scene, const std::function<void(int)>& setLevel)
{
    if (AtLimit(upgrade))
        return;
    scene.UpdateGoal(kGoalUpgrades, 1);
    if (setLevel)
        setLevel(upgrade.GetLevel() + 1);
}

int32_t GetShopUpgradePrice(int32_t buildingType, int32_t level, int32_t maxLevel)
{
    // With maxLevel 3, level 1 gives the price recorded for level 2 and level 2 that for level 3,
    // while levels 0 and 3 give 0.
    if (level <= 0 || level >= maxLevel)
        return 0;
    profile::CClientShop* shop = GetShopClient();
    profile::ShopBuilding* building = shop != nullptr ? shop->GetUpgradeLevels(buildingType) : nullptr;
    if (building == nullptr)
        return 0;
    const profile::UpgradeLevel* record = profile::FindUpgradeLevel(building->levels, level + 1);
    return record != nullptr ? record->price : 0;
}

} // namespace game
