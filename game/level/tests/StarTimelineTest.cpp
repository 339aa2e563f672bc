#include "game/level/StarTimeline.h"

#include <gtest/gtest.h>

#include <list>

namespace game {
namespace {

using Times = std::list<profile::LevelInfo::StarTime>;

const Times kLevel = {{120, 1}, {90, 2}, {60, 3}};

TEST(StarTimelineTest, MaxTimeAndTimeForStars)
{
    EXPECT_EQ(GetMaxStarTime(kLevel), 120);
    EXPECT_EQ(GetMaxStarTime(Times{{60, 3}, {150, 1}, {90, 2}}), 150);
    EXPECT_EQ(GetMaxStarTime(Times{}), 0);

    EXPECT_EQ(GetStarTimeForStars(kLevel, 3), 60);
    EXPECT_EQ(GetStarTimeForStars(kLevel, 1), 120);
    EXPECT_EQ(GetStarTimeForStars(kLevel, 4), 0);
    EXPECT_EQ(GetStarTimeForStars(Times{}, 1), 0);
    // The first entry of a star count wins.
    EXPECT_EQ(GetStarTimeForStars(Times{{80, 2}, {70, 2}}, 2), 80);
}

TEST(StarTimelineTest, StarsForElapsedSeconds)
{
    struct Case {
        Times times;
        uint32_t seconds;
        int32_t stars;
    };
    const Case cases[] = {
        {kLevel, 0, 3},
        {kLevel, 55, 3},
        {kLevel, 60, 3},
        {kLevel, 61, 2},
        {kLevel, 90, 2},
        {kLevel, 95, 1},
        {kLevel, 120, 1},
        {kLevel, 121, 0},
        {kLevel, 0xFFFFFFFFu, 0},
        {Times{}, 10, 0},
        {Times{{60, 3}, {60, 2}, {120, 1}}, 60, 3},
        {Times{{-5, 3}, {120, 1}}, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStarsForTime(c.times, c.seconds), c.stars) << c.seconds << " s over " << c.times.size();
}

} // namespace
} // namespace game
