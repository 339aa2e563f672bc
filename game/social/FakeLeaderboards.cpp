/*
 * Builds made-up leaderboards: a friends board for one level, written into the caller's map, and a
 * sticker rating that replaces both lists of the stickers section. The sticker rating is reached
 * through a game hook, which does nothing until the switch is turned on.
 */
#include "game/social/FakeLeaderboards.h"

#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/RandomRange.h"
#include "platform/crt/Rand.h"

#include <cstdio>
#include <memory>
#include <string>

namespace game {
namespace {

constexpr int kFriendCount = 5;
const char kProfessorId[] = "9100006";
// The rating's text with the seven user ids to fill.
const char kFakeStickersFormat[] =
    "{\"list\":[{\"user_id\":%d,\"score\":1000,\"position\":0},{\"user_id\":%d,\"score\":10,\"position\":5},"
    "{\"user_id\":%d,\"score\":50,\"position\":3},{\"user_id\":%d,\"score\":20,\"position\":4},"
    "{\"user_id\":%d,\"score\":80,\"position\":2},{\"user_id\":%d,\"score\":100,\"position\":1},"
    "{\"user_id\":%d,\"score\":5,\"position\":6}]}";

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
    // Only remainders 0 and 1 pass, so about 2 calls in 1000 make a board. The number is drawn
    // before the level is checked, so levels 12 and 13 also advance the generator.
    if (platform::crt::rand() % 1000 >= 2)
        return false;
    if (IsLevelWithoutFakeLeaderboard(level))
        return false;
    Value board(Value::ValueTypeArray);
    for (int i = 0; i < kFriendCount; ++i) {
        Value entry(Value::ValueTypeObject);
        entry["user_id"] = std::to_string(i + 1);
        // The factor falls from 5 to 1, but each entry draws its own number, so the values need
        // not fall: 1000 gives 5 * 1050 = 5250 and then 9000 gives 4 * 9050 = 36200.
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

void MakeFakeStickersLeaderboard()
{
    profile::CClientStickers* stickers = GetGameApplication() ? GetStickersClient() : nullptr;
    if (!stickers)
        return;
    // A "%d" takes 2 characters and an int at most 11, so 12 more for each of the seven ids always
    // suffice; sizeof already counts the final zero.
    char text[sizeof(kFakeStickersFormat) + 7 * 12];
    // The player's id fills the first entry, with score 1000 and position 0.
    std::snprintf(text, sizeof(text), kFakeStickersFormat, stickers->GetUserId(), 10, 20, 30, 40, 50, 60);
    const Value list = Value::FromJson(text)["list"];
    stickers->GlobalLeaderboard().clear();
    stickers->FriendsLeaderboard().clear();
    for (const Value& entry : list.AsList()) {
        const profile::CClientStickers::LeaderboardInfo info = profile::ReadStickerLeaderboard(entry);
        // Each list gets its own copy, so changing an entry in one leaves the other as it is.
        stickers->GlobalLeaderboard().push_back(std::make_shared<profile::CClientStickers::LeaderboardInfo>(info));
        stickers->FriendsLeaderboard().push_back(std::make_shared<profile::CClientStickers::LeaderboardInfo>(info));
    }
}

bool& FakeStickersRatingSwitch()
{
    static bool s_on = false;
    return s_on;
}

void RegisterFakeStickersHook(CGameHooks& hooks)
{
    // A hook that is already set is kept.
    if (hooks.fillFakeStickersLeaderboard)
        return;
    hooks.fillFakeStickersLeaderboard = [] {
        // The switch is read at each call, so it can be changed after the hook is registered.
        if (FakeStickersRatingSwitch())
            MakeFakeStickersLeaderboard();
    };
}

} // namespace game
