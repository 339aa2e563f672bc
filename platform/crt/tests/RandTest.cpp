#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(platform::crt::rand());
    return values;
}

TEST(Rand, SeedOneGivesTheClassicSequence)
{
    platform::crt::srand(1);
    EXPECT_EQ(Draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(Rand, SeedZeroGivesItsOwnSequence)
{
    platform::crt::srand(0);
    EXPECT_EQ(Draw(3), (std::vector<int>{38, 7719, 21238}));
}

TEST(Rand, UnseededThreadStartsAtSeedOne)
{
    platform::crt::srand(12345); // must not leak into the new thread
    std::vector<int> values;
    std::thread([&] { values = Draw(5); }).join();
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(Rand, StaysWithinRange)
{
    platform::crt::srand(7);
    for (int value : Draw(10000)) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, platform::crt::kRandMax);
    }
}

} // namespace
