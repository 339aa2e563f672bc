#pragma once

// The tournament section's stateless service: the reward bunches of a result and the draw
// of the roulette slots.
#include "game/profile/ClientTournament.h"
#include "game/tournament/TournamentSlot.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace game::tournament {
class CRewardBunch;
struct TournamentResult;
} // namespace game::tournament

namespace game::profile {

class TournamentRewards {
public:
    static constexpr int kSlotCount = 3;

    // The one service, made on first use.
    static TournamentRewards& GetInstance();

    // The prizes of every reward of that type in the result's tournament whose condition
    // the result meets, in the tournament's order, under the result value; empty without a
    // tournament, for a type outside 1 to 3 or when none is met.
    std::shared_ptr<tournament::CRewardBunch> MakeRewardBunch(const tournament::TournamentResult& result,
                                                              int32_t type) const;

    // Three different entries of the table, each at level 1, drawn by weight with the
    // game's random generator; the table itself is not changed. The draw stops short, with
    // a warning, once the chances left sum to nothing.
    void DrawRouletteSlots(std::vector<tournament::TournamentSlot>& out,
                           const std::list<CClientTournament::RouletteEntry>& table) const;
    // The same with the random numbers (0 to 32767) from random.
    void DrawRouletteSlots(std::vector<tournament::TournamentSlot>& out,
                           const std::list<CClientTournament::RouletteEntry>& table,
                           const std::function<int()>& random) const;
};

} // namespace game::profile
