/*
 * Checks which package ids and animation sets the scene and level rules ask for, given missions,
 * shop pets and a level record. A test creates the host, feeds it through SetMissions() or
 * SetShopPets(), calls one of the collecting functions and compares the names. Lists are compared
 * in the order the rule gives, sets in text order. Except where a package's being known matters,
 * no package files are written, since the rules deal in ids alone.
 */
#include "SceneHostSupport.h"

#include "game/app/GameAccessors.h"
#include "game/app/ScenePackages.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/profile/LevelInfo.h"

namespace game {
namespace {

using Ids = std::vector<std::string>;

// Keeps the list's order and any duplicates, so a comparison covers both.
Ids Names(const CPackageIdList& ids)
{
    Ids names;
    for (const zj::res::CAssetKey& id : ids)
        names.emplace_back(id.GetText());
    return names;
}

// The set's order is the text order, so the sorted expectation must match it exactly.
Ids Names(const CPackageIdSet& ids)
{
    Ids names;
    for (const zj::res::CAssetKey& id : ids)
        names.emplace_back(id.GetText());
    return names;
}

Ids Sorted(Ids ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// pets.config: every id 0 to 12 has the animation set "set_<id>" but 10, which has none.
std::string PetsConfig()
{
    // The first entry reads {"id": 0, "game": "set_0"} and the one for 10 just {"id": 10}. The
    // comma is put in front of an entry, and only once the list has text.
    std::string list;
    for (int id = 0; id <= 12; ++id) {
        list += (list.empty() ? "" : ", ") + std::string("{\"id\": ") + std::to_string(id) +
            (id == 10 ? "" : ", \"game\": \"set_" + std::to_string(id) + "\"") + "}";
    }
    return "{\"list\": [" + list + "]}";
}

class ScenePackagesTest : public test::CSceneHostTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as it sets the global state and the profile. The config is on
        // disk before a test can call Create().
        test::CSceneHostTest::SetUp();
        test::WriteFile(test::ProgramFolder(), "project/pets.config", PetsConfig());
    }

    // Missions as a levels dictionary; mission 1 is open, and each mission whose
    // parent has stars.
    void SetMissions(const std::string& missions, const std::vector<int>& starred = {})
    {
        profile::CClientLevels* levels = GetLevelsClient();
        ASSERT_TRUE(levels->ReadDictionaries(Value::FromJson("{\"missions\": [" + missions + "]}")));
        // Unlocks are worked out twice, because a result can open further missions. With missions
        // 1 and 20, where 1 is the parent of 20, and 1 in the starred list, the first pass opens 1
        // and the second opens 20.
        levels->RecomputeUnlocks();
        for (int mission : starred)
            levels->SetMissionResult(mission, 3, 10);
        levels->RecomputeUnlocks();
    }

    // The shop reads its "pets" dictionary: for each (pet, allow level) a level 2 open
    // from the start, then level 1, granted from that mission.
    void SetShopPets(const std::vector<std::pair<int, int>>& pets)
    {
        // For the pair 2 and 14 the rows are level 2 with allow level 0, then level 1 with allow
        // level 14. The level 2 row comes first on purpose of the check: a lookup that ignored the
        // level would find 0 and let every pet through.
        std::string rows;
        for (const auto& [id, allowLevel] : pets) {
            const std::string pet = "{\"id\": " + std::to_string(id);
            rows += (rows.empty() ? "" : ", ") + pet + ", \"level\": 2, \"allow_level\": 0}, " + pet +
                ", \"level\": 1, \"allow_level\": " + std::to_string(allowLevel) + "}";
        }
        server.SetDictionaries(Value::FromJson("{\"shops\": {\"pets\": [" + rows + "]}}"));
        app->server = &server;
        // The shop client takes the dictionary over from the server in this update, so it has to
        // follow the two lines above.
        GetShopClient()->Update();
    }

    // The application keeps a pointer to it. As a member it outlives TearDown(), where the
    // application is destroyed.
    test::CRecordingServer server;
};

// The packages of scene 4 that come before the season packs; those in kMapTail come after them.
const Ids kMapScene4 = {"map_gui", "map_common", "download_beaver"};
const Ids kMapTail = {"house_icons", "products", "game_common"};

// Puts the seasons in the middle, since the list for scene 4 is compared in its exact order.
Ids MapScene(const Ids& seasons)
{
    Ids ids = kMapScene4;
    ids.insert(ids.end(), seasons.begin(), seasons.end());
    ids.insert(ids.end(), kMapTail.begin(), kMapTail.end());
    return ids;
}

// No missions are set, and scene 4 then gets two season packs. Scene 2 is empty here because its
// animation package is not registered, and a number that is no scene, such as -3, gives an empty
// list.
TEST_F(ScenePackagesTest, ScenePackagesForEveryType)
{
    Create();
    EXPECT_EQ(Names(GetScenePackageIds(0)), Ids{});
    EXPECT_EQ(Names(GetScenePackageIds(1)), Ids{"splash"});
    EXPECT_EQ(Names(GetScenePackageIds(2)), Ids{});
    EXPECT_EQ(Names(GetScenePackageIds(3)), Ids{});
    EXPECT_EQ(Names(GetScenePackageIds(4)), MapScene({"map_summer", "map_autumn"}));
    EXPECT_EQ(Names(GetScenePackageIds(5)), (Ids{"start", "gui_common", "products", "game_gui", "game_common"}));
    EXPECT_EQ(Names(GetScenePackageIds(6)), Ids{});
    EXPECT_EQ(Names(GetScenePackageIds(7)), Ids{});
    EXPECT_EQ(Names(GetScenePackageIds(-3)), Ids{});
}

// The package is written before Create(), so the host knows it; that is the one difference from
// the empty list for scene 2 above.
TEST_F(ScenePackagesTest, TheStartSceneHasItsAnimationOnlyWhenKnown)
{
    test::WriteTestPackage("start_screen_animation");
    Create();
    EXPECT_EQ(Names(GetScenePackageIds(2)), Ids{"start_screen_animation"});
}

struct SSeasonCase {
    const char* missions; // the last open one decides
    // Season packs in the list that the scene manager's scene 4 uses, in order.
    Ids sceneSeasons;
    // Season packs in the set from GetMapScenePackages(), which follows a slightly different rule.
    Ids mapSeasons;
};

class SeasonPacksTest : public ScenePackagesTest, public testing::WithParamInterface<SSeasonCase> {};

// Asks both map functions about the same missions. The second always adds four fixed packages to
// its seasons, while the first has its own fixed ones around them.
TEST_P(SeasonPacksTest, FollowTheAreaOfTheLastUnlockedLevel)
{
    Create();
    SetMissions(GetParam().missions);
    EXPECT_EQ(Names(GetScenePackageIds(4)), MapScene(GetParam().sceneSeasons));
    Ids map = GetParam().mapSeasons;
    map.insert(map.end(), {"download_beaver", "map_common", "map_gui", "meatball_house_animation"});
    EXPECT_EQ(Names(GetMapScenePackages()), Sorted(map));
}

// Area n opens the first n + 1 of the four season packs: 2 gives three, 9 is cut off at four and
// -5 gives none. Mission 7 is not open, so its area 3 does not count and the result is the same as
// for area 1. Area 1 is also where the two functions differ: the scene list has map_autumn, the
// map set does not.
INSTANTIATE_TEST_SUITE_P(Areas, SeasonPacksTest,
    testing::Values(SSeasonCase{"{\"mission_id\": 7, \"area_id\": 3}", {"map_summer", "map_autumn"}, {"map_summer"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": 1}", {"map_summer", "map_autumn"}, {"map_summer"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": 0}", {"map_summer"}, {"map_summer"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": 2}", {"map_summer", "map_autumn", "winter_map"},
            {"map_summer", "map_autumn", "winter_map"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": 3}",
            {"map_summer", "map_autumn", "winter_map", "candy_map"},
            {"map_summer", "map_autumn", "winter_map", "candy_map"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": 9}",
            {"map_summer", "map_autumn", "winter_map", "candy_map"},
            {"map_summer", "map_autumn", "winter_map", "candy_map"}},
        SSeasonCase{"{\"mission_id\": 1, \"area_id\": -5}", {}, {}}));

// The number is an index, not a count: 0 adds one pack and 2 adds three, while 7 stops at the four
// there are.
TEST_F(ScenePackagesTest, SeasonMapPacksTakeTheFirstNPlusOne)
{
    Create();
    const auto add = [](int n) {
        CPackageIdSet set;
        AddSeasonMapPackages(set, n);
        return Names(set);
    };
    EXPECT_EQ(add(0), Ids{"map_summer"});
    EXPECT_EQ(add(2), Sorted({"map_summer", "map_autumn", "winter_map"}));
    EXPECT_EQ(add(7), Sorted({"map_summer", "map_autumn", "winter_map", "candy_map"}));
    // Copied into a list because the order matters here: the packs are taken from the front of it.
    EXPECT_EQ(Names(CPackageIdList(GetSeasonMapPackages().begin(), GetSeasonMapPackages().end())),
        (Ids{"map_summer", "map_autumn", "winter_map", "candy_map"}));
}

TEST_F(ScenePackagesTest, AreaGamePacksAreTracedForEveryArea)
{
    Create();
    // Indexed by area. Only 1 to 4 have a pack; 0 and 5 add nothing but still write their trace
    // line.
    const Ids expected[] = {{}, {"game_summer"}, {"game_autumn"}, {"game_winter"}, {"game_candy"}, {}};
    for (int area = 0; area <= 5; ++area) {
        CPackageIdSet set;
        AddAreaGamePackage(set, area);
        EXPECT_EQ(Names(set), expected[area]) << area;
        EXPECT_TRUE(HasLine("ContentDownloader area: " + std::to_string(area))) << area;
    }
}

// The second call adds nothing, as the set holds each id once. The ids are those of scene 5, which
// lists them in an order of its own, with start in front.
TEST_F(ScenePackagesTest, CommonGamePackagesAndOrderByText)
{
    Create();
    CPackageIdSet set;
    AddCommonGamePackages(set);
    AddCommonGamePackages(set);
    EXPECT_EQ(Names(set), (Ids{"game_common", "game_gui", "gui_common", "products", "start"}));
}

struct SLevelCase {
    const char* name;
    // Runs on a record that already has mission 5, so a row changes only what it is about and may
    // replace the mission too.
    std::function<void(profile::LevelInfo&)> fill;
    Ids extraPackages; // beyond the three fixed ones and the house type 1 pack
    Ids animationSets;
};

// What a level asks for whatever its record says, plus the extras, sorted to match the order of a
// set.
Ids BasePackages(const Ids& extra)
{
    Ids ids = {"game_common", "products", "well_animation", "powder_house_animation"};
    ids.insert(ids.end(), extra.begin(), extra.end());
    return Sorted(ids);
}

class CollectLevelPackagesTest : public ScenePackagesTest, public testing::WithParamInterface<SLevelCase> {};

// Collects the packages for one record against a fixed background: mission 20 is the last one
// open, and the shop allows pets 1, 2 and 3 from missions 19, 20 and 25. A pet counts as allowed
// when its number is below the larger of 20 and the record's own mission.
TEST_P(CollectLevelPackagesTest, FlagsPetsAndHouses)
{
    Create();
    SetMissions("{\"mission_id\": 1}, {\"mission_id\": 20, \"parent_mission_id\": 1}", {1});
    // Without these two checks a change in the unlock rules would show up only as puzzling package
    // lists.
    ASSERT_NE(GetLevelsClient()->GetLastUnlockedLevel(), nullptr);
    ASSERT_EQ(GetLevelsClient()->GetLastUnlockedLevel()->missionId, 20);
    // Pet 1 is allowed below the last unlocked mission 20, pet 2 not below.
    SetShopPets({{1, 19}, {2, 20}, {3, 25}});
    profile::LevelInfo level;
    level.missionId = 5;
    GetParam().fill(level);
    CPackageIdSet packages;
    CPackageIdSet animationSets;
    CollectLevelPackages(&level, packages, animationSets);
    EXPECT_EQ(Names(packages), BasePackages(GetParam().extraPackages));
    EXPECT_EQ(Names(animationSets), Sorted(GetParam().animationSets));
}

using profile::LevelInfo;

// Pet 1 is allowed throughout, so every row has the chick and set_1. Animals 5 and 6 bring the cat
// and the dog, while 11 has an animation set but no package. Houses and goals work in tiers that
// include the lower ones: house 11 brings sets 1 to 4, of which set_4 has no package, besides its
// own candy pack. Goal 5 reaches that same tier.
INSTANTIATE_TEST_SUITE_P(Records, CollectLevelPackagesTest,
    testing::Values(
        // The chick comes from the shop rule alone: allowed at 19 < 20.
        SLevelCase{"ShopUnlockAgainstTheLastUnlockedMission", [](LevelInfo&) {}, {"animals_chick"}, {"set_1"}},
        SLevelCase{"EnemyTypes", [](LevelInfo& l) { l.enemyTimes = {{7, 1.0f}, {8, 2.0f}}; },
            {"animals_chick", "animals_bear", "animals_ferret"}, {"set_1", "set_7", "set_8"}},
        SLevelCase{"Animals", [](LevelInfo& l) { l.animals = {5, 6, 11}; },
            {"animals_chick", "animals_cat", "animals_dog"}, {"set_1", "set_5", "set_6", "set_11"}},
        SLevelCase{"MissionOneAddsTheFerret", [](LevelInfo& l) { l.missionId = 1; },
            {"animals_chick", "animals_ferret"}, {"set_1", "set_8"}},
        // m = max(30, 20): the pig's 20 and the cow's 25 are below it now.
        SLevelCase{"ShopUnlockAgainstALaterMission", [](LevelInfo& l) { l.missionId = 30; },
            {"animals_chick", "animals_pig", "animals_cow_white"}, {"set_1", "set_2", "set_3"}},
        SLevelCase{"HouseTiersInheritDownwards", [](LevelInfo& l) { l.houses = {{11, 0, 0}}; },
            {"animals_chick", "animals_pig", "animals_cow_white", "candy_house_animation"},
            {"set_1", "set_2", "set_3", "set_4"}},
        SLevelCase{"HouseTierTwo", [](LevelInfo& l) { l.houses = {{4, 0, 0}, {6, 1, 0}, {50, 2, 0}}; },
            {"animals_chick", "animals_pig", "meatball_house_animation", "hotdog_house_animation"},
            {"set_1", "set_2"}},
        SLevelCase{"GoalTiers", [](LevelInfo& l) { l.goals = {{1, 5}, {14, 3}, {22, 1}}; },
            {"animals_chick", "animals_pig", "animals_cow_white"}, {"set_1", "set_2", "set_3"}},
        SLevelCase{"GoalTierFour", [](LevelInfo& l) { l.goals = {{5, 1}}; },
            {"animals_chick", "animals_pig", "animals_cow_white"}, {"set_1", "set_2", "set_3", "set_4"}},
        SLevelCase{"IdsOutsideTheTablesAreIgnored",
            [](LevelInfo& l) {
                // One past the last pet id 12, a negative id and a very large one: a table lookup
                // has to check both ends before it indexes.
                l.enemyTimes = {{13, 1.0f}, {-1, 1.0f}, {1000000, 1.0f}};
                l.animals = {-7, 13};
                // The same for houses; the last value is 1073741824, which still fits in an int.
                l.houses = {{104, 0, 0}, {-1, 0, 0}, {1 << 30, 0, 0}};
            },
            {"animals_chick"}, {"set_1"}}),
    [](const testing::TestParamInfo<SLevelCase>& info) { return std::string(info.param.name); });

// With neither missions nor shop pets set, only the fixed packages and the area's pack are left,
// and no animation set. A null record adds nothing at all, not even the fixed packages.
TEST_F(ScenePackagesTest, AreaPackAndNullRecord)
{
    Create();
    profile::LevelInfo level;
    level.missionId = 4;
    level.areaId = 3;
    CPackageIdSet packages;
    CPackageIdSet animationSets;
    CollectLevelPackages(&level, packages, animationSets);
    EXPECT_EQ(Names(packages), BasePackages({"game_winter"}));
    EXPECT_TRUE(animationSets.empty());
    CPackageIdSet none;
    CollectLevelPackages(nullptr, none, animationSets);
    EXPECT_TRUE(none.empty());
}

// Needs no missions and no shop data, as it takes every animal and house there is. The seven
// animal packs stand against eleven animation sets, because 4, 9, 11 and 12 have a set without a
// pack. Pet 10 has no set in the config and is left out, and so is pet 0.
TEST_F(ScenePackagesTest, GameScenePackagesHoldEveryAnimalAndHouse)
{
    Create();
    CPackageIdSet packages;
    CPackageIdSet animationSets;
    GetGameScenePackages(packages, animationSets);
    EXPECT_EQ(Names(packages),
        Sorted({"game_common", "products", "well_animation", "tournament_scene", "animals_chick", "animals_pig",
            "animals_cow_white", "animals_cat", "animals_dog", "animals_bear", "animals_ferret",
            "powder_house_animation", "pasta_house_animation", "lasagna_house_animation",
            "meatball_house_animation", "sousage_house_animation", "hotdog_house_animation",
            "yogurt_house_animation", "cheese_house_animation", "cheesecake_house_animation",
            "honey_house_animation", "candy_house_animation", "cake_house_animation"}));
    EXPECT_EQ(Names(animationSets), Sorted({"set_1", "set_2", "set_3", "set_4", "set_5", "set_6", "set_7", "set_8",
                                        "set_9", "set_11", "set_12"}));
}

// Area 2 gives game_autumn, animal 6 the dog and mission 1 the ferret; the chick is missing
// because the shop has no pets here.
TEST_F(ScenePackagesTest, LevelPackagesOfAMission)
{
    Create();
    SetMissions("{\"mission_id\": 1, \"area_id\": 2, \"animals\": [6]}");
    CPackageIdSet plain;
    GetLevelPackages(plain, 1, false);
    const Ids levelIds = {"game_autumn", "animals_dog", "animals_ferret"};
    EXPECT_EQ(Names(plain), BasePackages(levelIds));
    CPackageIdSet common;
    // The flag adds the common game packages. Two of the five, products and game_common, are in
    // the set already, so only three names are new.
    GetLevelPackages(common, 1, true);
    Ids withCommon = levelIds;
    withCommon.insert(withCommon.end(), {"start", "gui_common", "game_gui"});
    EXPECT_EQ(Names(common), BasePackages(withCommon));
    // Mission 99 is in no dictionary: the level part adds nothing, while the flag still brings the
    // five common packages.
    CPackageIdSet unknown;
    GetLevelPackages(unknown, 99, true);
    EXPECT_EQ(Names(unknown), Sorted({"start", "gui_common", "products", "game_gui", "game_common"}));
}

// Pet 2 has rows for levels 2 and 1, so the lookup must match both the pet and the level. A level
// without a row and a pet without one both give null.
TEST_F(ScenePackagesTest, ShopFindsAnimalLevels)
{
    Create();
    SetShopPets({{2, 14}});
    profile::CClientShop* shop = GetShopClient();
    // An assertion and not an expectation, because the next line goes through the pointer.
    ASSERT_NE(shop->FindAnimalLevel(2, 1), nullptr);
    EXPECT_EQ(shop->FindAnimalLevel(2, 1)->allowLevel, 14);
    EXPECT_EQ(shop->FindAnimalLevel(2, 2)->level, 2);
    EXPECT_EQ(shop->FindAnimalLevel(2, 3), nullptr);
    EXPECT_EQ(shop->FindAnimalLevel(4, 1), nullptr);
    EXPECT_EQ(shop->FindAnimal(2)->id, 2);
}

// Asking for an unknown pack leaves a trace line and is otherwise passed over: of the two requests
// only one enters the list.
TEST_F(ScenePackagesTest, ResourcePacksLoadOnlyWhenKnown)
{
    test::WriteTestPackage("known");
    Create();
    const auto held = std::make_shared<zj::res::CHeldPackages>();
    EXPECT_TRUE(IsPackageKnown(zj::res::MakeKey("known")));
    EXPECT_FALSE(IsPackageKnown(zj::res::MakeKey("unknown")));
    LoadResourcePack(zj::res::MakeKey("known"), held.get());
    LoadResourcePack(zj::res::MakeKey("unknown"), held.get());
    EXPECT_TRUE(HasLine("Load resource pack: known"));
    EXPECT_TRUE(HasLine("Pack not registered: unknown"));
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(held->GetPackages().size(), 1u);
    EXPECT_EQ(std::string(held->GetPackages().front().lock()->GetId().GetText()), "known");
}

} // namespace
} // namespace game
