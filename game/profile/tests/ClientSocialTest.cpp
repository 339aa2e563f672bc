#include "SectionTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class AwardsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        test::SectionTest::SetUp();
        LoadProfile();
        Queued();
        SocialSection().GetSocialAwards() = {{4, 1, 7}, {11, 0, 30}, {12, 0, 99}};
    }
    int32_t GameDiamonds() { return Info().GetBalance().game; }
};

TEST_F(AwardsTest, TheFirstAwardOfTheTypeIsSentAndPaidOnce)
{
    const int32_t before = GameDiamonds();
    const int32_t total = Block().diamonds;
    ASSERT_TRUE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(GameDiamonds(), before + 30);
    EXPECT_EQ(Block().diamonds, total + 30);
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":11}"});
    EXPECT_EQ(log->Named("change_diamonds_count").size(), 1u);

    EXPECT_FALSE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(GameDiamonds(), before + 30);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(AwardsTest, ATypeWithoutAnAwardSendsNothingAndStaysClaimable)
{
    const int32_t before = GameDiamonds();
    EXPECT_FALSE(SocialSection().ClaimInviteReward(3));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(GameDiamonds(), before);
    // No flag was set: once the type has an award it can be claimed.
    SocialSection().GetSocialAwards().push_back({20, 3, 5});
    EXPECT_TRUE(SocialSection().ClaimInviteReward(3));
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":20}"});
    EXPECT_EQ(GameDiamonds(), before + 5);
}

TEST_F(AwardsTest, TheTypesAreClaimedApartAndStayClaimedOverAReset)
{
    ASSERT_TRUE(SocialSection().ClaimInviteReward(1));
    ASSERT_TRUE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(Queued(), (Strings{"122 {\"id\":4}", "122 {\"id\":11}"}));
    SocialSection().Reset();
    EXPECT_FALSE(SocialSection().ClaimInviteReward(1));
    EXPECT_FALSE(SocialSection().ClaimInviteReward(0));
    EXPECT_TRUE(Queued().empty());
}

} // namespace
} // namespace game
