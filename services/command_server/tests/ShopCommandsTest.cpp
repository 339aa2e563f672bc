/*
 * Checks purchases, level starts and results, and promo codes against one small shop and profile.
 * ApplyShopCommand spends real_game first and takes any shortage from real_money, one for one.
 * ApplyAccountCommand is tested here too because a level start stores last_discount, which a later
 * purchase reads for its price. AnswerPromoCode differs from both: it returns an answer for the
 * client as well as changing the profile.
 */
#include "services/command_server/AccountCommands.h"
#include "services/command_server/ShopCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;
using services::testing::Parse;

// The negative prices, at transport level 4 and accelerator 4, are there to be refused: charging
// them would add money. Product 4 lacks the special member and mission 7 has no discount value.
const char kShopDictionaries[] = R"({
  "constants": [{"key": "life_time", "value": 600}],
  "shops": {
    "productions": [{"id": 3, "level": 1, "crystals": 10}],
    "outbuildings": [{"id": 1, "level": 2, "crystals": 6}],
    "transports": [{"id": 1, "level": 3, "crystals": 15}, {"id": 1, "level": 4, "crystals": -9}],
    "accelerators": [{"id": 2, "price": 10, "packs": [{"count": 3, "price": 20}]}, {"id": 4, "price": -5}],
    "animals": [{"id": 1, "price": 8, "packs": [{"count": 2, "price": 12}]}]},
  "products": [{"id": 5, "price_buy": 7, "special": 1}, {"id": 4, "price_buy": 3}],
  "buy_time": [{"id": 11, "price": 10, "star": 1}],
  "missions": [{"mission_id": 6, "booster_discount_value": 25}, {"mission_id": 7}]
})";

// The 10 in real_game is less than several of the prices, so those purchases must reach into
// real_money. Transport 1 is held at level 2, and productions, outbuildings and animals have no
// list yet, so a first purchase has to create it.
const char kShopProfile[] = R"({
  "cash": {"real_game": 10, "real_money": 40, "life": 3, "max_life": 5, "time_last_life_create": 1000},
  "purchased_items": {"transports": [{"dict_id": 1, "level": 2}], "accelerators": [{"dict_id": 2, "count": 1}]}
})";

class ShopCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ShopCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    ExpectCommandChanges(services::ApplyShopCommand, kShopDictionaries, kShopProfile, GetParam());
}

// Transport level 3 costs 15: all 10 of real_game go and 5 come from real_money, leaving 35. With
// 3 and 0 the same upgrade is refused and nothing is spent. A pack is found by its count, so 3
// accelerators cost 20 and a pack of 5 does not exist. Command 103 charges but leaves the owned
// count alone. At 25 percent off, 10 becomes 7.5 and 7 is charged, leaving 3. Product 5 listed
// twice costs 14, and one product that is not special refuses the whole list.
INSTANTIATE_TEST_SUITE_P(Commands, ShopCommandsTest, ::testing::Values(
    CommandCase{"TheCarsNextLevel", "{}", R"({"cmd": 105, "data": {"building_type": 7, "dict_id": 1, "level": 3}})",
                true, R"({"purchased_items/transports/0/level": 3, "cash/real_game": 0, "cash/real_money": 35})"},
    CommandCase{"ALevelAlreadyHeld", "{}", R"({"cmd": 105, "data": {"building_type": 7, "dict_id": 1, "level": 2}})",
                false, "{}"},
    CommandCase{"AHousesFirstLevel", "{}", R"({"cmd": 105, "data": {"building_type": 2, "dict_id": 3, "level": 1}})",
                true, R"({"purchased_items/productions": [{"dict_id": 3, "level": 1}], "cash/real_game": 0})"},
    CommandCase{"TheDepot", "{}", R"({"cmd": 105, "data": {"building_type": 5, "dict_id": 1, "level": 2}})", true,
                R"({"purchased_items/outbuildings": [{"dict_id": 1, "level": 2}], "cash/real_game": 4})"},
    CommandCase{"AnUnknownBuildingType", "{}", R"({"cmd": 105, "data": {"building_type": 9, "dict_id": 3, "level": 1}})",
                false, "{}"},
    CommandCase{"AnUpgradeShort", R"({"cash/real_game": 3, "cash/real_money": 0})",
                R"({"cmd": 105, "data": {"building_type": 7, "dict_id": 1, "level": 3}})", false, "{}"},
    CommandCase{"ANegativeUpgradePrice", R"({"purchased_items/transports/0/level": 3})",
                R"({"cmd": 105, "data": {"building_type": 7, "dict_id": 1, "level": 4}})", false, "{}"},
    CommandCase{"ABoosterPack", "{}", R"({"cmd": 104, "data": {"building_type": 4, "dict_id": 2, "pack": 3}})", true,
                R"({"purchased_items/accelerators/0/count": 4, "cash/real_game": 0, "cash/real_money": 30})"},
    CommandCase{"AServicePetPack", "{}", R"({"cmd": 104, "data": {"building_type": 8, "dict_id": 1, "pack": 2}})",
                true, R"({"purchased_items/animals": [{"dict_id": 1, "count": 2}], "cash/real_game": 0,
                          "cash/real_money": 38})"},
    CommandCase{"APackOfAnotherCount", "{}", R"({"cmd": 104, "data": {"building_type": 4, "dict_id": 2, "pack": 5}})",
                false, "{}"},
    CommandCase{"AnOwnedBoosterUsed", "{}", R"({"cmd": 145, "data": {"dict_type": 1, "dict_id": 2}})", true,
                R"({"purchased_items/accelerators/0/count": 0})"},
    CommandCase{"APetNotOwned", "{}", R"({"cmd": 145, "data": {"dict_type": 2, "dict_id": 1}})", false, "{}"},
    CommandCase{"BoughtAndUsed", "{}", R"({"cmd": 103, "data": {"building_type": 4, "dict_id": 2}})", true,
                R"({"cash/real_game": 0})"},
    CommandCase{"BoughtAndUsedAtTheLevelsDiscount",
                R"({"last_discount": {"mission_id": 6, "dict_id": 2, "building_type": 4}})",
                R"({"cmd": 103, "data": {"building_type": 4, "dict_id": 2}})", true, R"({"cash/real_game": 3})"},
    CommandCase{"ADiscountForAnotherItem", R"({"last_discount": {"mission_id": 6, "dict_id": 1, "building_type": 8}})",
                R"({"cmd": 103, "data": {"building_type": 4, "dict_id": 2}})", true, R"({"cash/real_game": 0})"},
    CommandCase{"ANegativeItemPrice", "{}", R"({"cmd": 103, "data": {"building_type": 4, "dict_id": 4}})", false,
                "{}"},
    CommandCase{"LevelTime", "{}", R"({"cmd": 123, "data": {"id": 11}})", true, R"({"cash/real_game": 0})"},
    CommandCase{"AnUnknownOffer", "{}", R"({"cmd": 123, "data": {"id": 12}})", false, "{}"},
    CommandCase{"SpecialProducts", "{}", R"({"cmd": 147, "data": {"products": [5, 5]}})", true,
                R"({"cash/real_game": 0, "cash/real_money": 36})"},
    CommandCase{"AProductThatIsNotSpecial", "{}", R"({"cmd": 147, "data": {"products": [5, 4]}})", false, "{}"},
    CommandCase{"AnotherCommand", "{}", R"({"cmd": 152, "data": {"id": 4}})", false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The same dictionaries and profile as above, run through the account commands that write
// last_discount and raise building levels.
class ShopAccountCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ShopAccountCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    ExpectCommandChanges(services::ApplyAccountCommand, kShopDictionaries, kShopProfile, GetParam());
}

// Starting mission 6 costs a life, 3 to 2, while mission 1 costs none; both store the discount
// they are given. The mission result sets levels without charging: transport 1 goes from 2
// straight to 4 and production 3 gets its first entry. The upgrade to level 1 is below the level
// held and building_type 3 matches no list, so both are passed over without refusing the rest. The
// stored 3 stars and bestTime 5 stay, although the result brings 1 and 9.
INSTANTIATE_TEST_SUITE_P(Commands, ShopAccountCommandsTest, ::testing::Values(
    CommandCase{"ALevelStartKeepsItsDiscount", "{}",
                R"({"cmd": 144, "data": {"mission_id": 6, "dict_id": 2, "building_type": 4}, "created": 1100})", true,
                R"({"cash/life": 2, "last_discount": {"mission_id": 6, "dict_id": 2, "building_type": 4}})"},
    CommandCase{"AFirstLevelStartWithADiscount", "{}",
                R"({"cmd": 144, "data": {"mission_id": 1, "dict_id": 2, "building_type": 4}, "created": 1100})", true,
                R"({"last_discount": {"mission_id": 1, "dict_id": 2, "building_type": 4}})"},
    CommandCase{"AMissionResultRaisesTheUpgradesItNames", R"({"levels": {"ids": [7], "stars": [3], "bestTime": [5]}})",
                R"({"cmd": 110, "data": {"mission_id": 7, "stars": 1, "bestTime": 9, "upgrade_houses": [
                    {"building_type": 7, "dict_id": 1, "level": 4}, {"building_type": 2, "dict_id": 3, "level": 1},
                    {"building_type": 7, "dict_id": 1, "level": 1}, {"building_type": 3, "dict_id": 1, "level": 9}]}})",
                true, R"({"purchased_items/transports/0/level": 4,
                          "purchased_items/productions": [{"dict_id": 3, "level": 1}]})"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Otherwise a discount from an earlier level would still lower prices in the next one.
TEST(ShopAccountCommands, ALevelStartWithoutADiscountForgetsTheLast)
{
    Json::Value profile = Parse(kShopProfile);
    profile["last_discount"] = Parse(R"({"mission_id": 6, "dict_id": 2, "building_type": 4})");
    EXPECT_TRUE(services::ApplyAccountCommand(Parse(kShopDictionaries),
                                              Parse(R"({"cmd": 144, "data": {"mission_id": 1}, "created": 1100})"),
                                              profile));
    // Equality with the untouched profile means last_discount has to be removed, since a member
    // left as null would differ. Mission 1 takes no life, so nothing else changes either.
    EXPECT_EQ(profile, Parse(kShopProfile));
}

TEST(PromoCodeAnswers, AListedCodeRewardsEachUserOnce)
{
    const Json::Value codes = Parse(R"({"spring10": {"amount": 30}, "odd": {"amount": -5}})");
    Json::Value profile = Parse(kShopProfile);
    const Json::Value first = services::AnswerPromoCode(codes, Parse(R"({"user_id": 1, "code": "spring10"})"), profile);
    EXPECT_EQ(first, Parse(R"({"error": false, "success": true, "reward": [{"amount": 30}]})"));
    // The 30 is added to the stored 10, and the code is noted in used_promocodes, which is what
    // refuses it the second time.
    EXPECT_EQ(profile["cash"]["real_game"], 40);
    EXPECT_EQ(profile["used_promocodes"], Parse(R"(["spring10"])"));

    // Used, unlisted, not text, or naming no member as a path would: refused, nothing changed.
    const Json::Value after = profile;
    for (const char* data : {R"({"code": "spring10"})", R"({"code": "summer"})", R"({"code": 5})", R"({})",
                             R"({"code": "../profile.json"})", R"({"code": ""})"}) {
        // A refusal is a normal answer: error stays false, success is false, and there is no
        // reward member.
        EXPECT_EQ(services::AnswerPromoCode(codes, Parse(data), profile), Parse(R"({"error": false, "success": false})"))
            << data;
        EXPECT_EQ(profile, after) << data;
    }
    // A negative amount takes nothing away.
    services::AnswerPromoCode(codes, Parse(R"({"code": "odd"})"), profile);
    // Taking the -5 at its word would leave 35.
    EXPECT_EQ(profile["cash"]["real_game"], 40);
}

TEST(PromoCodeAnswers, WithoutCodesEveryCodeIsRefused)
{
    Json::Value profile = Parse(kShopProfile);
    // The codes are a null value here, not an empty object, so looking up a code must accept null
    // as having none.
    EXPECT_FALSE(services::AnswerPromoCode(Json::Value(), Parse(R"({"code": "spring10"})"), profile)["success"].asBool());
    EXPECT_EQ(profile, Parse(kShopProfile));
}

} // namespace
