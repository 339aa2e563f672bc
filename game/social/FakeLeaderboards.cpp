#include "game/social/FakeLeaderboards.h"

#include "game/profile/RandomRange.h"
#include "platform/crt/Rand.h"

#include <string>

namespace game {
namespace {

constexpr int kFriendCount = 5;
const char kProfessorId[] = "9100006";

} // namespace

Value MakeProfessorRecord()
{
    Value record(Value::ValueTypeObject);
    record["nickname"] = "Professor";
    record["friend_nickname"] = "Professor";
    record["profile_image_url"] = "avatar_proffesor";
    record["user_id"] = kProfessorId;
    record["message_blocked"] = false;
    return record;
}

bool IsLevelWithoutFakeLeaderboard(int32_t level)
{
    return level == 12 || level == 13;
}

bool MakeFakeFriendsLeaderboard(std::map<int32_t, Value>& leaderboards, int32_t level)
{
    if (platform::crt::rand() % 1000 >= 2)
        return false;
    if (IsLevelWithoutFakeLeaderboard(level))
        return false;
    Value board(Value::ValueTypeArray);
    for (int i = 0; i < kFriendCount; ++i) {
        Value entry(Value::ValueTypeObject);
        entry["user_id"] = std::to_string(i + 1);
        entry["value"] = (kFriendCount - i) * (RandomInRange(1000, 10000) + 50);
        board[i] = entry;
    }
    Value professor = MakeProfessorRecord();
    professor["user_id"] = kProfessorId;
    professor["value"] = 0;
    board[kFriendCount] = professor;
    leaderboards[level] = board;
    return true;
}

} // namespace game
