#include "FieldObjectsFixture.h"

#include "platform/crt/Rand.h"

namespace game {
namespace {

using CoinObjectTest = FieldObjectsTest;

// The draws of a coin's flight after seed 7: its period, then its angle.
struct FlightDraws {
    uint32_t period;
    int32_t angle;
};
FlightDraws ReplayFlight()
{
    const uint32_t period = 2000 + static_cast<uint32_t>(platform::crt::rand() % 1000);
    return {period, platform::crt::rand() % 720 - 360};
}

TEST_F(CoinObjectTest, ACoinFadesInStaysFadesOutAndGoesBeforeItsCallback)
{
    PlayField();
    platform::crt::srand(7);
    const FlightDraws expected = ReplayFlight();
    platform::crt::srand(7);
    int done = 0;
    CCoinObject* coin = CreateCoinEffect(&Scene(), {100, 100}, {400, 100}, 600, [&] { ++done; });
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetAmplitude(), 20u);
    EXPECT_EQ(coin->GetPeriod(), expected.period);
    EXPECT_EQ(coin->GetTargetAngle(), expected.angle);
    EXPECT_EQ(coin->GetFlightDuration(), 600);
    // Frames of 10 ms; a stage of the fade starts in the frame after the one before it
    // ends, on its own time.
    std::map<uint32_t, float> alpha;
    uint32_t now = 0;
    for (; now < 600 && done == 0; now += 10) {
        Step(10);
        alpha[now + 10] = coin->GetAlpha();
    }
    EXPECT_NEAR(alpha[50], 0.5f, 0.02f);
    EXPECT_NEAR(alpha[100], 1.0f, 0.02f);
    EXPECT_NEAR(alpha[250], 1.0f, 0.02f);
    EXPECT_NEAR(alpha[400], 1.0f, 0.02f);
    EXPECT_NEAR(alpha[500], 0.5f, 0.02f);
    EXPECT_NEAR(alpha[550], 0.25f, 0.02f);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(OnScene(coin));
    // Gone within the frames its nested actions take to report the end, one per level.
    for (int i = 0; i < 5 && done == 0; ++i)
        Step(10);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(OnScene(coin));
    Step(100);
    EXPECT_EQ(done, 1);
}

TEST_F(CoinObjectTest, ACoinWithoutCallbackOnlyGoesAndDrawsInFrontOfItsY)
{
    PlayField();
    CCoinObject* coin = CreateCoinEffect(&Scene(), {100, 200}, {100, 200}, 300, nullptr);
    ASSERT_NE(coin, nullptr);
    Step(16);
    EXPECT_FLOAT_EQ(coin->GetZ(), 1000.0f + coin->GetPosition().y);
    Step(284);
    EXPECT_TRUE(OnScene(coin));
    for (int i = 0; i < 5 && OnScene(coin); ++i)
        Step(10);
    EXPECT_FALSE(OnScene(coin));
}

// The money's coins each fly for 750 to 999 ms, drawn in the order the scene makes them:
// the duration, the flight's period and angle, then the size.
TEST_F(CoinObjectTest, MoneyCoinsFlyForTheirDrawnDurations)
{
    PlayField();
    platform::crt::srand(7);
    std::vector<int32_t> durations;
    for (int i = 0; i < 10; ++i) {
        durations.push_back(platform::crt::rand() % 250 + 750);
        ReplayFlight();
        platform::crt::rand();
    }
    platform::crt::srand(7);
    Scene().AddMoneyWithCoins(40, {100, 100});
    // The coins in the order they were made: by their durations' draws.
    std::vector<CCoinObject*> coins;
    Objects().ApplyPendingChanges();
    for (size_t i = 0; i < Objects().GetObjectCount(); ++i) {
        auto* coin = dynamic_cast<CCoinObject*>(Objects().GetObject(i));
        if (coin != nullptr && coin->GetFlight())
            coins.push_back(coin);
    }
    std::map<int32_t, int> made;
    for (int32_t duration : durations)
        ++made[duration];
    std::map<int32_t, int> flying;
    for (CCoinObject* coin : coins)
        ++flying[coin->GetFlightDuration()];
    ASSERT_EQ(coins.size(), durations.size());
    EXPECT_EQ(flying, made);
    for (int32_t duration : durations) {
        EXPECT_GE(duration, 750);
        EXPECT_LE(duration, 999);
    }
    // Each is on the scene until its duration is over, and gone in the frame after.
    std::vector<int32_t> order = durations;
    std::sort(order.begin(), order.end());
    uint32_t now = 0;
    for (int32_t end : order) {
        if (static_cast<uint32_t>(end) > now + 1) {
            Step(static_cast<uint32_t>(end) - 1 - now);
            now = static_cast<uint32_t>(end) - 1;
        }
        for (size_t i = 0; i < coins.size(); ++i) {
            if (coins[i]->GetFlightDuration() > static_cast<int32_t>(now)) {
                EXPECT_TRUE(OnScene(coins[i])) << i << " at " << now;
            }
        }
    }
    for (int i = 0; i < 5; ++i)
        Step(1);
    for (CCoinObject* coin : coins)
        EXPECT_FALSE(OnScene(coin));
}

} // namespace
} // namespace game
