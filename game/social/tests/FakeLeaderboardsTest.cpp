/*
 * Checks the fixed professor record and the made-up friends leaderboard that a rare random draw
 * produces. The tests first replay the generator from a fixed seed to learn which draw wins, then
 * seed it again and call the code, which takes its draws from the same sequence. Any additional
 * draw in the code under test therefore shifts the values and breaks the expectations.
 */
#include "game/social/FakeLeaderboards.h"

#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace game {
namespace {

constexpr unsigned kSeed = 42;

// Restores the test thread's generator to its unseeded start.
class FakeLeaderboardsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::crt::srand(kSeed); }
    void TearDown() override { platform::crt::srand(1); }

    // The draws that follow the seed, up to and including the first whose value modulo
    // 1000 is 0 or 1, then the five draws after it; the generator is seeded again.
    static std::vector<int> DrawsUpToAWin(size_t* winAt)
    {
        std::vector<int> draws;
        platform::crt::srand(kSeed);
        // There is no limit on this loop, so a changed seed must still lead to a draw whose
        // remainder is 0 or 1.
        for (;;) {
            draws.push_back(platform::crt::rand());
            if (draws.back() % 1000 < 2)
                break;
        }
        *winAt = draws.size() - 1;
        for (int i = 0; i < 5; ++i)
            draws.push_back(platform::crt::rand());
        platform::crt::srand(kSeed);
        return draws;
    }
};

TEST_F(FakeLeaderboardsTest, TheProfessorRecord)
{
    // The whole text is compared, so the sorted keys, the missing spaces and the id being a string
    // all count.
    EXPECT_EQ(MakeProfessorRecord().ToString(),
              R"({"friend_nickname":"Professor","message_blocked":false,"nickname":"Professor",)"
              R"("profile_image_url":"avatar_proffesor","user_id":"9100006"})");
}

TEST_F(FakeLeaderboardsTest, AWinningDrawWritesFiveFriendsAndTheProfessor)
{
    size_t winAt = 0;
    const std::vector<int> draws = DrawsUpToAWin(&winAt);
    std::map<int32_t, Value> boards;
    // An existing board shows both outcomes: a losing draw leaves it alone and a winning one
    // replaces it.
    boards[3] = Value("old");
    for (size_t i = 0; i < winAt; ++i) {
        ASSERT_FALSE(MakeFakeFriendsLeaderboard(boards, 3)) << "draw " << i << " is " << draws[i];
        ASSERT_EQ(boards[3].AsString(), "old") << "a losing draw changes nothing";
    }
    ASSERT_TRUE(MakeFakeFriendsLeaderboard(boards, 3));
    EXPECT_EQ(boards.size(), 1u);
    const Value& board = boards[3];
    ASSERT_EQ(board.Size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(board[i]["user_id"].AsString(), std::to_string(i + 1));
        // Each friend takes one draw, in order of id. A draw of 0 gives r = 1000, so the first
        // friend scores 5 * 1050 = 5250 and the fifth 1050. Draws differ between friends, so the
        // scores need not fall from one to the next.
        const int r = 1000 + draws[winAt + 1 + i] % 9000;
        EXPECT_EQ(board[i]["value"].AsInt(), (5 - i) * (r + 50)) << i;
        EXPECT_EQ(board[i].Size(), 2);
    }
    const Value& last = board[5];
    EXPECT_EQ(last["user_id"].AsString(), "9100006");
    // The type is checked as well because the professor's zero must be stored as a number, not
    // left out.
    EXPECT_EQ(last["value"].GetType(), Value::ValueTypeInt);
    EXPECT_EQ(last["value"].AsInt(), 0);
    EXPECT_EQ(last["nickname"].AsString(), "Professor");
}

TEST_F(FakeLeaderboardsTest, LevelsTwelveAndThirteenNeverGetOneButStillDraw)
{
    size_t winAt = 0;
    const std::vector<int> draws = DrawsUpToAWin(&winAt);
    for (const int32_t level : {12, 13}) {
        platform::crt::srand(kSeed);
        std::map<int32_t, Value> boards;
        // The loop includes the winning draw itself, so these levels refuse even when the draw
        // would win. The next value of the generator then shows that no friend scores were drawn.
        for (size_t i = 0; i <= winAt; ++i)
            EXPECT_FALSE(MakeFakeFriendsLeaderboard(boards, level)) << level << " draw " << i;
        EXPECT_TRUE(boards.empty()) << level;
        EXPECT_EQ(platform::crt::rand(), draws[winAt + 1]) << "one draw per call, no more";
    }
}

} // namespace
} // namespace game
