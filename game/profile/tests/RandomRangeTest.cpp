/*
 * Checks the integer and float range draws by repeating them and comparing the values seen with
 * the expected ones. Both count upwards from the first bound, even when the second is lower. The
 * fixture seeds the generator before each test, so the draws are repeatable, and restores seed 1
 * afterwards.
 */
#include "game/profile/RandomRange.h"
#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace game {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class RandomRangeTest : public testing::Test {
protected:
    void SetUp() override { platform::crt::srand(2024); }
    // The generator is per thread and unseeded threads start at seed 1.
    void TearDown() override { platform::crt::srand(1); }
};

TEST_F(RandomRangeTest, IntegerDrawsRunUpwardsFromTheFirstBound)
{
    struct SCase {
        int32_t a;
        int32_t b;
        int64_t low;
        int64_t high;
    };
    // The distance between the bounds sets how many values occur: 10 and 5 give 10 to 14. The
    // second bound is excluded unless both are equal, and a draw adds at most 32767.
    const SCase cases[] = {{7, 7, 7, 7}, {0, 5, 0, 4}, {10, 5, 10, 14}, {-3, -1, -3, -2},
                           {kMin, kMax, kMin, int64_t{kMin} + 32767}, {0, kMin, 0, 32767}};
    for (const SCase& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            const int32_t value = RandomInRange(c.a, c.b);
            EXPECT_GE(value, c.low) << c.a << ", " << c.b;
            EXPECT_LE(value, c.high) << c.a << ", " << c.b;
            seen.insert(value);
        }
        // Only narrow ranges must show each value; 400 draws cannot cover 32768.
        if (c.high - c.low < 10) {
            EXPECT_EQ(static_cast<int64_t>(seen.size()), c.high - c.low + 1) << c.a << ", " << c.b;
        }
    }
}

TEST_F(RandomRangeTest, FloatDrawsTakeWholeSteps)
{
    struct SCase {
        float a;
        float b;
        std::set<float> allowed;
    };
    // The width loses its fraction: 1.5 to 4.0 is 2.5 wide, so two steps, 1.5 and 2.5.
    const SCase cases[] = {{1.5f, 4.0f, {1.5f, 2.5f}}, {2.0f, 2.5f, {2.0f}}, {3.0f, 3.0f, {3.0f}},
                           {5.0f, 2.0f, {5.0f, 6.0f, 7.0f}}};
    for (const SCase& c : cases) {
        std::set<float> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(RandomInRangeF(c.a, c.b));
        EXPECT_EQ(seen, c.allowed) << c.a << ", " << c.b;
    }
}

// The first pair lies 6e38 apart, more than a float can hold.
TEST_F(RandomRangeTest, FloatWidthsBeyondThirtyTwoBitsAreLimited)
{
    for (int i = 0; i < 100; ++i) {
        // A step of at most 32767 vanishes next to the bound.
        EXPECT_EQ(RandomInRangeF(-3e38f, 3e38f), -3e38f);
        const float small = RandomInRangeF(0.0f, 1e20f);
        EXPECT_GE(small, 0.0f);
        EXPECT_LE(small, 32767.0f);
    }
}

} // namespace
} // namespace game
