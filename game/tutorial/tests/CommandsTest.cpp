// The commands that act at once, loaded from script text through the command factory and
// executed on a context bound to the fake level (or map), with the shop section over the
// recording server's dictionaries.
#include "FakeTutorialPorts.h"

#include "game/profile/tests/SectionTestHost.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/FarmCommands.h"
#include "game/tutorial/InterfaceCommands.h"
#include "game/tutorial/ResourceCommands.h"
#include "game/tutorial/TutorialFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace game::tutorial::test {
namespace {

using Strings = std::vector<std::string>;

// Prices the money rows depend on. Product 7 has a buy price of 30, which is what add_money_for
// gives for an egg, and a fill costs 15 at level 1 and 25 at level 2. No level 3 is listed, and
// one row relies on that.
const char kShops[] = R"({"products": [{"id": 7, "price_buy": 30, "price_sell": 10, "box_capacity": 6}],
    "shops": {"outbuildings": [{"id": 2, "level": 1, "fill_price": 15}, {"id": 2, "level": 2, "fill_price": 25}]}})";

// Names the scripts use, with the ids expected in the journal: egg becomes 7, mill 5, well 103,
// chicken 1, cat 5. Some rows use names that are absent here: the house "barn" is passed on as 0,
// while the product "milk" leads to no call. Adding either name would change those rows.
const std::pair<const char*, const char*> kConfigs[] = {
    {"houses.config", R"({"houses": {"mill": 5, "car": 100, "well": 103}})"},
    {"pets.config", R"({"list": [{"game": "chicken", "id": 1}, {"game": "cat", "id": 5}, {"game": "dog", "id": 6}]})"},
    {"products.config", R"({"list": [{"game": "egg", "id": 7}]})"},
};

// Joins the shop section of the base fixture to a tutorial context, so that a command can read
// prices from the one and act on a level or map through the other. Each test binds its own port,
// because SetUp leaves the context without one.
class CommandsTest : public game::test::SectionTest {
protected:
    // The order matters: the base fixture comes first, then the name tables, then the shop's
    // dictionaries, and the context last. A failed assertion here makes the test framework skip
    // the test body, but TearDown still runs.
    void SetUp() override
    {
        SectionTest::SetUp();
        for (const auto& [name, text] : kConfigs) {
            game::test::PrimeProjectConfig(name, text);
            ASSERT_TRUE(configs.Replace(name, text)) << name;
        }
        // The frame after this call comes before the first look at the shop, and the assertion
        // guards the pointer that is written through right after it.
        server.SetDictionaries(DictionariesPlus(kShops));
        Frame();
        ASSERT_NE(Shop().GetUpgradeLevels(103), nullptr);
        // Level 2 selects the fill price of 25 that the fill_well row expects.
        Shop().GetUpgradeLevels(103)->level = 2;
        context = std::make_unique<CContext>();
    }
    // Takes things down in the reverse order: the context and the port it owns go while the
    // configs and the base fixture are still in place.
    void TearDown() override
    {
        context.reset();
        configs.Restore();
        SectionTest::TearDown();
    }

    // Gives the context a new level fake and returns a reference for changing it further. The
    // context owns the fake, so the reference is good only while that port stays bound; a loop has
    // to take a new one on each pass.
    CFakeTutorialLevel& BindLevel()
    {
        auto fake = std::make_unique<CFakeTutorialLevel>(nullptr, journal);
        // Pairs of button kind and id whose count the fake accepts. The grant of free items
        // follows only an accepted count: candy is {3, 3} and cat is {2, 5}, so both are granted,
        // while chicken asks for (2, 0) and stops after AddToButtonCount.
        fake->countedButtons = {{3, 3}, {2, 5}};
        fake->grassCentre = CVector2{50, 60};
        // The fractions tell two commands apart: create_product keeps 33.7;44.2, while plant_grass
        // cuts the same point to 33;44.
        fake->grassRandomPoint = CVector2{33.7f, 44.2f};
        // The raw pointer has to be taken before the move below empties the unique_ptr.
        level = fake.get();
        context->BindLevelPort(std::move(fake));
        return *level;
    }
    // The map fake writes to the same journal, so a call that reaches either kind of port shows up
    // in TakeJournal.
    void BindMap() { context->BindMapPort(std::make_unique<CFakeTutorialMap>(journal)); }

    // Returns the lines so far and leaves the journal empty. It swaps the contents and not the
    // shared pointer, because the fakes hold that same pointer and would otherwise go on writing
    // to the old vector.
    Strings TakeJournal()
    {
        Strings taken;
        taken.swap(*journal);
        return taken;
    }
    // Counts whole lines that match exactly. A count, unlike a plain search, also catches a
    // message that is written twice.
    size_t CountDebugLine(const std::string& line) const
    {
        return static_cast<size_t>(std::count(app->debugLines.begin(), app->debugLines.end(), line));
    }

    CConfigOverrides configs;
    // Shared with the fakes, so lines already written can still be read after the context has
    // dropped a port.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::unique_ptr<CContext> context;
    // Borrowed from the context, which owns the fake; null until BindLevel has run.
    CFakeTutorialLevel* level = nullptr;
    qe::CScene scene;
};

// One script command with what it must do: the port calls in order, the debug line its loading
// writes, and an optional change to make beforehand.
struct CommandCase {
    // Changes the fake or the shop before the command runs.
    using Prepare = std::function<void(CFakeTutorialLevel&, profile::CClientShop&, qe::CSceneObject& hen)>;

    // The defaults suit a plain row. An empty debug line is itself an expectation, that loading
    // writes no line at all, and a null prepare leaves the fake and the shop as they are.
    CommandCase(const char* text, Strings lines, const char* debugLine = "", Prepare prepareWith = nullptr)
        : xml(text), journal(std::move(lines)), line(debugLine), prepare(std::move(prepareWith))
    {
    }

    const char* xml;
    // Compared as a whole, so order and number of calls count; an empty list means the command
    // must not call the port.
    Strings journal;
    // A debug line the load writes once; empty: none.
    const char* line;
    // Called only by the level test, before the command is loaded.
    Prepare prepare;
};

// Rows in groups by command. Several pin down limits: money stops at 1000000 either way, counts at
// 0 and 1000, times at 0 and 86400. Text that is no number, such as "5x", counts as 0. Flags are
// compared exactly, so "True" is false; an absent flag is false too, except that lock_house then
// locks. A max_level below level is raised to it: level 3 with max_level 1 gives (5,2,3,3). A
// grass volume is cut to a whole number, so 7.9 adds 7 and 0.9 adds nothing.
const CommandCase kCases[] = {
    {R"(<add_money value="-50"/>)", {"ChangeMoney(-50)"}},
    {R"(<add_money value="5x"/>)", {"ChangeMoney(0)"}, "Tutorial: value of <add_money> is not a number: '5x'"},
    {R"(<add_money value="2000000"/>)", {"ChangeMoney(1000000)"},
        "Tutorial: value of <add_money> out of range, 1000000 used"},
    {R"(<add_money value="-2000000"/>)", {"ChangeMoney(-1000000)"},
        "Tutorial: value of <add_money> out of range, -1000000 used"},
    {R"(<add_money_for product="egg"/>)", {"ChangeMoney(30)"}},
    {R"(<add_money_for product="milk"/>)", {}},
    {R"(<add_money_for action="fill_well"/>)", {"ChangeMoney(25)"}},
    {R"(<add_money_for action="fill_well"/>)", {}, "",
        [](CFakeTutorialLevel&, profile::CClientShop& shop, qe::CSceneObject&) {
            // One level past the last fill price in kShops: no price is found, so no money is
            // given. The change stays in the shop after the row, which is why the test loop sets
            // the level again.
            shop.GetUpgradeLevels(103)->level = 3;
        }},
    {R"(<add_money_for action="x"/>)", {}},
    {R"(<add_money_for/>)", {}},
    {R"(<add_to_storage type="egg" count="3"/>)", {"AddGoods(7,3)"}},
    {R"(<add_to_storage type="egg" count="0"/>)", {}},
    {R"(<add_to_storage type="egg" count="-4"/>)", {}, "Tutorial: count of <add_to_storage> out of range, 0 used"},
    {R"(<add_to_storage type="egg" count="5000"/>)", {"AddGoods(7,1000)"},
        "Tutorial: count of <add_to_storage> out of range, 1000 used"},
    {R"(<add_booster type="candy"/>)", {"AddToButtonCount(3,3,1)", "GrantFreeBoosters(3,1)"}},
    {R"(<add_booster type="candy" count=""/>)", {"AddToButtonCount(3,3,0)", "GrantFreeBoosters(3,0)"}},
    {R"(<add_booster type="candy" count="1000000000"/>)", {"AddToButtonCount(3,3,1000)", "GrantFreeBoosters(3,1000)"},
        "Tutorial: count of <add_booster> out of range, 1000 used"},
    {R"(<add_booster type="cat"/>)", {"AddToButtonCount(2,5,1)", "GrantFreeAnimals(2,1)"}},
    {R"(<add_booster type="chicken"/>)", {"AddToButtonCount(2,0,1)"}},
    {R"(<set_water value="0.5"/>)", {}},
    {R"(<set_water value="0"/>)", {"ClearWater()"}},
    {R"(<set_water/>)", {"ClearWater()"}},
    {R"(<fill_well/>)", {"FillWell()"}},
    {R"(<infinite_water value="true"/>)", {"SetInfiniteWater(1)"}},
    {R"(<infinite_water value="True"/>)", {"SetInfiniteWater(0)"}},
    {R"(<time_remains value="30"/>)", {"SetTimeLimit(30)"}},
    {R"(<time_remains value="100000"/>)", {"SetTimeLimit(86400)"},
        "Tutorial: value of <time_remains> out of range, 86400 used"},
    {R"(<car_travel_time value="10"/>)", {"SetCarRemainingTripTime(10)"}},
    {R"(<car_travel_time value="-1"/>)", {"SetCarRemainingTripTime(0)"},
        "Tutorial: value of <car_travel_time> out of range, 0 used"},
    {R"(<house_time_remains target="mill" value="2.5"/>)", {"SetHouseTimeRemaining(5,2.5)"}},
    {R"(<house_time_remains target="barn" value="2.5"/>)", {"SetHouseTimeRemaining(0,2.5)"}},
    {R"(<house_time_remains target="mill" value="1e9"/>)", {"SetHouseTimeRemaining(5,86400)"},
        "Tutorial: value of <house_time_remains> out of range, 86400 used"},
    {R"(<create_house type="well" water="0.5"/>)", {"BuyBuilding(103,0,0,0)"}},
    {R"(<create_house type="well"/>)", {"BuyBuilding(103,0,0,0)", "ClearWater()"}},
    {R"(<create_house type="mill" water="0"/>)", {"BuyBuilding(5,0,0,0)"}},
    {R"(<create_house type="mill" position="2" level="3" max_level="1"/>)", {"BuyBuilding(5,2,3,3)"}},
    {R"(<create_house type="mill" level="1" max_level="4"/>)", {"BuyBuilding(5,0,1,4)"}},
    {R"(<create_pet type="chicken" hunger="0.25"/>)", {"CreatePet(1)", "SetHungerFraction(hen,0.25)"}, "",
        [](CFakeTutorialLevel& fake, profile::CClientShop&, qe::CSceneObject& hen) { fake.made = &hen; }},
    {R"(<create_pet type="chicken" hunger="0.25"/>)", {"CreatePet(1)"}},
    {R"(<create_pet type="chicken"/>)", {"CreatePet(1)"}, "",
        [](CFakeTutorialLevel& fake, profile::CClientShop&, qe::CSceneObject& hen) { fake.made = &hen; }},
    {R"(<create_pet type="chicken" hunger="0"/>)", {"CreatePet(1)", "SetHungerFraction(hen,0)"}, "",
        [](CFakeTutorialLevel& fake, profile::CClientShop&, qe::CSceneObject& hen) { fake.made = &hen; }},
    {R"(<create_product type="egg" position="10;20"/>)", {"CreateLyingProduct(7,10;20)"}},
    {R"(<create_product type="egg"/>)", {"CreateLyingProduct(7,0;0)"}},
    {R"(<create_product type="egg" position="center"/>)", {"GetGrassCenter()", "CreateLyingProduct(7,50;60)"}},
    {R"(<create_product type="egg" position="random"/>)",
        {"GetGrassRandomPoint()", "CreateLyingProduct(7,33.7;44.2)"}},
    {R"(<create_product type="egg" position="x;2"/>)", {"CreateLyingProduct(7,0;0)"},
        "Tutorial: position of <create_product> is not a number: 'x;2'"},
    {R"(<plant_grass/>)", {"GetGrassRandomPoint()", "PlantGrass(33;44,1)"}},
    {R"(<plant_grass mode="single" volume="7.9" position="10.6,20.2"/>)", {"AddGrass(10;20,7)"}},
    {R"(<plant_grass mode="single" volume="0.9" position="10,20"/>)", {}},
    {R"(<plant_grass mode="Single" volume="7" position="-3.5,20"/>)", {"PlantGrass(-3;20,1)"}},
    {R"(<remove_grass/>)", {"RemoveAllGrass()"}},
    {R"(<grass_priority enabled="true"/>)", {"SetGrassPriority(1)"}},
    {R"(<grass_priority/>)", {"SetGrassPriority(0)"}},
    {R"(<open_place position="12"/>)", {"SetGladeHidden(12,1)"}},
    {R"(<open_place/>)", {"SetGladeHidden(0,1)"}},
    {R"(<lock_house type="car"/>)", {"LockBuilding(100,1)"}},
    {R"(<lock_house type="car" lock="false"/>)", {"LockBuilding(100,0)"}},
    {R"(<lock_house type="car" lock="no"/>)", {"LockBuilding(100,0)"}},
    {R"(<lock_house type="mill" lock="true"/>)", {"LockBuilding(5,1)"}},
    {R"(<pet_produce_product/>)", {"ApplyBoosterEffect(3)"}},
    {R"(<pet_can_produce value="false"/>)", {"SetPetsCanProduce(0)"}},
    {R"(<pet_can_produce value="true"/>)", {"SetPetsCanProduce(1)"}},
    {R"(<pet_hunger type="chicken"/>)", {"SetPetHunger(1,0)"}},
    {R"(<pet_hunger type="cat" value="0.75"/>)", {"SetPetHunger(5,0.75)"}},
    {R"(<enemy_can_escape value="true"/>)", {"SetEnemiesCanEscape(1)"}},
    {R"(<drop_crystals value="true"/>)", {"SetRandomDropsEnabled(1)"}},
    {R"(<drop_crystals/>)", {"SetRandomDropsEnabled(0)"}},
    {R"(<block_input value="true"/>)", {"DisableControls()"}},
    {R"(<block_input value="false"/>)", {"EnableControls()"}},
    {R"(<close_panel id="pets"/>)", {"ClosePanel(pets)"}},
    {R"(<close_panel id="x"/>)", {}},
    {R"(<can_close_panel type="boosters" value="true"/>)", {"SetPanelClosable(boosters,1)"}},
    {R"(<can_close_panel type="pets"/>)", {"SetPanelClosable(pets,0)"}},
    {R"(<cancel_tutorial id="a"/>)", {"CancelQueuedTutorials(a)"}},
    {R"(<tap_area/>)", {}},
};

// Runs each row twice with a Reset between and expects the same calls both times. A command that
// used up its loaded values, or stayed finished after Reset, would fail the second half.
TEST_F(CommandsTest, EachCommandActsOnTheLevelAndRunsAgainAfterReset)
{
    // Shared by all rows, but handed out only where prepare puts it in fake.made. Without an
    // object from CreatePet there is nothing to set the hunger on, so that row expects
    // CreatePet(1) alone.
    CTargetObject hen(scene, "hen", 0, 0, 10);
    for (const CommandCase& row : kCases) {
        SCOPED_TRACE(row.xml);
        // A new fake for each row, so that what one row's prepare changed on it does not reach the
        // next.
        CFakeTutorialLevel& fake = BindLevel();
        // Undoes the level 3 that an earlier row may have left behind.
        Shop().GetUpgradeLevels(103)->level = 2;
        if (row.prepare)
            row.prepare(fake, Shop(), hen);
        // Drops lines written while binding and preparing, so the check below sees only those from
        // loading.
        app->debugLines.clear();
        // Values are parsed and limited here and not in Execute: the debug lines are checked
        // before the command runs.
        std::unique_ptr<ICommand> command = LoadCommand(row.xml);
        ASSERT_NE(command, nullptr);
        if (*row.line)
            EXPECT_EQ(CountDebugLine(row.line), 1u) << testing::PrintToString(app->debugLines);
        else
            EXPECT_TRUE(app->debugLines.empty()) << testing::PrintToString(app->debugLines);
        // Drops anything journaled before this point, so the comparison covers Execute alone.
        TakeJournal();
        command->Execute(*context);
        // These commands act at once, so they are finished as soon as Execute returns, even when
        // they made no call.
        EXPECT_TRUE(command->IsFinished());
        EXPECT_EQ(TakeJournal(), row.journal);
        command->Reset();
        command->Execute(*context);
        EXPECT_TRUE(command->IsFinished());
        EXPECT_EQ(TakeJournal(), row.journal) << "after Reset";
    }
}

// Uses the same rows without their prepare step, as there is no level fake to change. The commands
// must still load and finish on the map, or a script would wait on them for ever; only their
// effect is left out.
TEST_F(CommandsTest, OnTheMapNothingReachesALevel)
{
    for (const CommandCase& row : kCases) {
        SCOPED_TRACE(row.xml);
        BindMap();
        std::unique_ptr<ICommand> command = LoadCommand(row.xml);
        ASSERT_NE(command, nullptr);
        TakeJournal();
        command->Execute(*context);
        EXPECT_TRUE(command->IsFinished());
        EXPECT_EQ(TakeJournal(), Strings{});
    }
}

// Blocking keeps no count. Each command is passed on as it comes, even a repeated one, so two
// blocks followed by one release end with a single EnableControls.
TEST_F(CommandsTest, BlockInputTwiceIsUndoneByOneRelease)
{
    BindLevel();
    auto block = LoadCommand(R"(<block_input value="true"/>)");
    auto release = LoadCommand(R"(<block_input value="false"/>)");
    TakeJournal();
    block->Execute(*context);
    block->Execute(*context);
    release->Execute(*context);
    EXPECT_EQ(TakeJournal(), (Strings{"DisableControls()", "DisableControls()", "EnableControls()"}));
}

// Tells whether the factory makes exactly class C for the name. Comparing typeid rejects a derived
// class too, and the null test has to come first because an unknown name gives no object.
template <typename C>
bool Makes(const char* name)
{
    std::unique_ptr<ICommand> made = GetCommandFactory().Create(name);
    return made && typeid(*made) == typeid(C);
}

// Needs no fixture, since making a command reads no config and touches no context. It also covers
// names that have no row in kCases: hide, show, lock and drag_box_state.
TEST(CommandFactoryTest, EveryNameOfTheActingCommandsMakesItsClass)
{
    EXPECT_TRUE(Makes<cmd::CAddMoney>("add_money"));
    EXPECT_TRUE(Makes<cmd::CInfiniteWater>("infinite_water"));
    EXPECT_TRUE(Makes<cmd::CPlantGrass>("plant_grass"));
    EXPECT_TRUE(Makes<cmd::CTimeRemains>("time_remains"));
    EXPECT_TRUE(Makes<cmd::CDropCrystals>("drop_crystals"));
    EXPECT_TRUE(Makes<cmd::CHide>("hide"));
    EXPECT_TRUE(Makes<cmd::CShow>("show"));
    EXPECT_TRUE(Makes<cmd::CLock>("lock"));
    EXPECT_TRUE(Makes<cmd::CCreatePet>("create_pet"));
    EXPECT_TRUE(Makes<cmd::CRemoveGrass>("remove_grass"));
    // The one pair here where the script name says more than the class name, so neither can be
    // derived from the other.
    EXPECT_TRUE(Makes<cmd::CPetProduce>("pet_produce_product"));
    EXPECT_TRUE(Makes<cmd::CCreateHouse>("create_house"));
    EXPECT_TRUE(Makes<cmd::CCreateProduct>("create_product"));
    EXPECT_TRUE(Makes<cmd::CCarTravelTime>("car_travel_time"));
    EXPECT_TRUE(Makes<cmd::CLockHouse>("lock_house"));
    EXPECT_TRUE(Makes<cmd::CEnemyCanEscape>("enemy_can_escape"));
    EXPECT_TRUE(Makes<cmd::CClosePanel>("close_panel"));
    EXPECT_TRUE(Makes<cmd::CHouseTimeRemains>("house_time_remains"));
    EXPECT_TRUE(Makes<cmd::CAddToStorage>("add_to_storage"));
    EXPECT_TRUE(Makes<cmd::CSetWater>("set_water"));
    EXPECT_TRUE(Makes<cmd::CTapArea>("tap_area"));
    EXPECT_TRUE(Makes<cmd::COpenPlace>("open_place"));
    EXPECT_TRUE(Makes<cmd::CPetCanProduce>("pet_can_produce"));
    EXPECT_TRUE(Makes<cmd::CPetHunger>("pet_hunger"));
    EXPECT_TRUE(Makes<cmd::CCanClosePanel>("can_close_panel"));
    EXPECT_TRUE(Makes<cmd::CBlockInput>("block_input"));
    EXPECT_TRUE(Makes<cmd::CCancelTutorial>("cancel_tutorial"));
    EXPECT_TRUE(Makes<cmd::CFillWell>("fill_well"));
    EXPECT_TRUE(Makes<cmd::CGrassPriority>("grass_priority"));
    EXPECT_TRUE(Makes<cmd::CAddBooster>("add_booster"));
    EXPECT_TRUE(Makes<cmd::CDragBoxState>("drag_box_state"));
    EXPECT_TRUE(Makes<cmd::CAddMoneyFor>("add_money_for"));
    // The commands that wait for the player are not built yet.
    for (const char* waiting : {"notification", "arrow", "arrow_lock", "effect", "catch_helper", "show_window",
             "show_faq"})
        EXPECT_EQ(GetCommandFactory().Create(waiting), nullptr) << waiting;
}

} // namespace
} // namespace game::tutorial::test
