#pragma once

// Network leaderboard records for the tests that feed the social manager through the
// scripted social plug-in.
#include "game/app/Value.h"

#include <string>
#include <vector>

namespace game::test {

// Records {"user_id", "nickname", "value"} of "<id>:<value>" texts, the id as nickname.
inline Value LeaderboardRecords(const std::vector<std::string>& entries)
{
    Value list(Value::ValueTypeArray);
    int index = 0;
    for (const std::string& entry : entries) {
        const size_t colon = entry.find(':');
        Value record(Value::ValueTypeObject);
        record["user_id"] = entry.substr(0, colon);
        record["nickname"] = entry.substr(0, colon);
        record["value"] = std::stoi(entry.substr(colon + 1));
        list[index++] = record;
    }
    return list;
}

} // namespace game::test
