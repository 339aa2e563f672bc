#pragma once

// A level's price cut on one booster or one service pet, made by the level model.
#include "game/app/Value.h"

#include <cstdint>

namespace game {

struct LevelDiscount {
    // The shop's "building_type" of the two purchase kinds.
    static constexpr int32_t kBooster = 4;
    static constexpr int32_t kServicePet = 8;

    int32_t kind = 0;
    // A booster id, or a pets.config id for a service pet.
    int32_t itemId = 0;
    // The share taken off the price (0.25 = 25 % off).
    float fraction = 0.0f;

    // "dict_id" (the booster id, or the pet's booster-pet id) and "building_type", as the
    // level start commands carry them.
    void WriteTo(Value& data) const;
    bool IsForBooster(int32_t boosterId) const { return kind == kBooster && itemId == boosterId; }
    bool IsForAnimal(int32_t petId) const { return kind == kServicePet && itemId == petId; }
    // The price through ApplyDiscount when the cut is for that booster or pet, else as given.
    int32_t ApplyToBooster(int32_t boosterId, int32_t price) const;
    int32_t ApplyToAnimal(int32_t petId, int32_t price) const;
};

} // namespace game
