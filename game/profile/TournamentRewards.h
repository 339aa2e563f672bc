#pragma once

// The tournament section's stateless service: the draw of the roulette slots.
#include "game/profile/ClientTournament.h"
#include "game/tournament/TournamentSlot.h"

#include <functional>
#include <list>
#include <vector>

namespace game::profile {

class TournamentRewards {
public:
    static constexpr int kSlotCount = 3;

    // The one service, made on first use.
    static TournamentRewards& GetInstance();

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
