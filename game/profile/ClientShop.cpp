/*
 * Keeps the client's copy of the shop: prices, packs and level records from the server
 * dictionaries, and the player's levels and counts from the profile answer. Update waits for the
 * dictionaries and ReadDictionaries builds the records; the profile answer then only fills numbers
 * into them, so it has to be applied after the dictionaries. Purchases look up the record, pay
 * through PayDiamonds, change the local state where the purchase needs it and queue a deferred
 * server command, so a refused payment leaves the records and the queue untouched. The free
 * functions reach the same records through GetShopClient. Flags of introduced items, together with
 * the mission lists, decide which boosters and service pets still count as new.
 */
#include "game/profile/ClientShop.h"

#include "engine/core/Log.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/Server.h"
#include "game/app/api/Statistics.h"
#include "game/level/LevelDiscount.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/LevelInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace game::profile {
namespace {

constexpr int32_t kFirstHouse = 1;
constexpr int32_t kLastHouse = 12;
// Animal ids run from 1 to this number; ReadAnimals creates a record for each of them, so a server
// id outside the range finds nothing.
constexpr int32_t kAnimalCount = 12;
// The "id" of "outbuildings" and "transports".
constexpr int32_t kDepotId = 1;
// Outbuilding and transport ids are numbered separately: 1 is the depot in one list and the car in
// the other, so an id means nothing without its list.
constexpr int32_t kWellId = 2;
constexpr int32_t kCarId = 1;
constexpr int32_t kAirplaneId = 2;
// The deferred shop commands.
constexpr int kBuyAndUseCommand = 103;
constexpr int kBuyPackCommand = 104;
constexpr int kBuyUpgradeCommand = 105;
constexpr int kBuyLevelTimeCommand = 123;
constexpr int kItemUsedCommand = 145;
constexpr int kBuyProductsCommand = 147;
// The "building_type" of houses, outbuildings and transports, and "dict_type" of 145.
constexpr int32_t kServerHouse = 2;
constexpr int32_t kServerOutbuilding = 5;
constexpr int32_t kServerTransport = 7;
// Command 145 uses these codes in "dict_type", while 103 and 104 put the LevelDiscount kinds in
// "building_type". The two sets must not be exchanged.
constexpr int32_t kUsedBooster = 1;
constexpr int32_t kUsedServicePet = 2;

bool IsHouse(int32_t buildingType)
{
    return buildingType >= kFirstHouse && buildingType <= kLastHouse;
}

// The special buildings are tested as one run of codes from kCar to kWell, so a special building
// added outside that run would be refused here.
bool IsBuildingType(int32_t buildingType)
{
    return IsHouse(buildingType) || (buildingType >= CClientShop::kCar && buildingType <= CClientShop::kWell);
}

// The first record from the front whose field holds value.
template <class Record>
Record* FindFirst(std::list<Record>& records, int32_t Record::*field, int32_t value)
{
    // The records live in a std::list, so the pointer returned stays valid while more records are
    // appended and dies only when its record is erased or the list is cleared. With duplicate ids
    // the earliest record wins.
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.*field == value; });
    return found == records.end() ? nullptr : &*found;
}

// "count" carries the signed change and not the new total: a used item is reported as -1, a bought
// pack of 5 as 5.
void SendCountEvent(const char* name, int32_t buildingType, int32_t id, int32_t change)
{
    Value event = MakeEvent(name);
    EventParam(event, "building_type") = buildingType;
    EventParam(event, "dict_id") = id;
    EventParam(event, "count") = change;
    SendEvent(event);
}

// The members every kind of building level shares.
template <class Level>
std::unique_ptr<Level> ReadUpgradeLevel(const Value& row)
{
    auto level = std::make_unique<Level>();
    level->level = row["level"].AsInt();
    level->allowLevel = row["allow_level"].AsInt();
    level->crystals = row["crystals"].AsInt();
    level->price = row["price"].AsInt();
    return level;
}

std::vector<ShopPack> ReadPacks(const Value& rows)
{
    std::vector<ShopPack> packs;
    for (const Value& row : rows.AsList())
        packs.push_back({row["count"].AsInt(), row["price"].AsInt()});
    return packs;
}

// The building at level 0 under its type code, with one more level record.
void AppendLevel(ShopBuilding& building, int32_t type, std::unique_ptr<UpgradeLevel> level)
{
    // Appending a record puts the owned level back to 0. Dictionaries read after the profile
    // answer would therefore wipe the levels that ApplyPurchasedItems had stored.
    building.level = 0;
    building.type = type;
    building.levels.push_back(std::move(level));
}

// The type code is left alone. UnlockBuildingLevels reads it only once a level record exists, and
// AppendLevel sets it together with the first record.
void ClearLevels(ShopBuilding& building)
{
    building.level = 0;
    building.levels.clear();
}

} // namespace

// Starting through Reset gives a new shop the same state as a reset one, including the request for
// dictionaries.
CClientShop::CClientShop(CProtocol* protocol) : CClientBase(protocol)
{
    Reset();
}

// Tries again on each update until the server object exists and its dictionaries are an object;
// after one successful reading it returns at once until Reset asks again.
void CClientShop::Update()
{
    if (!m_dictionariesNeeded)
        return;
    if (api::IServer* server = GetServer())
        ReadDictionaries(server->GetDictionaries());
}

bool CClientShop::ReadDictionaries(const Value& dictionaries)
{
    // Anything but an object means the dictionaries have not arrived. Returning before the flag
    // and the lists are touched keeps the old records and lets Update try again.
    if (dictionaries.GetType() != Value::ValueTypeObject)
        return false;
    m_dictionariesNeeded = false;
    // Only these lists are rebuilt from nothing. The well, depot, car, airplane and hunters are
    // appended to, so Reset has to empty them before another reading, or their level records would
    // be doubled.
    m_houses.clear();
    m_products.clear();
    m_animals.clear();
    m_boosters.clear();
    m_buyTimeOffers.clear();
    const Value& shops = dictionaries["shops"];
    ReadHouses(shops["productions"]);
    ReadOutbuildings(shops["outbuildings"]);
    ReadTransports(shops["transports"]);
    ReadProducts(dictionaries["products"]);
    // The names cross over here: "pets" holds the level rows of the animals, and "animals" holds
    // the prices and packs of the service pets.
    ReadAnimals(shops["pets"], shops["animals"]);
    ReadBoosters(shops["accelerators"]);
    ReadHunters(shops["hunters"]);
    ReadConstants(dictionaries["constants"]);
    ReadBuyTimeOffers(dictionaries["buy_time"]);
    return true;
}

// Each row is one level of one house, so rows with the same id gather in a single ShopBuilding. A
// house enters the list with its first row, at owned level 0.
void CClientShop::ReadHouses(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        // Server ids only select among the twelve houses: another code would be shadowed
        // by the special buildings, or grow the list without bound.
        if (!IsHouse(id)) {
            zj::core::GetLog().Write("shop", 2, "CClientShop: house id %d ignored", id);
            continue;
        }
        std::unique_ptr<HouseLevel> level = ReadUpgradeLevel<HouseLevel>(row);
        level->productTime = row["product_time"].AsFloat();
        // One count serves both sides of the recipe. With count 2, "input" [4, 5] and "output" 9,
        // the level takes two of product 4 and two of product 5 and gives two of product 9.
        const int32_t count = row["count"].AsInt();
        for (const Value& input : row["input"].AsList())
            level->inputs.emplace_back(input.AsInt(), count);
        level->outputs.emplace_back(row["output"].AsInt(), count);
        ShopBuilding* house = FindHouse(id);
        if (!house) {
            m_houses.push_back({0, id, {}});
            house = &m_houses.back();
        }
        house->levels.push_back(std::move(level));
    }
}

// Rows with an id other than the depot's or the well's are dropped. The record's class must match
// the building, because FindDepotLevel casts down to DepotLevel.
void CClientShop::ReadOutbuildings(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        if (id == kDepotId) {
            std::unique_ptr<DepotLevel> level = ReadUpgradeLevel<DepotLevel>(row);
            level->count = row["count"].AsInt();
            AppendLevel(m_depot, kDepot, std::move(level));
        } else if (id == kWellId) {
            std::unique_ptr<WellLevel> level = ReadUpgradeLevel<WellLevel>(row);
            level->count = row["count"].AsInt();
            level->fillPrice = row["fill_price"].AsInt();
            AppendLevel(m_well, kWell, std::move(level));
        }
    }
}

void CClientShop::ReadTransports(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        // Checked before the record is built, so that the choice below is only between the car and
        // the airplane.
        if (id != kCarId && id != kAirplaneId)
            continue;
        std::unique_ptr<TransportLevel> level = ReadUpgradeLevel<TransportLevel>(row);
        level->count = row["count"].AsInt();
        // The dictionary gives whole numbers: a fraction is dropped.
        level->speed = static_cast<float>(row["speed"].AsInt());
        if (id == kCarId)
            AppendLevel(m_car, kCar, std::move(level));
        else
            AppendLevel(m_airplane, kAirplane, std::move(level));
    }
}

void CClientShop::ReadProducts(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        // Only the exact value 1 marks a product as special, and only special products can be
        // bought through BuyProductsForCrystals.
        m_products.push_back({row["id"].AsInt(), row["price_buy"].AsInt(), row["price_sell"].AsInt(),
                              row["box_capacity"].AsInt(), row["special"].AsInt() == 1});
    }
}

// Works in two passes over records created beforehand: the first list adds one level record per
// row, the second adds prices and packs. Creating the records first lets a service pet keep its
// price even when it has no level row.
void CClientShop::ReadAnimals(const Value& pets, const Value& servicePets)
{
    for (int32_t id = 1; id <= kAnimalCount; ++id) {
        ShopAnimal animal;
        animal.id = id;
        m_animals.push_back(std::move(animal));
    }
    for (const Value& row : pets.AsList()) {
        ShopAnimal* animal = FindAnimal(row["id"].AsInt());
        if (!animal)
            continue;
        // An animal with at least one level row is owned at level 1; the profile answer changes
        // only its count.
        animal->level = 1;
        animal->levels.push_back({row["level"].AsInt(), row["allow_level"].AsInt(), row["hungry_value"].AsFloat(),
                                  row["hungry_threshold"].AsFloat(), row["hungry_speed"].AsFloat(),
                                  row["production_period"].AsFloat()});
    }
    for (const Value& row : servicePets.AsList()) {
        // Service pets have their own server ids, which are translated to pet ids before the
        // lookup. A translation of 0 stands for no matching pet, and the row is skipped.
        const int32_t petId = BoosterPetIdToPetId(row["id"].AsInt());
        ShopAnimal* animal = petId != 0 ? FindAnimal(petId) : nullptr;
        if (!animal)
            continue;
        animal->price = row["price"].AsInt();
        const std::vector<ShopPack> packs = ReadPacks(row["packs"]);
        // Packs are added to those already held, so several rows for one pet accumulate, while the
        // price is that of the last row.
        animal->packs.insert(animal->packs.end(), packs.begin(), packs.end());
    }
}

void CClientShop::ReadBoosters(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        // Id 0 is treated as no booster, here and in ApplyPurchasedItems. The owned count starts
        // at 0 and is filled from the profile answer.
        if (id != 0)
            m_boosters.push_back({id, row["price"].AsInt(), 0, ReadPacks(row["packs"])});
    }
}

void CClientShop::ReadHunters(const Value& rows)
{
    // Hunters survive a reading (only Reset empties them); the index keeps the first of
    // each id, as a search from the front would.
    std::unordered_map<int32_t, ShopHunter*> byId;
    for (ShopHunter& hunter : m_hunters)
        byId.emplace(hunter.id, &hunter);
    for (const Value& row : rows.AsList()) {
        const int32_t id = row["id"].AsInt();
        // The reference points into the index itself, so assigning the new hunter below also
        // records it there, and later rows with the same id add levels to that hunter. The stored
        // pointers survive push_back because m_hunters is a list.
        ShopHunter*& hunter = byId[id];
        if (!hunter) {
            m_hunters.push_back({1, id, {}});
            hunter = &m_hunters.back();
        }
        // Given as a real, counted whole.
        hunter->levels.push_back({row["level"].AsInt(), static_cast<int32_t>(row["count_parts"].AsFloat()),
                                  row["time_part"].AsFloat(), row["time_crash_part"].AsFloat(),
                                  row["time_crash_all"].AsFloat(), row["hold_time"].AsFloat()});
    }
}

// Picks out two constants by key and ignores the other rows. If a key is repeated, the last row
// counts.
void CClientShop::ReadConstants(const Value& rows)
{
    for (const Value& row : rows.AsList()) {
        const std::string& key = row["key"].AsString();
        if (key == "exchange_real_stars")
            m_starExchangeRate = row["value"].AsInt();
        else if (key == "buy_level_time_duration")
            m_levelTimeDuration = row["value"].AsInt();
    }
}

void CClientShop::ReadBuyTimeOffers(const Value& rows)
{
    for (const Value& row : rows.AsList())
        m_buyTimeOffers.push_back({row["id"].AsInt(), row["price"].AsInt(), row["star"].AsInt()});
}

// Only the profile answer changes the shop. Answers to the purchase commands are ignored, because
// the purchase methods have already changed the local state.
void CClientShop::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    if (command == kProfileCommand)
        ApplyPurchasedItems(answer["purchased_items"]);
}

// Writes owned counts and levels over the current ones without adding to them, so applying the
// same answer twice gives the same result. Items the answer leaves out keep their numbers, and
// animals, boosters or houses without a record are skipped.
void CClientShop::ApplyPurchasedItems(const Value& items)
{
    for (const Value& entry : items["animals"].AsList()) {
        if (ShopAnimal* animal = FindAnimal(BoosterPetIdToPetId(entry["dict_id"].AsInt())))
            animal->count = entry["count"].AsInt();
    }
    // Both lists come from the server: the boosters are looked up through an index.
    std::unordered_map<int32_t, ShopBooster*> boosters;
    // emplace keeps the first booster of a repeated id, which is also the one FindBooster returns,
    // so the count lands on the record the rest of the shop uses.
    for (ShopBooster& booster : m_boosters)
        boosters.emplace(booster.id, &booster);
    for (const Value& entry : items["accelerators"].AsList()) {
        const int32_t id = entry["dict_id"].AsInt();
        const auto found = id != 0 ? boosters.find(id) : boosters.end();
        if (found != boosters.end())
            found->second->count = entry["count"].AsInt();
    }
    for (const Value& entry : items["productions"].AsList()) {
        const int32_t type = entry["dict_id"].AsInt();
        // GetUpgradeLevels returns null for a house that the dictionaries did not list, so its
        // level is dropped.
        ShopBuilding* building = type != 0 ? GetUpgradeLevels(type) : nullptr;
        if (building)
            building->level = entry["level"].AsInt();
    }
    for (const Value& entry : items["outbuildings"].AsList()) {
        const int32_t id = entry["dict_id"].AsInt();
        if (id != 0)
            (id == kDepotId ? m_depot : m_well).level = entry["level"].AsInt();
    }
    for (const Value& entry : items["transports"].AsList()) {
        const int32_t id = entry["dict_id"].AsInt();
        if (id != 0)
            (id == kCarId ? m_car : m_airplane).level = entry["level"].AsInt();
    }
}

// Clearing the lists ends every pointer the Find methods have handed out, so none may be kept
// across a reset. Raising m_dictionariesNeeded makes the next Update read the dictionaries again.
void CClientShop::Reset()
{
    m_houses.clear();
    for (ShopBuilding* building : {&m_well, &m_depot, &m_car, &m_airplane})
        ClearLevels(*building);
    m_products.clear();
    m_animals.clear();
    m_hunters.clear();
    m_boosters.clear();
    m_buyTimeOffers.clear();
    m_levelTimeDuration = 0;
    m_introducedBoosters.reset();
    m_introducedServicePets.reset();
    m_dictionariesNeeded = true;
}

ShopBooster* CClientShop::FindBooster(int32_t id)
{
    return FindFirst(m_boosters, &ShopBooster::id, id);
}

ShopAnimal* CClientShop::FindAnimal(int32_t petId)
{
    return FindFirst(m_animals, &ShopAnimal::id, petId);
}

// Matches the "level" stored in the record and not its position, so the rows may come in any
// order. Null means an unknown pet or an unlisted level.
AnimalLevel* CClientShop::FindAnimalLevel(int32_t petId, int32_t level)
{
    ShopAnimal* animal = FindAnimal(petId);
    if (!animal)
        return nullptr;
    for (AnimalLevel& record : animal->levels) {
        if (record.level == level)
            return &record;
    }
    return nullptr;
}

ShopBuilding* CClientShop::FindHouse(int32_t id)
{
    return FindFirst(m_houses, &ShopBuilding::type, id);
}

// The special buildings are members and always give a pointer, though their level list may be
// empty. Any other code is looked up as a house and may give null.
ShopBuilding* CClientShop::GetUpgradeLevels(int32_t buildingType)
{
    switch (buildingType) {
    case kCar:
        return &m_car;
    case kAirplane:
        return &m_airplane;
    case kDepot:
        return &m_depot;
    case kWell:
        return &m_well;
    default:
        return FindHouse(buildingType);
    }
}

// Levels are stored through base pointers, hence the cast to reach count and speed. An unknown
// level gives a null pointer, which dynamic_cast passes on as null.
TransportLevel* CClientShop::FindCarLevel(int32_t level)
{
    return dynamic_cast<TransportLevel*>(FindUpgradeLevel(m_car.levels, level));
}

TransportLevel* CClientShop::FindAirplaneLevel(int32_t level)
{
    return dynamic_cast<TransportLevel*>(FindUpgradeLevel(m_airplane.levels, level));
}

DepotLevel* CClientShop::FindDepotLevel(int32_t level)
{
    return dynamic_cast<DepotLevel*>(FindUpgradeLevel(m_depot.levels, level));
}

ShopProduct* CClientShop::FindProduct(int32_t id)
{
    return FindFirst(m_products, &ShopProduct::id, id);
}

bool CClientShop::IsSpecialProduct(int32_t id)
{
    const ShopProduct* product = FindProduct(id);
    return product && product->special;
}

ShopHunter* CClientShop::FindHunter(int32_t id)
{
    return FindFirst(m_hunters, &ShopHunter::id, id);
}

BuyTimeOffer* CClientShop::FindBuyTimeOffer(int32_t star)
{
    return FindFirst(m_buyTimeOffers, &BuyTimeOffer::star, star);
}

// Callers check the stock themselves: nothing here stops the count from going below zero. The
// event is sent before the count is changed, and an unknown id sends none.
void CClientShop::ChangeBoosterCount(int32_t id, int32_t change)
{
    ShopBooster* booster = FindBooster(id);
    if (!booster)
        return;
    SendCountEvent("change_booster_count", LevelDiscount::kBooster, id, change);
    booster->count += change;
}

void CClientShop::ChangeServicePetCount(int32_t petId, int32_t change)
{
    ShopAnimal* animal = FindAnimal(petId);
    if (!animal)
        return;
    SendCountEvent("change_service_pet_count", LevelDiscount::kServicePet, petId, change);
    animal->count += change;
}

// Searches by the stored level number, so gaps and unordered records are allowed. The vector keeps
// ownership, and the returned pointer must not outlive it.
UpgradeLevel* FindUpgradeLevel(const std::vector<std::unique_ptr<UpgradeLevel>>& levels, int32_t level)
{
    for (const std::unique_ptr<UpgradeLevel>& record : levels) {
        if (record->level == level)
            return record.get();
    }
    return nullptr;
}

namespace {

// The level record of a known building type code, through the profile's shop.
const UpgradeLevel* FindShopUpgradeLevel(int32_t buildingType, int32_t level)
{
    // Rejecting unknown codes first means the shop is asked only about the twelve houses and the
    // four special buildings. Each failure, including a missing shop, ends in null, which the
    // callers turn into 0.
    if (!IsBuildingType(buildingType))
        return nullptr;
    CClientShop* shop = GetShopClient();
    const ShopBuilding* building = shop ? shop->GetUpgradeLevels(buildingType) : nullptr;
    return building ? FindUpgradeLevel(building->levels, level) : nullptr;
}

} // namespace

// A building opens at the mission its level 1 record allows. The result is 0 when there is no such
// record, which cannot be told apart from a record that allows 0.
int32_t GetUpgradeUnlockLevel(int32_t buildingType)
{
    const UpgradeLevel* first = FindShopUpgradeLevel(buildingType, 1);
    return first ? first->allowLevel : 0;
}

int32_t GetUpgradeLevelCrystals(int32_t buildingType, int32_t level)
{
    const UpgradeLevel* record = FindShopUpgradeLevel(buildingType, level);
    return record ? record->crystals : 0;
}

// Translates a client type code into the pair the server expects: house 7 becomes kServerHouse
// with id 7, and the well becomes kServerOutbuilding with kWellId. On false the two outputs are
// left unchanged.
bool GetServerBuildingItem(int32_t buildingType, int32_t& serverType, int32_t& dictId)
{
    if (IsHouse(buildingType)) {
        serverType = kServerHouse;
        dictId = buildingType;
        return true;
    }
    switch (buildingType) {
    case CClientShop::kCar: serverType = kServerTransport; dictId = kCarId; return true;
    case CClientShop::kAirplane: serverType = kServerTransport; dictId = kAirplaneId; return true;
    case CClientShop::kDepot: serverType = kServerOutbuilding; dictId = kDepotId; return true;
    case CClientShop::kWell: serverType = kServerOutbuilding; dictId = kWellId; return true;
    default: return false;
    }
}

int32_t ApplyDiscount(int32_t price, float fraction)
{
    // A float holds about seven digits: 0.2f is 0.2000000030, and its cut of 40 would truncate to 31 instead of
    // 32. Read to six decimals, the cut lies on a grid of 1e-6, so half a step absorbs the binary rounding of the
    // product before truncating towards zero.
    const double exact = std::round(static_cast<double>(fraction) * 1e6) / 1e6;
    // Despite its name this is the price that remains: 50 at a fraction of 0.3 gives 0.7 * 50 =
    // 35.
    const double cut = (1.0 - exact) * price;
    // copysign moves the value away from zero on either side, so a negative price truncates as a
    // positive one does: -40 at 0.2 gives -32.
    const double nudged = cut + std::copysign(5e-7, cut);
    // A fraction that is not a number leaves the price; the result stays in the int range.
    const double bounded =
        std::isnan(nudged) ? static_cast<double>(price) : std::clamp(nudged, -2147483648.0, 2147483647.0);
    // Converting a double outside the int range is undefined behaviour, so the value has to be
    // bounded before this cast.
    const auto t = static_cast<int32_t>(bounded);
    // A result of 0 is raised to 1, so no discount makes an item free: 100 at a fraction of 1
    // costs 1. A price of 0 comes out as 1 too.
    return t == 0 ? 1 : t;
}

} // namespace game::profile

namespace game::profile {
namespace {

Value ItemData(int32_t buildingType, int32_t dictId)
{
    Value data(Value::ValueTypeObject);
    data["building_type"] = buildingType;
    data["dict_id"] = dictId;
    return data;
}

// Whether an earlier mission (mission - 1 down to 1) lists the item.
bool EarlierMissionLists(const CClientLevels& levels, int32_t missionId, std::vector<int32_t> LevelInfo::*list,
                         int32_t item)
{
    // The records are ordered by mission id. Starting at 1 leaves out lower ids, and the strict
    // comparison leaves out the mission itself, which would otherwise always find its own item.
    const auto& records = levels.GetLevels();
    // Only the records held are visited: a missing one lists nothing.
    for (auto it = records.lower_bound(1); it != records.end() && it->first < missionId; ++it) {
        const std::vector<int32_t>& items = it->second.*list;
        if (std::find(items.begin(), items.end(), item) != items.end())
            return true;
    }
    return false;
}

// Whether the mission lists an item that is not introduced and that no earlier mission
// lists.
bool HasNewItemOnLevel(int32_t missionId, std::vector<int32_t> LevelInfo::*list,
                       const std::function<bool(int32_t)>& introduced)
{
    const CClientLevels* levels = GetLevelsClient();
    const LevelInfo* level = levels ? levels->FindLevel(missionId) : nullptr;
    if (!level)
        return false;
    // One qualifying item is enough. If mission 5 lists 3 and 7, mission 2 already listed 3, and 7
    // is flagged as introduced, the answer is false; clear the flag of 7 and it is true.
    for (int32_t item : level->*list) {
        if (!introduced(item) && !EarlierMissionLists(*levels, missionId, list, item))
            return true;
    }
    return false;
}

template <size_t N>
bool IsFlagSet(const std::bitset<N>& flags, int32_t index)
{
    // An index outside the set reads as already introduced. SetFlag could never mark such an item,
    // so reading it as unset would leave it new for good.
    return index < 0 || static_cast<size_t>(index) >= N || flags.test(static_cast<size_t>(index));
}

template <size_t N>
void SetFlag(std::bitset<N>& flags, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < N)
        flags.set(static_cast<size_t>(index));
}

} // namespace

ShopAnimal* CClientShop::FindServicePet(int32_t petId)
{
    // Only the service pets are sold; the farm animals have no server id.
    return PetIdToBoosterPetId(petId) != 0 ? FindAnimal(petId) : nullptr;
}

// Without a discount the dictionary price is returned as it is. An unknown booster costs 0, so
// callers that pay must check that the booster exists first.
int32_t CClientShop::GetBoosterPrice(int32_t id, const LevelDiscount* discount)
{
    const ShopBooster* booster = FindBooster(id);
    if (!booster)
        return 0;
    return discount ? discount->ApplyToBooster(id, booster->price) : booster->price;
}

int32_t CClientShop::GetPetPrice(int32_t petId, const LevelDiscount* discount)
{
    const ShopAnimal* animal = FindServicePet(petId);
    if (!animal)
        return 0;
    return discount ? discount->ApplyToAnimal(petId, animal->price) : animal->price;
}

bool CClientShop::CanBuyBooster(int32_t id, const LevelDiscount* discount)
{
    const auto report = [id](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnBuyBoosterPackAlt(id, 0, bought, game, false);
    };
    // The existence check comes first because an unknown booster has a price of 0 and would
    // otherwise pass as affordable.
    return FindBooster(id) && CanPayDiamonds(GetBoosterPrice(id, discount), report);
}

bool CClientShop::CanBuyPet(int32_t petId, const LevelDiscount* discount)
{
    const auto report = [petId](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnBuyBoosterPack(petId, 0, bought, game, false);
    };
    return FindServicePet(petId) && CanPayDiamonds(GetPetPrice(petId, discount), report);
}

// Checks without spending, yet it is not free of effects: when the cost can be split, the split
// goes to the statistics on every call. A missing profile or a negative price gives false.
bool CClientShop::CanPayDiamonds(int32_t price, const std::function<void(int32_t, int32_t)>& report)
{
    CClientInfo* info = GetInfoClient();
    if (!info || price < 0)
        return false;
    int32_t bought = 0;
    int32_t game = 0;
    if (info->SplitDiamondCost(price, bought, game))
        report(bought, game);
    return info->CanAfford(CClientInfo::kDiamonds, price, true);
}

// The single place where purchases here spend diamonds. On false nothing may be granted or queued
// by the caller. reportAfter chooses whether the statistics hear of the split before the spend or
// only once it has succeeded.
bool CClientShop::PayDiamonds(int32_t price, const std::function<void(int32_t, int32_t)>& report, bool reportAfter)
{
    // A negative price would credit the balance.
    CClientInfo* info = GetInfoClient();
    if (!info || price < 0)
        return false;
    // The split is taken first: the spend changes the balances.
    int32_t bought = 0;
    int32_t game = 0;
    const bool covered = info->SplitDiamondCost(price, bought, game);
    if (covered && !reportAfter)
        report(bought, game);
    if (!info->SpendCurrency(CClientInfo::kDiamonds, price, true))
        return false;
    if (covered && reportAfter)
        report(bought, game);
    return true;
}

// Sells exactly the level after the owned one, so with level 2 owned a record for level 3 must
// exist. The server codes are resolved before paying, so a building that cannot be named in the
// command is never charged.
bool CClientShop::BuyUpgrade(int32_t buildingType)
{
    int32_t serverType = 0;
    int32_t dictId = 0;
    if (!GetServerBuildingItem(buildingType, serverType, dictId))
        return false;
    ShopBuilding* building = GetUpgradeLevels(buildingType);
    const UpgradeLevel* next = building ? FindUpgradeLevel(building->levels, building->level + 1) : nullptr;
    if (!next)
        return false;
    const int32_t level = next->level;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnBuyPlants(buildingType, level, bought, game);
    };
    // The upgrade is reported only after the payment has gone through, unlike the other purchases.
    if (!PayDiamonds(next->crystals, report, true))
        return false;
    building->level = level;
    Value data(Value::ValueTypeObject);
    data["building_type"] = serverType;
    data["dict_id"] = dictId;
    data["level"] = level;
    SendDeferred(kBuyUpgradeCommand, data, 0);
    return true;
}

bool CClientShop::BuyBoosterPack(int32_t id, const ShopPack& pack)
{
    if (!FindBooster(id))
        return false;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnBuyBoosterPackAlt(id, pack.count, bought, game, false);
    };
    if (!PayDiamonds(pack.price, report))
        return false;
    // The stock grows at once, without waiting for an answer. The command carries the size of the
    // pack and not its price.
    ChangeBoosterCount(id, pack.count);
    Value data = ItemData(LevelDiscount::kBooster, id);
    data["pack"] = pack.count;
    SendDeferred(kBuyPackCommand, data, 0);
    return true;
}

bool CClientShop::BuyPetPack(int32_t petId, const ShopPack& pack)
{
    if (!FindServicePet(petId))
        return false;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnBuyBoosterPack(petId, pack.count, bought, game, false);
    };
    if (!PayDiamonds(pack.price, report))
        return false;
    // The local stock is kept under the pet id, while the command below needs the server's id for
    // the same pet.
    ChangeServicePetCount(petId, pack.count);
    Value data = ItemData(LevelDiscount::kServicePet, PetIdToBoosterPetId(petId));
    data["pack"] = pack.count;
    SendDeferred(kBuyPackCommand, data, 0);
    return true;
}

// Takes one from the stock and tells the server. The stock is lowered before the command is
// queued, so false can mean either that nothing was in stock or that the command was not queued.
bool CClientShop::UseBooster(int32_t id)
{
    const ShopBooster* booster = FindBooster(id);
    if (!booster || booster->count < 1)
        return false;
    ChangeBoosterCount(id, -1);
    return SendItemUsed(kUsedBooster, id);
}

bool CClientShop::UsePet(int32_t petId)
{
    const ShopAnimal* animal = FindServicePet(petId);
    if (!animal || animal->count < 1)
        return false;
    ChangeServicePetCount(petId, -1);
    return SendItemUsed(kUsedServicePet, PetIdToBoosterPetId(petId));
}

bool CClientShop::SendItemUsed(int32_t dictType, int32_t dictId)
{
    Value data(Value::ValueTypeObject);
    data["dict_type"] = dictType;
    data["dict_id"] = dictId;
    return SendDeferred(kItemUsedCommand, data, 0);
}

// The item is used the moment it is bought, so the stock is not changed and one command covers
// both steps.
bool CClientShop::BuyAndUseBooster(int32_t id, const LevelDiscount* discount)
{
    if (!FindBooster(id))
        return false;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnEventBoosterAlt(id, bought, game);
    };
    if (!PayDiamonds(GetBoosterPrice(id, discount), report))
        return false;
    SendDeferred(kBuyAndUseCommand, ItemData(LevelDiscount::kBooster, id), 0);
    return true;
}

bool CClientShop::BuyAndUsePet(int32_t petId, const LevelDiscount* discount)
{
    if (!FindServicePet(petId))
        return false;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnEventBooster(petId, bought, game);
    };
    if (!PayDiamonds(GetPetPrice(petId, discount), report))
        return false;
    SendDeferred(kBuyAndUseCommand, ItemData(LevelDiscount::kServicePet, PetIdToBoosterPetId(petId)), 0);
    return true;
}

// Adds up the whole basket before paying, so an early false has charged nothing. Unknown and
// ordinary products are skipped, and an id given twice is charged and sent twice. If nothing
// remains, a price of 0 is paid and no command is queued.
bool CClientShop::BuyProductsForCrystals(std::vector<int32_t> ids)
{
    int64_t total = 0;
    Value products(Value::ValueTypeArray);
    for (int32_t id : ids) {
        const ShopProduct* product = FindProduct(id);
        if (!product || !product->special)
            continue;
        // A negative price would credit; a total past the int range cannot be paid.
        if (product->priceBuy < 0)
            return false;
        // The sum is 64-bit and checked after each addition, so two prices of 2000000000 are
        // refused instead of wrapping to a negative total.
        total += product->priceBuy;
        if (total > std::numeric_limits<int32_t>::max())
            return false;
        products[products.Size()] = id;
    }
    if (!PayDiamonds(static_cast<int32_t>(total), [](int32_t, int32_t) {}))
        return false;
    if (products.Size() > 0) {
        Value data(Value::ValueTypeObject);
        data["products"] = products;
        SendDeferred(kBuyProductsCommand, data, 0);
    }
    return true;
}

// Offers are found by star, but the command sends the offer's own id. The mission id is used only
// for the statistics.
bool CClientShop::BuyLevelTime(int32_t star, int32_t missionId)
{
    const BuyTimeOffer* offer = FindBuyTimeOffer(star);
    if (!offer)
        return false;
    const auto report = [&](int32_t bought, int32_t game) {
        if (api::IStatistics* statistics = GetStatistics())
            statistics->OnStageTime(missionId, star, bought, game);
    };
    if (!PayDiamonds(offer->price, report))
        return false;
    Value data(Value::ValueTypeObject);
    data["id"] = offer->id;
    SendDeferred(kBuyLevelTimeCommand, data, 0);
    return true;
}

// Grants, without payment, the highest level the mission allows and jumps over those between. With
// level 1 owned and levels 2, 3 and 4 allowed from missions 5, 8 and 12, mission 9 gives level 3
// and a single NewUpgrade entry.
void CClientShop::UnlockBuildingLevels(int32_t missionId, ShopBuilding& building)
{
    const UpgradeLevel* best = nullptr;
    for (const std::unique_ptr<UpgradeLevel>& record : building.levels) {
        if (record->level > building.level && record->allowLevel <= missionId
            && (!best || record->level > best->level))
            best = record.get();
    }
    if (!best)
        return;
    m_newUpgrades.push_back(NewUpgrade{best->level, building.type});
    building.level = best->level;
}

// Calling it again for the same mission adds nothing, because only levels above the owned one
// qualify.
void CClientShop::UnlockUpgradesForLevel(int32_t missionId)
{
    for (ShopBuilding& house : m_houses)
        UnlockBuildingLevels(missionId, house);
    for (ShopBuilding* building : {&m_well, &m_depot, &m_car, &m_airplane})
        UnlockBuildingLevels(missionId, *building);
}

// Removes each entry with this level and type; a pair that is not in the list changes nothing.
void CClientShop::RemoveNewUpgrade(int32_t level, int32_t buildingType)
{
    m_newUpgrades.remove_if(
        [&](const NewUpgrade& upgrade) { return upgrade.level == level && upgrade.type == buildingType; });
}

bool CClientShop::IsBoosterIntroduced(int32_t id) const
{
    return IsFlagSet(m_introducedBoosters, id);
}

void CClientShop::MarkBoosterIntroduced(int32_t id)
{
    SetFlag(m_introducedBoosters, id);
}

// The flags of service pets are kept by the server's id. A caller holding a pet id has to
// translate it first, as HasNewServicePetOnLevel does.
bool CClientShop::IsServicePetIntroduced(int32_t boosterPetId) const
{
    return IsFlagSet(m_introducedServicePets, boosterPetId);
}

void CClientShop::MarkServicePetIntroduced(int32_t boosterPetId)
{
    SetFlag(m_introducedServicePets, boosterPetId);
}

bool CClientShop::HasNewBoosterOnLevel(int32_t missionId) const
{
    return HasNewItemOnLevel(missionId, &LevelInfo::accelerators,
                             [this](int32_t id) { return IsBoosterIntroduced(id); });
}

bool CClientShop::HasNewServicePetOnLevel(int32_t missionId) const
{
    // The mission lists name pets by pet id, so earlier missions are compared by that id, and only
    // the flag lookup uses the translated one.
    return HasNewItemOnLevel(missionId, &LevelInfo::animals,
                             [this](int32_t petId) { return IsServicePetIntroduced(PetIdToBoosterPetId(petId)); });
}

} // namespace game::profile
