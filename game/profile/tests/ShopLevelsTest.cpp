#include "game/profile/ShopLevels.h"

#include <gtest/gtest.h>

namespace game::profile {
namespace {

TEST(ShopLevelsTest, TheFirstOfTheHighestLevelsOrNullForNone)
{
    std::vector<AnimalLevel> animals(4);
    std::vector<std::unique_ptr<UpgradeLevel>> upgrades;
    const int levels[] = {2, 3, 3, 1};
    for (size_t i = 0; i < 4; ++i) {
        animals[i].level = levels[i];
        upgrades.push_back(std::make_unique<UpgradeLevel>());
        upgrades.back()->level = levels[i];
    }
    EXPECT_EQ(GetMaxUpgradeLevel(animals), &animals[1]);
    EXPECT_EQ(GetMaxUpgradeLevel(upgrades), upgrades[1].get());
    EXPECT_EQ(GetMaxUpgradeLevel(std::vector<AnimalLevel>{}), nullptr);
    EXPECT_EQ(GetMaxUpgradeLevel(std::vector<std::unique_ptr<UpgradeLevel>>{}), nullptr);
}

} // namespace
} // namespace game::profile
