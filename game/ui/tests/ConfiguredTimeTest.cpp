// Times from the configuration are held to 0 .. 24 hours on reading, with a log line for
// each one held, whatever their JSON type.
#include "game/ui/ConfiguredTime.h"

#include "engine/diag/tests/LogTail.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/ui/AnimatedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace game::ui {
namespace {

struct CTimeCase {
    const char* json;
    int32_t milliseconds;
    int32_t seconds;
    float fractional;
    bool logged;
};

class ConfiguredTime : public testing::TestWithParam<CTimeCase> {};

TEST_P(ConfiguredTime, IsHeldToADayAndLoggedWhenHeld)
{
    const CTimeCase& c = GetParam();
    const Value value = Value::FromJson(std::string(R"({"t": )") + c.json + "}")["t"];
    game::test::CLogTail log;
    EXPECT_EQ(ConfiguredMilliseconds(value, "t"), c.milliseconds);
    EXPECT_EQ(ConfiguredSeconds(value, "t"), c.seconds);
    EXPECT_FLOAT_EQ(ConfiguredFractionalSeconds(value, "t"), c.fractional);
    EXPECT_EQ(log.Contains("Configured time \"t\""), c.logged) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Values, ConfiguredTime,
    testing::Values(CTimeCase{"300", 300, 300, 300.0f, false}, CTimeCase{"0", 0, 0, 0.0f, false},
        CTimeCase{"1.5", 1, 1, 1.5f, false}, CTimeCase{"-1", 0, 0, 0.0f, true},
        CTimeCase{"-2147483648", 0, 0, 0.0f, true}, CTimeCase{"-2147484", 0, 0, 0.0f, true},
        // 2^32 + 5 wraps to 5 in a 32-bit reading, and must not.
        CTimeCase{"4294967301", 86400000, 86400, 86400.0f, true},
        CTimeCase{"86400", 86400, 86400, 86400.0f, false},
        CTimeCase{"86401", 86401, 86400, 86400.0f, true}, CTimeCase{"1e300", 86400000, 86400, 86400.0f, true},
        CTimeCase{"\"text\"", 0, 0, 0.0f, false}));

// The bounce's period is a configured time as well.
TEST(ConfiguredTimes, TheButtonBouncesPeriodIsHeld)
{
    ButtonBounce bounce(Value::FromJson(R"({"time": -1e30, "scale_percent": 5})"));
    bounce.Step(0.5f);
    EXPECT_TRUE(std::isfinite(bounce.GetPhase()));
    EXPECT_TRUE(std::isfinite(bounce.GetXFactor()));
}

} // namespace
} // namespace game::ui
