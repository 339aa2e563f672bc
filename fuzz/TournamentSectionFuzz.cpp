// The server data the tournament section reads: the input is one JSON object {"dicts",
// "answer", "state", "request", "leaderboard", "upgrades": [...]} with the dictionaries,
// the profile answer (2), the tournament state (7) and a leaderboard answer (8) with its
// request. Afterwards the section's queries and actions run over what was read, and their
// invariants hold.
#include "game/app/Value.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/Profile.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/tournament/CurrentTournamentData.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // A profile of the run's own: the deferred commands of its actions go with it.
    game::CProfile profile;
    game::profile::CClientTournament& section = *profile.GetTournamentClient();
    const game::Value input = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    section.ReadDictionaries(input["dicts"]);
    section.ProcessResponse(2, game::Value(), input["answer"]);
    if (input.HasKey("state"))
        section.ProcessResponse(game::profile::CClientTournament::kStateCommand, game::Value(), input["state"]);
    section.ProcessResponse(game::profile::CClientTournament::kLeaderboardCommand, input["request"],
                            input["leaderboard"]);
    section.Update();
    if (section.GetTimeLeft() < 0 || section.GetStartDelayLeft() < 0 || section.GetTimeToNextTournament() < 0)
        __builtin_trap();
    if (section.HasTournament() != (section.GetCurrentTournament() != nullptr))
        __builtin_trap();
    for (int32_t index = -1; index < 4; ++index) {
        const game::profile::CClientTournament::TimeSlot* slot = section.GetSlot(index);
        if (slot && (slot->keys < 0 || slot->time < 0))
            __builtin_trap(); // prices and times are never negative
    }
    for (const auto& entry : section.GetRouletteTable()) {
        for (const auto& level : entry.levels) {
            if (level.real < 0 || section.FindRouletteLevel(entry.id, level.level) == nullptr)
                __builtin_trap();
        }
    }
    for (const game::Value& index : input["upgrades"].AsList())
        section.UpgradeSlot(index.AsInt());
    section.CanPlay();
    section.IsAvailable();
    section.CheckState();
    section.TakeNextReward();
    section.RollRoulette();
    section.PlayNow();
    section.SendTournamentSeen(1);
    section.SubmitScore(input["score"].AsInt(), 1);
    game::GetTournamentLeaderboards().Clear();
    return 0;
}
