#include "game/profile/ClientNews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace game::profile {
namespace {

struct ReaderCase {
    const char* name;
    const char* value;
    int64_t start;
    int64_t duration;
    bool showed;
};

class NewsReadersTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(NewsReadersTest, ReadTheMembers)
{
    const Value value = Value::FromJson(GetParam().value);
    EXPECT_EQ(GetNewsStartTime(value), GetParam().start);
    EXPECT_EQ(GetNewsDuration(value), GetParam().duration);
    EXPECT_EQ(GetNewsShowed(value), GetParam().showed);
}

INSTANTIATE_TEST_SUITE_P(Values, NewsReadersTest,
    testing::Values(ReaderCase{"Members", R"({"start_time": 100, "duration": 50, "showed": true})", 100, 50, true},
        ReaderCase{"SixtyFourBit", R"({"start_time": 5000000000, "duration": -3000000000})", 5000000000,
            -3000000000, false},
        ReaderCase{"ShowedAsNumber", R"({"showed": 1})", 0, 0, true},
        ReaderCase{"NotShowed", R"({"showed": false})", 0, 0, false},
        ReaderCase{"FloatTimes", R"({"start_time": 7.9, "duration": 2.5})", 7, 2, false},
        ReaderCase{"TextsReadAsNothing", R"({"start_time": "100", "duration": "5", "showed": "yes"})", 0, 0, false},
        ReaderCase{"NotAnObject", "[100, 50, true]", 0, 0, false},
        ReaderCase{"Null", "null", 0, 0, false}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

} // namespace
} // namespace game::profile
