/*
 * Checks the parts of the level model that need neither a profile nor a server: how a discount is
 * written and matched, and what a new mission model holds. The models are built directly, with no
 * fixture. A discount belongs to a model only between SetDiscount and ClearDiscount; outside that
 * GetDiscount returns null.
 */
#include "game/level/LevelModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace game {
namespace {

TEST(LevelDiscountTest, WritesTheItemAsTheServerNamesIt)
{
    // Pets are renumbered when written: 6 becomes 1, 5 becomes 2 and 3 becomes 0. Boosters keep
    // their id.
    const struct {
        LevelDiscount discount;
        const char* written;
    } cases[] = {
        {{LevelDiscount::kServicePet, 6, 0.5f}, R"({"building_type":8,"dict_id":1,"mission_id":2})"},
        {{LevelDiscount::kServicePet, 5, 0.5f}, R"({"building_type":8,"dict_id":2,"mission_id":2})"},
        {{LevelDiscount::kServicePet, 3, 0.5f}, R"({"building_type":8,"dict_id":0,"mission_id":2})"},
        {{LevelDiscount::kBooster, 3, 0.25f}, R"({"building_type":4,"dict_id":3,"mission_id":2})"},
    };
    for (const auto& c : cases) {
        Value data(Value::ValueTypeObject);
        // WriteTo adds its members to an object that already has some and must leave this one in
        // place.
        data["mission_id"] = 2;
        c.discount.WriteTo(data);
        EXPECT_EQ(data.ToString(), c.written);
    }
}

TEST(LevelDiscountTest, NamesItsItemOfItsKindOnly)
{
    // Boosters and animals use overlapping numbers, so an equal id is not enough: the kind must
    // match too.
    const LevelDiscount booster{LevelDiscount::kBooster, 3, 0.25f};
    EXPECT_TRUE(booster.IsForBooster(3));
    EXPECT_FALSE(booster.IsForBooster(4));
    EXPECT_FALSE(booster.IsForAnimal(3));
    const LevelDiscount pet{LevelDiscount::kServicePet, 6, 0.25f};
    EXPECT_TRUE(pet.IsForAnimal(6));
    EXPECT_FALSE(pet.IsForAnimal(5));
    EXPECT_FALSE(pet.IsForBooster(6));
}

TEST(LevelModelTest, AMissionModelKeepsItsIdAndItsDiscount)
{
    std::unique_ptr<CSceneDataModel> owned = std::make_unique<CMissionLevelModel>(12);
    auto& model = static_cast<CMissionLevelModel&>(*owned);
    EXPECT_EQ(model.GetMissionId(), 12);
    EXPECT_EQ(model.GetDiscount(), nullptr);
    model.SetDiscount({LevelDiscount::kBooster, 2, 0.1f});
    ASSERT_NE(model.GetDiscount(), nullptr);
    EXPECT_EQ(model.GetDiscount()->itemId, 2);
    model.ClearDiscount();
    EXPECT_EQ(model.GetDiscount(), nullptr);
}

// A new model opens without a briefing and is no first level until its creator says so.
TEST(LevelModelTest, BriefingAndFirstLevelAreOffUntilSet)
{
    CMissionLevelModel model(1);
    model.Start();
    EXPECT_FALSE(model.ShowsBriefing());
    EXPECT_FALSE(model.IsFirstLevel());
    model.SetShowBriefing(true);
    model.SetFirstLevel(true);
    EXPECT_TRUE(model.ShowsBriefing());
    EXPECT_TRUE(model.IsFirstLevel());
}

} // namespace
} // namespace game
