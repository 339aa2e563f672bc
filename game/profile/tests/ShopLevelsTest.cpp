/*
 * Checks the highest and lowest level lookups over both container shapes, a vector of values and a
 * vector of owning pointers. Results are compared by address, so the exact element matters and not
 * just its level, and an empty vector must give null.
 */
#include "game/profile/ShopLevels.h"

#include <gtest/gtest.h>

namespace game::profile {
namespace {

TEST(ShopLevelsTest, TheFirstOfTheHighestAndOfTheLowestLevelsOrNullForNone)
{
    std::vector<AnimalLevel> animals(5);
    std::vector<std::unique_ptr<UpgradeLevel>> upgrades;
    // The highest level 3 stands at indices 1 and 3 and the lowest level 1 at 2 and 4, so a lookup
    // that let a later equal level win would return the wrong address.
    const int levels[] = {2, 3, 1, 3, 1};
    for (size_t i = 0; i < 5; ++i) {
        animals[i].level = levels[i];
        upgrades.push_back(std::make_unique<UpgradeLevel>());
        upgrades.back()->level = levels[i];
    }
    EXPECT_EQ(GetMaxUpgradeLevel(animals), &animals[1]);
    EXPECT_EQ(GetMaxUpgradeLevel(upgrades), upgrades[1].get());
    EXPECT_EQ(GetMinUpgradeLevel(animals), &animals[2]);
    EXPECT_EQ(GetMinUpgradeLevel(upgrades), upgrades[2].get());
    EXPECT_EQ(GetMaxUpgradeLevel(std::vector<AnimalLevel>{}), nullptr);
    EXPECT_EQ(GetMaxUpgradeLevel(std::vector<std::unique_ptr<UpgradeLevel>>{}), nullptr);
    EXPECT_EQ(GetMinUpgradeLevel(std::vector<AnimalLevel>{}), nullptr);
    EXPECT_EQ(GetMinUpgradeLevel(std::vector<std::unique_ptr<UpgradeLevel>>{}), nullptr);
}

} // namespace
} // namespace game::profile
