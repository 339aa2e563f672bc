/*
 * Checks the tables behind the three factories of script elements: commands, triggers and
 * prerequisites. The first test reads each table through its row accessor and compares the names
 * with a full list, order included. The second asks the factories to create objects by name and
 * checks exact matching and separate ownership. The tests share no fixture or state.
 */
#include "game/tutorial/TutorialFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::tutorial {
namespace {

// Takes the accessor itself, since a table comes back in two parts: the first row as the result
// and the row count through the pointer argument. T is deduced from the accessor's type, so one
// helper reads all three tables.
template <typename T>
std::vector<std::string> Names(const TutorialFactoryRow<T>* (*rows)(size_t*))
{
    size_t count = 0;
    const TutorialFactoryRow<T>* first = rows(&count);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(first[i].name);
    return names;
}

TEST(TutorialFactoryTest, RowsHoldTheScriptLanguageInFillOrder)
{
    // Vector equality compares length and position, so adding, renaming or moving a row means
    // making the same change at the same place here.
    EXPECT_EQ(Names(&GetCommandRows),
        (std::vector<std::string>{"add_money", "infinite_water", "plant_grass", "time_remains", "drop_crystals",
            "hide", "show", "lock", "notification", "create_pet", "remove_grass", "pet_produce_product",
            "create_house", "arrow", "arrow_lock", "effect", "create_product", "car_travel_time", "lock_house",
            "enemy_can_escape", "catch_helper", "close_panel", "house_time_remains", "add_to_storage", "set_water",
            "tap_area", "open_place", "pet_can_produce", "pet_hunger", "can_close_panel", "block_input",
            "cancel_tutorial", "fill_well", "grass_priority", "show_window", "add_booster", "drag_box_state",
            "show_faq", "add_money_for"}));
    EXPECT_EQ(Names(&GetTriggerRows),
        (std::vector<std::string>{"landed", "event", "counter", "stored", "timer", "frame", "produced",
            "water_level", "has_pets", "booster_not_used", "start_production", "has_product", "wait_window"}));
    EXPECT_EQ(Names(&GetPrerequisiteRows),
        (std::vector<std::string>{"meet_first_time", "contains", "flag", "level_uncompleted"}));
}

TEST(TutorialFactoryTest, CreateIsExactAndMakesNewObjects)
{
    EXPECT_EQ(GetCommandFactory().Create("Hide"), nullptr);
    auto first = GetPrerequisiteFactory().Create("flag");
    auto second = GetPrerequisiteFactory().Create("flag");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both objects are still held, so different addresses prove two objects and not reused memory.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(GetPrerequisiteFactory().Create("Flag"), nullptr);
    // In the scripts "step" wraps commands and "condition" wraps triggers; a factory row under
    // such a name would turn structure into an element.
    for (const char* loaderName : {"step", "wait_for", "next_step", "condition"}) {
        EXPECT_EQ(GetCommandFactory().Create(loaderName), nullptr) << loaderName;
        EXPECT_EQ(GetTriggerFactory().Create(loaderName), nullptr) << loaderName;
        EXPECT_EQ(GetPrerequisiteFactory().Create(loaderName), nullptr) << loaderName;
    }
}

} // namespace
} // namespace game::tutorial
