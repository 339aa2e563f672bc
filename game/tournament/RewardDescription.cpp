/*
 * Turns one server element into a condition with its prize records, and defines how descriptions
 * sort.
 */
#include "game/tournament/RewardDescription.h"

#include "engine/core/Log.h"
#include "game/app/Value.h"
#include "game/tournament/RewardFactory.h"

namespace game::tournament {

bool RewardDescription::Load(const Value& element)
{
    kind = element["type"].AsInt();
    condition = RewardFactory::GetInstance().CreateCondition(kind);
    // Cleared before the condition is checked, so a failed load leaves no prizes from an earlier
    // one.
    prizes.clear();
    if (!condition) {
        zj::core::GetLog().Write("tournament", 2, "RewardDescription::Load. Condition type %d has no class", kind);
        return false;
    }
    condition->Load(element);
    for (const Value& prize : element["prizes"].AsList())
        prizes.push_back({prize["type"].AsInt(), prize["data"].AsInt(), prize["val"].AsInt()});
    return true;
}

bool DescriptionBefore(const RewardDescription& a, const RewardDescription& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    // Conditions are only compared when their kinds are equal; if either is missing, neither sorts
    // before the other.
    return a.condition && b.condition && a.condition->IsBefore(*b.condition);
}

} // namespace game::tournament
