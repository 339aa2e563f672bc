#pragma once

// What the game remembers of the level being started, across the screens that follow it:
// the briefing fills it when a level starts, the finish window compares the new stars with
// it, and the map focuses on its mission. One record for the whole program, made on first
// use.
#include <cstdint>
#include <set>

namespace game {

struct LevelStartSnapshot {
    // -1 until a level starts.
    int32_t missionId = -1;
    // The player's stars on that level before this play.
    int32_t starsBefore = 0;
    // The player's total stars when the level started; -1 until then.
    int32_t profileCounter = -1;
    // Levels the map showed closed, which play their unlock animation when first shown open.
    std::set<int32_t> levelIds;

    void AddPendingUnlock(int32_t level) { levelIds.insert(level); }
    bool HasPendingUnlock(int32_t level) const { return levelIds.count(level) != 0; }
    void RemovePendingUnlock(int32_t level) { levelIds.erase(level); }

    // The start screen sent a new player straight into the first level.
    void SetTutorialStartedFromStart(bool started) { tutorialStartedFromStart = started; }
    bool IsTutorialStartedFromStart() const { return tutorialStartedFromStart; }

    bool tutorialStartedFromStart = false;
};

LevelStartSnapshot& GetLevelStartSnapshot();

} // namespace game
