#include "netlib/src/PoolNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace netlib::testing {
namespace {

TEST(PoolNumberTest, IsPositiveAndStableForEveryAddress)
{
    std::vector<const void*> addresses = {nullptr, reinterpret_cast<const void*>(uintptr_t{1}),
        reinterpret_cast<const void*>(~uintptr_t{0}), reinterpret_cast<const void*>(uintptr_t{0x80000000u})};
    std::vector<std::unique_ptr<int>> owners;
    for (int i = 0; i < 1000; ++i) {
        owners.push_back(std::make_unique<int>(i));
        addresses.push_back(owners.back().get());
    }
    std::set<int> numbers;
    for (const void* address : addresses) {
        const int number = PoolNumberOf(address);
        EXPECT_GT(number, 0) << address;
        EXPECT_EQ(PoolNumberOf(address), number) << address;
        numbers.insert(number);
    }
    // Neighbouring heap objects must not all fold onto a few pools.
    EXPECT_GT(numbers.size(), 990u);
}

// A plain cast to int would drop the high half and give both the same pool.
TEST(PoolNumberTest, HighHalfOfTheAddressCounts)
{
    const auto low = reinterpret_cast<const void*>(uintptr_t{0x1000});
    const auto high = reinterpret_cast<const void*>((uintptr_t{1} << 40) | uintptr_t{0x1000});
    EXPECT_NE(PoolNumberOf(low), PoolNumberOf(high));
}

} // namespace
} // namespace netlib::testing
