/*
 * Writes a level's price cut into command data and applies it to prices, which pass through
 * unchanged when kind or id differs.
 */
#include "game/level/LevelDiscount.h"

#include "game/app/ConfigManager.h"
#include "game/profile/ClientShop.h"

namespace game {

void LevelDiscount::WriteTo(Value& data) const
{
    // Kinds other than kBooster take the pet id conversion.
    data["dict_id"] = kind == kBooster ? itemId : PetIdToBoosterPetId(itemId);
    data["building_type"] = kind;
}

int32_t LevelDiscount::ApplyToBooster(int32_t boosterId, int32_t price) const
{
    return IsForBooster(boosterId) ? profile::ApplyDiscount(price, fraction) : price;
}

int32_t LevelDiscount::ApplyToAnimal(int32_t petId, int32_t price) const
{
    return IsForAnimal(petId) ? profile::ApplyDiscount(price, fraction) : price;
}

} // namespace game
