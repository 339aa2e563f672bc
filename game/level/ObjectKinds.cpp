/*
 * Sorts pets into roles by their numeric kind, maps shop items to categories and filters out
 * offers a level already gives. The tests on objects reduce the pet to its kind through KindOf and
 * then compare numbers; the 0 it gives for null lies in no range, so those tests answer false.
 */
#include "game/level/ObjectKinds.h"

#include "game/app/ConfigManager.h"
#include "game/level/Pet.h"
#include "game/profile/LevelInfo.h"

#include <algorithm>
#include <unordered_set>

namespace game {

namespace {

// The kind of a live object; 0 (no kind) for null.
int32_t KindOf(const CPet* object) { return object != nullptr ? object->GetId() : 0; }

bool IsFerretKind(int32_t kind) { return kind == 8 || kind == 11 || kind == 12; }
// The range is exactly the bears (7, 9, 10) together with the ferrets (8, 11, 12); a new enemy
// kind has to be entered here and in one of those two tests.
bool IsEnemyKind(int32_t kind) { return kind >= 7 && kind <= 12; }

} // namespace

bool IsProductionAnimalKind(int32_t kind) { return kind >= 1 && kind <= 4; }
bool IsBeeKind(int32_t kind) { return kind == 4; }
bool IsBearKind(int32_t kind) { return kind == 7 || kind == 9 || kind == 10; }

bool IsProductionAnimal(const CPet* object) { return IsProductionAnimalKind(KindOf(object)); }
bool IsCat(const CPet* object) { return KindOf(object) == 5; }
bool IsDog(const CPet* object) { return KindOf(object) == 6; }
bool IsBear(const CPet* object) { return IsBearKind(KindOf(object)); }
bool IsFerret(const CPet* object) { return IsFerretKind(KindOf(object)); }
bool IsEnemy(const CPet* object) { return IsEnemyKind(KindOf(object)); }

bool IsKind7Or8(const Value& config)
{
    const int32_t id = CPet::ReadConfigId(config);
    return id == 7 || id == 8;
}

// Categories do not follow the order of the ids: item 5 gives 3 while item 8 gives 2. Ids in the
// gaps, such as 13 or 99, give 0.
int32_t GetShopCategory(int32_t itemId)
{
    if (itemId >= 1 && itemId <= 3)
        return 1;
    if (itemId >= 4 && itemId <= 6)
        return 3;
    if (itemId >= 7 && itemId <= 9)
        return 2;
    if (itemId >= 10 && itemId <= 12)
        return 4;
    if (itemId >= 100 && itemId <= 103)
        return 5;
    return 0;
}

void ShiftCount(std::pair<int32_t, int32_t>& entry, int32_t n) { entry.second += n; }

void RemoveLevelOffers(std::vector<LevelOfferEntry>& entries, const profile::LevelInfo& level)
{
    const std::unordered_set<int32_t> boosters(level.accelerators.begin(), level.accelerators.end());
    const std::unordered_set<int32_t> pets(level.animals.begin(), level.animals.end());
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [&](const LevelOfferEntry& entry) {
                          // The level lists pets by pet id but an offer carries a booster-pet id,
                          // so it is converted before the lookup.
                          return entry.isBooster ? boosters.count(entry.boosterId) != 0
                                                 : pets.count(BoosterPetIdToPetId(entry.boosterPetId)) != 0;
                      }),
        entries.end());
}

} // namespace game
