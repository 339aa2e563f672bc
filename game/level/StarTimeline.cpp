#include "StarTimeline.h"

#include <algorithm>

namespace game {

int32_t GetMaxStarTime(const std::list<profile::LevelInfo::StarTime>& starTimes)
{
    int32_t most = 0;
    for (const profile::LevelInfo::StarTime& entry : starTimes)
        most = std::max(most, entry.seconds);
    return most;
}

int32_t GetStarTimeForStars(const std::list<profile::LevelInfo::StarTime>& starTimes, int32_t stars)
{
    for (const profile::LevelInfo::StarTime& entry : starTimes)
        if (entry.stars == stars)
            return entry.seconds;
    return 0;
}

int32_t GetStarsForTime(const std::list<profile::LevelInfo::StarTime>& starTimes, uint32_t seconds)
{
    int32_t most = 0;
    for (const profile::LevelInfo::StarTime& entry : starTimes)
        // A negative time is never reached; comparing in 64 bits keeps a large elapsed
        // time from wrapping into a small one.
        if (static_cast<int64_t>(entry.seconds) >= static_cast<int64_t>(seconds))
            most = std::max(most, entry.stars);
    return most;
}

} // namespace game
