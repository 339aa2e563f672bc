#include "SectionTestHost.h"
#include "game/profile/PurchaseBonus.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

struct BonusCase {
    int percent;
    int64_t endsAfter; // seconds after now
    int amount;
    int raised;
};

class PurchaseBonusTest : public test::SectionTest, public testing::WithParamInterface<BonusCase> {};

TEST_P(PurchaseBonusTest, RaisesByThePercentRoundedUp)
{
    const BonusCase& bonus = GetParam();
    LoadProfile(AnswerWithCash(R"({"discount": )" + std::to_string(bonus.percent) + R"(, "discount_time": )"
                               + std::to_string(kNow + bonus.endsAfter) + "}"));
    const bool running = bonus.percent != 0 && bonus.endsAfter > 0;
    EXPECT_EQ(HasPurchaseBonus(), running);
    EXPECT_EQ(GetPurchaseBonusTimeLeft(), bonus.endsAfter > 0 ? bonus.endsAfter : 0);
    EXPECT_EQ(GetAmountWithPurchaseBonus(bonus.amount), bonus.raised);
}

INSTANTIATE_TEST_SUITE_P(Cases, PurchaseBonusTest,
                         testing::Values(BonusCase{25, 100, 100, 125}, BonusCase{25, 100, 3, 4},
                                         BonusCase{10, 100, 15, 17}, BonusCase{10, 100, 0, 0},
                                         BonusCase{0, 100, 100, 100}, BonusCase{25, 0, 100, 100},
                                         BonusCase{25, -5, 100, 100}, BonusCase{25, 1, 7, 9},
                                         // Negative amounts stay, large ones do not wrap.
                                         BonusCase{25, 100, -5, -5}, BonusCase{25, 100, 200000000, 250000000}));

TEST(PurchaseBonus, WithoutAnApplicationNothingRuns)
{
    EXPECT_FALSE(HasPurchaseBonus());
    EXPECT_EQ(GetPurchaseBonusTimeLeft(), 0);
    EXPECT_EQ(GetAmountWithPurchaseBonus(40), 40);
}

} // namespace
} // namespace game
