#pragma once

// The shop section's records: the catalogue read from the server dictionaries, what the
// player owns of it, and the upgrades the player has just earned.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace game::profile {

struct ShopPack {
    int32_t count = 0;
    int32_t price = 0; // diamonds
};

// One upgrade level of a building; the kinds below add their own fields.
struct UpgradeLevel {
    virtual ~UpgradeLevel() = default;

    int32_t level = 0;
    // The mission from which this level is granted.
    int32_t allowLevel = 0;
    int32_t crystals = 0;
    // Money, through the level's upgrade buttons.
    int32_t price = 0;
};

struct HouseLevel : UpgradeLevel {
    float productTime = 0.0f; // seconds
    // (product id, count) pairs.
    std::vector<std::pair<int32_t, int32_t>> inputs;
    std::vector<std::pair<int32_t, int32_t>> outputs;
};

struct DepotLevel : UpgradeLevel {
    int32_t count = 0; // boxes
};

struct WellLevel : UpgradeLevel {
    int32_t count = 0;
    int32_t fillPrice = 0;
};

struct TransportLevel : UpgradeLevel {
    int32_t count = 0;
    float speed = 0.0f;
};

// A production house, or the car, airplane, depot or well.
struct ShopBuilding {
    // The current upgrade level; 0 while not yet available.
    int32_t level = 0;
    // The building type code: the house id, or 100 to 103.
    int32_t type = 0;
    // In dictionary order; a kind's fields are reached by dynamic_cast.
    std::vector<std::unique_ptr<UpgradeLevel>> levels;
};

struct ShopProduct {
    int32_t id = 0;
    int32_t priceBuy = 0;
    int32_t priceSell = 0;
    int32_t boxCapacity = 0;
    // Bought for crystals through the airplane.
    bool special = false;
};

struct AnimalLevel {
    int32_t level = 0;
    int32_t allowLevel = 0;
    float hungryValue = 0.0f;
    float hungryThreshold = 0.0f;
    float hungrySpeed = 0.0f;
    float productionPeriod = 0.0f;
};

struct ShopAnimal {
    int32_t level = 0;
    int32_t id = 0; // pets.config id
    int32_t price = 0;
    int32_t count = 0; // service pets owned
    std::vector<AnimalLevel> levels;
    std::vector<ShopPack> packs;
};

struct ShopBooster {
    int32_t id = 0;
    int32_t price = 0;
    int32_t count = 0;
    std::vector<ShopPack> packs;
};

// The cage of one enemy kind at one level; times in seconds.
struct HunterLevel {
    int32_t level = 0;
    int32_t countParts = 0;
    float timePart = 0.0f;
    float timeCrashPart = 0.0f;
    float timeCrashAll = 0.0f;
    float holdTime = 0.0f;
};

struct ShopHunter {
    int32_t level = 1;
    // The enemy kind: 1 the bear, 2 the ferret.
    int32_t id = 0;
    std::vector<HunterLevel> levels;
};

// Extra level time for crystals.
struct BuyTimeOffer {
    int32_t id = 0;
    int32_t price = 0;
    int32_t star = 0;
};

// A building raised to a level by the player's progress, not yet told to the server.
struct NewUpgrade {
    int32_t level = 0;
    // 1 to 12 houses, 100 and 101 transports, 102 and 103 outbuildings.
    int32_t type = 0;
};

} // namespace game::profile
