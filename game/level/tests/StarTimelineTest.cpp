/*
 * Checks how a level's star times, given in seconds, become a star count for the time used and the
 * fill of three bars for the time left. The list functions are called directly with small lists,
 * while the bar tests run Setup and then Update through a fixture that owns the bars. Update takes
 * remaining milliseconds, so the time used is the longest star time minus what is left, and Setup
 * has to come first to provide that length.
 */
#include "game/level/StarTimeline.h"

#include "game/ui/ProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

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
    // A limit includes its own second: 60 still earns 3 stars and 61 drops to 2. The largest
    // uint32_t would turn into -1 if narrowed to a signed int and look like a very fast run, and
    // the limit of -5 would become huge if compared as unsigned, so both rows pin down the
    // comparison.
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

// Three bars, the 3-star bar first, over the remaining milliseconds.
class StarBarsTest : public testing::Test {
protected:
    std::vector<float> Fills(const Times& times, uint32_t remainingMs)
    {
        timeline.Setup(Bars(), times);
        timeline.Update(remainingMs);
        std::vector<float> fills;
        for (const zj::misc::CRefPtr<ui::CProgressBar>& bar : m_bars)
            fills.push_back(bar->GetValue());
        return fills;
    }
    std::vector<ui::CProgressBar*> Bars()
    {
        std::vector<ui::CProgressBar*> bars;
        for (const zj::misc::CRefPtr<ui::CProgressBar>& bar : m_bars)
            bars.push_back(bar.get());
        return bars;
    }

    StarTimeline timeline;

private:
    std::vector<zj::misc::CRefPtr<ui::CProgressBar>> m_bars{zj::misc::CRefPtr<ui::CProgressBar>(new ui::CProgressBar),
        zj::misc::CRefPtr<ui::CProgressBar>(new ui::CProgressBar), zj::misc::CRefPtr<ui::CProgressBar>(new ui::CProgressBar)};
};

TEST_F(StarBarsTest, EachBarEmptiesOverItsOwnStarInterval)
{
    // A bar's fill is the unused part of its interval. With 45000 ms left 75 s are used, so the
    // 2-star bar over 60..90 shows (90 - 75) / 30 = 0.5, the 3-star bar is empty and the 1-star
    // bar is still full.
    const struct {
        uint32_t remainingMs;
        std::vector<float> fills;
    } cases[] = {
        {120000, {1, 1, 1}},
        {90000, {0.5f, 1, 1}}, // 30 s used of the 3-star bar's 0..60
        {60000, {0, 1, 1}},
        {45000, {0, 0.5f, 1}},
        {30000, {0, 0, 1}},
        {0, {0, 0, 0}},
        // More left than the level's length: still full.
        {150000, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<float> fills = Fills(kLevel, c.remainingMs);
        ASSERT_EQ(fills.size(), c.fills.size());
        for (size_t i = 0; i < fills.size(); ++i)
            EXPECT_NEAR(fills[i], c.fills[i], 1e-5f) << c.remainingMs << " ms, bar " << i;
    }
    // Thresholds follow the bars, 3 stars first, although kLevel lists 1 star first.
    EXPECT_EQ(timeline.thresholds, (std::vector<float>{60, 90, 120}));
    EXPECT_EQ(timeline.total, 120.0f);
    for (ui::CProgressBar* bar : Bars())
        EXPECT_EQ(bar->GetMaxValue(), 1.0f);
}

TEST_F(StarBarsTest, EqualOrMissingTimesGiveNumbers)
{
    const struct {
        Times times;
        uint32_t remainingMs;
        std::vector<float> fills;
    } cases[] = {
        // 3 and 2 stars both at 60 s: the 2-star bar is full until 60 s are used.
        {Times{{120, 1}, {60, 2}, {60, 3}}, 90000, {0.5f, 1, 1}},
        {Times{{120, 1}, {60, 2}, {60, 3}}, 50000, {0, 0, 10.0f / 12.0f}},
        // No 2-star time: that bar stays empty and the 1-star bar spans 0..120.
        {Times{{120, 1}, {60, 3}}, 90000, {0.5f, 0, 0.75f}},
        // No times at all.
        {Times{}, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<float> fills = Fills(c.times, c.remainingMs);
        for (size_t i = 0; i < fills.size(); ++i) {
            // Equal times make an interval of no length and an empty list a total of 0, where a
            // plain division would be 0 / 0.
            EXPECT_FALSE(std::isnan(fills[i])) << c.remainingMs << " ms, bar " << i;
            EXPECT_NEAR(fills[i], c.fills[i], 1e-5f) << c.remainingMs << " ms, bar " << i;
        }
    }
}

TEST(StarTimelineTest, WithoutBarsNothingHappens)
{
    StarTimeline timeline;
    timeline.Setup({}, kLevel);
    timeline.Update(1000);
    timeline.Setup({nullptr, nullptr}, kLevel);
    timeline.Update(1000);
    // The length is taken from the times even when both bars are null.
    EXPECT_EQ(timeline.total, 120.0f);
}

} // namespace
} // namespace game
