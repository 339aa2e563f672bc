// The tournament records over server data: a "tournaments" row with its target and
// reward rows as the tournament description takes them, and the "tournament" object of
// the tournament answer as the running tournament reads it. The input is one JSON object
// {"tournament", "targets": [...], "prizes": [...], "state", "scores": [...], "upgrades":
// [...]}. Every reward kept has a condition, every prize set holds only made prizes, and
// the slots stay within their bound.
#include "game/app/Value.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void CheckRewards(const std::shared_ptr<game::tournament::CTournamentInfo>& tournament,
                  const game::tournament::CCurrentTournamentData& state)
{
    const game::tournament::TournamentResult result(state);
    for (const game::tournament::RewardDescription& reward : tournament->GetRewards()) {
        if (!reward.condition || reward.condition->GetKind() != reward.kind)
            __builtin_trap();
        reward.condition->IsSatisfied(result);
        reward.condition->Describe();
        game::tournament::CRewardBunch bunch(reward.kind);
        bunch.SetResult(result);
        bunch.AddPrizeSet(reward);
        for (const game::tournament::PrizeSet& set : bunch.GetPrizeSets()) {
            for (const auto& entry : set.entries) {
                if (!entry.second || entry.first->type != entry.second->GetKind())
                    __builtin_trap();
                entry.second->GetIcons();
            }
        }
        game::Value out(game::Value::ValueTypeObject);
        bunch.WriteResult(out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const game::Value input = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    auto tournament = std::make_shared<game::tournament::CTournamentInfo>(input["tournament"]);
    for (const game::Value& row : input["targets"].AsList())
        tournament->AddTarget(row);
    for (const game::Value& row : input["prizes"].AsList())
        tournament->AddReward(row);

    game::tournament::CCurrentTournamentData state;
    state.Load(input["state"]);
    if (state.GetSlots().size() > game::tournament::CCurrentTournamentData::kMaxSlots)
        __builtin_trap();
    state.SetTournament(tournament);
    for (const game::Value& score : input["scores"].AsList())
        state.AddGameScore(score.AsInt());
    if (state.GetBestScore() < state.GetPreviousBestScore())
        __builtin_trap();
    for (const game::Value& index : input["upgrades"].AsList())
        state.UpgradeSlot(index.AsInt());
    state.DescribeSlots();
    CheckRewards(tournament, state);
    return 0;
}
