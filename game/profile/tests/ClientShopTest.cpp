/*
 * Checks how the client's shop builds its catalogue from the server's dictionaries, and how the
 * profile answer and later calls change owned counts and levels on top of it. The first half is a
 * table of small dictionaries, run by one parameterised test that plays a frame and then hands the
 * shop to the row's check. The second half shares a fixture with a fuller dictionary set and a
 * listener for two count events. In both halves the dictionaries reach the shop during a frame, so
 * they are set on the server first and the shop is asked afterwards.
 */
#include "ProfileLogTail.h"
#include "SectionTestHost.h"
#include "game/app/EventReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace game {
namespace {

using profile::CClientShop;
using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Two houses, the four special buildings (the well only where a test adds it), service
// pets, boosters and the two shop constants.
const char kShopDictionaries[] = R"({
  "shops": {
    "productions": [
      {"id": 3, "level": 1, "allow_level": 4, "crystals": 10, "input": [1], "count": 1, "output": 7},
      {"id": 5, "level": 1, "allow_level": 6, "crystals": 11},
      {"id": 3, "level": 2, "allow_level": 9, "crystals": 20}],
    "outbuildings": [{"id": 1, "level": 1, "allow_level": 2, "count": 10}],
    "transports": [{"id": 1, "level": 1, "allow_level": 3, "crystals": 12, "speed": 4},
                   {"id": 1, "level": 2, "allow_level": 8, "crystals": 25, "speed": 6},
                   {"id": 2, "level": 1, "allow_level": 5, "speed": 3}],
    "pets": [{"id": 1, "level": 1, "allow_level": 1}],
    "animals": [{"id": 1, "price": 15, "packs": [{"count": 3, "price": 40}]}, {"id": 2, "price": 12}],
    "accelerators": [{"id": 2, "price": 8}, {"id": 3, "price": 9}]},
  "products": [{"id": 7, "price_buy": 4, "price_sell": 2, "box_capacity": 6}],
  "buy_time": [{"id": 1, "price": 5, "star": 1}]
})";

// Lists the level numbers in stored order. A null building gives the same empty list as a building
// without levels, so a test that must tell the two apart has to check the pointer itself.
Ints LevelNumbers(const profile::ShopBuilding* building)
{
    Ints levels;
    if (building) {
        for (const auto& level : building->levels)
            levels.push_back(level->level);
    }
    return levels;
}

// The current level of every house, car, airplane, depot and well, as "type:level".
Strings BuildingLevels(CClientShop& shop)
{
    // Houses come first, in the order the shop keeps them, then the special buildings in the fixed
    // order of the loop below. Expected lists in the tests depend on that order.
    Strings levels;
    for (const profile::ShopBuilding& house : shop.GetHouses())
        levels.push_back(std::to_string(house.type) + ":" + std::to_string(house.level));
    // These constants print as 100, 101, 102 and 103 in the expected strings. The result is
    // dereferenced unchecked because the shop has an object for each of the four even when the
    // dictionaries give it no levels.
    for (int32_t type : {CClientShop::kCar, CClientShop::kAirplane, CClientShop::kDepot, CClientShop::kWell})
        levels.push_back(std::to_string(type) + ":" + std::to_string(shop.GetUpgradeLevels(type)->level));
    return levels;
}

// One row of the catalogue table. The name becomes the test's suffix through the generator at the
// end of the table, so it must be unique and made of letters, digits or underscores, as GoogleTest
// requires.
struct CatalogueCase {
    const char* name;
    const char* dictionaries; // members added to the sections' fixture
    // Receives the shop after the frame, and the log text for rows that expect a warning. An
    // ASSERT inside it returns from the check alone, which is enough because the test body calls
    // it last.
    std::function<void(CClientShop&, const std::string& log)> check;
};

// Has no purchased items to deal with: no profile is loaded here, so owned levels stay at what the
// catalogue itself gives.
class ClientShopCatalogueTest : public test::SectionTest, public testing::WithParamInterface<CatalogueCase> {};

TEST_P(ClientShopCatalogueTest, ReadsTheDictionariesOnTheFirstFrame)
{
    // Created before the frame, because the warnings about ignored entries are logged while the
    // dictionaries are read.
    const test::CProfileLogTail tail;
    server.SetDictionaries(DictionariesPlus(GetParam().dictionaries));
    Frame();
    GetParam().check(Shop(), tail.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClientShopCatalogueTest,
    testing::Values(
        CatalogueCase{"HouseLevelsKeepDictionaryOrder",
                      R"({"shops": {"productions": [{"id": 3, "level": 2}, {"id": 3, "level": 1, "crystals": 10},
                                                    {"id": 3, "level": 3}]}})",
                      [](CClientShop& shop, const std::string&) {
                          // A house is looked up by its dictionary id, and the three rows with id
                          // 3 become one house with three levels.
                          profile::ShopBuilding* house = shop.GetUpgradeLevels(3);
                          ASSERT_NE(house, nullptr);
                          EXPECT_EQ(house->type, 3);
                          // The owned level stays 0 although levels 1 to 3 exist: reading the
                          // catalogue gives the player nothing.
                          EXPECT_EQ(house->level, 0);
                          EXPECT_EQ(LevelNumbers(house), (Ints{2, 1, 3}));
                          // The search goes by level number, not by position: level 1 was listed
                          // second, so it sits at index 1. A number that is not listed gives null.
                          EXPECT_EQ(profile::FindUpgradeLevel(house->levels, 1), house->levels[1].get());
                          EXPECT_EQ(profile::FindUpgradeLevel(house->levels, 4), nullptr);
                          EXPECT_EQ(shop.GetHouses().size(), 1u);
                      }},
        CatalogueCase{"OutbuildingsOfUnknownIdAreIgnored",
                      R"({"shops": {"outbuildings": [{"id": 1, "level": 1, "count": 20, "price": 7},
                                                     {"id": 3, "level": 1}, {"id": 2, "level": 1, "fill_price": 4}]}})",
                      [](CClientShop& shop, const std::string&) {
                          // Id 1 fills the depot and id 2 the well. Id 3 has no building, and the
                          // sizes below show that its row was added to neither.
                          const profile::ShopBuilding* depot = shop.GetUpgradeLevels(CClientShop::kDepot);
                          const profile::ShopBuilding* well = shop.GetUpgradeLevels(CClientShop::kWell);
                          EXPECT_EQ(depot->type, CClientShop::kDepot);
                          EXPECT_EQ(well->type, CClientShop::kWell);
                          ASSERT_EQ(depot->levels.size(), 1u);
                          ASSERT_EQ(well->levels.size(), 1u);
                          ASSERT_NE(shop.FindDepotLevel(1), nullptr);
                          EXPECT_EQ(shop.FindDepotLevel(1)->count, 20);
                          EXPECT_EQ(shop.FindDepotLevel(1)->price, 7);
                          // Levels are held through a common base type, so the cast is how a
                          // caller reaches the fields of one kind. The second cast further down
                          // proves that a well level is not also a depot level.
                          const auto* wellLevel = dynamic_cast<const profile::WellLevel*>(well->levels[0].get());
                          ASSERT_NE(wellLevel, nullptr);
                          EXPECT_EQ(wellLevel->fillPrice, 4);
                          EXPECT_EQ(dynamic_cast<const profile::DepotLevel*>(well->levels[0].get()), nullptr);
                          EXPECT_TRUE(shop.GetHouses().empty());
                          EXPECT_TRUE(shop.GetUpgradeLevels(CClientShop::kCar)->levels.empty());
                      }},
        CatalogueCase{"TwelveAnimalsWhateverPetsNames",
                      R"({"shops": {"pets": [{"id": 2, "level": 1, "allow_level": 3, "hungry_speed": 0.5},
                                             {"id": 5, "level": 1}, {"id": 13, "level": 1}]}})",
                      [](CClientShop& shop, const std::string&) {
                          // The shop has twelve animals numbered from 1 whether or not the
                          // dictionary lists them, and the row with id 13 adds no thirteenth.
                          Ints ids;
                          for (const profile::ShopAnimal& animal : shop.GetAnimals())
                              ids.push_back(animal.id);
                          EXPECT_EQ(ids, (Ints{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
                          for (int32_t id : {2, 5}) {
                              // An animal with a dictionary level starts at level 1, unlike a
                              // house, which starts at 0. Animal 7, without levels, stays at 0.
                              EXPECT_EQ(shop.FindAnimal(id)->level, 1);
                              EXPECT_EQ(shop.FindAnimal(id)->levels.size(), 1u);
                          }
                          ASSERT_NE(shop.FindAnimalLevel(2, 1), nullptr);
                          EXPECT_EQ(shop.FindAnimalLevel(2, 1)->allowLevel, 3);
                          EXPECT_FLOAT_EQ(shop.FindAnimalLevel(2, 1)->hungrySpeed, 0.5f);
                          EXPECT_EQ(shop.FindAnimal(7)->level, 0);
                          EXPECT_TRUE(shop.FindAnimal(7)->levels.empty());
                      }},
        CatalogueCase{"ServicePetsAreNamedByBoosterPetId",
                      R"({"shops": {"animals": [{"id": 1, "price": 10, "packs": [{"count": 3, "price": 25},
                                                                                 {"count": 5, "price": 40}]},
                                                {"id": 2, "price": 20}, {"id": 3, "price": 30}]}})",
                      [](CClientShop& shop, const std::string&) {
                          Ints prices;
                          for (const profile::ShopAnimal& animal : shop.GetAnimals())
                              prices.push_back(animal.price);
                          // The "animals" ids are not animal numbers: id 1 is animal 6 and id 2 is
                          // animal 5. Hence price 10 stands at index 5 and price 20 at index 4,
                          // while the 30 of id 3 lands nowhere.
                          EXPECT_EQ(prices, (Ints{0, 0, 0, 0, 20, 10, 0, 0, 0, 0, 0, 0}));
                          const profile::ShopAnimal* pet = shop.FindAnimal(6);
                          ASSERT_EQ(pet->packs.size(), 2u);
                          EXPECT_EQ(pet->packs[1].count, 5);
                          EXPECT_EQ(pet->packs[1].price, 40);
                          EXPECT_TRUE(shop.FindAnimal(5)->packs.empty());
                      }},
        CatalogueCase{"ConstantsAreNamedByKey",
                      R"({"constants": [{"key": "exchange_real_stars", "value": 10},
                                        {"id": "buy_level_time_duration", "value": 5}]})",
                      [](CClientShop& shop, const std::string&) {
                          EXPECT_EQ(shop.GetStarExchangeRate(), 10);
                          // The second constant carries its name under "id" instead of "key", so
                          // it is not found and the duration keeps its 0.
                          EXPECT_EQ(shop.GetLevelTimeDuration(), 0);
                      }},
        CatalogueCase{"SpeedIsReadWholeAndPartsAreTruncated",
                      R"({"shops": {"transports": [{"id": 1, "level": 1, "speed": 5, "count": 2},
                                                   {"id": 2, "level": 1, "speed": 2.5}, {"id": 3, "level": 1}],
                                    "hunters": [{"id": 1, "level": 1, "count_parts": 2.7, "hold_time": 1.5},
                                                {"id": 2, "level": 1}, {"id": 1, "level": 2}]}})",
                      [](CClientShop& shop, const std::string&) {
                          ASSERT_NE(shop.FindCarLevel(1), nullptr);
                          ASSERT_NE(shop.FindAirplaneLevel(1), nullptr);
                          EXPECT_FLOAT_EQ(shop.FindCarLevel(1)->speed, 5.0f);
                          EXPECT_EQ(shop.FindCarLevel(1)->count, 2);
                          // The fraction is dropped although the field is a float: 2.5 in the
                          // dictionary is read as 2. Compare holdTime below, which keeps its 1.5.
                          EXPECT_FLOAT_EQ(shop.FindAirplaneLevel(1)->speed, 2.0f);
                          EXPECT_EQ(shop.GetUpgradeLevels(CClientShop::kCar)->type, CClientShop::kCar);
                          EXPECT_EQ(shop.GetUpgradeLevels(CClientShop::kAirplane)->type, CClientShop::kAirplane);
                          EXPECT_EQ(shop.FindCarLevel(2), nullptr);
                          ASSERT_EQ(shop.GetHunters().size(), 2u);
                          const profile::ShopHunter* bear = shop.FindHunter(1);
                          EXPECT_EQ(bear->level, 1);
                          // The two rows of hunter 1 are gathered into one hunter although the row
                          // of hunter 2 stands between them.
                          ASSERT_EQ(bear->levels.size(), 2u);
                          // A whole number of parts, cut down rather than rounded: 2.7 gives 2,
                          // not 3.
                          EXPECT_EQ(bear->levels[0].countParts, 2);
                          EXPECT_FLOAT_EQ(bear->levels[0].holdTime, 1.5f);
                          EXPECT_EQ(bear->levels[1].level, 2);
                      }},
        CatalogueCase{"EveryInputTakesTheCount",
                      R"({"shops": {"productions": [{"id": 4, "level": 1, "input": [4, 6], "count": 2,
                                                     "output": 9, "product_time": 1.5, "price": 30}]}})",
                      [](CClientShop& shop, const std::string&) {
                          const profile::ShopBuilding* house = shop.GetUpgradeLevels(4);
                          ASSERT_NE(house, nullptr);
                          ASSERT_EQ(house->levels.size(), 1u);
                          const auto* level = dynamic_cast<const profile::HouseLevel*>(house->levels[0].get());
                          ASSERT_NE(level, nullptr);
                          // The single "count" of 2 is paired with each input and with the output,
                          // so inputs 4 and 6 become {4, 2} and {6, 2}, and output 9 becomes {9,
                          // 2}.
                          EXPECT_EQ(level->inputs, (Pairs{{4, 2}, {6, 2}}));
                          EXPECT_EQ(level->outputs, (Pairs{{9, 2}}));
                          EXPECT_FLOAT_EQ(level->productTime, 1.5f);
                          EXPECT_EQ(level->price, 30);
                      }},
        CatalogueCase{"HouseIdsOutsideTheTwelveAreIgnored",
                      R"({"shops": {"productions": [{"id": 0, "level": 1}, {"id": 13, "level": 1},
                                                    {"id": 100, "level": 1}]}})",
                      [](CClientShop& shop, const std::string& log) {
                          EXPECT_TRUE(shop.GetHouses().empty());
                          // Id 100 is also the car's type. A row in "productions" must not reach
                          // the car through that number, so the car has to stay without levels.
                          EXPECT_TRUE(shop.GetUpgradeLevels(CClientShop::kCar)->levels.empty());
                          EXPECT_NE(log.find("[shop][2]: CClientShop: house id 100 ignored\n"), std::string::npos)
                              << log;
                          EXPECT_NE(log.find("CClientShop: house id 13 ignored"), std::string::npos);
                      }},
        CatalogueCase{"ProductsBoostersAndOffers",
                      R"({"products": [{"id": 4, "price_buy": 3, "price_sell": 2, "box_capacity": 5, "special": 1},
                                       {"id": 6, "special": 2}],
                          "shops": {"accelerators": [{"id": 0, "price": 1},
                                                     {"id": 3, "price": 7, "packs": [{"count": 3, "price": 18}]}]},
                          "buy_time": [{"id": 1, "price": 5, "star": 1}, {"id": 2, "price": 9, "star": 2},
                                       {"id": 3, "price": 1, "star": 2}]})",
                      [](CClientShop& shop, const std::string&) {
                          ASSERT_NE(shop.FindProduct(4), nullptr);
                          EXPECT_EQ(shop.FindProduct(4)->priceBuy, 3);
                          EXPECT_EQ(shop.FindProduct(4)->boxCapacity, 5);
                          // Special means the value 1 exactly: product 6 has 2 and does not count,
                          // and an unknown product answers false instead of failing.
                          EXPECT_TRUE(shop.IsSpecialProduct(4));
                          EXPECT_FALSE(shop.IsSpecialProduct(6));
                          EXPECT_FALSE(shop.IsSpecialProduct(99));
                          // The booster with id 0 is dropped, which leaves id 3 alone.
                          ASSERT_EQ(shop.GetBoosters().size(), 1u);
                          EXPECT_EQ(shop.FindBooster(3)->price, 7);
                          ASSERT_EQ(shop.FindBooster(3)->packs.size(), 1u);
                          EXPECT_EQ(shop.FindBooster(3)->packs[0].price, 18);
                          EXPECT_EQ(shop.GetBuyTimeOffers().size(), 3u);
                          EXPECT_EQ(shop.FindBuyTimeOffer(2)->id, 2);
                          EXPECT_EQ(shop.FindBuyTimeOffer(4), nullptr);
                      }}),
    [](const testing::TestParamInfo<CatalogueCase>& info) { return std::string(info.param.name); });

// The shop's catalogue with the profile answer's purchased items; records each count
// event with the owned count the shop held when it arrived.
class ClientShopTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        // The base goes first, since it prepares the server and app used below. The dictionaries
        // are in place before a test runs its first frame.
        SectionTest::SetUp();
        server.SetDictionaries(ShopDictionaries());
        receiver = std::make_unique<CEventReceiver>();
        for (const char* name : {"change_booster_count", "change_service_pet_count"}) {
            receiver->AddEventHandler(
                name,
                [this](const Value& event) {
                    // Building type 4 marks a booster event; the service pet events carry 8. The
                    // item found is dereferenced at once, so an event must name something the shop
                    // holds.
                    const bool booster = event["building_type"].AsInt() == 4;
                    const int owned = booster ? Shop().FindBooster(event["dict_id"].AsInt())->count
                                              : Shop().FindAnimal(event["dict_id"].AsInt())->count;
                    // The event text and the count owned at that moment go into one string, so a
                    // single comparison covers the payload and the timing.
                    seen.push_back(event.ToString() + " owned " + std::to_string(owned));
                },
                false);
        }
    }
    void TearDown() override
    {
        // The handlers capture this fixture and read its shop, so they are removed before the base
        // takes down what they use.
        receiver.reset();
        SectionTest::TearDown();
    }

    static Value ShopDictionaries()
    {
        Value dictionaries = DictionariesPlus(kShopDictionaries);
        // A reference, because the new constants must go into the dictionaries being returned.
        // Indexing with the current size appends, which keeps the constants already there.
        Value& constants = dictionaries["constants"];
        constants[constants.Size()] = Value::FromJson(R"({"key": "exchange_real_stars", "value": 10})");
        constants[constants.Size()] = Value::FromJson(R"({"key": "buy_level_time_duration", "value": 5})");
        return dictionaries;
    }
    // The profile answer with these purchased items.
    void LoadWithItems(const std::string& items)
    {
        // The items are pasted in as text, so they must be a complete JSON object. Clearing the
        // log afterwards leaves a test with the events of its own calls; the seen list is not
        // cleared.
        LoadProfile(AnswerPlus("{\"purchased_items\": " + items + "}"));
        log->events.clear();
    }

    std::unique_ptr<CEventReceiver> receiver;
    // What the two handlers recorded, in order of arrival.
    Strings seen;
};

TEST_F(ClientShopTest, PurchasedItemsNameOnlyWhatTheShopHolds)
{
    LoadWithItems(R"({"productions": [{"dict_id": 101, "level": 3}, {"dict_id": 7, "level": 2},
                                      {"dict_id": 0, "level": 5}]})");
    // Number 101 under "productions" reaches the airplane, which takes level 3 although the
    // dictionary lists just level 1 for it. Houses 7 and 0 are not in the catalogue and are not
    // created.
    EXPECT_EQ(BuildingLevels(Shop()), (Strings{"3:0", "5:0", "100:0", "101:3", "102:0", "103:0"}));
}

TEST_F(ClientShopTest, PurchasedItemsSetCountsAndLevels)
{
    LoadWithItems(R"({"animals": [{"dict_id": 1, "count": 4}, {"dict_id": 3, "count": 9}],
                      "accelerators": [{"dict_id": 0, "count": 6}, {"dict_id": 2, "count": 5}],
                      "productions": [{"dict_id": 3, "level": 2}, {"dict_id": 103, "level": 1}],
                      "outbuildings": [{"dict_id": 1, "level": 2}, {"dict_id": 0, "level": 9}],
                      "transports": [{"dict_id": 1, "level": 2}, {"dict_id": 5, "level": 1}]})");
    // Purchased pets use the same numbering as the dictionary: id 1 is animal 6. Id 3 matches no
    // service pet, so its 9 is not seen on animal 5.
    EXPECT_EQ(Shop().FindAnimal(6)->count, 4);
    EXPECT_EQ(Shop().FindAnimal(5)->count, 0);
    EXPECT_EQ(Shop().FindBooster(2)->count, 5);
    EXPECT_EQ(Shop().FindBooster(3)->count, 0);
    // Transport 1 gives the car level 2, and transport 5 gives the airplane its level 1. The well
    // gets level 1 through number 103 under "productions", and the level 9 listed for outbuilding
    // 0 shows up nowhere.
    EXPECT_EQ(BuildingLevels(Shop()), (Strings{"3:2", "5:0", "100:2", "101:1", "102:2", "103:1"}));
}

TEST_F(ClientShopTest, ResetEmptiesTheCatalogueUntilTheNextFrame)
{
    LoadWithItems(R"({"productions": [{"dict_id": 3, "level": 2}, {"dict_id": 100, "level": 2}]})");
    ASSERT_EQ(Shop().GetLevelTimeDuration(), 5);
    // The new upgrades and the exchange rate are set by hand so that they differ from what the
    // dictionaries give. Rate 4 instead of 10 shows that the reset leaves it alone rather than
    // reading it again.
    Shop().GetNewUpgrades().push_back({2, 3});
    Shop().SetStarExchangeRate(4);
    Shop().Reset();
    EXPECT_TRUE(Shop().GetHouses().empty());
    EXPECT_TRUE(Shop().GetAnimals().empty());
    EXPECT_TRUE(Shop().GetBoosters().empty());
    EXPECT_TRUE(Shop().GetProducts().empty());
    EXPECT_TRUE(Shop().GetBuyTimeOffers().empty());
    // The car object outlives the reset; its levels and its owned level are what is cleared.
    EXPECT_EQ(LevelNumbers(Shop().GetUpgradeLevels(CClientShop::kCar)), Ints{});
    EXPECT_EQ(Shop().GetUpgradeLevels(CClientShop::kCar)->level, 0);
    EXPECT_EQ(Shop().GetLevelTimeDuration(), 0);
    EXPECT_EQ(Shop().GetStarExchangeRate(), 4);
    ASSERT_EQ(Shop().GetNewUpgrades().size(), 1u);
    EXPECT_EQ(Shop().GetNewUpgrades().front().type, 3);

    Frame();
    EXPECT_EQ(Shop().GetAnimals().size(), 12u);
    // The catalogue is back but the ownership is not: house 3 and the car were at level 2 and now
    // stand at 0, because owned levels come from the profile answer and none was loaded again.
    EXPECT_EQ(BuildingLevels(Shop()), (Strings{"3:0", "5:0", "100:0", "101:0", "102:0", "103:0"}));
    EXPECT_EQ(LevelNumbers(Shop().GetUpgradeLevels(3)), (Ints{1, 2}));
    EXPECT_EQ(LevelNumbers(Shop().GetUpgradeLevels(CClientShop::kCar)), (Ints{1, 2}));
    EXPECT_EQ(Shop().GetBoosters().size(), 2u);
    EXPECT_EQ(Shop().GetLevelTimeDuration(), 5);
    EXPECT_EQ(Shop().GetNewUpgrades().size(), 1u);
}

TEST_F(ClientShopTest, DictionariesAreReadOnceTheyAreAnObject)
{
    // Replaces the dictionaries from SetUp before a frame has passed them to the shop. An array is
    // not accepted, and the attempt must not count as the one reading, or the real dictionaries
    // below would be ignored.
    server.SetDictionaries(Value(Value::ValueTypeArray));
    Frame();
    EXPECT_TRUE(Shop().GetAnimals().empty());
    EXPECT_TRUE(Shop().GetHouses().empty());
    EXPECT_EQ(Shop().GetStarExchangeRate(), 0);
    server.SetDictionaries(ShopDictionaries());
    Frame();
    EXPECT_EQ(Shop().GetAnimals().size(), 12u);
    EXPECT_EQ(Shop().GetHouses().size(), 2u);
    EXPECT_EQ(Shop().GetProducts().size(), 1u);
    EXPECT_EQ(Shop().GetStarExchangeRate(), 10);
    // Read once: a later change waits for the next reset.
    server.SetDictionaries(DictionariesPlus(R"({"products": []})"));
    Frame();
    EXPECT_EQ(Shop().GetProducts().size(), 1u);
}

TEST_F(ClientShopTest, UnlockLevelsAndCrystalsThroughTheProfilesShop)
{
    Frame();
    // The answer is the allow_level of level 1, so house 3 gives 4 and not the 9 of its second
    // level.
    EXPECT_EQ(profile::GetUpgradeUnlockLevel(3), 4);
    EXPECT_EQ(profile::GetUpgradeUnlockLevel(CClientShop::kCar), 3);
    // Three ways to get 0: number 50 is no building, house 7 is missing from this catalogue, and
    // the well exists but has no levels.
    EXPECT_EQ(profile::GetUpgradeUnlockLevel(50), 0);
    EXPECT_EQ(profile::GetUpgradeUnlockLevel(7), 0);
    EXPECT_EQ(profile::GetUpgradeUnlockLevel(CClientShop::kWell), 0);
    EXPECT_EQ(profile::GetUpgradeLevelCrystals(CClientShop::kCar, 2), 25);
    EXPECT_EQ(profile::GetUpgradeLevelCrystals(3, 2), 20);
    // A level that is not listed costs 0, as does a building that does not exist, here 104.
    EXPECT_EQ(profile::GetUpgradeLevelCrystals(3, 4), 0);
    EXPECT_EQ(profile::GetUpgradeLevelCrystals(104, 1), 0);
}

TEST_F(ClientShopTest, CountChangesAreAnnouncedBeforeTheyApply)
{
    LoadWithItems(R"({"animals": [{"dict_id": 2, "count": 1}], "accelerators": [{"dict_id": 3, "count": 2}]})");
    // The amount is a change, not a new total: booster 3 owns 2, so adding 4 makes 6.
    Shop().ChangeBoosterCount(3, 4);
    // Uses the animal number 5, which is the pet loaded above as id 2.
    Shop().ChangeServicePetCount(5, -1);
    // Both events report the old counts, 2 and 1, so a listener that wants the new total has to
    // add the event's count itself. The exact list also shows that loading the profile raised
    // neither event.
    EXPECT_EQ(seen, (Strings{R"({"building_type":4,"count":4,"dict_id":3,"id":"change_booster_count"} owned 2)",
                             R"({"building_type":8,"count":-1,"dict_id":5,"id":"change_service_pet_count"} owned 1)"}));
    EXPECT_EQ(Shop().FindBooster(3)->count, 6);
    EXPECT_EQ(Shop().FindAnimal(5)->count, 0);
}

TEST_F(ClientShopTest, UnknownItemsChangeNothing)
{
    LoadWithItems("{}");
    // Booster 4 is missing from the dictionary and 13 lies beyond the twelve animals. Both calls
    // must return without an event, since the handlers would look the item up.
    Shop().ChangeBoosterCount(4, 1);
    Shop().ChangeServicePetCount(13, 1);
    EXPECT_EQ(seen, Strings{});
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(Shop().FindBooster(4), nullptr);
    EXPECT_EQ(Shop().FindAnimal(13), nullptr);
}

TEST_F(ClientShopTest, NewUpgradesAreReportedWhileTheListHoldsAny)
{
    EXPECT_FALSE(Shop().HasNewUpgrades());
    // The list is handed out by reference, and the answer follows its contents directly: no frame
    // or profile is needed between the push and the question.
    Shop().GetNewUpgrades().push_back({2, 7});
    EXPECT_TRUE(Shop().HasNewUpgrades());
    Shop().GetNewUpgrades().pop_front();
    EXPECT_FALSE(Shop().HasNewUpgrades());
}

} // namespace
} // namespace game
