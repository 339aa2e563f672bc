/*
 * Checks how CClientShop prices, sells, grants and uses its items. A test loads a profile with
 * chosen balances, calls the shop, and then compares four outcomes: the diamonds left, the logged
 * events, the statistics calls and the commands queued for the server. A refused purchase must
 * leave the balance, statistics and queue untouched, and at most announces the shortage. Loading
 * empties the three records, so what a test reads afterwards comes from its own calls. Balances
 * have a game-won and a bought part, and the game-won part is spent first.
 */
#include "SectionTestHost.h"
#include "game/level/LevelDiscount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using profile::CClientShop;
using Strings = std::vector<std::string>;

// House 3, the depot and the car with their levels, two service pets, two boosters,
// products (5 the one special), one level-time offer and missions 1 to 5.
const char kShopPurchaseDictionaries[] = R"({
  "shops": {
    "productions": [{"id": 3, "level": 1, "allow_level": 6, "crystals": 10}],
    "outbuildings": [{"id": 1, "level": 1, "allow_level": 0, "crystals": 10},
                     {"id": 1, "level": 2, "allow_level": 5, "crystals": 10},
                     {"id": 1, "level": 3, "allow_level": 9, "crystals": 10},
                     {"id": 1, "level": 4, "allow_level": 30, "crystals": 10}],
    "transports": [{"id": 1, "level": 1, "allow_level": 20, "crystals": 5},
                   {"id": 1, "level": 2, "allow_level": 20, "crystals": 8},
                   {"id": 1, "level": 3, "allow_level": 20, "crystals": 15}],
    "animals": [{"id": 1, "price": 1, "packs": [{"count": 3, "price": 20}]}, {"id": 2, "price": 10}],
    "accelerators": [{"id": 2, "price": 10, "packs": [{"count": 3, "price": 10}]}, {"id": 3, "price": 10},
                     {"id": 4, "price": -5}]},
  "products": [{"id": 4, "price_buy": 3}, {"id": 5, "price_buy": 7, "special": 1}, {"id": 9, "price_buy": 2},
               {"id": 6, "price_buy": -4, "special": 1}],
  "buy_time": [{"id": 11, "price": 10, "star": 1}],
  "missions": [
    {"mission_id": 1, "accelerators": [3], "animals": [5]}, {"mission_id": 2, "animals": [5]},
    {"mission_id": 4, "accelerators": [2]},
    {"mission_id": 5, "accelerators": [2, 9], "animals": [6]}]
})";

// The car at 2, the depot at 2, house 3 at 0; booster 2 owned once.
const char kPurchasedItems[] = R"({
  "transports": [{"dict_id": 1, "level": 2}], "outbuildings": [{"dict_id": 1, "level": 2}],
  "productions": [{"dict_id": 3, "level": 0}], "accelerators": [{"dict_id": 2, "count": 1}]})";

class ClientShopPurchaseTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // The price and mission tables have to be on the server before Load() brings in the
        // profile that refers to them.
        server.SetDictionaries(DictionariesPlus(kShopPurchaseDictionaries));
    }
    // The profile with these balances and the purchased items; nothing queued or logged yet.
    void Load(int gameDiamonds, int boughtDiamonds)
    {
        Value answer = Value::FromJson(AnswerWithCash("{\"real_game\": " + std::to_string(gameDiamonds)
                                                      + ", \"real_money\": " + std::to_string(boughtDiamonds) + "}"));
        // The items join the same answer as the balances, so one profile load sets both.
        answer["purchased_items"] = Value::FromJson(kPurchasedItems);
        LoadProfile(answer.ToString());
        // Reading the queue empties it. Together with the two clears below, this drops whatever
        // the load itself produced.
        Queued();
        log->events.clear();
        statistics.calls.clear();
    }
    // The sum of both balances: Load(3, 8) reads as 11.
    int Diamonds() { return Block().diamonds; }
};

TEST_F(ClientShopPurchaseTest, PricesFollowTheLevelsDiscount)
{
    Load(10, 50);
    const LevelDiscount forBooster2{LevelDiscount::kBooster, 2, 0.25f};
    const LevelDiscount forBooster3{LevelDiscount::kBooster, 3, 0.25f};
    const LevelDiscount forPet6{LevelDiscount::kServicePet, 6, 0.5f};
    // A quarter off 10 is 7.5, which is charged as 7. A discount made for booster 3 leaves booster
    // 2 at its full 10.
    EXPECT_EQ(Shop().GetBoosterPrice(2, &forBooster2), 7);
    EXPECT_EQ(Shop().GetBoosterPrice(2, &forBooster3), 10);
    EXPECT_EQ(Shop().GetBoosterPrice(2, nullptr), 10);
    // Pet 6 costs 1, and half of that still comes out as 1, so the discount does not make it free.
    EXPECT_EQ(Shop().GetPetPrice(6, &forPet6), 1);
    // An unknown booster has price 0. The price alone therefore cannot tell a free item from a
    // missing one.
    EXPECT_EQ(Shop().GetBoosterPrice(7, nullptr), 0);
}

TEST_F(ClientShopPurchaseTest, CanBuyReportsAnEmptyPackAndSpendsNothing)
{
    Load(3, 8);
    EXPECT_TRUE(Shop().CanBuyBooster(2, nullptr));
    EXPECT_TRUE(Shop().CanBuyPet(5, nullptr));
    // The 0 after the id is the pack count, as nothing was bought. Of the price of 10, the 3
    // game-won diamonds go first and 7 come from the bought ones, written as 7 then 3. Boosters
    // and pets report under different names.
    EXPECT_EQ(statistics.calls, (Strings{"pack_alt 2 0 7 3 0", "pack 5 0 7 3 0"}));
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(Diamonds(), 11);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientShopPurchaseTest, CanBuyWhenShortAnnouncesWithoutStatistics)
{
    Load(3, 0);
    EXPECT_FALSE(Shop().CanBuyBooster(2, nullptr));
    // The count is what is missing, 10 minus 3, and not the price.
    EXPECT_EQ(log->events, Strings{R"({"count":7,"id":"no_diamonds"})"});
    EXPECT_EQ(statistics.calls, Strings{});
    EXPECT_FALSE(Shop().CanBuyBooster(7, nullptr));
}

TEST_F(ClientShopPurchaseTest, UnlockBuildingLevelsGrantsTheHighestAllowedLevel)
{
    struct Case {
        int mission;
        int level;
        Strings upgrades;
    };
    // By mission 10 the levels allowed from 0, 5 and 9 are due, so the depot reaches 3. Mission 4
    // would justify only level 1, but an owned level is not taken back. Mission 40 jumps from 2 to
    // 4 and records one upgrade for the level reached, none for the 3 passed on the way.
    for (const Case& c : {Case{10, 3, {"3 102"}}, Case{4, 2, {}}, Case{40, 4, {"4 102"}}}) {
        SCOPED_TRACE(c.mission);
        // The upgrade list outlives a single pass, so entries from the previous case would
        // otherwise be counted again.
        Shop().ClearNewUpgrades();
        Load(10, 50);
        profile::ShopBuilding& depot = *Shop().GetUpgradeLevels(CClientShop::kDepot);
        depot.level = 2;
        Shop().UnlockBuildingLevels(c.mission, depot);
        EXPECT_EQ(depot.level, c.level);
        Strings upgrades;
        for (const profile::NewUpgrade& upgrade : Shop().GetNewUpgrades())
            upgrades.push_back(std::to_string(upgrade.level) + " " + std::to_string(upgrade.type));
        EXPECT_EQ(upgrades, c.upgrades);
        Profile().GetProtocol()->ResetAll();
    }
}

TEST_F(ClientShopPurchaseTest, MissionWonUnlocksHousesThenSpecialBuildings)
{
    Load(10, 50);
    EXPECT_FALSE(Shop().HasNewUpgrades());
    Shop().UnlockUpgradesForLevel(6);
    // House 3 starts at level 0, and its level 1 is allowed from mission 6, so the limit itself is
    // included.
    EXPECT_EQ(Shop().GetUpgradeLevels(3)->level, 1);
    ASSERT_TRUE(Shop().HasNewUpgrades());
    // The depot and the car have no level due by mission 6.
    Strings upgrades;
    for (const profile::NewUpgrade& upgrade : Shop().GetNewUpgrades())
        upgrades.push_back(std::to_string(upgrade.level) + " " + std::to_string(upgrade.type));
    // An entry pairs the level with the building code; for a house the code is its own id, here 3.
    EXPECT_EQ(upgrades, (Strings{"1 3"}));
    EXPECT_EQ(Shop().GetUpgradeLevels(CClientShop::kDepot)->level, 2);
    // Unlocking is a local grant: unlike a purchase, it queues no command.
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientShopPurchaseTest, RemoveNewUpgradeRemovesEveryEqualEntry)
{
    // A reference to the shop's own list, so the checks below see the removal directly.
    auto& upgrades = Shop().GetNewUpgrades();
    upgrades = {{3, 102}, {3, 100}, {3, 102}};
    // Level and type must both match. The two {3, 102} entries go, while {3, 100} shares only the
    // level and stays.
    Shop().RemoveNewUpgrade(3, 102);
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades.front().level, 3);
    EXPECT_EQ(upgrades.front().type, 100);
    Shop().ClearNewUpgrades();
    EXPECT_FALSE(Shop().HasNewUpgrades());
}

TEST_F(ClientShopPurchaseTest, BuyUpgradeRaisesTheLevelAndTellsTheServer)
{
    Load(10, 50);
    // The car goes from level 2 to 3 and pays the price of the new level, 15, which takes 60 down
    // to 45.
    ASSERT_TRUE(Shop().BuyUpgrade(CClientShop::kCar));
    EXPECT_EQ(Shop().GetUpgradeLevels(CClientShop::kCar)->level, 3);
    EXPECT_EQ(Diamonds(), 45);
    // The split of 15 taken before the spend: 10 game-won, 5 bought.
    EXPECT_EQ(statistics.calls, Strings{"plants 100 3 5 10"});
    EXPECT_EQ(Queued(), Strings{R"(105 {"building_type":7,"dict_id":1,"level":3})"});
    ASSERT_TRUE(Shop().BuyUpgrade(CClientShop::kDepot));
    ASSERT_TRUE(Shop().BuyUpgrade(3));
    // The shop codes are translated for the server: the depot and the car both go out as dict_id 1
    // and differ only in building_type, while house 3 keeps its id.
    EXPECT_EQ(Queued(), (Strings{R"(105 {"building_type":5,"dict_id":1,"level":3})",
                                 R"(105 {"building_type":2,"dict_id":3,"level":1})"}));

    // At the top level, or for codes that name no building, nothing happens.
    log->events.clear();
    statistics.calls.clear();
    // The car is refused because it already has its last level. The other codes match no building
    // and must not touch the log, the statistics or the queue.
    for (int32_t code : {CClientShop::kCar, 0, 5, 13, 99, 104, -1}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Shop().BuyUpgrade(code));
    }
    EXPECT_EQ(Shop().GetUpgradeLevels(CClientShop::kCar)->level, 3);
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(statistics.calls, Strings{});
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientShopPurchaseTest, PacksAddToTheCountsAndTellTheServer)
{
    Load(10, 50);
    ASSERT_TRUE(Shop().BuyPetPack(6, {3, 20}));
    // A pack adds its count to what is owned: pet 6 goes from 0 to 3, and booster 2 from 1 to 4.
    EXPECT_EQ(Shop().FindAnimal(6)->count, 3);
    ASSERT_TRUE(Shop().BuyBoosterPack(2, {3, 10}));
    EXPECT_EQ(Shop().FindBooster(2)->count, 4);
    // The event carries the change and not the new total, which is why booster 2 also reports 3
    // below although 4 are now owned.
    EXPECT_EQ(log->Named("change_service_pet_count"),
              Strings{R"({"building_type":8,"count":3,"dict_id":6,"id":"change_service_pet_count"})"});
    EXPECT_EQ(log->Named("change_booster_count"),
              Strings{R"({"building_type":4,"count":3,"dict_id":2,"id":"change_booster_count"})"});
    // The first pack takes all 10 game-won diamonds and 10 bought ones. Nothing game-won is left
    // for the second, so its 10 are all bought.
    EXPECT_EQ(statistics.calls, (Strings{"pack 6 3 10 10 0", "pack_alt 2 3 10 0 0"}));
    EXPECT_EQ(Diamonds(), 30);
    // Service pets have two ids: the shop calls use 6, while the server gets dictionary id 1. In
    // the same way pet 5 goes out as 2 in other tests.
    EXPECT_EQ(Queued(), (Strings{R"(104 {"building_type":8,"dict_id":1,"pack":3})",
                                 R"(104 {"building_type":4,"dict_id":2,"pack":3})"}));
    EXPECT_FALSE(Shop().BuyBoosterPack(7, {1, 1}));
    // Pet 3 is a farm animal, not a service pet.
    EXPECT_FALSE(Shop().BuyPetPack(3, {1, 1}));
    EXPECT_FALSE(Shop().BuyAndUsePet(3, nullptr));
    EXPECT_EQ(Shop().GetPetPrice(3, nullptr), 0);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientShopPurchaseTest, UsingAnOwnedItemTakesOne)
{
    Load(10, 50);
    ASSERT_TRUE(Shop().UseBooster(2));
    EXPECT_EQ(Shop().FindBooster(2)->count, 0);
    EXPECT_EQ(log->events, Strings{R"({"building_type":4,"count":-1,"dict_id":2,"id":"change_booster_count"})"});
    EXPECT_EQ(Queued(), Strings{R"(145 {"dict_id":2,"dict_type":1})"});
    log->events.clear();
    // The count is 0 by now. The use is refused instead of going negative, with no event and no
    // command.
    EXPECT_FALSE(Shop().UseBooster(2));
    EXPECT_FALSE(Shop().UseBooster(7));
    EXPECT_FALSE(Shop().UsePet(6));
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(Queued(), Strings{});

    // The profile holds no pet 5, so one is granted here. The grant queues nothing itself, and the
    // check below finds only the command for the use.
    Shop().ChangeServicePetCount(5, 1);
    ASSERT_TRUE(Shop().UsePet(5));
    EXPECT_EQ(Shop().FindAnimal(5)->count, 0);
    EXPECT_EQ(Queued(), Strings{R"(145 {"dict_id":2,"dict_type":2})"});
}

TEST_F(ClientShopPurchaseTest, BuyAndUsePaysTheDiscountedPriceAndKeepsTheCount)
{
    Load(10, 50);
    const LevelDiscount forBooster2{LevelDiscount::kBooster, 2, 0.25f};
    const LevelDiscount forBooster3{LevelDiscount::kBooster, 3, 0.25f};
    ASSERT_TRUE(Shop().BuyAndUseBooster(2, &forBooster2));
    // The discounted price of 7 is paid: 60 minus 7. The next discount is for booster 3 and does
    // not apply, so the full 10 is taken.
    EXPECT_EQ(Diamonds(), 53);
    ASSERT_TRUE(Shop().BuyAndUseBooster(2, &forBooster3));
    EXPECT_EQ(Diamonds(), 43);
    ASSERT_TRUE(Shop().BuyAndUsePet(5, nullptr));
    EXPECT_EQ(Diamonds(), 33);
    // An item bought this way is used at once. The owned booster stays at 1 and no count event is
    // logged.
    EXPECT_EQ(Shop().FindBooster(2)->count, 1);
    // The parts are bought, then game-won: 0 and 7, then 7 and the last 3, then 10 and 0.
    EXPECT_EQ(statistics.calls, (Strings{"event_booster_alt 2 0 7", "event_booster_alt 2 7 3", "event_booster 5 10 0"}));
    EXPECT_EQ(Queued(), (Strings{R"(103 {"building_type":4,"dict_id":2})", R"(103 {"building_type":4,"dict_id":2})",
                                 R"(103 {"building_type":8,"dict_id":2})"}));
    EXPECT_TRUE(log->Named("change_booster_count").empty());
}

TEST_F(ClientShopPurchaseTest, ProductsForCrystalsCountOnlySpecialOnes)
{
    Load(10, 50);
    // Products 4 and 9 have a price but are not special, and 12 is unknown. The purchase succeeds
    // at no cost, logging a change of 0 and sending nothing.
    ASSERT_TRUE(Shop().BuyProductsForCrystals({4, 9, 12}));
    EXPECT_EQ(log->Named("change_diamonds_count"),
              Strings{R"({"count":0,"id":"change_diamonds_count","total_count":60})"});
    EXPECT_EQ(Queued(), Strings{});
    // Product 5 is charged for each time it is listed, 2 times 7, so 60 becomes 46. The command
    // keeps both entries and leaves out the 9.
    ASSERT_TRUE(Shop().BuyProductsForCrystals({5, 5, 9}));
    EXPECT_EQ(Diamonds(), 46);
    EXPECT_EQ(Queued(), Strings{R"(147 {"products":[5,5]})"});
}

TEST_F(ClientShopPurchaseTest, LevelTimeIsTheOfferOfThatStar)
{
    Load(10, 50);
    ASSERT_TRUE(Shop().BuyLevelTime(1, 7));
    EXPECT_EQ(Diamonds(), 50);
    // After the level 7 and the star 1 comes the split of the price: 0 bought and 10 game-won.
    EXPECT_EQ(statistics.calls, Strings{"stage_time 7 1 0 10"});
    EXPECT_EQ(Queued(), Strings{R"(123 {"id":11})"});
    // There is no offer for star 2, so the call refuses without a command.
    EXPECT_FALSE(Shop().BuyLevelTime(2, 7));
    EXPECT_EQ(Queued(), Strings{});
}

// The balances cover none of the purchases: each refuses with only the shortage told.
TEST_F(ClientShopPurchaseTest, ShortBalanceChangesNothing)
{
    Load(3, 0);
    Shop().GetUpgradeLevels(CClientShop::kCar)->level = 1;
    Shop().FindAnimal(5)->price = 10;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; the shop
        // is passed in.
        bool (*buy)(CClientShop&);
    };
    const Case cases[] = {
        {"upgrade", [](CClientShop& shop) { return shop.BuyUpgrade(3); }},
        {"pack", [](CClientShop& shop) { return shop.BuyBoosterPack(2, {3, 10}); }},
        {"buy and use", [](CClientShop& shop) { return shop.BuyAndUsePet(5, nullptr); }},
        {"level time", [](CClientShop& shop) { return shop.BuyLevelTime(1, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->events.clear();
        EXPECT_FALSE(c.buy(Shop()));
        // Each purchase in the table costs 10 against a balance of 3, so one expected shortage of
        // 7 fits them all.
        EXPECT_EQ(log->events, Strings{R"({"count":7,"id":"no_diamonds"})"});
        EXPECT_EQ(statistics.calls, Strings{});
        EXPECT_EQ(Diamonds(), 3);
        EXPECT_EQ(Queued(), Strings{});
    }
    EXPECT_EQ(Shop().GetUpgradeLevels(3)->level, 0);
    EXPECT_EQ(Shop().FindBooster(2)->count, 1);
}

// A negative price from the dictionaries would credit diamonds.
TEST_F(ClientShopPurchaseTest, NegativePricesAreRefused)
{
    Load(10, 50);
    EXPECT_FALSE(Shop().BuyAndUseBooster(4, nullptr));
    EXPECT_FALSE(Shop().CanBuyBooster(4, nullptr));
    // The pack comes from the caller and not from the dictionaries, so its price is checked as
    // well.
    EXPECT_FALSE(Shop().BuyBoosterPack(2, {1, -5}));
    // The total of 7 and -4 would be a positive 3. One negative product is enough to refuse the
    // whole list, so checking the sum would not do.
    EXPECT_FALSE(Shop().BuyProductsForCrystals({5, 6}));
    // The car is at 2 and its last level is 3, so this is the level the next purchase would pay
    // for.
    Shop().GetUpgradeLevels(CClientShop::kCar)->levels.back()->crystals = -1;
    EXPECT_FALSE(Shop().BuyUpgrade(CClientShop::kCar));
    EXPECT_EQ(Diamonds(), 60);
    // Unlike a short balance, a negative price is refused without the shortage event.
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(statistics.calls, Strings{});
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientShopPurchaseTest, NewItemsOnALevelAreThoseNoEarlierMissionListed)
{
    Load(10, 50);
    EXPECT_TRUE(Shop().HasNewServicePetOnLevel(5));
    // The flag is set by dictionary id: 1 here is the pet that missions list as 6. Once marked, it
    // no longer counts as new on mission 5.
    Shop().MarkServicePetIntroduced(1);
    EXPECT_FALSE(Shop().HasNewServicePetOnLevel(5));
    // Pet 5 came with mission 1 already.
    EXPECT_FALSE(Shop().HasNewServicePetOnLevel(2));
    // Booster 2 first came with mission 4; 9 has no flag and reads as introduced.
    EXPECT_FALSE(Shop().HasNewBoosterOnLevel(5));
    EXPECT_TRUE(Shop().HasNewBoosterOnLevel(4));
    Shop().MarkBoosterIntroduced(2);
    EXPECT_FALSE(Shop().HasNewBoosterOnLevel(4));
    // Mission 3 has no record; a mission far ahead looks back only over the records held.
    EXPECT_FALSE(Shop().HasNewBoosterOnLevel(3));
    // The largest int must not lead to a walk over that many missions or overflow when counting.
    EXPECT_FALSE(Shop().HasNewBoosterOnLevel(2147483647));
}

TEST_F(ClientShopPurchaseTest, IdsOutsideTheFlagSetsReadAsIntroduced)
{
    // The booster flags cover 0 to 6, so 7 is the first id outside. Reading such an id as
    // introduced keeps it from being reported as new.
    for (int32_t id : {7, 9, -1, 2147483647})
        EXPECT_TRUE(Shop().IsBoosterIntroduced(id)) << id;
    for (int32_t id : {4, -1})
        EXPECT_TRUE(Shop().IsServicePetIntroduced(id)) << id;
    // Marking an id outside the set must do nothing. The loops below check that no flag inside it
    // was changed instead, over 0 to 6 for boosters and 0 to 3 for service pets.
    Shop().MarkBoosterIntroduced(9);
    Shop().MarkServicePetIntroduced(4);
    for (int32_t id = 0; id <= 6; ++id)
        EXPECT_FALSE(Shop().IsBoosterIntroduced(id)) << id;
    for (int32_t id = 0; id <= 3; ++id)
        EXPECT_FALSE(Shop().IsServicePetIntroduced(id)) << id;
    // The last valid id, to show that the upper end of the range belongs to the set.
    Shop().MarkBoosterIntroduced(6);
    EXPECT_TRUE(Shop().IsBoosterIntroduced(6));
}

} // namespace
} // namespace game
