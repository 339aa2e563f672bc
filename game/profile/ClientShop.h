#pragma once

// The profile's shop section: the catalogue of houses, special buildings, products,
// animals, boosters, cages and level-time offers read from the server dictionaries once
// after each reset, what the player owns of it from the profile answer, the star exchange
// rate and the upgrades earned since the last mission result.
#include "game/profile/ClientBase.h"
#include "game/profile/ShopRecords.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace game {
struct LevelDiscount;
}

namespace game::profile {

class CClientShop : public CClientBase {
public:
    static constexpr int kProfileCommand = 2;
    // Building type codes of the four special buildings.
    static constexpr int32_t kCar = 100;
    static constexpr int32_t kAirplane = 101;
    static constexpr int32_t kDepot = 102;
    static constexpr int32_t kWell = 103;

    explicit CClientShop(CProtocol* protocol);

    // Reads the catalogue while it is needed and the dictionaries are an object.
    void Update() override;
    // The owned counts and levels of the profile answer.
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // Empties the catalogue; the new upgrades and the exchange rate stay.
    void Reset() override;
    // The catalogue from the dictionaries; false, with nothing read, when they are not an
    // object.
    bool ReadDictionaries(const Value& dictionaries);

    std::list<ShopBooster>& GetBoosters() { return m_boosters; }
    std::list<ShopAnimal>& GetAnimals() { return m_animals; }
    const std::list<ShopBuilding>& GetHouses() const { return m_houses; }
    const std::list<ShopProduct>& GetProducts() const { return m_products; }
    const std::list<ShopHunter>& GetHunters() const { return m_hunters; }
    const std::list<BuyTimeOffer>& GetBuyTimeOffers() const { return m_buyTimeOffers; }

    // The lookups give the first match from the front, null when the shop has none.
    ShopBooster* FindBooster(int32_t id);
    ShopAnimal* FindAnimal(int32_t petId);
    // The record of that level in the animal's level list.
    AnimalLevel* FindAnimalLevel(int32_t petId, int32_t level);
    // 100 to 103 the special buildings, any other code the house of that id.
    ShopBuilding* GetUpgradeLevels(int32_t buildingType);
    TransportLevel* FindCarLevel(int32_t level);
    TransportLevel* FindAirplaneLevel(int32_t level);
    DepotLevel* FindDepotLevel(int32_t level);
    ShopProduct* FindProduct(int32_t id);
    // False for a product the shop does not have.
    bool IsSpecialProduct(int32_t id);
    ShopHunter* FindHunter(int32_t id);
    BuyTimeOffer* FindBuyTimeOffer(int32_t star);

    // Sends "change_booster_count" or "change_service_pet_count" with the change, then
    // adds it; nothing for an item the shop does not have.
    void ChangeBoosterCount(int32_t id, int32_t change);
    void ChangeServicePetCount(int32_t petId, int32_t change);

    // The item's diamond price after the level's discount (none when null); 0 for an item
    // the shop does not have.
    int32_t GetBoosterPrice(int32_t id, const LevelDiscount* discount);
    int32_t GetPetPrice(int32_t petId, const LevelDiscount* discount);
    // Whether the balances cover the discounted price ("no_diamonds" when short); spends
    // nothing. Statistics see a pack of 0 when they do.
    bool CanBuyBooster(int32_t id, const LevelDiscount* discount);
    bool CanBuyPet(int32_t petId, const LevelDiscount* discount);

    // The purchases spend diamonds, change the local data at once and queue the server's
    // command; false, with nothing spent, changed or sent, when the item is unknown, the
    // price is negative or the balances are short.
    bool BuyUpgrade(int32_t buildingType);
    bool BuyBoosterPack(int32_t id, const ShopPack& pack);
    bool BuyPetPack(int32_t petId, const ShopPack& pack);
    // Takes one owned item; false when there is none.
    bool UseBooster(int32_t id);
    bool UsePet(int32_t petId);
    // Bought and used at once: the count stays.
    bool BuyAndUseBooster(int32_t id, const LevelDiscount* discount);
    bool BuyAndUsePet(int32_t petId, const LevelDiscount* discount);
    // The special products among the ids, each as often as named; the spend is made (and
    // announced) even when none is special.
    bool BuyProductsForCrystals(std::vector<int32_t> ids);
    // The level-time offer of that star, for the mission.
    bool BuyLevelTime(int32_t star, int32_t missionId);
    // dictType 1 a booster id, 2 a booster-pet id.
    bool SendItemUsed(int32_t dictType, int32_t dictId);

    // Grants the building the highest level whose allow level the mission has reached.
    void UnlockBuildingLevels(int32_t missionId, ShopBuilding& building);
    // Houses in list order, then the well, depot, car and airplane.
    void UnlockUpgradesForLevel(int32_t missionId);
    // Removes every entry equal to the pair.
    void RemoveNewUpgrade(int32_t level, int32_t buildingType);
    void ClearNewUpgrades() { m_newUpgrades.clear(); }

    // An id outside the flag sets reads as introduced and cannot be marked.
    bool IsBoosterIntroduced(int32_t id) const;
    void MarkBoosterIntroduced(int32_t id);
    bool IsServicePetIntroduced(int32_t boosterPetId) const;
    void MarkServicePetIntroduced(int32_t boosterPetId);
    // Whether the mission brings an item not yet introduced that no earlier mission had.
    bool HasNewBoosterOnLevel(int32_t missionId) const;
    bool HasNewServicePetOnLevel(int32_t missionId) const;

    // Diamonds per star (the constant "exchange_real_stars"); 0 until it is known.
    int32_t GetStarExchangeRate() const { return m_starExchangeRate; }
    void SetStarExchangeRate(int32_t rate) { m_starExchangeRate = rate; }
    // The full span of the buy-level-time progress bar ("buy_level_time_duration").
    int32_t GetLevelTimeDuration() const { return m_levelTimeDuration; }

    bool HasNewUpgrades() const { return !m_newUpgrades.empty(); }
    // In the order the raises happened; readers take entries from the front.
    std::list<NewUpgrade>& GetNewUpgrades() { return m_newUpgrades; }
    const std::list<NewUpgrade>& GetNewUpgrades() const { return m_newUpgrades; }

private:
    void ReadHouses(const Value& rows);
    void ReadOutbuildings(const Value& rows);
    void ReadTransports(const Value& rows);
    void ReadProducts(const Value& rows);
    void ReadAnimals(const Value& pets, const Value& servicePets);
    void ReadBoosters(const Value& rows);
    void ReadHunters(const Value& rows);
    void ReadConstants(const Value& rows);
    void ReadBuyTimeOffers(const Value& rows);
    void ApplyPurchasedItems(const Value& items);
    ShopBuilding* FindHouse(int32_t id);
    // The animal of a service pet's pets.config id, or null.
    ShopAnimal* FindServicePet(int32_t petId);
    // Whether the balances cover price, with notice when short; report as below.
    bool CanPayDiamonds(int32_t price, const std::function<void(int32_t, int32_t)>& report);
    // Spends price diamonds with notice; report gets (bought part, game part) when the
    // balances cover the price, before the spend or, with reportAfter, after it.
    bool PayDiamonds(int32_t price, const std::function<void(int32_t, int32_t)>& report, bool reportAfter = false);

    std::list<ShopBuilding> m_houses;
    ShopBuilding m_well;
    ShopBuilding m_depot;
    ShopBuilding m_car;
    ShopBuilding m_airplane;
    std::list<ShopProduct> m_products;
    std::list<ShopAnimal> m_animals;
    std::list<ShopHunter> m_hunters;
    bool m_dictionariesNeeded = true;
    std::list<ShopBooster> m_boosters;
    std::list<BuyTimeOffer> m_buyTimeOffers;
    int32_t m_starExchangeRate = 0;
    int32_t m_levelTimeDuration = 0;
    std::list<NewUpgrade> m_newUpgrades;
    // By booster id and by booster-pet id.
    std::bitset<7> m_introducedBoosters;
    std::bitset<4> m_introducedServicePets;
};

// The record of that level number in a building's level list, or null.
UpgradeLevel* FindUpgradeLevel(const std::vector<std::unique_ptr<UpgradeLevel>>& levels, int32_t level);
// Through the profile's shop: the allow level of level 1, and the crystals of a level, of
// the building with that type code; 0 for other codes and without a shop or a record.
int32_t GetUpgradeUnlockLevel(int32_t buildingType);
int32_t GetUpgradeLevelCrystals(int32_t buildingType, int32_t level);

// The shop commands' "building_type" and "dict_id" of a building type code; false for a
// code that names no building.
bool GetServerBuildingItem(int32_t buildingType, int32_t& serverType, int32_t& dictId);

// The price with the share fraction taken off, truncated towards zero; never below 1 once
// cut to 0.
int32_t ApplyDiscount(int32_t price, float fraction);

} // namespace game::profile
