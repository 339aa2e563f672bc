#pragma once

// The profile's shop section: the boosters and service pets the player owns, the star
// exchange rate and the upgrades earned since the last mission result. It takes part in
// the protocol's updates, answers and resets; its dictionaries and commands come with its
// content.
#include "game/profile/ClientBase.h"
#include "game/profile/ShopRecords.h"

#include <cstdint>
#include <list>

namespace game::profile {

class CClientShop : public CClientBase {
public:
    explicit CClientShop(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    void ProcessResponse(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) override {}
    void Reset() override {}

    std::list<ShopBooster>& GetBoosters() { return m_boosters; }
    std::list<ShopAnimal>& GetAnimals() { return m_animals; }
    // Null when the shop has no such item.
    ShopBooster* FindBooster(int32_t id);
    ShopAnimal* FindAnimal(int32_t petId);
    // The record of that level in the animal's level list.
    AnimalLevel* FindAnimalLevel(int32_t petId, int32_t level);

    // Sends "change_booster_count" or "change_service_pet_count" with the change, then
    // adds it; nothing for an item the shop does not have.
    void ChangeBoosterCount(int32_t id, int32_t change);
    void ChangeServicePetCount(int32_t petId, int32_t change);

    // Diamonds per star (the constant "exchange_real_stars"); 0 until it is known.
    int32_t GetStarExchangeRate() const { return m_starExchangeRate; }
    void SetStarExchangeRate(int32_t rate) { m_starExchangeRate = rate; }

    bool HasNewUpgrades() const { return !m_newUpgrades.empty(); }
    // In the order the raises happened; readers take entries from the front.
    std::list<NewUpgrade>& GetNewUpgrades() { return m_newUpgrades; }
    const std::list<NewUpgrade>& GetNewUpgrades() const { return m_newUpgrades; }

private:
    std::list<ShopAnimal> m_animals;
    std::list<ShopBooster> m_boosters;
    int32_t m_starExchangeRate = 0;
    std::list<NewUpgrade> m_newUpgrades;
};

} // namespace game::profile
