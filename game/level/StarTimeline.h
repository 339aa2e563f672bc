#pragma once

// Lookups over a level's star times: how long a level may take for how many stars.
#include "game/profile/LevelInfo.h"

#include <cstdint>
#include <list>

namespace game {

// The largest time in seconds; 0 for no entries.
int32_t GetMaxStarTime(const std::list<profile::LevelInfo::StarTime>& starTimes);
// The time of the first entry with that star count; 0 when there is none.
int32_t GetStarTimeForStars(const std::list<profile::LevelInfo::StarTime>& starTimes, int32_t stars);
// The most stars among the entries whose time is at least seconds; 0 when none is.
int32_t GetStarsForTime(const std::list<profile::LevelInfo::StarTime>& starTimes, uint32_t seconds);

} // namespace game
