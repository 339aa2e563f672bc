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

struct SeedCase {
    unsigned seed;
    std::vector<int> first; // the first values of the classic sequence after srand(seed)
};

// Values of the C library the callers were written for; the largest seed shows the state
// wrapping at 32 bits and only bits 16 to 30 being given out.
TEST(Rand, EachSeedGivesTheClassicSequence)
{
    const SeedCase cases[] = {
        {0, {38, 7719, 21238, 2437, 8855}},
        {1, {41, 18467, 6334, 26500, 19169}},
        {7, {61, 17422, 15215, 7040, 15521}},
        {42, {175, 400, 17869, 30056, 16083}},
        {12345, {7584, 19164, 25795, 22125, 5828}},
        {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308}},
    };
    for (const SeedCase& c : cases) {
        platform::crt::srand(c.seed);
        EXPECT_EQ(Draw(static_cast<int>(c.first.size())), c.first) << "seed " << c.seed;
    }
}

TEST(Rand, UnseededThreadStartsAtSeedOne)
{
    platform::crt::srand(12345); // must not leak into the new thread
    std::vector<int> values;
    std::thread([&] { values = Draw(5); }).join();
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

} // namespace
