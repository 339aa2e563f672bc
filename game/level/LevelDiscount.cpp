#include "game/level/LevelDiscount.h"

#include "game/app/ConfigManager.h"

namespace game {

void LevelDiscount::WriteTo(Value& data) const
{
    data["dict_id"] = kind == kBooster ? itemId : PetIdToBoosterPetId(itemId);
    data["building_type"] = kind;
}

} // namespace game
