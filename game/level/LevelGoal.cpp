/*
 * Tracks one goal's progress with two flags: reach tells a goal to reach from a limit, and
 * complete differs from reach as long as the goal is undecided.
 */
#include "LevelGoal.h"

#include "game/app/ConfigManager.h"

namespace game {

namespace {

bool IsLimitType(int typeId)
{
    switch (typeId) {
    case 28: // products lost
    case 29: // production animals died
    case 34: // money spent beyond the running total
    case 36: // car trips
    case 37: // production animals landed
        return true;
    default:
        return false;
    }
}

} // namespace

LevelGoal::LevelGoal(int index_, int type, int target_, int extra_)
    : index(index_), extra(extra_), config(CConfigManager::GetInstance()->GetGoal(type)), target(target_)
{
    reach = !IsLimitType(GetTypeId());
    // A limit starts out met and a goal to reach starts open, so both begin live.
    complete = !reach;
}

int LevelGoal::GetTypeId() const { return config["id"].AsInt(); }

int LevelGoal::GetTextId() const { return config["text"].AsInt(); }

zj::core::CKeyStringStorage<88> LevelGoal::GetIcon() const
{
    zj::core::CKeyStringStorage<88> icon;
    icon.Assign(zj::core::CKeyString::kNarrow, config["icon"].AsString().c_str());
    return icon;
}

int LevelGoal::GetShownValue() const { return complete == reach ? target : value; }

void LevelGoal::AddValue(int amount)
{
    value += amount;
    // Tested before FollowRise, so the report that finishes a goal or breaks a limit still counts
    // as a change.
    if (IsLive())
        changed = true;
    FollowRise();
}

void LevelGoal::SubtractValue(int amount, bool reEvaluate)
{
    value -= amount;
    if (!reEvaluate) {
        changed = true;
        return;
    }
    if (!IsLive())
        changed = true;
    if (reach) {
        if (value < target)
            complete = false;
    } else if (value <= target) {
        // Unlike FollowRise, this can restore a limit: with target 3 and value 4, subtracting 1
        // gives 3 and the limit is met again.
        complete = true;
    }
}

void LevelGoal::SetValue(int v)
{
    changed = false;
    value = v;
    FollowRise();
}

void LevelGoal::FollowRise()
{
    if (reach) {
        if (value >= target)
            complete = true;
    } else if (value > target) {
        complete = false;
    }
}

} // namespace game
