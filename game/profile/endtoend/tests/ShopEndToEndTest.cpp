// The shop's catalogue and the player's purchased items through the real command server
// plug-in against the command server stand-in on 127.0.0.1.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientShop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace game {
namespace {

// One house of two levels, the car, one product, one booster with a pack and the two
// shop constants, beside the sections' fixture.
Value ShopDictionaries()
{
    Value dictionaries = Value::FromJson(test::kDictionaries);
    // Rows sharing an id are levels of one building, so the two rows with id 3 make one house. Its
    // output, 4, is the id of the product added below.
    dictionaries["shops"] = Value::FromJson(R"({
        "productions": [{"id": 3, "level": 1, "allow_level": 2, "crystals": 10, "input": [1], "count": 1,
                         "output": 4},
                        {"id": 3, "level": 2, "allow_level": 6, "crystals": 30}],
        "transports": [{"id": 1, "level": 1, "allow_level": 1, "speed": 4}],
        "accelerators": [{"id": 2, "price": 7, "packs": [{"count": 3, "price": 18}]}]})");
    dictionaries["products"] = Value::FromJson(R"([{"id": 4, "price_buy": 5, "price_sell": 3, "box_capacity": 6}])");
    Value& constants = dictionaries["constants"];
    // Writing at index Size() appends. The size is read again for the second constant, so that one
    // lands after the first instead of replacing it.
    constants[constants.Size()] = Value::FromJson(R"({"key": "exchange_real_stars", "value": 10})");
    constants[constants.Size()] = Value::FromJson(R"({"key": "buy_level_time_duration", "value": 45})");
    return dictionaries;
}

class ShopEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        WriteDictionaries(ShopDictionaries());
        Value profile = Value::FromJson(test::kProfileAnswer);
        // The player owns the house at level 2 and four boosters. The car is left out on purpose
        // of the check: it has to be found from the catalogue alone.
        profile["purchased_items"] = Value::FromJson(R"({"productions": [{"dict_id": 3, "level": 2}],
            "accelerators": [{"dict_id": 2, "count": 4}]})");
        std::ofstream(Data() / "profile.json", std::ios::binary) << profile.ToString();
        StartStandIn(1000000);
        MakeApplication();
    }
};

TEST_F(ShopEndToEndTest, TheCatalogueHoldsWhatThePlayerBought)
{
    LogIn("token");
    profile::CClientShop& shop = *Profile().GetShopClient();
    const profile::ShopBuilding* house = shop.GetUpgradeLevels(3);
    ASSERT_NE(house, nullptr);
    // The level comes from the purchased items, while the number of levels below comes from the
    // dictionary rows.
    EXPECT_EQ(house->level, 2);
    EXPECT_EQ(house->levels.size(), 2u);
    // The price of house 3 at level 2 is that of its second row, 30, not the 10 of the first.
    EXPECT_EQ(profile::GetUpgradeLevelCrystals(3, 2), 30);
    ASSERT_NE(shop.FindCarLevel(1), nullptr);
    EXPECT_FLOAT_EQ(shop.FindCarLevel(1)->speed, 4.0f);
    ASSERT_NE(shop.FindProduct(4), nullptr);
    EXPECT_EQ(shop.FindProduct(4)->priceSell, 3);
    ASSERT_NE(shop.FindBooster(2), nullptr);
    // Four is the player's own count from the profile. The pack's count of 3 is what a purchase
    // would add.
    EXPECT_EQ(shop.FindBooster(2)->count, 4);
    ASSERT_EQ(shop.FindBooster(2)->packs.size(), 1u);
    EXPECT_EQ(shop.GetAnimals().size(), 12u);
    EXPECT_EQ(shop.GetStarExchangeRate(), 10);
    EXPECT_EQ(shop.GetLevelTimeDuration(), 45);
}

} // namespace
} // namespace game
