/*
 * Turns a tournament result into a bunch of earned prizes and draws the roulette slots by weight.
 * Both jobs work only on their arguments and keep nothing between calls. The draw without a random
 * source passes the game's generator to the other overload, which holds the whole algorithm and
 * can be fed fixed numbers.
 */
#include "game/profile/TournamentRewards.h"

#include "engine/core/Log.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentResult.h"
#include "platform/crt/Rand.h"

#include <cstdint>

namespace game::profile {

TournamentRewards& TournamentRewards::GetInstance()
{
    static TournamentRewards instance;
    return instance;
}

std::shared_ptr<tournament::CRewardBunch> TournamentRewards::MakeRewardBunch(const tournament::TournamentResult& result,
                                                                           int32_t type) const
{
    std::shared_ptr<tournament::CRewardBunch> bunch;
    if (!result.tournament || type < CClientTournament::kCheckpointRewardType
        || type > CClientTournament::kPlaceRewardType)
        return bunch;
    for (const tournament::RewardDescription& description : result.tournament->GetRewards()) {
        if (description.kind != type || !description.condition || !description.condition->IsSatisfied(result))
            continue;
        // Made at the first reward that is met, so the caller gets null, not an empty bunch, when
        // none is.
        if (!bunch) {
            bunch = std::make_shared<tournament::CRewardBunch>(type);
            bunch->SetResult(result);
        }
        bunch->AddPrizeSet(description);
    }
    return bunch;
}

void TournamentRewards::DrawRouletteSlots(std::vector<tournament::TournamentSlot>& out,
                                          const std::list<CClientTournament::RouletteEntry>& table) const
{
    DrawRouletteSlots(out, table, &platform::crt::rand);
}

void TournamentRewards::DrawRouletteSlots(std::vector<tournament::TournamentSlot>& out,
                                          const std::list<CClientTournament::RouletteEntry>& table,
                                          const std::function<int()>& random) const
{
    out.clear();
    // Drawn entries are erased from this copy, which keeps the slots different and the caller's
    // table whole.
    std::list<CClientTournament::RouletteEntry> left = table;
    // 64 bits: the chances are server numbers, and their sum must not overflow.
    int64_t sum = 0;
    for (const CClientTournament::RouletteEntry& entry : left)
        sum += entry.chance;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A remainder of nothing would divide by zero: the table ran out of chances.
        if (sum <= 0) {
            zj::core::GetLog().Write("roulette_check", 2,
                                     "TournamentRewards::DrawRouletteSlots. Only %d slots drawn, the remaining "
                                     "chances sum to %lld",
                                     slot, static_cast<long long>(sum));
            return;
        }
        // Walks the list taking chances off until nothing is left. With chances 50, 30 and 20 and
        // a random 160, rest is 160 % 100 = 60, then 10, then -20, so the second entry is drawn
        // and the next slot draws from a sum of 70.
        int64_t rest = random() % sum;
        for (auto entry = left.begin(); entry != left.end(); ++entry) {
            rest -= entry->chance;
            if (rest <= 0) {
                out.push_back({entry->id, 1});
                // The sum must follow the list, or the next remainder could exceed the chances
                // left and the walk would end without a pick.
                sum -= entry->chance;
                // Erasing invalidates the iterator, so the loop has to be left before it advances.
                left.erase(entry);
                break;
            }
        }
    }
}

} // namespace game::profile
