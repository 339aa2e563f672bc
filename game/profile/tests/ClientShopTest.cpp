#include "SectionTestHost.h"
#include "game/app/EventReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// Records each count event with the owned count the shop held when it arrived.
class ClientShopTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        profile::ShopBooster booster;
        booster.id = 3;
        booster.count = 2;
        Shop().GetBoosters().push_back(booster);
        profile::ShopAnimal pet;
        pet.id = 5;
        pet.count = 1;
        Shop().GetAnimals().push_back(pet);
        receiver = std::make_unique<CEventReceiver>();
        for (const char* name : {"change_booster_count", "change_service_pet_count"}) {
            receiver->AddEventHandler(
                name,
                [this](const Value& event) {
                    const bool booster = event["building_type"].AsInt() == 4;
                    const int owned = booster ? Shop().FindBooster(event["dict_id"].AsInt())->count
                                              : Shop().FindAnimal(event["dict_id"].AsInt())->count;
                    seen.push_back(event.ToString() + " owned " + std::to_string(owned));
                },
                false);
        }
    }
    void TearDown() override
    {
        receiver.reset();
        SectionTest::TearDown();
    }

    std::unique_ptr<CEventReceiver> receiver;
    Strings seen;
};

TEST_F(ClientShopTest, CountChangesAreAnnouncedBeforeTheyApply)
{
    Shop().ChangeBoosterCount(3, 4);
    Shop().ChangeServicePetCount(5, -1);
    EXPECT_EQ(seen, (Strings{R"({"building_type":4,"count":4,"dict_id":3,"id":"change_booster_count"} owned 2)",
                             R"({"building_type":8,"count":-1,"dict_id":5,"id":"change_service_pet_count"} owned 1)"}));
    EXPECT_EQ(Shop().FindBooster(3)->count, 6);
    EXPECT_EQ(Shop().FindAnimal(5)->count, 0);
}

TEST_F(ClientShopTest, UnknownItemsChangeNothing)
{
    Shop().ChangeBoosterCount(4, 1);
    Shop().ChangeServicePetCount(6, 1);
    EXPECT_EQ(seen, Strings{});
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(Shop().FindBooster(4), nullptr);
    EXPECT_EQ(Shop().FindAnimal(6), nullptr);
}

TEST_F(ClientShopTest, NewUpgradesAreReportedWhileTheListHoldsAny)
{
    EXPECT_FALSE(Shop().HasNewUpgrades());
    Shop().GetNewUpgrades().push_back({2, 7});
    EXPECT_TRUE(Shop().HasNewUpgrades());
    Shop().GetNewUpgrades().pop_front();
    EXPECT_FALSE(Shop().HasNewUpgrades());
}

} // namespace
} // namespace game
