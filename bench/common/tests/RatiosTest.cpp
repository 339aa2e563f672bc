/*
 * Checks the pairing of runs, the printed line and the median on small literal times, without
 * running a benchmark.
 */
#include "bench/common/Ratios.h"

#include <gtest/gtest.h>

namespace zj::bench {
namespace {

TEST(BenchRatios, AreReferenceOverOursSoThatAboveOneIsFaster)
{
    // Lonely has no reference and Zero has a time of 0, so two of the four names with ours give a
    // ratio: 6 / 2 = 3 and 2 / 4 = 0.5. The map's order puts Decode before Sprites.
    const std::vector<CRatio> ratios = PairRatios({{"Decode/ours", 2.0},
                                                   {"Decode/reference", 6.0},
                                                   {"Sprites/point/ours", 4.0},
                                                   {"Sprites/point/reference", 2.0},
                                                   {"Lonely/ours", 1.0},
                                                   {"Zero/ours", 0.0},
                                                   {"Zero/reference", 1.0}});
    ASSERT_EQ(ratios.size(), 2u);
    EXPECT_EQ(ratios[0].ours, "Decode/ours");
    EXPECT_EQ(ratios[0].reference, "Decode/reference");
    EXPECT_DOUBLE_EQ(ratios[0].ratio, 3.0) << "three times as fast as the reference";
    EXPECT_EQ(ratios[1].ours, "Sprites/point/ours");
    EXPECT_DOUBLE_EQ(ratios[1].ratio, 0.5) << "half as fast";
    const std::string line = FormatRatio(ratios[0]);
    // The number is padded on the left to eight places, so the test looks for its digits anywhere
    // in the line.
    EXPECT_NE(line.find("3.000"), std::string::npos) << line;
    EXPECT_NE(line.find("reference: Decode/reference"), std::string::npos) << line;
}

TEST(BenchRatios, TakeTheMedianOfTheRepetitions)
{
    EXPECT_DOUBLE_EQ(MedianOf({5.0, 1.0, 100.0}), 5.0) << "one slow repetition does not count";
    EXPECT_DOUBLE_EQ(MedianOf({4.0, 1.0, 2.0, 3.0}), 2.5);
    EXPECT_DOUBLE_EQ(MedianOf({}), 0.0);
}

} // namespace
} // namespace zj::bench
