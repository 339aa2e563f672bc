#include "game/profile/ClientShop.h"

#include "game/app/Events.h"
#include "game/level/LevelDiscount.h"

namespace game::profile {
namespace {

void SendCountEvent(const char* name, int32_t buildingType, int32_t id, int32_t change)
{
    Value event = MakeEvent(name);
    EventParam(event, "building_type") = buildingType;
    EventParam(event, "dict_id") = id;
    EventParam(event, "count") = change;
    SendEvent(event);
}

} // namespace

ShopBooster* CClientShop::FindBooster(int32_t id)
{
    for (ShopBooster& booster : m_boosters) {
        if (booster.id == id)
            return &booster;
    }
    return nullptr;
}

ShopAnimal* CClientShop::FindAnimal(int32_t petId)
{
    for (ShopAnimal& animal : m_animals) {
        if (animal.id == petId)
            return &animal;
    }
    return nullptr;
}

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

} // namespace game::profile
