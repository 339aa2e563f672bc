// The server's shop dictionaries and profile answer as the shop section reads them, a
// tournament row and target row as their readers take them, and a roulette table as the
// slot draw takes it: the input is one JSON object {"dicts", "answer", "tournament",
// "target", "roulette": [{"id", "chance"}], "seed"}. Afterwards the section's lookups run
// over what was read, and the invariants hold.
#include "game/app/Value.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/LevelInfo.h"
#include "game/profile/Profile.h"
#include "game/profile/TournamentRewards.h"
#include "platform/crt/Rand.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace {

void CheckShop(game::profile::CClientShop& shop, bool read)
{
    if (read && shop.GetAnimals().size() != 12)
        __builtin_trap();
    for (const game::profile::ShopBuilding& house : shop.GetHouses()) {
        if (house.type < 1 || house.type > 12 || shop.GetUpgradeLevels(house.type) == nullptr)
            __builtin_trap(); // only the twelve houses, never shadowed
    }
    for (int32_t level = 0; level <= 3; ++level) {
        shop.FindCarLevel(level);
        shop.FindAirplaneLevel(level);
        shop.FindDepotLevel(level);
        shop.FindAnimalLevel(5, level);
    }
    for (int32_t id = -1; id <= 13; ++id) {
        shop.FindProduct(id);
        shop.IsSpecialProduct(id);
        shop.FindHunter(id);
        shop.FindBuyTimeOffer(id);
        shop.FindBooster(id);
    }
}

void Draw(const game::Value& rows, unsigned int seed)
{
    std::list<game::profile::CClientTournament::RouletteEntry> table;
    for (const game::Value& row : rows.AsList())
        table.push_back({row["id"].AsInt(), row["chance"].AsInt(), {}});
    platform::crt::srand(seed);
    std::vector<game::tournament::TournamentSlot> slots;
    game::profile::TournamentRewards::GetInstance().DrawRouletteSlots(slots, table);
    if (slots.size() > 3 || slots.size() > table.size())
        __builtin_trap();
    for (const game::tournament::TournamentSlot& slot : slots) {
        if (slot.level != 1)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static game::CProfile* profile = new game::CProfile();
    game::profile::CClientShop& shop = *profile->GetShopClient();
    shop.Reset();
    const game::Value input = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    const bool read = shop.ReadDictionaries(input["dicts"]);
    shop.ProcessResponse(2, game::Value(), input["answer"]);
    CheckShop(shop, read);

    game::profile::LevelInfo level;
    game::profile::ReadTournamentLevelInfo(input["tournament"], level);
    if (level.multiplier != 100 || level.sceneName != "Game_Tournament")
        __builtin_trap();
    game::profile::TournamentTarget target;
    game::profile::ReadTournamentTarget(input["target"], target);

    Draw(input["roulette"], static_cast<unsigned int>(input["seed"].AsInt()));
    return 0;
}
