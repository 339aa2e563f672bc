/*
 * Works out which resource packages a scene or a farm level needs, and finishes or starts their
 * loading. Scene lists are mostly fixed names, while a level's needs are first gathered as pet and
 * house flags and then turned into package ids and animation set ids by one shared last step. The
 * animation set ids double as scene object ids, so the sets collected for a level can be passed on
 * to finish those objects once its scene exists. Player progress, shop and pet configuration are
 * read at each call, so the same request can give a different result later.
 */
#include "game/app/ScenePackages.h"

#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/level/LevelModel.h"
#include "game/profile/LevelInfo.h"
#include "qe/GroupObject.h"
#include "qe/Scene.h"

#include <algorithm>
#include <array>

namespace game {

namespace {

using zj::res::CAssetKey;

constexpr int kPetCount = 13;    // pets.config ids 0 to 12
constexpr int kHouseCount = 104; // house types 0 to 103
constexpr int kSeasonMapCount = 4;

using CPetFlags = std::array<bool, kPetCount>;
using CHouseFlags = std::array<bool, kHouseCount>;

// Ids from server data select flags only inside the tables.
void SetFlag(CPetFlags& flags, int id)
{
    if (id >= 0 && id < kPetCount)
        flags[static_cast<size_t>(id)] = true;
}

void SetFlag(CHouseFlags& flags, int id)
{
    if (id >= 0 && id < kHouseCount)
        flags[static_cast<size_t>(id)] = true;
}

void Add(CPackageIdSet& packages, const char* id)
{
    // Inserting an id twice is harmless in a set, so callers may add overlapping groups such as
    // "products" and "game_common" freely.
    packages.insert(zj::res::MakeKey(id));
}

// The production animal (1 to 4) whose products a house type (1 to 12) makes.
int HouseTier(int houseType)
{
    // Integer division puts three consecutive house types on each animal: 1 to 3 give 1, 4 to 6
    // give 2, and type 7 gives (7 - 1) / 3 + 1 = 3. Other types give 0, meaning no animal.
    return houseType >= 1 && houseType <= 12 ? (houseType - 1) / 3 + 1 : 0;
}

// The production animal whose products a goal type (2 to 21) asks for.
int GoalTier(int goalType)
{
    // Each animal has one single goal type (2 to 5) and one block of four (6 to 21); goal type 12,
    // for example, falls in 10 to 13 and gives 2.
    if (goalType == 2 || (goalType >= 6 && goalType <= 9))
        return 1;
    if (goalType == 3 || (goalType >= 10 && goalType <= 13))
        return 2;
    if (goalType == 4 || (goalType >= 14 && goalType <= 17))
        return 3;
    if (goalType == 5 || (goalType >= 18 && goalType <= 21))
        return 4;
    // Not an animal: a caller must filter the goal type first, or it would flag pet 0.
    return 0;
}

// Null for pets without a pack here (0, 4 and 9 to 12), so the result has to be tested before it
// is added.
const char* AnimalPack(int petId)
{
    switch (petId) {
    case 1: return "animals_chick";
    case 2: return "animals_pig";
    case 3: return "animals_cow_white";
    case 5: return "animals_cat";
    case 6: return "animals_dog";
    case 7: return "animals_bear";
    case 8: return "animals_ferret";
    default: return nullptr;
    }
}

// Indexed by house type minus one, so the order must follow the house types and the length must
// match the loop to 12 that reads it.
const char* const kHousePacks[] = {"powder_house_animation", "pasta_house_animation", "lasagna_house_animation",
    "meatball_house_animation", "sousage_house_animation", "hotdog_house_animation", "yogurt_house_animation",
    "cheese_house_animation", "cheesecake_house_animation", "honey_house_animation", "candy_house_animation",
    "cake_house_animation"};

// The last steps of both collections: the flagged pets' animation sets and packs, then
// the flagged houses' packs (house type 1 always).
void AddFlagged(const CPetFlags& pets, CHouseFlags houses, CPackageIdSet& packages, CPackageIdSet& animationSets)
{
    CConfigManager* config = CConfigManager::GetInstance();
    for (int pet = 0; pet < kPetCount; ++pet) {
        if (!pets[static_cast<size_t>(pet)])
            continue;
        // Without a configuration manager only the animation sets are left out; the packs below
        // are still added.
        if (config) {
            const std::string& game = config->GetPet(pet)["game"].AsString();
            if (!game.empty())
                animationSets.insert(zj::res::MakeKey(game));
        }
        if (const char* pack = AnimalPack(pet))
            Add(packages, pack);
    }
    // The flags came by value, so this does not reach the caller's table.
    houses[1] = true;
    // Flags of house types 0 and 13 to 103 are accepted but have no pack, so they add nothing.
    for (int type = 1; type <= 12; ++type) {
        if (houses[static_cast<size_t>(type)])
            Add(packages, kHousePacks[type - 1]);
    }
}

// The area of the player's last unlocked level, or fallback without one.
int LastUnlockedArea(int fallback)
{
    // A missing client and a player with no unlocked level both end in the fallback, which each
    // caller picks for itself.
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels ? levels->GetLastUnlockedLevel() : nullptr;
    return last ? last->areaId : fallback;
}

int LastUnlockedMission()
{
    const profile::CClientLevels* levels = GetLevelsClient();
    const profile::LevelInfo* last = levels ? levels->GetLastUnlockedLevel() : nullptr;
    return last ? last->missionId : 0;
}

int SeasonMapCount(int n)
{
    // The argument is the last map index wanted, hence the + 1. The clamp keeps loops inside the
    // four map packs: -1 gives 0, 1 gives 2, and 7 gives 4.
    return std::clamp(n + 1, 0, kSeasonMapCount);
}

} // namespace

// A list rather than a set, because insertion order is the loading order. Scene types without a
// case, such as 3 or 6, give an empty list.
CPackageIdList GetScenePackageIds(int sceneType)
{
    CPackageIdList ids;
    const auto add = [&ids](const char* id) { ids.push_back(zj::res::MakeKey(id)); };
    switch (sceneType) {
    case 1:
        add("splash");
        break;
    case 2:
        // Asked for only when it is registered and has data, so this scene's list can be empty.
        if (IsPackageKnown(zj::res::MakeKey("start_screen_animation")))
            add("start_screen_animation");
        break;
    case 4: {
        add("map_gui");
        add("map_common");
        add("download_beaver");
        // With no unlocked level the fallback area 1 gives two season maps; area 2 gives three.
        const int count = SeasonMapCount(LastUnlockedArea(1));
        for (int i = 0; i < count; ++i)
            ids.push_back(GetSeasonMapPackages()[static_cast<size_t>(i)]);
        add("house_icons");
        add("products");
        add("game_common");
        break;
    }
    case 5:
        for (const char* id : {"start", "gui_common", "products", "game_gui", "game_common"})
            add(id);
        break;
    default:
        break;
    }
    return ids;
}

CPackageIdSet GetMapScenePackages()
{
    CPackageIdSet packages;
    int area = LastUnlockedArea(0);
    // Area 1 is handled like area 0 here, so both give only the first season map, while area 2
    // gives three.
    if (area == 1)
        area = 0;
    AddSeasonMapPackages(packages, area);
    for (const char* id : {"download_beaver", "map_common", "map_gui", "meatball_house_animation"})
        Add(packages, id);
    return packages;
}

void GetGameScenePackages(CPackageIdSet& packages, CPackageIdSet& animationSets)
{
    for (const char* id : {"game_common", "products", "well_animation", "tournament_scene"})
        Add(packages, id);
    CPetFlags pets{};
    // Starts at the second element, so pet 0 stays unflagged and its animation set is not
    // requested.
    std::fill(pets.begin() + 1, pets.end(), true);
    CHouseFlags houses{};
    houses.fill(true);
    AddFlagged(pets, houses, packages, animationSets);
}

void GetLevelPackages(CPackageIdSet& packages, int missionId, bool withCommonPackages)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    // Needed only to satisfy the call; the animation sets are dropped on return.
    CPackageIdSet animationSets;
    // An unknown mission is passed on as null and adds nothing, which leaves just the common
    // packages when they are asked for.
    CollectLevelPackages(levels ? levels->FindLevel(missionId) : nullptr, packages, animationSets);
    if (withCommonPackages)
        AddCommonGamePackages(packages);
}

void CollectLevelPackages(const profile::LevelInfo* level, CPackageIdSet& packages, CPackageIdSet& animationSets)
{
    if (!level)
        return;
    for (const char* id : {"game_common", "products", "well_animation"})
        Add(packages, id);
    AddAreaGamePackage(packages, level->areaId);

    // Enemies, animals, shop progress, houses and goals all mark the same two tables, so a pet
    // needed for several reasons is still added once.
    CPetFlags pets{};
    CHouseFlags houses{};
    for (const profile::LevelInfo::EnemyTime& enemy : level->enemyTimes)
        SetFlag(pets, enemy.type);
    for (int32_t animal : level->animals)
        SetFlag(pets, animal);
    // The first mission gets pet 8 whatever its level data lists.
    if (level->missionId == 1)
        SetFlag(pets, 8);

    // Production animals the player can already have bought by this mission.
    const int mission = std::max(level->missionId, LastUnlockedMission());
    // The larger mission number counts, so replaying mission 3 with mission 10 unlocked checks
    // against 10. The comparison is strict: an animal with allowLevel 5 is flagged from mission 6
    // on. Without a shop this step is skipped.
    if (profile::CClientShop* shop = GetShopClient()) {
        for (int pet = 1; pet <= 4; ++pet) {
            const profile::AnimalLevel* first = shop->FindAnimalLevel(pet, 1);
            if (first && first->allowLevel < mission)
                SetFlag(pets, pet);
        }
    }

    for (const profile::LevelInfo::House& house : level->houses) {
        // An out-of-range type skips the whole entry, before it is used as an index.
        if (house.type < 0 || house.type >= kHouseCount)
            continue;
        SetFlag(houses, house.type);
        // A house also brings in the animal whose products it makes: house type 5 flags pet 2.
        if (const int tier = HouseTier(house.type); tier != 0)
            SetFlag(pets, tier);
    }
    for (const profile::LevelInfo::Goal& goal : level->goals) {
        // The range test matches what GoalTier knows, so its 0 result never flags pet 0.
        if (goal.type >= 2 && goal.type <= 21)
            SetFlag(pets, GoalTier(goal.type));
    }
    // Each animal brings in the one below it. Counting down lets this cascade: pet 4 alone flags
    // 3, then 2, then 1. Counting up would stop after flagging 3.
    for (int tier = 4; tier >= 2; --tier) {
        if (pets[static_cast<size_t>(tier)])
            pets[static_cast<size_t>(tier - 1)] = true;
    }
    AddFlagged(pets, houses, packages, animationSets);
}

void AddCommonGamePackages(CPackageIdSet& packages)
{
    for (const char* id : {"start", "gui_common", "products", "game_gui", "game_common"})
        Add(packages, id);
}

void AddAreaGamePackage(CPackageIdSet& packages, int area)
{
    DebugPrint("ContentDownloader area: %i", area);
    static const char* const kAreaPacks[] = {"game_summer", "game_autumn", "game_winter", "game_candy"};
    if (area >= 1 && area <= 4)
        Add(packages, kAreaPacks[area - 1]);
}

const std::vector<CAssetKey>& GetSeasonMapPackages()
{
    // Built on the first call and shared by reference afterwards. The order matters, since callers
    // take the first few entries as the maps up to an area.
    static const std::vector<CAssetKey> packs = {
        zj::res::MakeKey("map_summer"), zj::res::MakeKey("map_autumn"), zj::res::MakeKey("winter_map"),
        zj::res::MakeKey("candy_map")};
    return packs;
}

void AddSeasonMapPackages(CPackageIdSet& packages, int n)
{
    const int count = SeasonMapCount(n);
    for (int i = 0; i < count; ++i)
        packages.insert(GetSeasonMapPackages()[static_cast<size_t>(i)]);
}

bool IsPackageKnown(const zj::core::CKeyString& id)
{
    const zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    // Without a resource manager no package is known; LoadResourcePack relies on this before it
    // uses the manager.
    if (!resources)
        return false;
    const auto found = resources->FindPackage(id, false);
    // The end test has to come first, as the iterator may only be dereferenced when a package was
    // found.
    return found != resources->GetPackages().end() && (*found)->GetState() != zj::res::CPackage::kStateNoData;
}

namespace {

// Hidden objects are not loaded: the hidden bit is cleared for the call.
void FinishObjectLoading(qe::CSceneObject& object)
{
    constexpr uint32_t kHiddenMask = qe::CSceneObject::kFlagHidden | qe::CSceneObject::kFlagHiddenToo;
    const bool hidden = object.HasFlag(kHiddenMask);
    if (hidden)
        object.ClearFlags(qe::CSceneObject::kFlagHidden);
    object.FinishLoading();
    // Only objects found hidden get the bit back, so visible ones stay visible.
    if (hidden)
        object.AddFlags(qe::CSceneObject::kFlagHidden);
}

// A named farm object's first level child ("well" -> "well_01"), or the object itself.
void FinishFarmObjectLoading(qe::CScene& scene, const char* id)
{
    qe::CSceneObject* object = scene.FindObject(zj::res::MakeKey(id));
    if (object == nullptr)
        return;
    if (object->GetType() == qe::CSceneObject::kTypeGroup) {
        auto* group = static_cast<qe::CGroupObject*>(object);
        // Only the "_01" child is finished; the other children are not touched here, and a group
        // without that child is left alone.
        const std::string child = std::string(id) + "_01";
        if (qe::CSceneObject* first = group->FindChild(zj::res::MakeKey(child)))
            FinishObjectLoading(*first);
        return;
    }
    FinishObjectLoading(*object);
}

} // namespace

// Expects the animation sets gathered for this level and a scene that already holds its objects;
// ids with no matching object are skipped.
void FinishLevelObjectsLoading(qe::CScene& scene, const CLevelModel& model, const CPackageIdSet& animationSets)
{
    for (const CAssetKey& id : animationSets) {
        DebugPrint("Loading pet resources: %s", id.GetText());
        qe::CSceneObject* object = scene.FindObject(id);
        if (object == nullptr)
            continue;
        if (object->GetType() == qe::CSceneObject::kTypeGroup) {
            auto* group = static_cast<qe::CGroupObject*>(object);
            // Here every direct child is finished, unlike the farm objects below, where the first
            // level child is enough.
            for (size_t i = 0; i < group->GetChildCount(); ++i)
                FinishObjectLoading(*group->GetChild(i));
        } else {
            FinishObjectLoading(*object);
        }
    }
    FinishFarmObjectLoading(scene, "well");
    FinishFarmObjectLoading(scene, "depot");
    if (model.HasCar())
        FinishFarmObjectLoading(scene, "car");
    if (model.HasAirplane())
        FinishFarmObjectLoading(scene, "airplane");
}

void LoadResourcePack(const zj::core::CKeyString& id, zj::res::CHeldPackages* packages)
{
    if (!IsPackageKnown(id)) {
        DebugPrint("%s %s", "Pack not registered:", id.GetText());
        return;
    }
    // The manager cannot be null here, because the check above fails without one.
    zj::res::GetResourceManager()->LoadPackage(id, packages);
    DebugPrint("%s %s", "Load resource pack:", id.GetText());
}

} // namespace game
