// Shop purchases and a promo code through the real command server plug-in against the
// command server stand-in on 127.0.0.1, and a second game that reads them back.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientInfo.h"
#include "game/profile/ClientPromocode.h"
#include "game/profile/ClientShop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace game {
namespace {

using profile::CClientPromocode;

class ShopPurchaseEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        Value dictionaries = Value::FromJson(test::kDictionaries);
        dictionaries["shops"] = Value::FromJson(R"({
            "transports": [{"id": 1, "level": 1, "allow_level": 1, "crystals": 5},
                           {"id": 1, "level": 2, "allow_level": 9, "crystals": 12}],
            "accelerators": [{"id": 2, "price": 7, "packs": [{"count": 3, "price": 18}]}]})");
        WriteDictionaries(dictionaries);
        Value profile = Value::FromJson(test::kProfileAnswer);
        profile["cash"]["real_game"] = 50;
        profile["cash"]["real_money"] = 0;
        // Owning the car at level 1 makes level 2, at 12 crystals, the next upgrade to buy.
        profile["purchased_items"] = Value::FromJson(R"({"transports": [{"dict_id": 1, "level": 1}]})");
        std::ofstream(Data() / "profile.json", std::ios::binary) << profile.ToString();
        std::ofstream(Data() / "promocodes.json", std::ios::binary) << R"({"spring10": {"amount": 30}})";
        StartStandIn(1000000);
        MakeApplication();
    }
    // These helpers look the section up on each call, so they stay usable after the application is
    // replaced. A reference kept across the restart would dangle.
    profile::CClientShop& Shop() { return *Profile().GetShopClient(); }
    CClientPromocode& Promo() { return *Profile().GetPromocodeClient(); }
    int32_t Diamonds() { return Profile().GetInfoClient()->GetUserProfileInfo().diamonds; }
    // The code's state once its answer is in.
    int32_t Redeem(const std::u16string& code)
    {
        EXPECT_EQ(Promo().ApplyPromoCode(code), CClientPromocode::kWaiting);
        // Asking again with the same code doubles as the poll: it reports waiting until the answer
        // is in, then the final state. After a timeout the state returned is still waiting, so the
        // caller's check fails as well.
        EXPECT_TRUE(Frames([&] { return Promo().ApplyPromoCode(code) != CClientPromocode::kWaiting; }));
        return Promo().ApplyPromoCode(code);
    }
};

TEST_F(ShopPurchaseEndToEndTest, PurchasesAndAPromoCodeOutliveTheGame)
{
    LogIn("token");
    ASSERT_TRUE(Shop().BuyBoosterPack(2, {3, 18}));
    ASSERT_TRUE(Shop().BuyUpgrade(profile::CClientShop::kCar));
    Flush();
    // 50 at the start, less 18 for the pack and 12 for the car's level 2, leaves 20.
    EXPECT_EQ(Diamonds(), 20);
    EXPECT_EQ(Redeem(u"spring10"), CClientPromocode::kAccepted);
    EXPECT_EQ(Promo().GetPromoReward(u"spring10"), 30);
    // The code's 30 on top of the 20 left.
    EXPECT_EQ(Diamonds(), 50);

    app.reset();
    MakeApplication();
    LogIn("token");
    ASSERT_NE(Shop().FindBooster(2), nullptr);
    // The starting profile had no boosters and the car at level 1, so 3 and level 2 can only come
    // from the stored purchases.
    EXPECT_EQ(Shop().FindBooster(2)->count, 3);
    EXPECT_EQ(Shop().GetUpgradeLevels(profile::CClientShop::kCar)->level, 2);
    EXPECT_EQ(Diamonds(), 50);
    // Used once already by this player.
    EXPECT_EQ(Redeem(u"spring10"), CClientPromocode::kRefused);
    // A refused code must leave the balance alone; a second grant would make it 80.
    EXPECT_EQ(Diamonds(), 50);
}

} // namespace
} // namespace game
