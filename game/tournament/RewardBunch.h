#pragma once

// What one tournament result earned: the prize sets of the reward descriptions it met,
// with the result value of the condition kind. It grants the prizes and writes them into
// the command that reports them. Held by a shared pointer; it keeps the tournament whose
// descriptions it points into.
#include "game/app/Value.h"
#include "game/tournament/Prizes.h"
#include "game/tournament/RewardDescription.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>

namespace game::tournament {

class CTournamentInfo;
struct TournamentResult;

// The prizes made from one description, in record order.
struct PrizeSet {
    std::list<std::pair<const PrizeRecord*, std::shared_ptr<IPrize>>> entries;
    const RewardDescription* description = nullptr;
};

class CRewardBunch {
public:
    // The condition kind the bunch answers.
    explicit CRewardBunch(int32_t kind) : m_kind(kind) {}

    // The result value of the kind ("score", "friends_left_behind" or "place"); the
    // result's tournament becomes the owner of the descriptions.
    void SetResult(const TournamentResult& result);
    // A set of the description's prizes; a record whose kind has no class is skipped with
    // a warning.
    void AddPrizeSet(const RewardDescription& description);
    void GrantAll() const;
    // The result value, then what every prize writes.
    void WriteResult(Value& out) const;

    int32_t GetKind() const { return m_kind; }
    const std::list<PrizeSet>& GetPrizeSets() const { return m_sets; }
    const Value& GetData() const { return m_data; }

private:
    std::list<PrizeSet> m_sets;
    int32_t m_kind;
    Value m_data{Value::ValueTypeObject};
    std::shared_ptr<const CTournamentInfo> m_owner;
};

} // namespace game::tournament
