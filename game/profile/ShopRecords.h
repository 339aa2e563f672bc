#pragma once

// The shop section's records of the items the player owns and the upgrades the player
// has just earned.
#include <cstdint>
#include <vector>

namespace game::profile {

struct ShopPack {
    int32_t count = 0;
    int32_t price = 0; // diamonds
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

// A building raised to a level by the player's progress, not yet told to the server.
struct NewUpgrade {
    int32_t level = 0;
    // 1 to 12 houses, 100 and 101 transports, 102 and 103 outbuildings.
    int32_t type = 0;
};

} // namespace game::profile
