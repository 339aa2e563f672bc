/*
 * Checks the purchase bonus through a loaded profile: each case puts a discount percent and end
 * time into the cash answer, then compares the state, time left and raised amount. The last test
 * asks the same functions with no application present.
 */
#include "SectionTestHost.h"
#include "game/profile/PurchaseBonus.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

struct PurchaseBonusCase {
    int percent;
    int64_t endsAfter; // seconds after now
    int amount;
    int raised;
};

class PurchaseBonusTest : public test::SectionTest, public testing::WithParamInterface<PurchaseBonusCase> {};

TEST_P(PurchaseBonusTest, RaisesByThePercentRoundedUp)
{
    const PurchaseBonusCase& bonus = GetParam();
    LoadProfile(AnswerWithCash(R"({"discount": )" + std::to_string(bonus.percent) + R"(, "discount_time": )"
                               + std::to_string(kNow + bonus.endsAfter) + "}"));
    // The bonus ends at its end time, so a case ending exactly now is already over.
    const bool running = bonus.percent != 0 && bonus.endsAfter > 0;
    EXPECT_EQ(HasPurchaseBonus(), running);
    // The time left ignores the percent: the case with 0 percent still reports 100 seconds though
    // no bonus runs.
    EXPECT_EQ(GetPurchaseBonusTimeLeft(), bonus.endsAfter > 0 ? bonus.endsAfter : 0);
    EXPECT_EQ(GetAmountWithPurchaseBonus(bonus.amount), bonus.raised);
}

// Fractions round up: 10 percent on 15 is 16.5, giving 17. For 200000000 at 25 percent, the
// product before dividing by 100 is 5000000000, beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, PurchaseBonusTest,
                         testing::Values(PurchaseBonusCase{25, 100, 100, 125}, PurchaseBonusCase{25, 100, 3, 4},
                                         PurchaseBonusCase{10, 100, 15, 17}, PurchaseBonusCase{10, 100, 0, 0},
                                         PurchaseBonusCase{0, 100, 100, 100}, PurchaseBonusCase{25, 0, 100, 100},
                                         PurchaseBonusCase{25, -5, 100, 100}, PurchaseBonusCase{25, 1, 7, 9},
                                         // Negative amounts stay, large ones do not wrap.
                                         PurchaseBonusCase{25, 100, -5, -5}, PurchaseBonusCase{25, 100, 200000000, 250000000}));

TEST(PurchaseBonus, WithoutAnApplicationNothingRuns)
{
    EXPECT_FALSE(HasPurchaseBonus());
    EXPECT_EQ(GetPurchaseBonusTimeLeft(), 0);
    EXPECT_EQ(GetAmountWithPurchaseBonus(40), 40);
}

} // namespace
} // namespace game
