#include "game/profile/ClientNews.h"

namespace game::profile {

int64_t GetNewsStartTime(const Value& news)
{
    return news["start_time"].AsInt64();
}

int64_t GetNewsDuration(const Value& news)
{
    return news["duration"].AsInt64();
}

bool GetNewsShowed(const Value& state)
{
    return state["showed"].AsBool();
}

} // namespace game::profile
