#include "StarTimeline.h"

#include "game/ui/ProgressBar.h"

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

void StarTimeline::Setup(const std::vector<ui::CProgressBar*>& widgets,
                         const std::list<profile::LevelInfo::StarTime>& starTimes)
{
    stars = widgets;
    thresholds.clear();
    for (int32_t count = 3; count >= 1; --count)
        thresholds.push_back(static_cast<float>(GetStarTimeForStars(starTimes, count)));
    total = static_cast<float>(GetMaxStarTime(starTimes));
    for (ui::CProgressBar* bar : stars)
        if (bar)
            bar->SetMaxValue(1.0f);
}

float StarTimeline::GetFill(size_t index, float used) const
{
    if (index >= thresholds.size())
        return 0.0f;
    const float lower = index == 0 ? 0.0f : thresholds[index - 1];
    const float span = thresholds[index] - lower;
    // Equal or missing star times leave an empty (or reversed) interval: the bar is full
    // until its time is reached, then empty, instead of a division by zero.
    if (!(span > 0.0f))
        return used < thresholds[index] ? 1.0f : 0.0f;
    return std::clamp(1.0f - (used - lower) / span, 0.0f, 1.0f);
}

void StarTimeline::Update(uint32_t remainingMs)
{
    const float used = total - static_cast<float>(remainingMs) * 0.001f;
    for (size_t index = 0; index < stars.size(); ++index)
        if (stars[index])
            stars[index]->SetValue(GetFill(index, used));
}

} // namespace game
