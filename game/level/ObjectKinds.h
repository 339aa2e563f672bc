#pragma once

// The kinds of animals and enemies (the "id" of their "pets.config" entry) and the tests
// on them, the shop category of an item, and the level's removal of offers it already has.
#include "game/app/Value.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace game {

class CPet;

namespace profile {
struct LevelInfo;
}

// Tests on an object read its kind through CPet::GetId; a null object is of no kind.
bool IsProductionAnimal(const CPet* object);
bool IsProductionAnimalKind(int32_t kind);
bool IsBeeKind(int32_t kind);
bool IsCat(const CPet* object);
bool IsDog(const CPet* object);
bool IsBear(const CPet* object);
bool IsBearKind(int32_t kind);
bool IsFerret(const CPet* object);
bool IsEnemy(const CPet* object);
// The configuration entry's "id" is 7 or 8; lying products pass their product entry.
bool IsKind7Or8(const Value& config);

// The category of the shop window opened for an item; 0 for none.
int32_t GetShopCategory(int32_t itemId);

// count += n of an (id, count) pair.
void ShiftCount(std::pair<int32_t, int32_t>& entry, int32_t n);

// One unlock offer: a booster, or a service pet by its booster-pet id.
struct LevelOfferEntry {
    bool isBooster = false;
    int32_t boosterId = 0;
    int32_t boosterPetId = 0;
};

// Drops the offers of boosters and service pets that the level already gives; the rest
// keep their order.
void RemoveLevelOffers(std::vector<LevelOfferEntry>& entries, const profile::LevelInfo& level);

} // namespace game
