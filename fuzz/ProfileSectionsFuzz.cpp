// The server's dictionaries and profile answer as the info and levels sections read
// them: the input is one JSON object {"dicts": ..., "answer": ...}. Afterwards the
// sections' lookups run over what was read, and their invariants hold.
#include "game/app/Value.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/Profile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds one JSON input to the info and levels sections of a profile kept between runs. Both are
// reset, then given the dictionaries, then the answer, and the checks read the state this leaves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static game::CProfile* profile = new game::CProfile();
    game::profile::CClientInfo& info = *profile->GetInfoClient();
    game::profile::CClientLevels& levels = *profile->GetLevelsClient();
    info.Reset();
    levels.Reset();
    const game::Value input = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    const game::Value& answer = input["answer"];
    info.ReadConstants(input["dicts"]);
    levels.ReadDictionaries(input["dicts"]);
    game::Value part(game::Value::ValueTypeObject);
    part["part"] = "cash";
    // The casts give both list elements the same pointer type, which the braced list needs. Each
    // section takes the same answer twice, as reply 2 and as reply 13 with the "cash" part, and is
    // then updated.
    for (game::profile::CClientBase* section : {static_cast<game::profile::CClientBase*>(&info),
                                                static_cast<game::profile::CClientBase*>(&levels)}) {
        section->ProcessResponse(2, game::Value(), answer);
        section->ProcessResponse(13, part, answer);
        section->Update();
    }
    const game::profile::CClientInfo::UserProfileInfo& block = info.GetUserProfileInfo();
    // The diamonds shown must match both balances added together: 5 from the game and 7 purchased
    // give 12.
    if (block.diamonds != game::profile::SaturatedSum(info.GetBalance().game, info.GetBalance().purchased)
        || info.GetTimeToNextLife() < 0)
        __builtin_trap();
    for (const auto& [index, blocker] : levels.GetBlockers()) {
        if (blocker.keySlots.size() > 3)
            __builtin_trap(); // three friends at most
    }
    const game::profile::LevelInfo* last = levels.GetLastUnlockedLevel();
    // With no unlocked level the probes centre on 1 and cover -1 to 3, so zero and negative ids
    // are tried too; a last level of 10 gives 8 to 12.
    const int32_t around = last ? last->missionId : 1;
    for (int32_t level = around - 2; level <= around + 2; ++level) {
        levels.IsInCurrentRange(level);
        levels.IsBehindLockedBlocker(level);
        levels.GetBlockerCurrent(level);
        levels.GetFirstMissionOfHouse(level);
        levels.GetFirstMissionOfAccelerator(level);
        levels.GetFirstMissionOfBoosterPet(level);
    }
    info.FindDailyBonus(info.GetDailyBonusState().lastDay);
    info.HasActiveDiscount();
    return 0;
}
