#pragma once

// One goal of a level: an amount to reach, or a limit not to exceed, fed by the level's
// reports through its model. Its type's goals.config entry gives the id, text and icon.
#include "engine/core/KeyString.h"
#include "game/app/Value.h"

#include <cstdint>

namespace game {

struct LevelGoal {
    // The 1-based position in the level description.
    int32_t index = 0;
    // What the tournament model supplies; 0 for missions.
    int32_t extra = 0;
    // The goals.config entry of the type; null when the configuration lacks it.
    Value config;
    int32_t target = 0;
    int32_t value = 0;
    bool complete = false;
    // False for a limit goal.
    bool reach = true;
    // A report moved a live goal; cleared by the model.
    bool changed = false;

    LevelGoal(int index, int type, int target, int extra);

    int GetTypeId() const;
    int GetTextId() const;
    zj::core::CKeyStringStorage<88> GetIcon() const;

    bool IsComplete() const { return complete; }
    bool IsReachGoal() const { return reach; }
    bool IsChanged() const { return changed; }
    int GetTarget() const { return target; }
    // A finished goal to reach shows its target, a broken limit its limit.
    int GetShownValue() const;

    void AddValue(int amount);
    void SubtractValue(int amount, bool reEvaluate);
    // Never reopens a finished goal nor restores a broken limit.
    void SetValue(int v);
    void ClearChanged() { changed = false; }
    bool IsBefore(const LevelGoal& other) const { return GetTypeId() < other.GetTypeId(); }

private:
    // Open for a goal to reach, still met for a limit.
    bool IsLive() const { return complete != reach; }
    // A goal to reach completes once the value reaches the target, a limit breaks once the
    // value passes it; neither turns back here.
    void FollowRise();
};

} // namespace game
