#pragma once

// Lookups over a level's star times: how long a level may take for how many stars.
#include "game/profile/LevelInfo.h"

#include <cstdint>
#include <list>
#include <vector>

namespace game {

namespace ui {
class CProgressBar;
}

// The largest time in seconds; 0 for no entries.
int32_t GetMaxStarTime(const std::list<profile::LevelInfo::StarTime>& starTimes);
// The time of the first entry with that star count; 0 when there is none.
int32_t GetStarTimeForStars(const std::list<profile::LevelInfo::StarTime>& starTimes, int32_t stars);
// The most stars among the entries whose time is at least seconds; 0 when none is.
int32_t GetStarsForTime(const std::list<profile::LevelInfo::StarTime>& starTimes, uint32_t seconds);

// The star time bars of the level screen and the result window: the 3-star bar empties
// first, each later bar over its own star interval.
struct StarTimeline {
    // The 3-star bar first; the widgets' owner keeps them.
    std::vector<ui::CProgressBar*> stars;
    // Seconds for 3, 2 and 1 stars; 0 where the level has none.
    std::vector<float> thresholds;
    // The level's length in seconds.
    float total = 0.0f;

    // Every bar gets the maximum 1.
    void Setup(const std::vector<ui::CProgressBar*>& widgets, const std::list<profile::LevelInfo::StarTime>& starTimes);
    void Update(uint32_t remainingMs);
    // The fill of bar index at c seconds used; for tests and the result window.
    float GetFill(size_t index, float used) const;
};

} // namespace game
